#include "control/GlobalOscController.h"

GlobalOscController::GlobalOscController() = default;
GlobalOscController::~GlobalOscController() = default;

void GlobalOscController::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    sendChangeMessage();
}

void GlobalOscController::addOscListener (OscListener* listener)
{
    if (listener != nullptr)
        oscListeners.addIfNotAlreadyThere (listener);
}

void GlobalOscController::removeOscListener (OscListener* listener)
{
    oscListeners.removeAllInstancesOf (listener);
}

#include "control/GlobalOscController.h"

GlobalOscController::GlobalOscController() = default;
GlobalOscController::~GlobalOscController() = default;

void GlobalOscController::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    sendChangeMessage();
}

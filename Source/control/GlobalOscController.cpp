#include "control/GlobalOscController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationGlobals.h"

GlobalOscController::GlobalOscController() = default;
GlobalOscController::~GlobalOscController() = default;

void GlobalOscController::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    sendChangeMessage();
}

void GlobalOscController::refreshCommandList()
{
    commandAddresses = buildCommandAddresses (appCommandManager);
}

juce::StringArray GlobalOscController::buildCommandAddresses (const juce::ApplicationCommandManager* manager)
{
    juce::StringArray addresses;

    if (manager == nullptr)
        return addresses;

    for (int i = 0; i < manager->getNumCommands(); ++i)
        if (auto* info = manager->getCommandForIndex (i))
            addresses.add ("/Command/" + info->categoryName.removeCharacters (" ")
                           + "/" + info->shortName.removeCharacters (" /"));

    return addresses;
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

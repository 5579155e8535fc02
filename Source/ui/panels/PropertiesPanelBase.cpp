/*
 * Gives side panels their background and routes key presses through the command manager's key
 * mappings while a panel has the focus.
 */
#include "ui/panels/PropertiesPanelBase.h"


PropertiesPanelBase::PropertiesPanelBase (DataModule* root, juce::ApplicationCommandManager& commandManager)
    : dataModule (root)
{
    setOpaque (true);

    shortcuts = std::make_unique<ShortcutKeyListener> (*commandManager.getKeyMappings());
    addKeyListener (shortcuts.get());
}

PropertiesPanelBase::~PropertiesPanelBase()
{
    // The component keeps only a raw pointer to the key listener, so it is unregistered before the
    // owning member deletes it.
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());
}

void PropertiesPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

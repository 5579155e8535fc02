#include "ui/panels/PropertiesPanelBase.h"

#include "app/ApplicationGlobals.h"

PropertiesPanelBase::PropertiesPanelBase (DataModule* root)
    : dataModule (root)
{
    setOpaque (true);

    if (appCommandManager != nullptr)
    {
        shortcuts = std::make_unique<ShortcutKeyListener> (*appCommandManager->getKeyMappings());
        addKeyListener (shortcuts.get());
    }
}

PropertiesPanelBase::~PropertiesPanelBase()
{
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());
}

void PropertiesPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

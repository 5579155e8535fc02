#include "ui/panels/PropertiesPanelBase.h"

#include "app/ApplicationGlobals.h"

PropertiesPanelBase::PropertiesPanelBase (DataModule* root)
    : dataModule (root)
{
    setOpaque (true);

    if (appCommandManager != nullptr)
    {
        shortcuts = appCommandManager->getKeyMappings();
        addKeyListener (shortcuts);
    }
}

PropertiesPanelBase::~PropertiesPanelBase()
{
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts);
}

void PropertiesPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

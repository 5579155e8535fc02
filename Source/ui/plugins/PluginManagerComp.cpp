#include "ui/plugins/PluginManagerComp.h"

#include "app/ApplicationGlobals.h"
#include "model/PluginTypeManager.h"

PluginManagerComp::PluginManagerComp (PluginTypeManager& typeManager)
    : catalogue (typeManager),
      catalogueEvents (typeManager.getKnownPluginList(), *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    list = std::make_unique<juce::PluginListComponent> (catalogue.getFormatManager(), catalogue.getKnownPluginList(),
                                                        getAppDataFile ("PluginScanDeadMansPedal"), nullptr, true);
    addAndMakeVisible (*list);

    heading.setFont (juce::Font (16.0f, juce::Font::bold));
    heading.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (heading);

    updateHeading();
    setSize (900, 800);
}

PluginManagerComp::~PluginManagerComp()
{
    saveLists();
}

void PluginManagerComp::updateHeading()
{
    heading.setText ("Active Plugins (" + juce::String (catalogue.getKnownPluginList().getNumTypes()) + ")",
                     juce::dontSendNotification);
}

void PluginManagerComp::saveLists()
{
    auto file = PluginTypeManager::createKnownPluginsFile();

    if (file == nullptr)
        return;

    if (auto xml = catalogue.getKnownPluginList().createXml())
        file->setValue ("KnownPluginList", xml->toString());

    file->setValue ("FailedPluginList", juce::String());
    file->saveIfNeeded();
}

void PluginManagerComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
}

void PluginManagerComp::resized()
{
    auto area = getLocalBounds().reduced (8);
    heading.setBounds (area.removeFromTop (28));
    area.removeFromTop (4);
    list->setBounds (area);
}

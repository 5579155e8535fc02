/*
 * Lists the catalogue's recent plug-ins in a grid below a label. Each refresh rebuilds the grid
 * from stored identifiers, looking each one up in the known plug-in list, and then lays it out
 * again.
 */
#include "ui/plugins/RecentPluginsComp.h"

#include "model/PluginTypeManager.h"

RecentPluginsComp::RecentPluginsComp (PluginTypeManager& catalogueToShow)
    : catalogue (&catalogueToShow)
{
    grid.setName ("plugList");
    addAndMakeVisible (grid);

    recentLabel.setName ("recentLabel");
    recentLabel.setText (juce::translate ("Recent:"), juce::dontSendNotification);
    recentLabel.setFont (juce::Font (18.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    recentLabel.setJustificationType (juce::Justification::centredLeft);
    recentLabel.setEditable (false, false, false);
    recentLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    recentLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    recentLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (recentLabel);
    recentLabel.setBounds (1, 0, 150, 24);

    refresh();
    setSize (600, 400);
}

RecentPluginsComp::~RecentPluginsComp() = default;

void RecentPluginsComp::setSelectionListener (PluginListSelectionSender::PluginListSelectionListener* listener)
{
    grid.addSelectionListener (listener);
}

void RecentPluginsComp::refresh()
{
    // Emptied first, so a second refresh replaces the entries; if the catalogue is gone, the grid
    // simply stays empty.
    grid.deleteAllChildren();

    if (auto* c = catalogue.get())
        for (const auto& identifier : c->getRecentPlugins())
            if (auto type = c->getKnownPluginList().getTypeForIdentifierString (identifier))
                grid.addPlugin (std::move (type));

    // Called directly because the panel's size has not changed, so JUCE would not lay out the new
    // entries by itself.
    resized();
}

void RecentPluginsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff313131));
}

void RecentPluginsComp::resized()
{
    // At 600 x 400 the grid is 598 x 377 from (1, 22), with cells 596 wide.
    grid.setBounds (1, 22, getWidth() - 2, getHeight() - 23);
    grid.setCellWidth (grid.getWidth() - 2);
}

/*
 * Keeps a title and a list of text lines in step with the selected processor. Changes of the
 * selection go through the base class, while a change from any watched broadcaster shows the
 * current processor again. Both the title and the lines are derived from what the base class
 * reports as shown.
 */
#include "ui/plugins/SelectedProcessorLinesPanel.h"

#include "model/PluginContainer.h"

SelectedProcessorLinesPanel::SelectedProcessorLinesPanel (PluginWindowManager* windows, DataModule* root, const juce::String& rowsComponentId)
    : PluginEditorBase (windows, root), rows (rowsComponentId)
{
    showsAnyProcessor = true;
    addAndMakeVisible (rows);
}

SelectedProcessorLinesPanel::~SelectedProcessorLinesPanel()
{
    watched.clear();
}

void SelectedProcessorLinesPanel::watch (juce::ChangeBroadcaster* broadcaster)
{
    if (broadcaster == nullptr)
        return;

    // A broadcaster already watched is skipped, so one change does not refresh the panel twice.
    for (auto* events : watched)
        if (events->getBroadcaster() == broadcaster)
            return;

    watched.add (new ChangeEvents (*broadcaster, *this, &juce::ChangeBroadcaster::addChangeListener,
                                   &juce::ChangeBroadcaster::removeChangeListener));
}

void SelectedProcessorLinesPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the selection broadcaster can mean another processor; the others just refresh the
    // present one.
    if (source == getSelectionBroadcaster())
        PluginEditorBase::changeListenerCallback (source);
    else
        updateForSelection();
}

void SelectedProcessorLinesPanel::updateForSelection()
{
    PluginEditorBase::updateForSelection();
    // The title is painted, not held in a child component, so new lines alone would leave the old
    // title standing.
    repaint();
}

void SelectedProcessorLinesPanel::showNoProcessor()
{
    rows.setLines ({});
}

juce::String SelectedProcessorLinesPanel::getTitleText() const
{
    // A plug-in is titled by its display name; another processor falls through to its plain name.
    if (auto* shownPlugin = getShownPlugin())
        return shownPlugin->getDisplayName();

    if (auto* shown = getShownProcessor())
        return shown->getName();

    return "No Plugin Selected";
}

void SelectedProcessorLinesPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawText (getTitleText(), getLocalBounds().removeFromTop (titleHeight).reduced (6, 0),
                juce::Justification::centredLeft, true);
}

void SelectedProcessorLinesPanel::resized()
{
    rows.setBounds (getLocalBounds().withTrimmedTop (titleHeight));
}

/*
 * Shows a load graph above a dropout count and a Reset button, with the graph and the count
 * reading the same tracker. The count is polled: the label's text changes in timerCallback and
 * nowhere else after construction.
 */
#include "ui/panels/AudioPerformanceOverview.h"

#include "engine/ProcessingTimeTracker.h"

AudioPerformanceOverview::AudioPerformanceOverview (ProcessingTimeTracker& trackerToRead)
    : tracker (trackerToRead), graph (trackerToRead)
{
    titleLabel.setFont (juce::Font (12.0f));
    dropoutLabel.setFont (juce::Font (12.0f));
    dropoutLabel.setComponentID ("dropoutLabel");
    resetButton.setComponentID ("resetButton");
    resetButton.addListener (this);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (graph);
    addAndMakeVisible (dropoutLabel);
    addAndMakeVisible (resetButton);

    startTimer (3000);
}

AudioPerformanceOverview::~AudioPerformanceOverview()
{
    stopTimer();
}

void AudioPerformanceOverview::timerCallback()
{
    dropoutLabel.setText ("Device dropouts reported: " + juce::String (tracker.getXRunCount()), juce::dontSendNotification);
}

void AudioPerformanceOverview::buttonClicked (juce::Button*)
{
    // The label is left alone here, so it shows the old count until the next timerCallback reads
    // the tracker again.
    graph.reset();
    tracker.resetPeak();
    tracker.resetXRunCount();
}

void AudioPerformanceOverview::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (dropoutLabel).withFlex (0.8f));
    row.items.add (juce::FlexItem (resetButton).withFlex (0.2f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The caps of 13 pixels for the title and 30 for the bottom row leave the height of a taller
    // panel to the graph.
    column.items.add (juce::FlexItem (titleLabel).withFlex (0.1f).withMaxHeight (13.0f)
                          .withMargin (juce::FlexItem::Margin (4.0f, 4.0f, 0.0f, 4.0f)));
    column.items.add (juce::FlexItem (graph).withFlex (0.5f).withMargin (8.0f));
    column.items.add (juce::FlexItem (row).withFlex (0.2f).withMaxHeight (30.0f).withMargin (8.0f));

    column.performLayout (getLocalBounds());
}

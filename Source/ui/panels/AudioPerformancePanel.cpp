/*
 * Fills a properties panel with one AudioPerformanceOverview, which does the reading and
 * resetting, while the panel just keeps it at its full size.
 */
#include "ui/panels/AudioPerformancePanel.h"

AudioPerformancePanel::AudioPerformancePanel (DataModule* root, ProcessingTimeTracker& trackerToRead, juce::ApplicationCommandManager& commandManager)
    : PropertiesPanelBase (root, commandManager), overview (trackerToRead)
{
    setComponentID ("audio-performance-panel");
    addAndMakeVisible (overview);
    setSize (222, 120);
}

void AudioPerformancePanel::resized()
{
    overview.setBounds (getLocalBounds());
}

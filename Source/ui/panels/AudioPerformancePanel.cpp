#include "ui/panels/AudioPerformancePanel.h"

AudioPerformancePanel::AudioPerformancePanel (DataModule* root, ProcessingTimeTracker& trackerToRead)
    : PropertiesPanelBase (root), overview (trackerToRead)
{
    setComponentID ("audio-performance-panel");
    addAndMakeVisible (overview);
    setSize (222, 120);
}

void AudioPerformancePanel::resized()
{
    overview.setBounds (getLocalBounds());
}

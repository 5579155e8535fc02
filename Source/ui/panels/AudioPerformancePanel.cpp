#include "ui/panels/AudioPerformancePanel.h"

AudioPerformancePanel::AudioPerformancePanel (DataModule* root, ApiController* api)
    : PropertiesPanelBase (root), overview (api)
{
    setComponentID ("audio-performance-panel");
    addAndMakeVisible (overview);
    setSize (222, 120);
}

void AudioPerformancePanel::resized()
{
    overview.setBounds (getLocalBounds());
}

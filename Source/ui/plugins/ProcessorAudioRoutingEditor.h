#pragma once

#include "ui/plugins/SelectedProcessorLinesPanel.h"

/** The "Audio" side panel: the audio inputs and outputs of the selected processor, one row per
    channel ("In 1: " or "Out 1: " and where the channel is connected).

    Message thread only.
*/
class ProcessorAudioRoutingEditor final : public SelectedProcessorLinesPanel
{
public:
    ProcessorAudioRoutingEditor (PluginWindowManager* windowManager, DataModule* dataModule);
    ~ProcessorAudioRoutingEditor() override;

private:
    void showProcessor() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorAudioRoutingEditor)
};

#pragma once

#include "ui/plugins/SelectedProcessorLinesPanel.h"

namespace AudioEngine { class Router; }

/** The "MIDI" side panel: where the MIDI input and output of the selected processor are
    connected ("MIDI In: ", "MIDI Out: ").

    Message thread only.
*/
class PluginMidiRoutingEditor final : public SelectedProcessorLinesPanel
{
public:
    PluginMidiRoutingEditor (PluginWindowManager* windowManager, DataModule* dataModule, AudioEngine::Router* router);
    ~PluginMidiRoutingEditor() override;

private:
    void showProcessor() override;

    AudioEngine::Router* router = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMidiRoutingEditor)
};

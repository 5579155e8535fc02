#pragma once

#include "ui/plugins/PanelLineList.h"
#include "ui/plugins/PluginEditorBase.h"

namespace AudioEngine { class Router; }

/** The "MIDI" side panel: where the MIDI input and output of the selected processor are
    connected ("MIDI In: ", "MIDI Out: ").

    Message thread only.
*/
class PluginMidiRoutingEditor final : public PluginEditorBase
{
public:
    PluginMidiRoutingEditor (PluginWindowManager* windowManager, DataModule* dataModule, AudioEngine::Router* router);
    ~PluginMidiRoutingEditor() override;

    /** The rows the panel shows for the selected processor. */
    const juce::StringArray& getRows() const noexcept   { return rows.getLines(); }

    /** Reads the shown processor again. */
    void refresh();

    void resized() override;

private:
    void showProcessor() override;
    void showNothing() override;
    AudioEngine::Router* router = nullptr;

    PanelLineList rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMidiRoutingEditor)
};

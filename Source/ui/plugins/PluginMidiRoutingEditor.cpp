#include "ui/plugins/PluginMidiRoutingEditor.h"

#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

PluginMidiRoutingEditor::PluginMidiRoutingEditor (PluginWindowManager* windows, DataModule* root, AudioEngine::Router* midiRouter)
    : SelectedProcessorLinesPanel (windows, root, "midi-routing-rows"),
      router (midiRouter)
{
    setComponentID ("midi-routing-panel");
    watch (router);
    followCurrentSelection();
}

PluginMidiRoutingEditor::~PluginMidiRoutingEditor() = default;

void PluginMidiRoutingEditor::showProcessor()
{
    if (router == nullptr)
    {
        rows.setLines ({});
        return;
    }

    const auto id = processor->getProcessorId();
    const AudioEngine::RoutingMenus menus (*router);
    const auto describe = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("Not Connected") : text; };

    rows.setLines ({ "MIDI In: " + describe (menus.getMidiConnectionText (id, true, nullptr)),
                     "MIDI Out: " + describe (menus.getMidiConnectionText (id, false, nullptr)) });
}

#include "ui/plugins/ProcessorAudioRoutingEditor.h"

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

ProcessorAudioRoutingEditor::ProcessorAudioRoutingEditor (PluginWindowManager* windows, DataModule* root)
    : SelectedProcessorLinesPanel (windows, root, "audio-routing-rows")
{
    setComponentID ("audio-routing-panel");

    if (dataModule != nullptr && dataModule->getAudioCore() != nullptr)
        watch (&dataModule->getAudioCore()->getRouter());

    followCurrentSelection();
}

ProcessorAudioRoutingEditor::~ProcessorAudioRoutingEditor() = default;

void ProcessorAudioRoutingEditor::showProcessor()
{
    auto& router = dataModule->getAudioCore()->getRouter();
    const AudioEngine::RoutingMenus menus (router);
    const auto id = processor->getProcessorId();
    juce::StringArray lines;

    for (int channel = 0; channel < router.getNumNodeInputChannels (id); ++channel)
        lines.add ("In " + juce::String (channel + 1) + ": " + menus.getInputConnectionText (id, channel, true, nullptr));

    for (int channel = 0; channel < router.getNumNodeOutputChannels (id); ++channel)
        lines.add ("Out " + juce::String (channel + 1) + ": " + menus.getInputConnectionText (id, channel, false, nullptr));

    rows.setLines (lines);
}

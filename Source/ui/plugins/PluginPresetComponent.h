#pragma once

#include "ui/plugins/SelectedProcessorLinesPanel.h"

/** The "Plugin Presets" side panel: the preset files of the selected plug-in found in its
    preset folder, by name. A chain has no presets.

    Message thread only.
*/
class PluginPresetComponent final : public SelectedProcessorLinesPanel
{
public:
    PluginPresetComponent (PluginWindowManager* windowManager, DataModule* dataModule);
    ~PluginPresetComponent() override;

private:
    void showProcessor() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};

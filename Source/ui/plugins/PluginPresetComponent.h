#pragma once

#include "ui/plugins/PanelLineList.h"
#include "ui/plugins/PluginEditorBase.h"

/** The "Plugin Presets" side panel: the preset files of the selected plug-in found in its
    preset folder, by name. A chain has no presets.

    Message thread only.
*/
class PluginPresetComponent final : public PluginEditorBase
{
public:
    PluginPresetComponent (PluginWindowManager* windowManager, DataModule* dataModule);
    ~PluginPresetComponent() override;

    /** The rows the panel shows for the selected processor. */
    const juce::StringArray& getRows() const noexcept   { return rows.getLines(); }

    /** Reads the shown processor again. */
    void refresh();

    void resized() override;

private:
    void showProcessor() override;
    void showNothing() override;

    PanelLineList rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};

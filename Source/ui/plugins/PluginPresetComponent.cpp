#include "ui/plugins/PluginPresetComponent.h"

#include "model/PluginContainer.h"
#include "model/PluginPresetsFinder.h"

PluginPresetComponent::PluginPresetComponent (PluginWindowManager* windows, DataModule* root)
    : SelectedProcessorLinesPanel (windows, root, "preset-rows")
{
    setComponentID ("plugin-presets-panel");
    showsAnyProcessor = false;   // a chain has no presets
    followCurrentSelection();
}

PluginPresetComponent::~PluginPresetComponent() = default;

void PluginPresetComponent::showProcessor()
{
    juce::StringArray lines;

    if (plugin != nullptr)
    {
        const auto description = plugin->getPluginDescription();
        const auto folder = PluginPresetsFinder::getPresetFolder (description);

        if (folder.isDirectory())
        {
            auto files = folder.findChildFiles (juce::File::findFiles, false,
                                                PluginPresetsFinder::getFilePattern (description.pluginFormatName));
            files.sort();

            for (const auto& file : files)
                lines.add (file.getFileNameWithoutExtension());
        }
    }

    rows.setLines (lines);
}

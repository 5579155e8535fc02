#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ShortcutKeyListener.h"
#include "app/widgets/SimpleTreeView.h"
#include "ui/plugins/PluginEditorBase.h"

/** The "Plugin Presets" side panel: the programs of the selected plug-in and the preset files
    found for it on disk, from the plug-in library; a double click loads one. With both kinds
    they sit in the folders "Programs" and "Presets", with one kind directly in the list.

    A preset file that is gone, or cannot be read, when it is double-clicked is reported with its
    name; a gone file leaves the library and the list is read again.

    Plug-ins only: a chain or no selection leaves the panel empty and disabled. The list is read
    when a plug-in is selected. Message thread only.
*/
class PluginPresetComponent final : public juce::Component,
                                    public PluginEditorBase
{
public:
    PluginPresetComponent (PluginWindowManager* windowManager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~PluginPresetComponent() override;

    SimpleTreeView& getTreeView() noexcept   { return treeView; }

    /** The largest preset file that is loaded. */
    static constexpr juce::int64 maxPresetFileBytes = 64 * 1024 * 1024;

    /** What a double click on an item does: sets a program, loads a preset file, or nothing. */
    void activateItem (const juce::ValueTree& item);

    void resized() override;

private:
    void showProcessor() override;
    void showNoProcessor() override;
    void attachToProcessor() override {}
    void detachFromProcessor() override {}

    void rebuild();
    void loadPresetFile (const juce::File& file);
    void forgetPresetFile (const juce::String& path);

    SimpleTreeView treeView { "PresetsTree" };
    juce::ValueTree presetTree;

    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};

#pragma once

#include "services/ScopedListener.h"
#include "model/SnapshotListBase.h"
#include "ui/cues/CueEditorContentBase.h"
#include "ui/cues/TimecodeEditor.h"

#include <optional>

class PluginContainer;
class PluginSnapshotCue;

/** The "Plugin Snapshot Settings" page of a plug-in snapshot cue: the plug-in (chains are not
    listed), one of its snapshots, "Don't Load Chunks" and the fade time.

    The page listens to the snapshot list of the chosen plug-in, so that snapshots stored,
    deleted or renamed elsewhere show at once. It holds that list by weak reference and leaves
    exactly the list it joined, also after plug-ins were added or removed elsewhere or the
    plug-in itself is gone. Message thread only. */
class PluginSnapshotCueContent final : public CueEditorContentBase,
                                       private juce::ComboBox::Listener,
                                       private juce::Button::Listener
{
public:
    PluginSnapshotCueContent (Cue* cueToEdit, DataModule& root);
    ~PluginSnapshotCueContent() override;

    void refresh() override;

    /** One item per plug-in of the project (its processor id), the cue's plug-in selected. */
    void fillPluginChooser();

    /** One item per snapshot of the chosen plug-in (its snapshot id), the cue's selected. */
    void fillSnapshotChooser();

    /** The plug-in chosen in the plug-in chooser, or null. */
    std::shared_ptr<PluginContainer> getSelectedPlugin() const;

    /** The snapshot list the page listens to while it exists, else null. */
    SnapshotListBase* getWatchedSnapshotList() const;

    juce::ComboBox& getPluginChooser() noexcept     { return comboPlugin; }
    juce::ComboBox& getSnapshotChooser() noexcept   { return comboSnapshot; }
    juce::ToggleButton& getChunkSwitch() noexcept   { return chunkModeNoChunk; }
    TimecodeEditor& getFadeTimeEditor() noexcept    { return editFadeTime; }

    void paint (juce::Graphics&) override;

private:
    PluginSnapshotCue* getSnapshotCue() const;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void watchSnapshotList (SnapshotListBase* list);

    juce::ComboBox comboPlugin { "comboPlugin" };
    juce::Label chunkLabel { "chunkLabel" };
    juce::ToggleButton chunkModeNoChunk;
    TimecodeEditor editFadeTime { "editFadeTime" };
    juce::Label labelFadeTime { "labelFadeTime" }, pluginCaption { "labelFadeTime" }, snapshotCaption { "labelFadeTime" };
    juce::ComboBox comboSnapshot { "comboSnapshot" };

    using SnapshotListEvents = ScopedListener<SnapshotListBase, juce::ChangeListener, juce::WeakReference<SnapshotListBase>>;
    std::optional<SnapshotListEvents> snapshotListEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotCueContent)
};

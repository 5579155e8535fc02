#pragma once

#include "ui/cues/CueEditorContentBase.h"

class PluginContainer;
class PluginSnapshotCue;
class SnapshotBase;

/** The "Snapshot Filter" page of a plug-in snapshot cue: one row per parameter of the cue's
    plug-in, red when the cue leaves that parameter alone, green when it recalls it; a click flips
    a row, "Clear" recalls every parameter, "Filter All" none. The list is empty while the plug-in
    or its snapshot is missing. Plug-in and snapshot are held weakly and found again on every
    refresh. Message thread only. */
class PluginSnapshotFilterEditor final : public CueEditorContentBase,
                                         public juce::ListBoxModel,
                                         private juce::Button::Listener
{
public:
    PluginSnapshotFilterEditor (Cue* cueToEdit, DataModule& root);
    ~PluginSnapshotFilterEditor() override;

    void refresh() override;

    /** Flips whether the cue recalls the row's parameter. */
    void flipRow (int row);

    juce::ListBox& getListBox() noexcept            { return filterList; }
    juce::TextButton& getClearButton() noexcept     { return btnClear; }
    juce::TextButton& getFilterAllButton() noexcept { return btnAll; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    PluginSnapshotCue* getSnapshotCue() const;
    void buttonClicked (juce::Button*) override;

    juce::WeakReference<PluginContainer> plugin;
    juce::WeakReference<SnapshotBase> snapshot;
    juce::ListBox filterList { "filterList", this };
    juce::Label titleLabel;
    juce::TextButton btnClear, btnAll;
    juce::Label dontRecallLegend, recallLegend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotFilterEditor)
};

#pragma once

#include "ui/cues/CueEditorContentBase.h"

class GlobalSnapshot;
class GlobalSnapshotCue;
class GlobalSnapshotList;

/** The "Global Snapshot" page of a global snapshot cue: the global snapshots of the model, one
    row each; clicking a row makes its snapshot the one the cue recalls (and names the cue after
    it). The row of the cue's snapshot is selected and painted green; a snapshot that was deleted
    leaves no row green and none selected, while the cue keeps its stored id. Keyboard moves of
    the selection do not change the cue. Message thread only. */
class GlobalsnapshotCueEditor final : public CueEditorContentBase,
                                      public juce::ListBoxModel
{
public:
    GlobalsnapshotCueEditor (Cue* cueToEdit, DataModule& root);
    ~GlobalsnapshotCueEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Sets the snapshot of the row into the cue, as a click on the row does. */
    void chooseRow (int row);

    /** The snapshot the cue recalls, as the last refresh found it; null once it is deleted. */
    GlobalSnapshot* getRecalledSnapshot() const noexcept   { return recalled.get(); }

    juce::ListBox& getList() noexcept   { return list; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    GlobalSnapshotList* getSnapshots() const;

    juce::WeakReference<GlobalSnapshot> recalled;

    juce::ListBox list;
    juce::Label caption { "new label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalsnapshotCueEditor)
};

#pragma once

#include "cues/CueAction.h"

class GlobalSnapshot;

/** Recalls a global snapshot of the whole rig (type id 18), optionally fading the plug-in
    parameters it holds over the fade time first. It takes over the plug-ins the snapshot's
    filter lets through, so another cue or a manual recall on one of them cancels it.
    Message thread only. */
class GlobalSnapshotCue final : public CueAction
{
public:
    GlobalSnapshotCue();
    ~GlobalSnapshotCue() override;

    /** The snapshot's id and name become the cue's; null sets the id to 0 and keeps the name. */
    void setGlobalSnapshot (GlobalSnapshot* snapshot, bool notify);
    int getGlobalSnapshotId() const noexcept    { return globalSnapshotId; }

    bool hasDuration() override                 { return true; }
    bool isDurationEditable() override          { return true; }
    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Finds the snapshot, prepares its fade from the current values (once per run, on the
        message thread outside the cue-list manager's lock) and takes over its plug-ins. */
    void startAction (DataModule* dataModule) override;

    /** A fade step while the elapsed time is below the fade time; then the full recall through
        the list, releasing the plug-ins; done. Nothing when the snapshot is missing. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    /** The run state only (called when the cue is fired, under the manager's lock). */
    void resetAction() override;

private:
    int globalSnapshotId = 0;
    juce::WeakReference<GlobalSnapshot> snapshot;
    DataModule* model = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotCue)
};

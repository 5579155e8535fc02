#pragma once

#include "cues/PluginCueAction.h"

class SnapshotBase;

/** Recalls one stored snapshot of a hosted plug-in (type id 17), at once or as a linear fade of
    its parameters over the fade time, and can leave chosen parameters untouched.

    A fade takes one step per 5 ms action step, each adding the increments computed at its start;
    the last step restores the state chunk when asked. Another cue taking over the plug-in, or a
    snapshot of it recalled by hand, cancels the fade.

    Message thread only.
*/
class PluginSnapshotCue final : public PluginCueAction
{
public:
    PluginSnapshotCue();
    ~PluginSnapshotCue() override;

    /** Keeps the snapshot, its id as SnapshotId (0 for null), and makes the default name. */
    void setSnapshot (SnapshotBase* snapshot, bool notify);
    int getSnapshotId() const noexcept                  { return snapshotId; }

    void setLoadChunks (bool shouldLoadChunks, bool notify);
    bool getLoadChunks() const noexcept                 { return loadChunks; }

    /** A filtered parameter keeps its current value through every recall and fade step. */
    void setParameterFiltered (int parameterIndex, bool filtered);
    bool isParameterFiltered (int parameterIndex) const;
    void clearParameterFilter();

    /** Filters every parameter the snapshot stores (nothing when the snapshot is gone). */
    void filterAllParameters();

    bool hasDuration() override                         { return true; }
    bool isDurationEditable() override                  { return true; }
    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Finds the plug-in and the snapshot, takes over the plug-in and makes the snapshot its
        active one. */
    void startAction (DataModule* dataModule) override;

    /** Fade time 0: the recall. Else one fade step while the elapsed time is below the fade
        time (done when another snapshot became active), then the chunk recall when asked. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

    /** The increments from the plug-in's current values to the stored ones. A parameter the
        snapshot has no value for gets none. */
    void resetAction() override;

private:
    /** The plug-in container found at startAction, or null. */
    VnProcessorBase* getContainer() const;

    int snapshotId = 0;
    bool loadChunks = true;
    juce::HashMap<int, bool> filter { 101 };
    juce::WeakReference<VnProcessorBase> container;
    juce::WeakReference<SnapshotBase> snapshot;
    juce::Array<float> increments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotCue)
};

#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

class VnProcessorBase;

/** One stored state of a processor in its snapshot list: a name, when it was stored, an id that
    cues and global snapshots refer to, the id of the processor it was stored from, and whether it
    matches the processor's plug-in type. PluginSnapshot and ChainSnapshot fill in the rest.

    Cues hold juce::WeakReference<SnapshotBase>. Message thread only.
*/
class SnapshotBase : public juce::ChangeBroadcaster
{
public:
    /** Takes a fresh id from the processor id generator. */
    SnapshotBase();
    ~SnapshotBase() override;

    //==============================================================================
    /** Marks the snapshot valid when it matches the processor's plug-in type. */
    virtual void updateValidity (VnProcessorBase* processor) = 0;

    /** Stores the processor's state into the snapshot; with askConfirmation the user may be asked
        first. Returns true when the snapshot was stored, false when the user declined or the
        processor is of the wrong kind (nothing changed then). */
    virtual bool store (VnProcessorBase* processor, bool askConfirmation, bool notify) = 0;

    /** Applies the snapshot to the processor. heldParameters maps a parameter index to true when
        that parameter is to be left alone; null holds nothing back. */
    virtual void recall (VnProcessorBase* processor, bool loadChunk, const juce::HashMap<int, bool>* heldParameters) = 0;

    virtual juce::ValueTree toValueTree() const = 0;

    /** Reads a tree written by toValueTree; the stored id is taken only with readSnapshotId. */
    virtual void fromValueTree (juce::ValueTree tree, bool readSnapshotId) = 0;

    /** One step of a fade toward the stored values: steps[i] is added to parameter i without
        passing its stored value. */
    virtual void applyParameterSteps (VnProcessorBase* processor, juce::Array<float> steps,
                                      const juce::HashMap<int, bool>* heldParameters) = 0;

    virtual int getNumValues() const = 0;

    /** The stored value of parameter index; 0.0 out of range. */
    virtual double getValue (int index) const = 0;

    //==============================================================================
    const juce::String& getName() const noexcept   { return name; }

    /** Broadcasts a change only when notify is true. */
    void setName (const juce::String& newName, bool notify);

    int getSnapshotId() const noexcept             { return snapshotId; }
    void setSnapshotId (int newId) noexcept        { snapshotId = newId; }
    int getProcessorId() const noexcept            { return processorId; }
    bool isValid() const noexcept                  { return valid; }
    juce::Time getUpdateTime() const noexcept      { return updateTime; }

protected:
    juce::String name;
    juce::Time updateTime;
    int snapshotId = 0;
    int processorId = 0;
    bool valid = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotBase)
    JUCE_DECLARE_WEAK_REFERENCEABLE (SnapshotBase)
};

#pragma once

#include "model/ProcessingState.h"
#include "model/ProcessorMidiProperties.h"

class GlobalSnapshotFilter;
class VnProcessorBase;

/** A detached copy of the stored state of one processor: its id and name, its processing
    switches and gains, and its MIDI properties. It moves that state between a processor and a
    "ProcessorSettingsContainer" tree, and from one processor to another (replacing a plug-in).

    Tree, written as a child of a given parent: "ProcessorSettingsContainer" with "name", "id",
    the child "processorState" ("enabled", "bypassed", "isolate", "audioMute", "inputGain",
    "outputGain") and the child "midi". Trees of old versions spell isolate "isloate"; that key is
    read when "isolate" is absent and never written.

    The container keeps no link to the processor it was captured from. Message thread only.
*/
class processorSettingsContainer
{
public:
    processorSettingsContainer();
    virtual ~processorSettingsContainer();

    /** Appends the "ProcessorSettingsContainer" tree as the last child of parent. */
    /** The processor id stored in the tree written by writeToValueTree, as a 64-bit value (a
        damaged tree may hold any number); 0 when there is none. */
    static juce::int64 readStoredId (const juce::ValueTree& parent);

    virtual void writeToValueTree (juce::ValueTree parent) const;

    /** Reads the "ProcessorSettingsContainer" child of parent; a parent without one (or an
        invalid parent) changes nothing. A missing "inputGain" or "outputGain" reads as unity. */
    virtual void readFromValueTree (juce::ValueTree parent);

    /** Applies isolate (only with applyIsolate) and every group the filter does not hold back:
        gains, bypass and enable, audio mute, MIDI mute, modifiers, filter, key zone, and MIDI
        thru with the channel selection. */
    virtual void applyFiltered (VnProcessorBase* processor, const GlobalSnapshotFilter& filter, bool applyIsolate);

    /** Applies everything; withIdentity also sets the processor's id, name and isolate flag. */
    virtual void applyTo (VnProcessorBase* processor, bool withIdentity);

    /** Copies id, stored name, processing state and MIDI properties from the processor. */
    virtual void captureFrom (VnProcessorBase* processor);

    //==============================================================================
    int getProcessorId() const noexcept                     { return processorId; }
    const juce::String& getName() const noexcept            { return name; }
    const ProcessingState& getState() const noexcept        { return state; }
    const ProcessorMidiProperties& getMidiProperties() const noexcept { return midiProperties; }

protected:
    /** The id, name and isolate part of applyTo. */
    void applyIdentity (VnProcessorBase* processor);

    ProcessingState state;
    ProcessorMidiProperties midiProperties;
    juce::int32 processorId = 0;
    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (processorSettingsContainer)
};

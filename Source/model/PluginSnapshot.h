#pragma once

#include "model/SnapshotBase.h"

class PluginContainer;

/** One stored state of a hosted plug-in: the normalised value of every parameter, the state
    chunk, the program index at store time and the plug-in type it was stored from.

    Its tree is "PluginSnapshot" ("name", "uId", "updateTime", "pluginTypeId", "loadedPreset",
    "SnapshotIdTag", binary "chunkData" with its check "chunkHash", and the child "parameters"
    with "P0", "P1", ...); a "*.snp2" file holds exactly one such tree in the juce::ValueTree
    binary format.

    Message thread only: recall sets parameters and the state chunk while the audio thread keeps
    running the plug-in.
*/
class PluginSnapshot final : public SnapshotBase
{
public:
    PluginSnapshot();
    ~PluginSnapshot() override;

    //==============================================================================
    /** Valid when the processor's plug-in identifier equals the stored one exactly. */
    void updateValidity (VnProcessorBase* processor) override;

    /** Stores type, processor id, time, state chunk, every parameter value and the current
        program. With askConfirmation and the setting "PluginSnapshotConfirm" (default true; read
        from the settings store of the processor's model) the user is asked "Update Snapshot"
        first. Nothing for a processor that is not a plug-in
        container. */
    bool store (VnProcessorBase* processor, bool askConfirmation, bool notify) override;

    /** Restores the state chunk (with loadChunk, when there is one) and sets every parameter,
        then makes this snapshot the active one of the processor's list (none when it is not a
        member). Nothing for an isolated processor, for one that is not a plug-in container, or
        for a plug-in of another type while the setting "forceSnapshots" (default true; the
        processor's model's) is off.
        The stored values are resized to the plug-in's parameter count first (missing ones
        become 0.0); a parameter whose stored value was dropped as unusable is left alone, and
        a snapshot without any values leaves every parameter alone. */
    void recall (VnProcessorBase* processor, bool loadChunk, const juce::HashMap<int, bool>* heldParameters) override;

    juce::ValueTree toValueTree() const override;

    /** An invalid tree or one of another type changes nothing. A tree without a binary
        "chunkData", or with one that does not match its "chunkHash", reads as an empty chunk
        (a tree without "chunkHash" is read as it is). Of the parameter values, keys other than
        "P<index>" are ignored, values that are not finite numbers dropped and the rest clamped
        to 0..1; a tree without any (or without "parameters") has no values. */
    void fromValueTree (juce::ValueTree tree, bool readSnapshotId) override;

    /** A stored snapshot tree as it was read, made to hold the given chunk and processor id:
        a copy in which only what differs is replaced. A missing plug-in's placeholder has none
        of its parameters or programs, so it is saved with the tree it was loaded with. */
    static juce::ValueTree withChunkAndProcessorId (const juce::ValueTree& stored, const juce::MemoryBlock& chunk, int processorId);

    /** The check stored beside a state chunk ("chunkHash"): its 64-bit FNV-1a in 16 lower-case
        hex digits. It tells a chunk damaged after it was written, which a plug-in might not
        survive reading. */
    static juce::String hashOfChunk (const juce::MemoryBlock& chunk);

    void applyParameterSteps (VnProcessorBase* processor, juce::Array<float> steps,
                              const juce::HashMap<int, bool>* heldParameters) override;

    int getNumValues() const override   { return values.size(); }

    /** The stored value of the parameter; NaN for a parameter without one. */
    double getValue (int index) const override;

    //==============================================================================
    /** Copies chunk, values (and whether there are any), name, time, type and program, and the
        id unless keepOwnId. */
    void copyFrom (const PluginSnapshot& source, bool keepOwnId);

    const juce::String& getPluginTypeId() const noexcept   { return pluginTypeId; }
    const juce::MemoryBlock& getChunkData() const noexcept { return chunkData; }
    int getLoadedPreset() const noexcept                   { return loadedPreset; }
    bool getHasValues() const noexcept                     { return hasValues; }

    /** Writes the tree to a temporary file beside the target and moves it over the target, so
        a failed write leaves an existing file as it was. False when the write failed. */
    bool saveToFile (const juce::File& file) const;

    /** Reads a file written by saveToFile, taking its snapshot id. False, and the snapshot
        unchanged, when the file cannot be opened or holds no "PluginSnapshot" tree. */
    bool loadFromFile (const juce::File& file);

    /** Parameter indices from this on are not read from a tree. */
    static constexpr int maxStoredParameters = 65536;

    /** Larger snapshot files are refused unread. */
    static constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

private:
    static PluginContainer* asPluginContainer (VnProcessorBase* processor) noexcept;

    juce::String pluginTypeId;
    juce::Array<float> values;
    juce::MemoryBlock chunkData;
    bool hasValues = true;
    int loadedPreset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshot)
};

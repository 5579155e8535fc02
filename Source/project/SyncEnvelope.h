#pragma once

#include "project/SyncMessage.h"

#include "storage/TreeDataDecoder.h"

/** The envelope every sync message travels in: a tree "SessionSyncerData" with "TypeId" (the
    type name), "Seq" (the sequence number) and one child, a copy of the payload tree, written
    in juce::ValueTree's binary form.

    Reading goes through the bounded tree reader (TreeDataReader); a payload that is no valid
    tree, a type outside the known ones, the reserved "GraphChange", a "Heartbeat" and a missing
    child end in nothing to apply.

    Any thread; depends on juce_core and juce_data_structures.
*/
class SyncEnvelope final
{
public:
    /** The known message types. */
    enum class Type
    {
        projectData,
        routing,
        processorState,
        transport,
        nextCue,
        pluginParams,
        globalSnapshotRecall,
        globalSnapshotChanged,
        graphChange,        ///< reserved: recognised and ignored
        heartbeat           ///< proof of life of the linked peer: recognised, nothing to apply
    };

    static const juce::Identifier envelopeType;
    static const juce::Identifier typeIdProperty;
    static const juce::Identifier seqProperty;

    /** The type's name on the link ("ProjectData", "Routing", ...). */
    static juce::Identifier getTypeName (Type type);

    /** The type of a name; false for a name outside the known ones. */
    static bool findType (const juce::String& name, Type& type);

    /** What a received envelope holds. */
    struct Contents
    {
        bool toApply = false;           ///< a known type, not "GraphChange" or "Heartbeat", with its payload
        Type type = Type::graphChange;
        juce::Identifier typeName;
        juce::int64 sequenceNumber = 0;
        juce::ValueTree payload;
        juce::String reason;            ///< when not to apply: why
    };

    /** The envelope of the message, in binary form. */
    static juce::MemoryBlock write (const SyncMessage& message);

    /** Reads an envelope within the limits. */
    static Contents read (const void* data, size_t numBytes, const TreeDataLimits& limits = {});

    /** A received property as a whole number: integers and booleans as they are, a finite
        double inside the 64-bit range without its fraction, anything else (text, a double out
        of range or not finite, a missing property) 0. juce::var's own conversion of such a
        double is undefined. */
    static juce::int64 readWholeNumber (const juce::var& value) noexcept;

private:
    SyncEnvelope() = delete;
};

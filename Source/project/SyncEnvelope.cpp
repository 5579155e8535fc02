/*
 * Turns a queued sync message into bytes, and received bytes back into a checked result. write()
 * takes the message's type name as it stands, while read() looks the received name up in the table
 * below, so names are checked on arrival. read() fills its result step by step and returns at the
 * first obstacle with a reason; toApply turns true only at the very end. The functions share
 * nothing but constants, so calls need no order.
 */
#include "project/SyncEnvelope.h"

#include "storage/TreeDataReader.h"

#include <cmath>

const juce::Identifier SyncEnvelope::envelopeType { "SessionSyncerData" };
const juce::Identifier SyncEnvelope::typeIdProperty { "TypeId" };
const juce::Identifier SyncEnvelope::seqProperty { "Seq" };

namespace
{
    struct SyncTypeName
    {
        SyncEnvelope::Type type;
        const char* name;
    };

    // Both lookups search this table, so a new Type needs a row here: without one getTypeName()
    // asserts and findType() refuses its name.
    constexpr SyncTypeName syncTypeNames[] = {
        { SyncEnvelope::Type::projectData,           "ProjectData" },
        { SyncEnvelope::Type::routing,               "Routing" },
        { SyncEnvelope::Type::processorState,        "ProcessorState" },
        { SyncEnvelope::Type::transport,             "Transport" },
        { SyncEnvelope::Type::nextCue,               "NextCue" },
        { SyncEnvelope::Type::pluginParams,          "PluginParams" },
        { SyncEnvelope::Type::globalSnapshotRecall,  "GlobalSnapshotRecall" },
        { SyncEnvelope::Type::globalSnapshotChanged, "GlobalSnapshotChanged" },
        { SyncEnvelope::Type::graphChange,           "GraphChange" },
        { SyncEnvelope::Type::heartbeat,             "Heartbeat" },
    };
}

juce::Identifier SyncEnvelope::getTypeName (Type type)
{
    for (const auto& entry : syncTypeNames)
        if (entry.type == type)
            return entry.name;

    jassertfalse;
    return {};
}

// Compares the whole name, case included. On false the caller's type keeps its value, so in read()
// it stays at the default graphChange.
bool SyncEnvelope::findType (const juce::String& name, Type& type)
{
    for (const auto& entry : syncTypeNames)
    {
        if (name == entry.name)
        {
            type = entry.type;
            return true;
        }
    }

    return false;
}

juce::MemoryBlock SyncEnvelope::write (const SyncMessage& message)
{
    juce::ValueTree envelope (envelopeType);
    envelope.setProperty (typeIdProperty, message.type.toString(), nullptr);
    envelope.setProperty (seqProperty, message.sequenceNumber, nullptr);

    // A ValueTree node has one parent at a time; the copy leaves the message's own tree out of the
    // envelope.
    if (message.tree.isValid())
        envelope.appendChild (message.tree.createCopy(), nullptr);

    juce::MemoryOutputStream out (256);
    envelope.writeToStream (out);
    return out.getMemoryBlock();
}

SyncEnvelope::Contents SyncEnvelope::read (const void* data, size_t numBytes, const TreeDataLimits& limits)
{
    Contents contents;
    juce::String error;
    const auto envelope = TreeDataReader::read (data, numBytes, error, limits);

    if (! envelope.isValid())
    {
        contents.reason = "not a tree: " + error;
        return contents;
    }

    const auto name = envelope.getProperty (typeIdProperty).toString();

    if (name.isEmpty() || ! findType (name, contents.type))
    {
        contents.reason = "unknown type";
        return contents;
    }

    contents.typeName = name;
    contents.sequenceNumber = readWholeNumber (envelope.getProperty (seqProperty));

    // Tested before the child is looked up, so a heartbeat without a payload is reported as
    // "heartbeat" and not as "no payload". Its type and sequence number are already filled in for
    // the caller.
    if (contents.type == Type::graphChange || contents.type == Type::heartbeat)
    {
        contents.reason = contents.type == Type::heartbeat ? "heartbeat" : "reserved type";
        return contents;
    }

    // The child's tree type must equal the type name: a "Routing" envelope holding only a
    // "Transport" child ends in "no payload".
    contents.payload = envelope.getChildWithName (contents.typeName);

    if (! contents.payload.isValid())
    {
        contents.reason = "no payload";
        return contents;
    }

    contents.toApply = true;
    return contents;
}

juce::int64 SyncEnvelope::readWholeNumber (const juce::var& value) noexcept
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    if (value.isDouble())
    {
        // 2^63 as a double: below it every finite double converts.
        constexpr double limit = 9223372036854775808.0;
        const auto number = (double) value;

        // The range is tested before the cast, which then drops the fraction: 7.9 gives 7, while
        // 1e19 lies above the limit and falls through to 0.
        if (std::isfinite (number) && number > -limit && number < limit)
            return (juce::int64) number;
    }

    return 0;
}

// The sync envelope: every message type round-trips through the binary form; the reserved
// "GraphChange", unknown types, a missing payload and damaged bytes give nothing to apply; a
// received number becomes a whole number only when it fits.
#include <gtest/gtest.h>

#include "project/SyncEnvelope.h"

#include <limits>

namespace
{
    // Builds a sample payload whose root is named after the message type, since SyncEnvelope::read
    // only hands over a payload whose name matches the envelope's TypeId. For graphChange and
    // heartbeat the tree stays bare but is still valid, so the round-trip test can see that read
    // drops it.
    juce::ValueTree syncEnvelopeTestPayload (SyncEnvelope::Type type)
    {
        const auto name = SyncEnvelope::getTypeName (type);
        juce::ValueTree tree (name);

        switch (type)
        {
            case SyncEnvelope::Type::projectData:
                tree.setProperty ("version", 12, nullptr);
                tree.appendChild (juce::ValueTree ("CHAINS").setProperty ("count", 2, nullptr), nullptr);
                break;
            case SyncEnvelope::Type::routing:
                tree.appendChild (juce::ValueTree ("AudioPatch"), nullptr);
                tree.appendChild (juce::ValueTree ("MidiPatch"), nullptr);
                break;
            case SyncEnvelope::Type::processorState:
                tree.setProperty ("id", (juce::int64) 42, nullptr).setProperty ("enabled", true, nullptr)
                    .setProperty ("name", "Reverb", nullptr).setProperty ("inGain", 1.5, nullptr);
                break;
            case SyncEnvelope::Type::transport:
                tree.setProperty ("tempo", 120.0, nullptr).setProperty ("playing", true, nullptr)
                    .setProperty ("tsNum", 7, nullptr).setProperty ("tsDen", 8, nullptr);
                break;
            case SyncEnvelope::Type::nextCue:
                tree.setProperty ("listUid", (juce::int64) 5, nullptr).setProperty ("cueUid", (juce::int64) 0, nullptr);
                break;
            case SyncEnvelope::Type::pluginParams:
            {
                // Both values are exact in binary. The MemoryBlock copies the 8 bytes, so the
                // array may go out of scope with this case, and "count" is the number of floats,
                // not of bytes.
                const float values[] = { 0.25f, 1.0f };
                tree.setProperty ("id", (juce::int64) 3, nullptr).setProperty ("count", 2, nullptr)
                    .setProperty ("values", juce::MemoryBlock (values, sizeof (values)), nullptr);
                break;
            }
            case SyncEnvelope::Type::globalSnapshotRecall:
                tree.setProperty ("snapshotId", (juce::int64) 9, nullptr);
                break;
            case SyncEnvelope::Type::globalSnapshotChanged:
                tree.appendChild (juce::ValueTree ("GLOBALSNAPSHOT").setProperty ("name", "Verse", nullptr), nullptr);
                break;
            case SyncEnvelope::Type::graphChange:
            case SyncEnvelope::Type::heartbeat:
                break;
        }

        return tree;
    }
}

TEST (SyncEnvelope, EveryTypeRoundTripsAndOnlyTheReservedOneAndTheHeartbeatAreNotApplied)
{
    // types and names are parallel arrays: entry i of one belongs to entry i of the other. The
    // loop takes its length from types, so a new message type needs an entry at the same position
    // in both.
    const SyncEnvelope::Type types[] = {
        SyncEnvelope::Type::projectData, SyncEnvelope::Type::routing, SyncEnvelope::Type::processorState,
        SyncEnvelope::Type::transport, SyncEnvelope::Type::nextCue, SyncEnvelope::Type::pluginParams,
        SyncEnvelope::Type::globalSnapshotRecall, SyncEnvelope::Type::globalSnapshotChanged, SyncEnvelope::Type::graphChange,
        SyncEnvelope::Type::heartbeat,
    };
    const char* names[] = { "ProjectData", "Routing", "ProcessorState", "Transport", "NextCue", "PluginParams",
                            "GlobalSnapshotRecall", "GlobalSnapshotChanged", "GraphChange", "Heartbeat" };

    // Starts at 1 because read gives 0 for a number it can't use, so a lost sequence number can't
    // pass as a correct one. The ten messages carry 1 to 10.
    juce::int64 sequence = 1;

    for (size_t i = 0; i < std::size (types); ++i)
    {
        SyncMessage message { SyncEnvelope::getTypeName (types[i]), {}, syncEnvelopeTestPayload (types[i]), sequence++ };
        EXPECT_EQ (message.type.toString(), names[i]);

        const auto bytes = SyncEnvelope::write (message);
        // Parsing the bytes with plain JUCE pins the root name and the "TypeId" property on the
        // wire. A round trip alone would still pass if write and read changed them together.
        const auto asJuceReadsIt = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (asJuceReadsIt.getType().toString(), "SessionSyncerData") << names[i];
        EXPECT_EQ (asJuceReadsIt.getProperty ("TypeId").toString(), names[i]);

        const auto contents = SyncEnvelope::read (bytes.getData(), bytes.getSize());
        EXPECT_EQ (contents.typeName.toString(), names[i]);
        EXPECT_EQ (contents.sequenceNumber, message.sequenceNumber);

        // For these two, the type name and sequence number checked above still arrive; only the
        // payload is withheld.
        if (types[i] == SyncEnvelope::Type::graphChange || types[i] == SyncEnvelope::Type::heartbeat)
        {
            EXPECT_FALSE (contents.toApply);
            EXPECT_FALSE (contents.payload.isValid());
        }
        else
        {
            EXPECT_TRUE (contents.toApply) << names[i] << ": " << contents.reason;
            EXPECT_EQ (contents.type, types[i]);
            // The payload is a new tree built from bytes, so it is compared by content.
            // ValueTree's == would ask whether both refer to the same shared object and fail here.
            EXPECT_TRUE (contents.payload.isEquivalentTo (message.tree)) << names[i];
        }
    }
}

TEST (SyncEnvelope, UnknownTypesMissingPayloadsAndDamagedBytesGiveNothingToApply)
{
    // Assembles the bytes without SyncEnvelope::write, so a case can pair any TypeId with any
    // child. An invalid child is left out, which is how the "no payload" case comes about.
    const auto envelopeOf = [] (const juce::String& typeId, juce::ValueTree child)
    {
        juce::ValueTree envelope ("SessionSyncerData");
        envelope.setProperty ("TypeId", typeId, nullptr).setProperty ("Seq", (juce::int64) 1, nullptr);

        if (child.isValid())
            envelope.appendChild (child, nullptr);

        juce::MemoryOutputStream out;
        envelope.writeToStream (out);
        return out.getMemoryBlock();
    };

    auto truncated = envelopeOf ("Transport", juce::ValueTree ("Transport").setProperty ("tempo", 90.0, nullptr));
    // Shrinking keeps the front half, so the data begins like a good envelope and then ends early.
    truncated.setSize (truncated.getSize() / 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // Each case breaks one thing. In "payload of another type" both names are known ones but
    // disagree, and "no bytes" passes a size of 0.
    const Case cases[] = {
        { "unknown type", envelopeOf ("Teleport", juce::ValueTree ("Teleport")) },
        { "no type", envelopeOf ({}, juce::ValueTree ("Transport")) },
        { "payload of another type", envelopeOf ("Transport", juce::ValueTree ("NextCue")) },
        { "no payload", envelopeOf ("Transport", {}) },
        { "truncated", truncated },
        { "no bytes", {} },
    };

    for (const auto& c : cases)
    {
        const auto contents = SyncEnvelope::read (c.bytes.getData(), c.bytes.getSize());
        EXPECT_FALSE (contents.toApply) << c.name;
        EXPECT_FALSE (contents.payload.isValid()) << c.name;
        // A refusal has to come with a reason, whichever check made it.
        EXPECT_TRUE (contents.reason.isNotEmpty()) << c.name;
    }
}

TEST (SyncEnvelope, ReceivedNumbersBecomeWholeNumbersOnlyWhenTheyFit)
{
    struct Case { const char* what; juce::var value; juce::int64 expected; };
    // Fractions are cut towards zero: -2.5 gives -2, where rounding down would give -3. The upper
    // bound is exclusive: 2^63 is one more than the largest int64 and gives 0, while 9.0e18 lies
    // below it and is kept. Converting an out-of-range double or a NaN to an integer is undefined
    // in C++, so the range must be tested before the cast. Text gives 0 even when it spells a
    // number, although juce::var itself would turn "12" into 12.
    const Case cases[] = {
        { "int",                 7, 7 },
        { "int64",               (juce::int64) 5000000000LL, 5000000000LL },
        { "bool",                true, 1 },
        { "double 3.9",          3.9, 3 },
        { "double -2.5",         -2.5, -2 },
        { "double 9e18",         9.0e18, (juce::int64) 9.0e18 },
        { "double 2^63",         9223372036854775808.0, 0 },
        { "double 5e226",        5.03982e226, 0 },
        { "double -1e300",       -1.0e300, 0 },
        { "NaN",                 std::numeric_limits<double>::quiet_NaN(), 0 },
        { "infinity",            std::numeric_limits<double>::infinity(), 0 },
        { "text",                "12", 0 },
        { "nothing",             juce::var(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SyncEnvelope::readWholeNumber (c.value), c.expected) << c.what;

    // A sequence number out of range, as the fuzzer found it, reads as 0.
    juce::ValueTree envelope ("SessionSyncerData");
    envelope.setProperty ("TypeId", "NextCue", nullptr).setProperty ("Seq", 5.03982e226, nullptr);
    // The NextCue child has neither listUid nor cueUid, yet the message counts as applicable: read
    // matches the payload's name and leaves its properties to whoever applies it.
    envelope.appendChild (juce::ValueTree ("NextCue"), nullptr);
    juce::MemoryOutputStream out;
    envelope.writeToStream (out);
    const auto contents = SyncEnvelope::read (out.getData(), out.getDataSize());
    // A bad sequence number does not reject the message; it is replaced by 0 and the payload is
    // still delivered.
    EXPECT_TRUE (contents.toApply);
    EXPECT_EQ (contents.sequenceNumber, 0);
}

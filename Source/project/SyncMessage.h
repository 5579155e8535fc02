#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** One message of the session sync, as it is queued and sent: its type name, its target (the
    processor id as decimal text for per-processor messages, else empty), its payload tree
    (whose type is the type name) and its sequence number. */
struct SyncMessage
{
    juce::Identifier type;
    juce::String target;
    juce::ValueTree tree;
    juce::int64 sequenceNumber = 0;
};

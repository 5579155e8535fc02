#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Drops replayed discovery datagrams: a datagram is fresh when its counter is above every
    counter accepted before from the same sender.

    Each sender counts up on its own (from its clock at start, one step per datagram), so the
    check compares a sender only with itself and needs no agreement between the machines'
    clocks. The first datagram heard from a sender is accepted. At most maxSenders senders are
    remembered; the one heard from longest ago makes room for a new one.

    Not thread-safe: used by the discovery on the message thread.
*/
class DatagramReplayGuard final
{
public:
    static constexpr size_t maxSenders = 256;

    /** True, and the counter remembered, when the counter is fresh for the sender. */
    bool accept (const juce::String& senderId, juce::uint64 counter);

    void clear()    { senders.clear(); }

private:
    struct Sender
    {
        juce::String id;
        juce::uint64 highest = 0;
        juce::uint64 lastUse = 0;
    };

    std::vector<Sender> senders;
    juce::uint64 uses = 0;
};

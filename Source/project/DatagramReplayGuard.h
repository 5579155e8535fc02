#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Drops replayed discovery datagrams: a datagram is fresh when its counter is above every
    counter accepted before from the same sender.

    Each sender counts up on its own (from its clock at start, one step per datagram), so the
    check compares a sender only with itself and needs no agreement between the machines'
    clocks. The first datagram heard from a sender is accepted. At most maxSenders senders are
    remembered; the one heard from longest ago makes room for a new one.

    A sender restarted with its clock set back counts from below what it sent before. Its
    datagrams are replays to this guard, but once nothing of the sender was accepted for
    restartSilenceMilliseconds they are reported as stale rather than replayed: the caller may
    then ask the sender to prove it is alive (a challenge only the key's holder can answer) and
    let it start again from the counter of its answer (restart). A replay of captured datagrams
    cannot answer, so a silent sender is not brought back by replays.

    Not thread-safe: used by the discovery on the message thread.
*/
class DatagramReplayGuard final
{
public:
    static constexpr size_t maxSenders = 256;
    static constexpr juce::uint32 restartSilenceMilliseconds = 3000;

    enum class Verdict
    {
        fresh,      ///< accepted and remembered
        replayed,   ///< not above the sender's highest counter
        stale       ///< not above it, and the sender has been silent: it may have restarted
    };

    /** Checks the counter of a datagram from the sender; now is a millisecond counter. */
    Verdict check (const juce::String& senderId, juce::uint64 counter, juce::uint32 now);

    /** True, and the counter remembered, when the counter is fresh for the sender. */
    bool accept (const juce::String& senderId, juce::uint64 counter, juce::uint32 now = 0)
    {
        return check (senderId, counter, now) == Verdict::fresh;
    }

    /** The sender proved it is alive: its counter starts again from this one. */
    void restart (const juce::String& senderId, juce::uint64 counter, juce::uint32 now);

    void clear()    { senders.clear(); }

private:
    struct Sender
    {
        juce::String id;
        juce::uint64 highest = 0;
        juce::uint64 lastUse = 0;
        juce::uint32 lastAccepted = 0;
    };

    Sender* find (const juce::String& senderId);
    Sender& add (const juce::String& senderId, juce::uint64 counter, juce::uint32 now);

    std::vector<Sender> senders;
    juce::uint64 uses = 0;
};

/*
 * Keeps one record per sender and judges each counter against that record. check updates it only
 * for a fresh datagram, while restart overwrites it unconditionally, so restart must follow the
 * caller's own proof.
 */
#include "project/DatagramReplayGuard.h"

#include <algorithm>

DatagramReplayGuard::Sender* DatagramReplayGuard::find (const juce::String& senderId)
{
    for (auto& sender : senders)
        if (sender.id == senderId)
            return &sender;

    return nullptr;
}

DatagramReplayGuard::Sender& DatagramReplayGuard::add (const juce::String& senderId, juce::uint64 counter, juce::uint32 now)
{
    if (senders.size() >= maxSenders)
    {
        // Ordered by the use count, not the millisecond clock, which wraps around.
        auto oldest = std::min_element (senders.begin(), senders.end(),
                                        [] (const Sender& a, const Sender& b) { return a.lastUse < b.lastUse; });
        senders.erase (oldest);
    }

    senders.push_back ({ senderId, counter, uses, now });
    return senders.back();
}

DatagramReplayGuard::Verdict DatagramReplayGuard::check (const juce::String& senderId, juce::uint64 counter, juce::uint32 now)
{
    ++uses;

    if (auto* sender = find (senderId))
    {
        // With highest 100, counter 100 is replayed after 2000 ms and stale after 3000. Unsigned
        // subtraction stays right across a wrap. Rejected datagrams change nothing in the record,
        // so replays cannot prolong a sender's activity.
        if (counter <= sender->highest)
            return now - sender->lastAccepted >= restartSilenceMilliseconds ? Verdict::stale : Verdict::replayed;

        sender->highest = counter;
        sender->lastUse = uses;
        sender->lastAccepted = now;
        return Verdict::fresh;
    }

    add (senderId, counter, now);
    return Verdict::fresh;
}

void DatagramReplayGuard::restart (const juce::String& senderId, juce::uint64 counter, juce::uint32 now)
{
    ++uses;

    if (auto* sender = find (senderId))
    {
        sender->highest = counter;
        sender->lastUse = uses;
        sender->lastAccepted = now;
    }
    else
    {
        add (senderId, counter, now);
    }
}

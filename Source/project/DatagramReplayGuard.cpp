#include "project/DatagramReplayGuard.h"

#include <algorithm>

bool DatagramReplayGuard::accept (const juce::String& senderId, juce::uint64 counter)
{
    ++uses;

    for (auto& sender : senders)
    {
        if (sender.id == senderId)
        {
            if (counter <= sender.highest)
                return false;

            sender.highest = counter;
            sender.lastUse = uses;
            return true;
        }
    }

    if (senders.size() >= maxSenders)
    {
        auto oldest = std::min_element (senders.begin(), senders.end(),
                                        [] (const Sender& a, const Sender& b) { return a.lastUse < b.lastUse; });
        senders.erase (oldest);
    }

    senders.push_back ({ senderId, counter, uses });
    return true;
}

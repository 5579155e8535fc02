/*
 * Everything here waits through pumpUntil, which alternates between testing a condition and
 * running the message loop in 2 ms slices.
 */
#include "rig/MessagePump.h"

#include <atomic>
#include <memory>

namespace velunor::test
{
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            // The last slice may have made the condition true, so it is tested once more.
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return true;
    }

    bool pumpPostedMessages (int timeoutMs)
    {
        // Shared ownership keeps the flag alive if the message arrives after the time-out.
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        return pumpUntil ([delivered] { return delivered->load(); }, timeoutMs);
    }

    void pumpFor (int milliseconds)
    {
        pumpUntil ([] { return false; }, milliseconds);
    }
}

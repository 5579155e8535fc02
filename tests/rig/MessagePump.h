#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace velunor::test
{
    /** Runs the message loop until the condition holds or the time-out passes; returns the
        condition's last value. Asynchronous updates and change messages arrive while it runs. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

    /** Runs the message loop for a fixed time. */
    void pumpFor (int milliseconds);
}

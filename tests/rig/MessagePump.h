#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace velunor::test
{
    /** Runs the message loop until the condition holds or the time-out passes; returns the
        condition's last value. Asynchronous updates and change messages arrive while it runs. */
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

    /** Runs the message loop until every message posted before the call (a button's click, an
        async update, a callAsync) has been delivered: it posts one more and waits for that. For a
        check that something did not happen, once the thing that could do it has had its turn.
        False only when the loop did not get there within the time-out. */
    bool pumpPostedMessages (int timeoutMs = 5000);

    /** Runs the message loop for a fixed time. */
    void pumpFor (int milliseconds);
}

#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace velunor::test
{
    /** Asks the condition every 50 ms until it holds or the time-out passes, without running
        this process's message loop: for tests that watch another process (the program) through
        its test port. Returns the condition's last answer. */
    inline bool waitForProgram (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (50);
        }

        return true;
    }
}

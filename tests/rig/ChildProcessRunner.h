#pragma once

#include <juce_core/juce_core.h>
#include <sys/types.h>

namespace velunor::test
{
    /** Starts a helper program of the test rig (jackd, Xvfb) as a child process and stops it:
        SIGTERM, a short wait, then SIGKILL, and always reaps it. */
    class ChildProcessRunner
    {
    public:
        ChildProcessRunner() = default;
        ~ChildProcessRunner() { stop(); }

        /** Starts the program; keepFd (when ≥ 0) stays open in the child. */
        bool start (const juce::StringArray& args, int keepFd = -1);
        bool isRunning() const;
        void stop();

    private:
        pid_t pid = -1;
    };
}

#pragma once

#include <juce_core/juce_core.h>
#include <sys/types.h>

namespace velunor::test
{
    /** Starts a helper program of the test rig (jackd, Xvfb, the program itself) as a child
        process and stops it: SIGTERM, a short wait, then SIGKILL, and always reaps it. The child
        ends with the test process (SIGTERM when the test process dies). */
    class ChildProcessRunner
    {
    public:
        ChildProcessRunner() = default;
        ~ChildProcessRunner() { stop(); }

        /** Starts the program with its output discarded; keepFd (when ≥ 0) stays open in the child. */
        bool start (const juce::StringArray& args, int keepFd = -1);

        /** Starts the program with extra environment variables ("NAME=value", replacing the
            test process's own) and its standard output and error appended to outputFile. */
        bool start (const juce::StringArray& args, const juce::StringArray& environment, const juce::File& outputFile);

        bool isRunning() const;

        /** Waits for the program to end: its exit code, 128 + the signal that ended it, or -1
            when it still runs after the time-out. */
        int waitForExit (int timeoutMs);

        /** Sends a signal (SIGKILL for a crash, SIGTERM to ask it to end). */
        void sendSignal (int signal);

        void stop();

        /** The running program's process id; -1 before the start. */
        pid_t getPid() const noexcept   { return pid; }

    private:
        bool launch (const juce::StringArray& args, int keepFd, const juce::StringArray& environment, int outputFd);
        bool reap (bool block) const;

        pid_t pid = -1;
        mutable bool ended = false;
        mutable int exitStatus = -1;
    };
}

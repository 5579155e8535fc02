#pragma once

#include <juce_core/juce_core.h>

/** A program started as a child process, from an argument list (never through a shell), with its
    standard output and error thrown away.

    juce::ChildProcess forks and then builds the argument list in the child before it runs the
    program: memory is allocated in a copy of a process whose other threads may have held the
    allocator's locks at the fork. The C library's allocator takes care of that; an instrumented
    one (the AddressSanitizer builds) does not, and the child can hang before it ever runs the
    program. Here, on POSIX systems, everything is made before the child exists and the child is
    started with posix_spawn, which runs no code of ours in it. Elsewhere juce::ChildProcess does
    the work.

    One thread at a time; the object may be made and used on any thread.
*/
class ChildProgram final
{
public:
    ChildProgram() = default;

    /** Leaves a program that is still running to run (it is not killed). */
    ~ChildProgram();

    /** Starts arguments[0] (an absolute path, or a name looked up on the PATH) with the rest as
        its arguments. False when it could not start, the program being missing included. */
    bool start (const juce::StringArray& arguments);

    /** True until the program has been seen to end; the first call that sees it end waits for
        it (so nothing stays behind as a zombie process) and keeps its exit code. */
    bool isRunning();

    /** Kills the program (it is still to be waited for: isRunning or waitForProcessToFinish). */
    bool kill();

    /** Waits up to the time given for the program to end; true when it has. */
    bool waitForProcessToFinish (int timeoutMs);

    /** The program's exit code once it has ended (a program killed by a signal: 128 + the
        signal's number); 0 before. */
    juce::uint32 getExitCode() const noexcept   { return exitCode; }

private:
   #if JUCE_WINDOWS
    std::unique_ptr<juce::ChildProcess> process;
   #else
    int processId = 0;
   #endif
    bool ended = false;
    juce::uint32 exitCode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildProgram)
};

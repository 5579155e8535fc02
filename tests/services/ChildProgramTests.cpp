// ChildProgram: a program started from an argument list, its end seen once with its exit code,
// and starts that never hang while other threads of this process allocate.
#include <gtest/gtest.h>

#include "services/ChildProgram.h"

#include <atomic>
#include <thread>
#include <vector>

TEST (ChildProgram, EndsAreSeenWithTheirExitCodes)
{
    struct Case { const char* what; juce::StringArray arguments; bool kill; juce::uint32 exitCode; };

    const Case cases[] = {
        { "a program that succeeds",          { "/bin/true" },                          false, 0 },
        { "a program that fails",             { "/bin/false" },                         false, 1 },
        { "an exit code passed through",      { "/bin/sh", "-c", "exit 7" },            false, 7 },
        { "a name looked up on the path",     { "sh", "-c", "exit 3" },                 false, 3 },
        { "a killed program: 128 + SIGKILL",  { "/bin/sleep", "60" },                   true,  128 + 9 },
        // Arguments reach the program as they are: no shell reads them.
        { "an argument with shell syntax",    { "/bin/sh", "-c", "exit $#", "x", "a;b", "$(c)" }, false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChildProgram program;
        ASSERT_TRUE (program.start (c.arguments));

        if (c.kill)
        {
            EXPECT_TRUE (program.kill());
        }

        ASSERT_TRUE (program.waitForProcessToFinish (30000));
        EXPECT_EQ (program.getExitCode(), c.exitCode);

        // Seen once: later looks keep the code and do not report it running again.
        EXPECT_FALSE (program.isRunning());
        EXPECT_EQ (program.getExitCode(), c.exitCode);
        EXPECT_FALSE (program.kill());
    }
}

TEST (ChildProgram, AMissingProgramDoesNotStart)
{
    for (const juce::StringArray& arguments : { juce::StringArray { "/nonexistent/velunor-program" },
                                               juce::StringArray { "velunor-no-such-program-on-the-path" },
                                               juce::StringArray {} })
    {
        ChildProgram program;
        EXPECT_FALSE (program.start (arguments)) << arguments.joinIntoString (" ");
        EXPECT_FALSE (program.isRunning());
    }
}

// The scanner's children are started from a worker thread while the message thread and others
// allocate. A child that allocates between fork and exec can hang on a lock another thread held
// at the fork (the AddressSanitizer build's allocator); every start here must end.
TEST (ChildProgram, StartsWhileOtherThreadsAllocateNeverHang)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> allocators;

    for (int i = 0; i < 4; ++i)
        allocators.emplace_back ([&stop]
                                 {
                                     while (! stop)
                                     {
                                         std::vector<std::unique_ptr<char[]>> blocks;

                                         for (int n = 0; n < 64; ++n)
                                             blocks.emplace_back (new char[(size_t) (16 + n * 97)]);
                                     }
                                 });

    int ended = 0;

    for (int i = 0; i < 200; ++i)
    {
        ChildProgram program;
        ASSERT_TRUE (program.start ({ "/bin/true" }));

        if (program.waitForProcessToFinish (20000))
            ++ended;
        else
            program.kill();
    }

    stop = true;

    for (auto& thread : allocators)
        thread.join();

    EXPECT_EQ (ended, 200);
}

#include <gtest/gtest.h>

#include "rig/MessagePump.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>

// Two descriptors ready in the same round of the message loop: the first one's callback runs a
// nested loop (as a modal prompt or a wait for windows to settle does) and then unregisters the
// second (as deleting a plug-in editor drops its X connection). The second is called in the
// nested round, where it was still registered, and never again by the outer round.
TEST (MessageLoop, ANestedLoopLeavesTheOuterRoundOnlyTheCallbacksStillRegistered)
{
    int first[2] = {}, second[2] = {};
    ASSERT_EQ (pipe (first), 0);
    ASSERT_EQ (pipe (second), 0);

    int firstCalls = 0, secondCalls = 0;
    char byte = 0;

    juce::LinuxEventLoop::registerFdCallback (first[0], [&] (int fd)
    {
        ++firstCalls;
        [[maybe_unused]] const auto n = read (fd, &byte, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::LinuxEventLoop::unregisterFdCallback (second[0]);
    });

    juce::LinuxEventLoop::registerFdCallback (second[0], [&] (int fd)
    {
        ++secondCalls;
        [[maybe_unused]] const auto n = read (fd, &byte, 1);
    });

    ASSERT_EQ (write (first[1], "x", 1), 1);
    ASSERT_EQ (write (second[1], "x", 1), 1);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return firstCalls == 1; }));
    velunor::test::pumpFor (50);

    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 1);

    juce::LinuxEventLoop::unregisterFdCallback (first[0]);

    for (auto fd : { first[0], first[1], second[0], second[1] })
        close (fd);
}
#endif

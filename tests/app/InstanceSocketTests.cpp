// One running instance per user: a second start hands over its command line through a private
// socket; a socket left by a crash never blocks a start; another user is refused.
#include <gtest/gtest.h>

#include "app/InstanceSocket.h"
#include "rig/MessagePump.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    /** A short private folder: Unix socket paths are limited to 107 bytes. */
    struct InstanceFolder
    {
        // The process id in the name keeps test runs side by side apart, and a name already taken
        // gets a different one. That call just picks a name, so the folder still has to be
        // created.
        InstanceFolder()
            : folder (juce::File ("/tmp").getNonexistentChildFile ("vn-instance" + juce::String ((int) getpid()), {}, false))
        {
            folder.createDirectory();
        }

        // The tests declare the folder before their sockets, so it is deleted after they have
        // closed.
        ~InstanceFolder()   { folder.deleteRecursively(); }

        juce::File socket() const   { return folder.getChildFile ("instance.socket"); }
        juce::File lock() const     { return folder.getChildFile ("instance.lock"); }

        juce::File folder;
    };

    struct Received
    {
        std::vector<juce::StringArray> commandLines;
        // The returned function points at this object, which must therefore outlive the socket
        // that holds it. It appends without a lock, so it relies on being called on the thread
        // that reads the list.
        InstanceSocket::CommandLineCallback callback()   { return [this] (const juce::StringArray& c) { commandLines.push_back (c); }; }
    };

    juce::StringArray socketArgs (std::initializer_list<const char*> arguments)
    {
        juce::StringArray result;

        for (auto* a : arguments)
            result.add (juce::String::fromUTF8 (a));

        return result;
    }

    /** Leaves a socket file behind as a crashed run does: bound, never removed, nobody listening. */
    void leaveStaleSocket (const juce::File& file)
    {
        const auto fd = socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, file.getFullPathName().toRawUTF8());
        ASSERT_EQ (bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        // Closing the descriptor does not remove the file, so the name stays while connecting to
        // it fails.
        close (fd);
    }
}

TEST (InstanceSocket, ASecondStartHandsOverItsCommandLineAndTheFirstGetsIt)
{
    InstanceFolder folder;
    Received received;
    // Both instances are given the same two paths, which is how the second one finds the first.
    InstanceSocket first (folder.socket(), folder.lock());
    ASSERT_EQ (first.start ({}, received.callback()), InstanceSocket::StartResult::serving);

    struct stat info {};
    ASSERT_EQ (stat (folder.socket().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISSOCK (info.st_mode));
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "only its owner may connect";

    // Arguments arrive as the second start was given them: spaces, quotes, option text inside
    // a name, an empty one and text beyond ASCII each stay one argument.
    InstanceSocket second (folder.socket(), folder.lock());
    const auto given = socketArgs ({ "/shows/My Show.rack2", "\"quoted\"", "/shows/show--e2e-test-port=37715.rack2", "", "--nosplash",
                               "/shows/Caf\xc3\xa9 \xe2\x99\xaa.rack2" });
    // This call blocks the thread that would run the message loop, so the first instance has to
    // confirm without it; its callback follows once messages are pumped. No callback is given here
    // because this instance ends up serving nobody.
    EXPECT_EQ (second.start (given, {}), InstanceSocket::StartResult::handedOver);

    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return received.commandLines.size() == 1; }));
    // The one entry is the second start's line, so the first instance's own start was not reported
    // to its callback.
    EXPECT_EQ (received.commandLines[0], given);
}

TEST (InstanceSocket, ArgumentsTravelAsZeroEndedTextsAndAnythingElseIsRefused)
{
    // The bytes are built with an explicit length where they contain zeros, as a plain literal
    // would end at the first one. "a b", a zero, "--x=1" and a zero make 10 bytes and two
    // arguments; no bytes at all mean no arguments, while a single zero means one empty argument.
    struct Case { std::string bytes; bool accepted; juce::StringArray arguments; };
    const Case cases[] =
    {
        { std::string(),                        true,  {} },
        { std::string ("\0", 1),                true,  socketArgs ({ "" }) },
        { std::string ("a b\0--x=1\0", 10),     true,  socketArgs ({ "a b", "--x=1" }) },
        { std::string ("no end"),               false, {} },
        { std::string ("a\0b", 3),              false, {} },
    };

    for (const auto& c : cases)
    {
        juce::StringArray decoded;
        EXPECT_EQ (InstanceSocket::decodeArguments (c.bytes, decoded), c.accepted) << c.bytes;
        // Refused input must leave the list empty: "a", a zero and "b" does not yield "a",
        // although that text was complete.
        EXPECT_EQ (decoded, c.arguments) << c.bytes;

        if (c.accepted)
        {
            // Encoding has to give back exactly the same bytes, so both directions agree on the
            // format.
            EXPECT_EQ (InstanceSocket::encodeArguments (c.arguments), c.bytes);
        }
    }
}

TEST (InstanceSocket, ALeftoverSocketOrFileNeverBlocksAStart)
{
    struct Case { const char* name; std::function<void (const juce::File&)> leave; };
    const Case cases[] =
    {
        { "socket of a crashed run", [] (const juce::File& f) { leaveStaleSocket (f); } },
        { "plain file",              [] (const juce::File& f) { f.replaceWithText ("junk"); } },
        { "nothing",                 [] (const juce::File&) {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InstanceFolder folder;
        // The leftover has to be in place before the instance starts, at the very path it will
        // bind to.
        c.leave (folder.socket());

        Received received;
        InstanceSocket running (folder.socket(), folder.lock());
        ASSERT_EQ (running.start ({}, received.callback()), InstanceSocket::StartResult::serving);

        // Being told "serving" is not enough: a line that gets through shows that the socket now
        // at this path is a live one.
        EXPECT_TRUE (InstanceSocket::sendCommandLine (folder.socket(), socketArgs ({ "/a/b.rack2" }), 2000));
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return received.commandLines.size() == 1; }));
    }
}

TEST (InstanceSocket, TheLockGoesWithTheRunningInstance)
{
    InstanceFolder folder;
    {
        InstanceSocket first (folder.socket(), folder.lock());
        // The inner scope ends the first instance here, so the checks below see what it leaves
        // behind.
        ASSERT_EQ (first.start ({}, {}), InstanceSocket::StartResult::serving);
    }

    EXPECT_FALSE (folder.socket().exists()) << "a clean end removes its socket";
    InstanceSocket next (folder.socket(), folder.lock());
    // The same lock path is used again, so serving is possible only if the first instance let go
    // of its lock.
    EXPECT_EQ (next.start ({}, {}), InstanceSocket::StartResult::serving);
}

TEST (InstanceSocket, AnOverLongCommandLineIsNotSent)
{
    InstanceFolder folder;
    Received received;
    InstanceSocket running (folder.socket(), folder.lock());
    ASSERT_EQ (running.start ({}, received.callback()), InstanceSocket::StartResult::serving);

    // With its ending zero this one argument encodes to maxCommandLineBytes + 1 bytes.
    EXPECT_FALSE (InstanceSocket::sendCommandLine (folder.socket(), juce::StringArray (juce::String::repeatedString ("x", InstanceSocket::maxCommandLineBytes)), 2000));

    // A line sent after it arrives alone.
    EXPECT_TRUE (InstanceSocket::sendCommandLine (folder.socket(), socketArgs ({ "/shows/after.rack2" }), 2000));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! received.commandLines.empty(); }));
    // Had the long line been delivered, it would have come first, since it was sent first.
    ASSERT_EQ (received.commandLines.size(), 1u);
    EXPECT_EQ (received.commandLines[0], socketArgs ({ "/shows/after.rack2" }));
}

TEST (InstanceSocket, AnotherUserIsRefusedEvenWhenTheSocketIsOpenToAll)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";

    InstanceFolder folder;
    Received received;
    InstanceSocket running (folder.socket(), folder.lock());
    ASSERT_EQ (running.start ({}, received.callback()), InstanceSocket::StartResult::serving);

    // As if the file's mode had been opened up by mistake: the peer check still holds.
    chmod (folder.socket().getFullPathName().toRawUTF8(), 0666);
    // Other users must be able to pass through the folder, or the connection would fail before the
    // peer check is reached.
    chmod (folder.folder.getFullPathName().toRawUTF8(), 0755);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, folder.socket().getFullPathName().toRawUTF8());
    // The first four bytes hold 11, lowest byte first: the ten characters of the path and its
    // ending zero. The compiler adds one more zero, which is why sizeof (message) - 1 is sent, 15
    // bytes in all.
    const char message[] = "\x0b\x00\x00\x00/x/y.rack2\0";

    // The address and message are prepared before the fork, so the child needs no allocation. It
    // changes its group before its user, because it may no longer change the group once it has
    // given up root.
    const auto child = fork();
    if (child == 0)
    {
        // Only system calls from here: 0 confirmed, 1 refused, 2 could not connect.
        if (setgid (65534) != 0 || setuid (65534) != 0)
            _exit (3);
        const auto fd = socket (AF_UNIX, SOCK_STREAM, 0);
        if (connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            _exit (2);
        // MSG_NOSIGNAL turns a connection closed early into an error; a signal would kill the
        // child, and it could not report an exit code.
        send (fd, message, sizeof (message) - 1, MSG_NOSIGNAL);
        char reply = 0;
        // One byte received counts as confirmed; a closed connection or an error counts as
        // refused.
        _exit (recv (fd, &reply, 1, 0) == 1 ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    // The separate code 2 matters: it would mean that the connection itself failed, and the peer
    // check would not have been tested.
    EXPECT_EQ (WEXITSTATUS (status), 1) << "connected as another user, and refused";

    // A line of this user's own, sent after it, arrives alone.
    EXPECT_TRUE (InstanceSocket::sendCommandLine (folder.socket(), socketArgs ({ "/shows/after.rack2" }), 2000));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! received.commandLines.empty(); }));
    ASSERT_EQ (received.commandLines.size(), 1u);
    EXPECT_EQ (received.commandLines[0], socketArgs ({ "/shows/after.rack2" }));
}

TEST (InstanceSocketConcurrency, ManyStartsHandOverAtOnceAndNoneReachesAClosedInstance)
{
    InstanceFolder folder;
    Received received;
    // Held by pointer so that the test can end the instance while another thread is still sending.
    auto running = std::make_unique<InstanceSocket> (folder.socket(), folder.lock());
    ASSERT_EQ (running->start ({}, received.callback()), InstanceSocket::StartResult::serving);

    constexpr int numStarts = 8;
    std::atomic<int> confirmed { 0 };
    std::vector<std::thread> starts;

    // The index is captured by value, since the loop changes it while the threads run.
    for (int i = 0; i < numStarts; ++i)
        starts.emplace_back ([&, i]
        {
            if (InstanceSocket::sendCommandLine (folder.socket(), juce::StringArray ("/shows/" + juce::String (i) + ".rack2"), 5000))
                ++confirmed;
        });

    // The joins finish before any message is pumped, so all the confirmations arrive while the
    // callbacks are still waiting to run.
    for (auto& t : starts)
        t.join();

    EXPECT_EQ (confirmed.load(), numStarts);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return received.commandLines.size() == (size_t) numStarts; }));

    // Hand-overs racing the end of the running instance: each is either delivered or refused,
    // and nothing arrives once it is gone.
    std::atomic<bool> stop { false };
    std::thread late ([&]
    {
        // The result is ignored, because both outcomes are allowed while the instance is closing.
        while (! stop)
            InstanceSocket::sendCommandLine (folder.socket(), socketArgs ({ "/shows/late.rack2" }), 500);
    });

    velunor::test::pumpFor (50);
    // The instance goes before stop is set, so hand-overs are still being tried while it shuts
    // down.
    running.reset();
    stop = true;
    late.join();

    // Counted after the instance and the sender have both ended. Pumping then runs whatever is
    // still queued, and a late callback would raise the count.
    const auto delivered = received.commandLines.size();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (received.commandLines.size(), delivered);
    EXPECT_FALSE (InstanceSocket::sendCommandLine (folder.socket(), socketArgs ({ "/shows/after.rack2" }), 500));
}

// The sync link over real loopback sockets: the proof of the key in both directions, the one
// client of the bonded address, the frame size limit before any allocation, and the arrival
// order of messages while one is applied in a nested message loop; silent connections that
// never prove the key, and writes to a peer that stopped reading.
#include <gtest/gtest.h>

#include "project/SessionSyncLink.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <iostream>
#include <thread>

#if JUCE_LINUX
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

using namespace velunor::test;

namespace
{
    juce::MemoryBlock linkTestKey (const char* text = "the pair's shared key, for tests")
    {
        return { text, std::strlen (text) };
    }

    juce::MemoryBlock linkTestText (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** A primary listening for 127.0.0.1 on a free port, and a backup. */
    struct LinkTestPair
    {
        LinkTestPair()
        {
            primary.setKey (linkTestKey());
            backup.setKey (linkTestKey());
            backup.onMessageReceived = [this] (const juce::MemoryBlock& m) { received.add (m.toString()); };
        }

        bool connect()
        {
            if (! primary.startServer (0, "127.0.0.1"))
                return false;

            backup.connectTo ("127.0.0.1", primary.getServerPort());
            return pumpUntil ([this] { return primary.isConnected() && backup.isConnected(); });
        }

        SessionSyncLink primary, backup;
        juce::StringArray received;
    };

    /** Reads one frame's payload from a raw socket; false when it closed or time ran out. */
    bool linkTestReadFrame (juce::StreamingSocket& socket, juce::MemoryBlock& payload)
    {
        juce::uint8 header[SyncLinkCodec::headerBytes];
        juce::uint32 length = 0;

        if (socket.waitUntilReady (true, 3000) != 1 || socket.read (header, (int) sizeof (header), true) != (int) sizeof (header)
             || SyncLinkCodec::checkHeader (header, 1 << 20, length).isNotEmpty())
            return false;

        payload.setSize (length);
        return length == 0 || socket.read (payload.getData(), (int) length, true) == (int) length;
    }

    void linkTestWriteFrame (juce::StreamingSocket& socket, const juce::MemoryBlock& payload)
    {
        juce::uint8 header[SyncLinkCodec::headerBytes];
        SyncLinkCodec::writeHeader (header, (juce::uint32) payload.getSize());
        socket.write (header, (int) sizeof (header));
        socket.write (payload.getData(), (int) payload.getSize());
    }

    /** True when the peer closes the socket within the time. */
    bool linkTestSeesClose (juce::StreamingSocket& socket, int timeoutMs = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        char buffer[256];

        while (juce::Time::getMillisecondCounter() < end)
        {
            const auto ready = socket.waitUntilReady (true, 50);

            if (ready < 0)
                return true;

            if (ready == 1 && socket.read (buffer, (int) sizeof (buffer), false) <= 0)
                return true;
        }

        return false;
    }

    /** A connecting side written by hand: it proves the key like the link does and then may
        send anything. */
    bool linkTestHandshake (juce::StreamingSocket& socket, const juce::MemoryBlock& key)
    {
        juce::MemoryBlock ownNonce (SyncLinkCodec::nonceBytes, true), serverNonce, frame;
        ownNonce.fillWith (7);
        linkTestWriteFrame (socket, SyncLinkCodec::makeHello (ownNonce));

        if (! linkTestReadFrame (socket, frame) || ! SyncLinkCodec::readHello (frame.getData(), frame.getSize(), serverNonce))
            return false;

        linkTestWriteFrame (socket, SyncLinkCodec::makeProof (key, SyncLinkCodec::Side::connecting, ownNonce, serverNonce));
        return linkTestReadFrame (socket, frame);
    }
}

TEST (SessionSyncLink, CarriesMessagesInArrivalOrderWhileOneIsAppliedInANestedLoop)
{
    LinkTestPair pair;
    ASSERT_TRUE (pair.connect());

    juce::StringArray steps;
    pair.backup.onMessageReceived = [&] (const juce::MemoryBlock& m)
    {
        const auto text = m.toString();
        steps.add ("begin " + text);

        if (text == "1")
        {
            // As a project load does: a nested message loop, during which more arrives.
            pair.primary.sendMessage (linkTestText ("4"));
            pumpFor (300);
        }

        steps.add ("end " + text);
    };

    for (auto* text : { "1", "2", "3" })
        ASSERT_TRUE (pair.primary.sendMessage (linkTestText (text)));

    ASSERT_TRUE (pumpUntil ([&] { return steps.size() == 8; }));
    EXPECT_EQ (steps.joinIntoString (","), "begin 1,end 1,begin 2,end 2,begin 3,end 3,begin 4,end 4");

    // Both ways, and large messages in several socket writes.
    juce::StringArray atPrimary;
    pair.primary.onMessageReceived = [&] (const juce::MemoryBlock& m) { atPrimary.add (juce::String (m.getSize())); };
    juce::MemoryBlock large (3 * 1024 * 1024);
    large.fillWith (0x5a);
    ASSERT_TRUE (pair.backup.sendMessage (large));
    ASSERT_TRUE (pumpUntil ([&] { return atPrimary.size() == 1; }));
    EXPECT_EQ (atPrimary[0], juce::String (large.getSize()));
}

TEST (SessionSyncLink, ALostLinkIsReportedOnBothSidesAndDisconnectForgetsWhatWasNotDelivered)
{
    LinkTestPair pair;
    int lostAtPrimary = 0, lostAtBackup = 0;
    pair.primary.onConnectionLost = [&] { ++lostAtPrimary; };
    pair.backup.onConnectionLost = [&] { ++lostAtBackup; };
    ASSERT_TRUE (pair.connect());

    ASSERT_TRUE (pair.primary.sendMessage (linkTestText ("late")));
    pair.backup.disconnect (true);
    EXPECT_EQ (lostAtBackup, 1);
    EXPECT_FALSE (pair.backup.sendMessage (linkTestText ("after")));

    ASSERT_TRUE (pumpUntil ([&] { return lostAtPrimary == 1; }));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (pair.received.isEmpty());
    EXPECT_EQ (lostAtBackup, 1);

    // The server takes the backup again.
    pair.backup.connectTo ("127.0.0.1", pair.primary.getServerPort());
    EXPECT_TRUE (pumpUntil ([&] { return pair.primary.isConnected() && pair.backup.isConnected(); }));
}

TEST (SessionSyncLink, RefusesAWrongKeyASecondClientAndAnotherAddress)
{
    // A peer with another key: neither side reports a link.
    {
        LinkTestPair pair;
        pair.backup.setKey (linkTestKey ("another key, not the pair's one"));
        ASSERT_TRUE (pair.primary.startServer (0, "127.0.0.1"));
        pair.backup.connectTo ("127.0.0.1", pair.primary.getServerPort());
        EXPECT_TRUE (pair.backup.isConnecting()) << "on its way until the handshake fails";
        EXPECT_TRUE (pumpUntil ([&] { return ! pair.primary.isConnecting() && ! pair.backup.isConnecting(); }))
            << "a refused handshake leaves nothing on its way";
        EXPECT_FALSE (pair.primary.isConnected());
        EXPECT_FALSE (pair.backup.isConnected());

        // The slot is free again for the right backup.
        pair.backup.setKey (linkTestKey());
        pair.backup.connectTo ("127.0.0.1", pair.primary.getServerPort());
        EXPECT_TRUE (pumpUntil ([&] { return pair.primary.isConnected() && pair.backup.isConnected(); }));
        EXPECT_FALSE (pair.primary.isConnecting());
        EXPECT_FALSE (pair.backup.isConnecting());
    }

    // A second client, with the right key, while the bonded backup is connected.
    {
        LinkTestPair pair;
        ASSERT_TRUE (pair.connect());
        SessionSyncLink second;
        second.setKey (linkTestKey());
        second.connectTo ("127.0.0.1", pair.primary.getServerPort());
        EXPECT_TRUE (pumpUntil ([&] { return pair.primary.getNumRefused() == 1; }));
        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_FALSE (second.isConnected());

        ASSERT_TRUE (pair.primary.sendMessage (linkTestText ("still the bonded one")));
        EXPECT_TRUE (pumpUntil ([&] { return pair.received.size() == 1; }));
    }

   #if JUCE_LINUX
    // A client on 127.0.0.2 while 127.0.0.1 is bonded: closed at once, before any handshake.
    {
        LinkTestPair pair;
        ASSERT_TRUE (pair.primary.startServer (0, "127.0.0.1"));

        const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);
        ASSERT_GE (fd, 0);
        sockaddr_in local {}, remote {};
        local.sin_family = AF_INET;
        inet_pton (AF_INET, "127.0.0.2", &local.sin_addr);
        remote.sin_family = AF_INET;
        remote.sin_port = htons ((uint16_t) pair.primary.getServerPort());
        inet_pton (AF_INET, "127.0.0.1", &remote.sin_addr);
        ASSERT_EQ (::bind (fd, (sockaddr*) &local, sizeof (local)), 0);
        ASSERT_EQ (::connect (fd, (sockaddr*) &remote, sizeof (remote)), 0);

        char byte = 0;
        timeval timeout { 3, 0 };
        setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        EXPECT_EQ (::recv (fd, &byte, 1, 0), 0);   // closed, and no hello was sent to it
        ::close (fd);

        EXPECT_TRUE (pumpUntil ([&] { return pair.primary.getNumRefused() == 1; }));
        EXPECT_FALSE (pair.primary.isConnected());
    }
   #endif
}

TEST (SessionSyncLink, AForgedLengthIsRefusedBeforeAndAfterTheProofWithoutReadingFurther)
{
    struct Case
    {
        const char* name;
        bool proveFirst;
        juce::uint32 length;
    };

    const Case cases[] = {
        { "2 GiB before the proof", false, 0x80000000u },
        { "129 bytes before the proof", false, SyncLinkCodec::maxHandshakeBytes + 1 },
        { "2 GiB after the proof", true, 0x80000000u },
        { "4 GiB - 1 after the proof", true, 0xffffffffu },
    };

    for (const auto& c : cases)
    {
        LinkTestPair pair;
        int lost = 0;
        pair.primary.onConnectionLost = [&] { ++lost; };
        ASSERT_TRUE (pair.primary.startServer (0, "127.0.0.1"));

        juce::StreamingSocket raw;
        ASSERT_TRUE (raw.connect ("127.0.0.1", pair.primary.getServerPort(), 2000)) << c.name;

        if (c.proveFirst)
        {
            ASSERT_TRUE (linkTestHandshake (raw, linkTestKey())) << c.name;
            ASSERT_TRUE (pumpUntil ([&] { return pair.primary.isConnected(); })) << c.name;
        }

        // The header alone: a reader that allocated and waited for the payload would keep the
        // connection open.
        juce::uint8 header[SyncLinkCodec::headerBytes];
        SyncLinkCodec::writeHeader (header, c.length);
        raw.write (header, (int) sizeof (header));

        EXPECT_TRUE (linkTestSeesClose (raw)) << c.name;

        if (c.proveFirst)
        {
            EXPECT_TRUE (pumpUntil ([&] { return lost == 1; })) << c.name;
        }
    }

    juce::uint32 length = 0;
    juce::uint8 header[SyncLinkCodec::headerBytes];
    SyncLinkCodec::writeHeader (header, 0x80000000u);
    EXPECT_TRUE (SyncLinkCodec::checkHeader (header, SyncLinkCodec::defaultMaxMessageBytes, length).isNotEmpty());
    SyncLinkCodec::writeHeader (header, 4);
    EXPECT_TRUE (SyncLinkCodec::checkHeader (header, SyncLinkCodec::defaultMaxMessageBytes, length).isEmpty());
    EXPECT_EQ (length, 4u);
    header[0] ^= 1;
    EXPECT_TRUE (SyncLinkCodec::checkHeader (header, SyncLinkCodec::defaultMaxMessageBytes, length).isNotEmpty());
}

TEST (SessionSyncLink, FramesThatAreAlteredReplayedOrReorderedDoNotOpen)
{
    juce::MemoryBlock listeningNonce (32), connectingNonce (32);
    listeningNonce.fillWith (1);
    connectingNonce.fillWith (2);

    SyncLinkCodec sender (linkTestKey(), SyncLinkCodec::Side::connecting, listeningNonce, connectingNonce);
    const auto first = sender.seal ("one", 3);
    const auto second = sender.seal ("two", 3);
    auto altered = second;
    static_cast<char*> (altered.getData())[SyncLinkCodec::counterBytes] ^= 0x20;

    struct Case
    {
        const char* name;
        std::vector<const juce::MemoryBlock*> frames;
        int opened;
    };

    const Case cases[] = {
        { "in order", { &first, &second }, 2 },
        { "replayed", { &first, &first }, 1 },
        { "reordered", { &second, &first }, 0 },
        { "altered", { &first, &altered }, 1 },
    };

    for (const auto& c : cases)
    {
        SyncLinkCodec receiver (linkTestKey(), SyncLinkCodec::Side::listening, listeningNonce, connectingNonce);
        SyncLinkCodec otherConnection (linkTestKey(), SyncLinkCodec::Side::listening, connectingNonce, listeningNonce);
        int opened = 0;
        juce::MemoryBlock body;

        for (auto* frame : c.frames)
        {
            if (! receiver.open (frame->getData(), frame->getSize(), body))
                break;

            ++opened;
        }

        EXPECT_EQ (opened, c.opened) << c.name;
        EXPECT_FALSE (otherConnection.open (first.getData(), first.getSize(), body)) << c.name;
    }

    // A side's own frames do not open as the peer's (no reflection).
    SyncLinkCodec sameSide (linkTestKey(), SyncLinkCodec::Side::connecting, listeningNonce, connectingNonce);
    juce::MemoryBlock body;
    EXPECT_FALSE (sameSide.open (first.getData(), first.getSize(), body));
}

TEST (SessionSyncLink, SilentConnectionsThatNeverProveTheKeyDoNotKeepTheBackupOut)
{
    LinkTestPair pair;
    ASSERT_TRUE (pair.primary.startServer (0, "127.0.0.1"));

    // More silent connections from the bonded address than may run their handshake at once.
    std::vector<std::unique_ptr<juce::StreamingSocket>> silent;

    for (size_t i = 0; i < SessionSyncLink::maxCandidates + 2; ++i)
    {
        silent.push_back (std::make_unique<juce::StreamingSocket>());
        ASSERT_TRUE (silent.back()->connect ("127.0.0.1", pair.primary.getServerPort(), 1000));
    }

    EXPECT_FALSE (pair.primary.isConnecting()) << "connections that have proved nothing are not a backup on its way";

    // The backup links well inside the handshake time-out the silent ones would hold a slot for.
    const auto start = juce::Time::getMillisecondCounter();
    pair.backup.connectTo ("127.0.0.1", pair.primary.getServerPort());
    ASSERT_TRUE (pumpUntil ([&] { return pair.primary.isConnected() && pair.backup.isConnected(); }));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) SessionSyncLink::handshakeTimeoutMilliseconds);

    // The silent ones are let go; a new one is refused while the link is up.
    for (auto& socket : silent)
        EXPECT_TRUE (linkTestSeesClose (*socket));

    const auto refused = pair.primary.getNumRefused();
    juce::StreamingSocket late;
    ASSERT_TRUE (late.connect ("127.0.0.1", pair.primary.getServerPort(), 1000));
    EXPECT_TRUE (linkTestSeesClose (late));
    EXPECT_EQ (pair.primary.getNumRefused(), refused + 1);
    ASSERT_TRUE (pair.primary.sendMessage (linkTestText ("still linked")));
    EXPECT_TRUE (pumpUntil ([&] { return pair.received.size() == 1; }));
}

TEST (SessionSyncLink, AWriteToAPeerThatStoppedReadingClosesTheConnectionAndDisconnectEndsAWriteAtOnce)
{
    // The backup's message thread never runs here, so its hand-over fills, its connection
    // stops reading, and the socket buffers fill up behind it.
    for (const bool byDisconnect : { false, true })
    {
        SCOPED_TRACE (byDisconnect ? "disconnect during the write" : "the write stalls");
        LinkTestPair pair;
        int lostAtPrimary = 0;
        pair.primary.onConnectionLost = [&] { ++lostAtPrimary; };
        pair.primary.setWriteStallMilliseconds (byDisconnect ? 60000 : 300);
        ASSERT_TRUE (pair.connect());

        std::atomic<bool> writerDone { false };
        std::atomic<int> numWritten { 0 };
        juce::MemoryBlock chunk (256 * 1024);

        std::thread writer ([&]
        {
            while (pair.primary.sendMessage (chunk))
                ++numWritten;

            writerDone = true;
        });

        if (byDisconnect)
        {
            // Wait until the writer is held up: the count stops moving.
            int last = -1;

            while (numWritten.load() != last)
            {
                last = numWritten.load();
                juce::Thread::sleep (300);
            }

            const auto start = juce::Time::getMillisecondCounter();
            pair.primary.disconnect (true);
            EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u) << "the disconnect waits for no write";
            EXPECT_EQ (lostAtPrimary, 1);
        }

        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while (! writerDone.load() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);

        EXPECT_TRUE (writerDone.load()) << "the write gave up";
        writer.join();

        // The failed write ended the connection; the loss is reported (not a link still up).
        EXPECT_TRUE (pumpUntil ([&] { return lostAtPrimary == 1 && ! pair.primary.isConnected(); }));
        EXPECT_FALSE (pair.primary.sendMessage (linkTestText ("after")));
        std::cout << "[ measure  ] " << numWritten.load() << " messages of 256 KiB went out before the peer held them up" << std::endl;
    }
}

// The network discovery over real loopback sockets: two instances in one process with crossed
// ports and distinct ids, and raw datagrams from a third socket for what must be ignored or
// dropped. Ticks are driven by the test (the timers are stopped), offline sweeps by a given time,
// except where an instance runs as in the program (its reader thread and timer) under a flood.
#include <gtest/gtest.h>

#include "project/DiscoveryDatagram.h"
#include "project/MarvessaNetworkDiscovery.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"

#include <atomic>
#include <thread>

#if JUCE_LINUX
 #include <sys/socket.h>
#endif

using namespace velunor::test;

namespace
{
    const juce::String discoveryTestService { "VelunorRedundancy" };

    juce::MemoryBlock discoveryTestKey (const char* text = "the pair's shared key, for tests")
    {
        return { text, std::strlen (text) };
    }

    struct DiscoveryTestMessage
    {
        juce::String id { "peer-C" };
        juce::String messageType { "idMessage" };
        juce::String status { "Primary" };
        int protocol = 1;
        juce::String tag = discoveryTestService;
        juce::String messageData;
    };

    /** A datagram as a peer would build it. */
    juce::MemoryBlock discoveryTestDatagram (const DiscoveryTestMessage& m, juce::uint64 counter,
                                             const juce::MemoryBlock& key = discoveryTestKey())
    {
        juce::XmlElement element (m.tag);
        element.setAttribute ("id", m.id);
        element.setAttribute ("name", "Peer " + m.id);
        element.setAttribute ("port", 54152);
        element.setAttribute ("protocol", m.protocol);
        element.setAttribute ("messageType", m.messageType);
        element.setAttribute ("status", m.status);
        element.setAttribute ("statusCode", 1);

        if (m.messageData.isNotEmpty())
            element.setAttribute ("messageData", m.messageData);

        return DiscoveryDatagram::seal (element, key, counter, "00112233445566778899aabbccddeeff");
    }

    /** Two instances on 127.0.0.1 with crossed ports and their own ids, bound and stopped: the
        test ticks them. Their start announcements went to a sink socket. */
    struct DiscoveryTestPair
    {
        DiscoveryTestPair()
        {
            sink.bindToPort (0, "127.0.0.1");

            for (auto* d : { &a, &b })
            {
                d->setKey (discoveryTestKey(), {});
                d->setProtocol (1);
                d->setPeerPort (sink.getBoundPort());
                d->start();
                d->stop();
            }

            a.setStatusProvider ([this] { return statusOfA; });
            a.setPeerPort (b.getBoundPort());
            b.setPeerPort (a.getBoundPort());
            b.setGenericMessageHandler ([this] (const juce::String& data, const MarvessaNetworkDiscovery::NetworkDevice& sender)
            {
                handled.add (data + " from " + sender.id);
            });
        }

        static MarvessaNetworkDiscovery::Settings settingsFor (const juce::String& id)
        {
            MarvessaNetworkDiscovery::Settings s;
            s.port = 0;
            s.broadcastAddress = "127.0.0.1";
            s.ownId = id;
            return s;
        }

        /** B's replay guard and challenges run on the test's clock. */
        MarvessaNetworkDiscovery::Settings settingsOfB()
        {
            auto s = settingsFor ("instance-B");
            s.clock = [this] { return clockOfB.load(); };
            return s;
        }

        /** Sends raw bytes to B's port. */
        void sendToB (const juce::MemoryBlock& datagram)
        {
            raw.write ("127.0.0.1", b.getBoundPort(), datagram.getData(), (int) datagram.getSize());
        }

        std::atomic<juce::uint32> clockOfB { 1000000 };
        juce::DatagramSocket sink { false }, raw { false };
        MarvessaNetworkDiscovery a { discoveryTestService, settingsFor ("instance-A") };
        MarvessaNetworkDiscovery b { discoveryTestService, settingsOfB() };
        juce::String statusOfA { "Primary" };
        juce::StringArray handled;
    };

    const MarvessaNetworkDiscovery::NetworkDevice* findDiscoveredDevice (const std::vector<MarvessaNetworkDiscovery::NetworkDevice>& list,
                                                                         const juce::String& id)
    {
        for (const auto& d : list)
            if (d.id == id)
                return &d;

        return nullptr;
    }
}

TEST (MarvessaNetworkDiscovery, FindsAPeerWithinATickOfAHelloAndFollowsItOfflineAndBack)
{
    DiscoveryTestPair pair;
    ASSERT_TRUE (pair.a.isBound() && pair.b.isBound());
    ChangeCounter changesOfB (pair.b);

    pair.b.sendHello();
    pair.a.tick();      // hears the hello: its identity goes out at once
    pair.b.tick();

    auto devices = pair.b.getDevices();
    ASSERT_EQ (devices.size(), 1u);
    EXPECT_EQ (devices[0].id, "instance-A");
    EXPECT_EQ (devices[0].status, "Primary");
    EXPECT_EQ (devices[0].protocol, 1);
    EXPECT_EQ (devices[0].address, juce::IPAddress ("127.0.0.1"));
    EXPECT_EQ (devices[0].port, pair.a.getBoundPort());
    EXPECT_TRUE (devices[0].online);
    EXPECT_EQ (changesOfB.takeDispatched(), 1);

    // Unchanged repeat: refreshed, no change message.
    const auto firstSeen = devices[0].lastSeen;
    juce::Thread::sleep (5);
    pair.a.broadcastIdMessage();
    pair.b.tick();
    EXPECT_EQ (changesOfB.takeDispatched(), 0);
    EXPECT_GT (pair.b.getDevices()[0].lastSeen, firstSeen);

    // Silent for 3000 ms: offline, with a change message; kept in the list.
    pair.b.markOfflineDevices (pair.b.getDevices()[0].lastSeen + juce::RelativeTime::milliseconds (2999));
    EXPECT_EQ (changesOfB.takeDispatched(), 0);
    pair.b.markOfflineDevices (pair.b.getDevices()[0].lastSeen + juce::RelativeTime::milliseconds (3000));
    EXPECT_EQ (changesOfB.takeDispatched(), 1);
    ASSERT_EQ (pair.b.getDevices().size(), 1u);
    EXPECT_FALSE (pair.b.getDevices()[0].online);

    // The next identity brings it back, and a new status is a change too.
    pair.a.broadcastIdMessage();
    pair.b.tick();
    EXPECT_TRUE (pair.b.getDevices()[0].online);
    EXPECT_EQ (changesOfB.takeDispatched(), 1);

    pair.statusOfA = "Backup Syncing";
    pair.a.broadcastIdMessage();
    pair.b.tick();
    EXPECT_EQ (pair.b.getDevices()[0].status, "Backup Syncing");
    EXPECT_EQ (changesOfB.takeDispatched(), 1);

    // This machine's clock set back an hour after the peer was heard: its silence counts from
    // the check that finds the stamp ahead, so a silent peer goes offline 3000 ms later, not an
    // hour later.
    const auto setBack = pair.b.getDevices()[0].lastSeen - juce::RelativeTime::hours (1);
    pair.b.markOfflineDevices (setBack);
    EXPECT_TRUE (pair.b.getDevices()[0].online);
    EXPECT_EQ (pair.b.getDevices()[0].lastSeen, setBack);
    pair.b.markOfflineDevices (setBack + juce::RelativeTime::milliseconds (3000));
    EXPECT_FALSE (pair.b.getDevices()[0].online);
    EXPECT_EQ (changesOfB.takeDispatched(), 1);

    // The instance hears its own broadcasts (sent to itself here) and does not list itself.
    pair.a.setPeerPort (pair.a.getBoundPort());
    pair.a.broadcastIdMessage();
    pair.a.tick();
    EXPECT_EQ (findDiscoveredDevice (pair.a.getDevices(), "instance-A"), nullptr);
}

TEST (MarvessaNetworkDiscovery, ManyHellosInOneTickAskForOneIdentityBroadcast)
{
    DiscoveryTestPair pair;
    juce::DatagramSocket listener (false);
    ASSERT_TRUE (listener.bindToPort (0, "127.0.0.1"));
    pair.b.setPeerPort (listener.getBoundPort());

    for (int i = 0; i < 20; ++i)
        pair.sendToB ({ DiscoveryDatagram::helloText, (size_t) DiscoveryDatagram::helloBytes });

    pair.b.tick();   // besides the answer, this tick sends only a hello of its own

    int identities = 0;
    char buffer[4096];

    while (listener.waitUntilReady (true, 50) == 1)
    {
        const auto n = listener.read (buffer, (int) sizeof (buffer), false);

        if (n > DiscoveryDatagram::helloBytes)
            ++identities;
    }

    EXPECT_EQ (identities, 1);
}

TEST (MarvessaNetworkDiscovery, ReadsItsPortsBroadcastAddressAndIdFromTheSettings)
{
    juce::PropertySet properties;
    auto defaults = MarvessaNetworkDiscovery::Settings::fromProperties (properties);
    EXPECT_EQ (defaults.port, 54152);
    EXPECT_EQ (defaults.peerPort, 54152);
    EXPECT_EQ (defaults.broadcastAddress, "255.255.255.255");
    EXPECT_TRUE (defaults.ownId.isEmpty());
    EXPECT_EQ (MarvessaNetworkDiscovery ("VelunorRedundancy").getOwnId(), juce::SystemStats::getUniqueDeviceID());

    properties.setValue ("red_discoveryport", 54153);
    properties.setValue ("red_discoverypeerport", 54152);
    properties.setValue ("red_broadcastaddress", "127.0.0.1");
    properties.setValue ("red_ownid", " second-instance ");
    const auto second = MarvessaNetworkDiscovery::Settings::fromProperties (properties);
    EXPECT_EQ (second.port, 54153);
    EXPECT_EQ (second.peerPort, 54152);
    EXPECT_EQ (second.broadcastAddress, "127.0.0.1");
    EXPECT_EQ (MarvessaNetworkDiscovery ("VelunorRedundancy", second).getOwnId(), "second-instance");

    // A cleared or impossible value falls back to the default rather than to port 0.
    properties.setValue ("red_discoverypeerport", "");
    properties.setValue ("red_discoveryport", 70000);
    properties.setValue ("red_broadcastaddress", "");
    const auto cleared = MarvessaNetworkDiscovery::Settings::fromProperties (properties);
    EXPECT_EQ (cleared.port, 54152);
    EXPECT_EQ (cleared.peerPort, 54152);
    EXPECT_EQ (cleared.broadcastAddress, "255.255.255.255");
}

TEST (MarvessaNetworkDiscovery, GenericMessagesReachTheHandlerWithoutTouchingTheListAndStayOffLaterBroadcasts)
{
    DiscoveryTestPair pair;

    pair.a.sendGenericMessage ("RequestBackup", "127.0.0.1");
    pair.b.tick();
    EXPECT_EQ (pair.handled, juce::StringArray ("RequestBackup from instance-A"));
    EXPECT_TRUE (pair.b.getDevices().empty());

    // The next identity broadcast is built afresh: no messageData rides on it.
    juce::DatagramSocket listener (false);
    ASSERT_TRUE (listener.bindToPort (0, "127.0.0.1"));
    pair.a.setPeerPort (listener.getBoundPort());
    pair.a.broadcastIdMessage();

    char buffer[4096];
    ASSERT_EQ (listener.waitUntilReady (true, 1000), 1);
    const auto n = listener.read (buffer, (int) sizeof (buffer), false);
    ASSERT_GT (n, 0);
    const auto text = juce::String::fromUTF8 (buffer, n);
    EXPECT_TRUE (text.contains ("messageType=\"idMessage\""));
    EXPECT_FALSE (text.contains ("messageData"));
    EXPECT_FALSE (text.contains ("RequestBackup"));
}

TEST (MarvessaNetworkDiscovery, IgnoresOwnEmptyIdOtherProtocolOtherServiceAndShortDatagrams)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock datagram;
    };

    DiscoveryTestMessage own, emptyId, otherProtocol, otherService;
    own.id = "instance-B";
    emptyId.id = "  ";
    otherProtocol.protocol = 2;
    otherService.tag = "SomeOtherService";

    const Case cases[] = {
        { "own id", discoveryTestDatagram (own, 10) },
        { "empty id", discoveryTestDatagram (emptyId, 11) },
        { "other protocol", discoveryTestDatagram (otherProtocol, 12) },
        { "other service", discoveryTestDatagram (otherService, 13) },
        { "ten bytes", { "<a b='1'/>", 10 } },
        { "empty", {} },
    };

    for (const auto& c : cases)
    {
        DiscoveryTestPair pair;
        pair.sendToB (c.datagram);
        pair.b.tick();
        EXPECT_TRUE (pair.b.getDevices().empty()) << c.name;
        EXPECT_TRUE (pair.handled.isEmpty()) << c.name;
    }

    // The same checks hold for generic messages: only a valid one from another peer is handled,
    // whether or not the list holds it.
    DiscoveryTestPair pair;
    DiscoveryTestMessage generic;
    generic.messageType = "generic";
    generic.messageData = "AreYouThere";
    auto otherProtocolGeneric = generic;
    otherProtocolGeneric.protocol = 7;

    pair.sendToB (discoveryTestDatagram (otherProtocolGeneric, 20));
    pair.sendToB (discoveryTestDatagram (generic, 21));
    pair.b.tick();
    EXPECT_EQ (pair.handled, juce::StringArray ("AreYouThere from peer-C"));
    EXPECT_TRUE (pair.b.getDevices().empty());
}

TEST (MarvessaNetworkDiscovery, ForgedWrongKeyAlteredAndReplayedDatagramsAreNeitherListedNorHandled)
{
    DiscoveryTestMessage identity, generic;
    generic.messageType = "generic";
    generic.messageData = "RequestBackup";

    const auto altered = [] (juce::MemoryBlock datagram)
    {
        auto text = datagram.toString().replace ("status=\"Primary\"", "status=\"Primarx\"");
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    const auto unsignedText = [] (const DiscoveryTestMessage& m)
    {
        const auto text = "<" + m.tag + " id=\"" + m.id + "\" name=\"x\" port=\"54152\" protocol=\"1\" messageType=\""
                        + m.messageType + "\" messageData=\"RequestBackup\" status=\"Primary\"/>";
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    const auto withForgedMac = [] (const DiscoveryTestMessage& m)
    {
        auto text = discoveryTestDatagram (m, 50).toString();
        text = text.upToLastOccurrenceOf (" mac=\"", false, false) + " mac=\"" + juce::String::repeatedString ("0", 64) + "\"/>";
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (const DiscoveryTestMessage&)> make;
    };

    const Case cases[] = {
        { "forged, no MAC", unsignedText },
        { "forged MAC", withForgedMac },
        { "wrong key", [] (const DiscoveryTestMessage& m) { return discoveryTestDatagram (m, 50, discoveryTestKey ("another key, not the pair's")); } },
        { "altered", [altered] (const DiscoveryTestMessage& m) { return altered (discoveryTestDatagram (m, 50)); } },
    };

    for (const auto& c : cases)
    {
        for (const auto* m : { &identity, &generic })
        {
            DiscoveryTestPair pair;
            pair.sendToB (c.make (*m));
            pair.b.tick();
            EXPECT_TRUE (pair.b.getDevices().empty()) << c.name << " " << m->messageType;
            EXPECT_TRUE (pair.handled.isEmpty()) << c.name << " " << m->messageType;
            EXPECT_EQ (pair.b.getNumDropped(), 1) << c.name << " " << m->messageType;
        }
    }

    // Replays: the same datagram again, or an older one captured before, is dropped, also when
    // the sender's clock is far from the receiver's (counters compare per sender only).
    DiscoveryTestPair pair;
    const juce::uint64 farFromNow = 17;
    auto older = identity;
    older.status = "Idle Backup";
    const auto capturedOld = discoveryTestDatagram (older, farFromNow);
    const auto current = discoveryTestDatagram (identity, farFromNow + 1);
    const auto currentGeneric = discoveryTestDatagram (generic, farFromNow + 2);

    pair.sendToB (current);
    pair.sendToB (currentGeneric);
    pair.b.tick();
    ASSERT_EQ (pair.b.getDevices().size(), 1u);
    ASSERT_EQ (pair.handled.size(), 1);

    pair.sendToB (current);
    pair.sendToB (capturedOld);
    pair.sendToB (currentGeneric);
    pair.b.tick();
    EXPECT_EQ (pair.b.getDevices()[0].status, "Primary");
    EXPECT_EQ (pair.handled.size(), 1);
    EXPECT_EQ (pair.b.getNumDropped(), 3);
}

TEST (MarvessaNetworkDiscovery, WithoutAKeyItSendsNoMessagesAndTakesNone)
{
    DiscoveryTestPair pair;
    pair.b.setKey ({}, "no redundancy key: the file is missing");
    EXPECT_FALSE (pair.b.hasKey());
    EXPECT_TRUE (pair.b.getKeyProblem().contains ("missing"));

    pair.a.broadcastIdMessage();
    pair.b.tick();
    EXPECT_TRUE (pair.b.getDevices().empty());

    pair.b.broadcastIdMessage();
    pair.a.tick();
    EXPECT_TRUE (pair.a.getDevices().empty());
}

TEST (MarvessaNetworkDiscovery, HoldsItsPortAloneSoAnotherLocalSocketCannotBindItAndReadTheDatagramsAway)
{
    DiscoveryTestPair pair;

    for (auto* d : { &pair.a, &pair.b })
    {
        const auto port = d->getBoundPort();
        juce::DatagramSocket intruder (false);   // JUCE's datagram sockets ask for address reuse
        EXPECT_FALSE (intruder.bindToPort (port));
        EXPECT_FALSE (intruder.bindToPort (port, "127.0.0.1"));

       #if JUCE_LINUX
        // Nor with port sharing, as another program of the same user could ask for it.
        juce::DatagramSocket sharer (false);
        const int one = 1;
        ASSERT_EQ (::setsockopt (sharer.getRawSocketHandle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof (one)), 0);
        EXPECT_FALSE (sharer.bindToPort (port, "127.0.0.1"));
       #endif
    }

    // The primary's datagrams still reach the backup, all of them.
    pair.a.broadcastIdMessage();
    pair.a.sendGenericMessage ("AreYouThere", "127.0.0.1");
    pair.b.tick();
    ASSERT_EQ (pair.b.getDevices().size(), 1u);
    EXPECT_EQ (pair.handled, juce::StringArray ("AreYouThere from instance-A"));
}

TEST (MarvessaNetworkDiscovery, FloodsOfJunkForgeriesAndReplaysNeitherPushOutNorDelayThePeersIdentityMessages)
{
    DiscoveryTestPair pair;
    pair.b.start();   // its reader thread and its ticks run, as in the program
    const auto port = pair.b.getBoundPort();

    pair.a.broadcastIdMessage();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pair.b.getNumTaken() == 1; }, 3000));

    DiscoveryTestMessage claimingA;
    claimingA.id = "instance-A";
    const auto forged = discoveryTestDatagram (claimingA, 1ull << 62, discoveryTestKey ("not the pair's key, but as long"));
    const auto replayed = discoveryTestDatagram (claimingA, 5);   // a real datagram of A's, long past

    juce::MemoryBlock largestUdp (65507), largestTaken ((size_t) DiscoveryDatagram::maxBytes);
    largestUdp.fillWith ('j');
    juce::Random random (69);

    for (size_t i = 0; i < largestTaken.getSize(); ++i)
        largestTaken[i] = (char) random.nextInt (256);

    // Bounded: about 4000 datagrams a second from 127.0.0.1, for as long as the peer's messages
    // are counted, 6 s at most.
    std::atomic<bool> stopFlood { false };
    std::atomic<int> flooded { 0 };
    std::thread flooder ([&]
    {
        juce::DatagramSocket socket (false);
        const auto end = juce::Time::getMillisecondCounter() + 6000;

        for (int i = 0; ! stopFlood && juce::Time::getMillisecondCounter() < end; ++i)
        {
            for (const auto* datagram : std::initializer_list<const juce::MemoryBlock*> { &largestTaken, &forged, &replayed, i % 4 == 0 ? &largestUdp : &largestTaken })
                socket.write ("127.0.0.1", port, datagram->getData(), (int) datagram->getSize());

            flooded += 4;
            juce::Thread::sleep (1);
        }
    });

    const auto takenBefore = pair.b.getNumTaken();
    int sent = 0;
    bool allTaken = true;

    for (int i = 0; i < 8 && allTaken; ++i)
    {
        // Sent at another point of B's 500 ms tick each time, not just after a read emptied
        // the socket, so that the flood has had time to fill what the system holds for it.
        velunor::test::pumpFor (60 + 50 * i);

        pair.statusOfA = "Primary " + juce::String (i);
        pair.a.broadcastIdMessage();
        pair.a.sendGenericMessage ("IAmHere", "127.0.0.1");
        sent += 2;

        // Taken at B's next tick; the limit only guards against a hang (a lost message).
        allTaken = velunor::test::pumpUntil ([&] { return pair.b.getNumTaken() - takenBefore == sent; }, 3000);
        EXPECT_TRUE (allTaken) << "message " << i << ": " << pair.b.getNumTaken() - takenBefore << " of " << sent;

        const auto devices = pair.b.getDevices();
        ASSERT_EQ (devices.size(), 1u);
        EXPECT_EQ (devices[0].status, pair.statusOfA);
    }

    stopFlood = true;
    flooder.join();
    pair.b.stop();

    EXPECT_EQ (pair.handled.size(), sent / 2);
    EXPECT_GT (flooded.load(), 1000);
    EXPECT_GT (pair.b.getNumDropped(), 1000) << "the flood was read and dropped";
    EXPECT_EQ (pair.b.getNumRestartsTaken(), 0);
}

TEST (MarvessaNetworkDiscovery, APeerRestartedWithItsClockSetBackIsTakenAgainOnceSilentAndProvenAlive)
{
    DiscoveryTestPair pair;
    pair.a.broadcastIdMessage();
    pair.b.tick();
    ASSERT_EQ (pair.b.getDevices().size(), 1u);

    // A starts again an hour behind, on another port; the old instance stays silent.
    auto settings = DiscoveryTestPair::settingsFor ("instance-A");
    settings.wallClock = [] { return juce::Time::currentTimeMillis() - 3600 * 1000; };
    MarvessaNetworkDiscovery restarted (discoveryTestService, settings);
    restarted.setKey (discoveryTestKey(), {});
    restarted.setProtocol (1);
    restarted.setPeerPort (pair.sink.getBoundPort());
    restarted.start();
    restarted.stop();
    restarted.setPeerPort (pair.b.getBoundPort());
    restarted.setStatusProvider ([] { return juce::String ("Restarted"); });
    pair.b.setPeerPort (restarted.getBoundPort());

    const auto statusOfA = [&] { return pair.b.getDevices()[0].status; };

    // Below its old counter it reads as a replay while it has not been silent for 3000 ms...
    restarted.broadcastIdMessage();
    pair.b.tick();
    pair.clockOfB += 2999;
    restarted.broadcastIdMessage();
    pair.b.tick();
    EXPECT_EQ (statusOfA(), "Primary");
    EXPECT_EQ (pair.b.getNumChallengesSent(), 0);

    // ...then B asks it to prove itself, and it is taken from its answer on.
    pair.clockOfB += 1;
    restarted.broadcastIdMessage();
    pair.b.tick();
    EXPECT_EQ (pair.b.getNumChallengesSent(), 1);
    EXPECT_EQ (statusOfA(), "Primary");

    restarted.tick();   // answers
    pair.b.tick();
    EXPECT_EQ (pair.b.getNumRestartsTaken(), 1);

    restarted.broadcastIdMessage();
    pair.b.tick();
    EXPECT_EQ (statusOfA(), "Restarted");

    // Captured datagrams cannot answer: once A is silent again, a replay of its older datagrams
    // draws a challenge but is not taken, and neither is an answer to another challenge.
    pair.clockOfB += 3000;
    DiscoveryTestMessage old;
    old.id = "instance-A";
    old.status = "Replayed";
    pair.sendToB (discoveryTestDatagram (old, 7));
    pair.b.tick();
    EXPECT_EQ (pair.b.getNumChallengesSent(), 2);

    juce::XmlElement response (discoveryTestService);
    response.setAttribute ("id", "instance-A");
    response.setAttribute ("protocol", 1);
    response.setAttribute ("messageType", "response");
    response.setAttribute ("challenge", juce::String::repeatedString ("ab", DiscoveryDatagram::nonceBytes));
    pair.sendToB (DiscoveryDatagram::seal (response, discoveryTestKey(), 8, "00112233445566778899aabbccddeeff"));
    pair.sendToB (discoveryTestDatagram (old, 9));
    pair.b.tick();
    EXPECT_EQ (pair.b.getNumRestartsTaken(), 1);
    EXPECT_EQ (statusOfA(), "Restarted");
}

TEST (MarvessaNetworkDiscovery, ABusyMessageThreadIsStoodInForWithIdentityMessagesUntilTheBusyLimit)
{
    // A runs as in the program (reader thread and timer); the test's own thread is its message
    // thread and holds it for 4 s, as a large project load would. B reads what arrived after it.
    struct Case { const char* name; juce::uint32 busyLimit; int fewest, most; };
    const Case cases[] = {
        { "busy within the limit: one a second from 1.5 s on", MarvessaNetworkDiscovery::busyLimitMilliseconds, 2, 3 },
        { "busy past a limit of 2 s: hung, silent after it", 2000, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DiscoveryTestPair pair;
        pair.a.setBusyLimit (c.busyLimit);
        pair.a.start();
        pair.b.tick();   // A's start announcement
        ASSERT_NE (findDiscoveredDevice (pair.b.getDevices(), "instance-A"), nullptr);   // compared, not kept
        const auto takenBefore = pair.b.getNumTaken();

        juce::Thread::sleep (4000);

        const auto standIns = pair.a.getNumStandInIdentities();
        pair.b.tick();
        EXPECT_GE (standIns, c.fewest);
        EXPECT_LE (standIns, c.most);
        EXPECT_EQ (pair.b.getNumTaken() - takenBefore, standIns) << "each one authenticated and fresh";

        if (standIns > 0)
        {
            const auto devices = pair.b.getDevices();
            const auto* heard = findDiscoveredDevice (devices, "instance-A");
            ASSERT_NE (heard, nullptr);
            EXPECT_TRUE (heard->online);
            EXPECT_EQ (heard->status, "Primary") << "the status the message thread last gave";
        }

        pair.a.stop();
    }
}

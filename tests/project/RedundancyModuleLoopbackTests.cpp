// Two redundancy modules in one process on real loopback sockets (their discovery and sync link,
// the pair's key, ports of their own; addresses 127.0.0.x only): a primary that comes back at
// another loopback address, or whose address changes while it runs, is paired again without
// "Forget", and a pairing message replayed into a freshly started backup does not pin it to the
// replayer's address.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "project/DiscoveryDatagram.h"
#include "project/NullSyncModel.h"
#include "project/RedundancyModule.h"
#include "rig/MessagePump.h"

namespace
{
    juce::MemoryBlock loopbackPairKey()
    {
        const char* text = "the loopback pair's MAC key, 32+";
        return { text, std::strlen (text) };
    }

    int loopbackFreeUdpPort()
    {
        juce::DatagramSocket probe (false);
        probe.setEnablePortReuse (false);
        return probe.bindToPort (0) ? probe.getBoundPort() : -1;
    }

    int loopbackFreeTcpPort()
    {
        juce::StreamingSocket probe;
        return probe.createListener (0, "127.0.0.1") ? probe.getBoundPort() : -1;
    }

    /** One machine of the pair: its settings and its module on real sockets. */
    struct LoopbackMachine
    {
        struct Setup
        {
            juce::String id;
            int role = 0;
            int port = 0, peerPort = 0, syncPort = 0;
            juce::String bindAddress, broadcastAddress;
            juce::String bondedId;
        };

        void start (const Setup& s)
        {
            module.reset();
            settings.setValue (SettingsKeys::redundancyEnable, true);
            settings.setValue (SettingsKeys::redundancyRole, s.role);
            settings.setValue (SettingsKeys::redundancyBackupId, s.bondedId);
            settings.setValue (SettingsKeys::redundancyBackupDevice, s.bondedId.isEmpty() ? juce::String() : "Backup");

            MarvessaNetworkDiscovery::Settings discoverySettings;
            discoverySettings.port = s.port;
            discoverySettings.peerPort = s.peerPort;
            discoverySettings.bindAddress = s.bindAddress;
            discoverySettings.broadcastAddress = s.broadcastAddress;
            discoverySettings.ownId = s.id;

            RedundancyModule::Parts parts;
            parts.settings = &settings;
            parts.discovery = RedundancyModule::createNetworkDiscovery (discoverySettings, loopbackPairKey(), {});
            parts.syncModel = std::make_unique<velunor::test::NullSyncModel>();
            parts.syncLink = SessionSyncer::createNetworkLink (loopbackPairKey());
            parts.syncPort = s.syncPort;
            parts.machineName = s.id;
            module = std::make_unique<RedundancyModule> (std::move (parts));
        }

        juce::PropertySet settings;
        std::unique_ptr<RedundancyModule> module;
    };

    /** A primary and its backup on their own ports: the primary stores the backup as its bond. */
    struct LoopbackPair
    {
        LoopbackPair()
        {
            primarySetup.id = "loop-primary";
            primarySetup.role = 1;
            primarySetup.port = loopbackFreeUdpPort();
            primarySetup.syncPort = loopbackFreeTcpPort();
            primarySetup.broadcastAddress = "127.0.0.1";
            primarySetup.bondedId = "loop-backup";

            backupSetup.id = "loop-backup";
            backupSetup.role = 2;
            backupSetup.port = loopbackFreeUdpPort();
            backupSetup.syncPort = primarySetup.syncPort;
            // The primary listens on every local address or on 127.0.0.2: this reaches it on both.
            backupSetup.broadcastAddress = "127.0.0.2";

            primarySetup.peerPort = backupSetup.port;
            backupSetup.peerPort = primarySetup.port;
        }

        bool linked()
        {
            auto& p = *primary.module;
            auto& b = *backup.module;
            return p.isPeerConnected() && p.getSyncer().isConnected() && b.getSyncer().isConnected()
                && b.getState() == RedundancyModule::backupSyncing;
        }

        LoopbackMachine::Setup primarySetup, backupSetup;
        LoopbackMachine primary, backup;
    };
}

TEST (RedundancyModuleLoopback, APrimaryBackAtAnotherAddressIsPairedAgainWithoutForget)
{
    // The primary comes back at 127.0.0.2 (same id, same ports): started again there at once,
    // or moved there while it runs, as on a change of its network address. A take-over would
    // stay (state 4 until "ForceResync"), so a linked pair at the end has had none.
    for (const auto whileRunning : { false, true })
    {
        SCOPED_TRACE (whileRunning ? "the address changes while it runs" : "started again at the new address");
        LoopbackPair pair;
        ASSERT_GT (pair.primarySetup.port, 0);
        ASSERT_GT (pair.backupSetup.port, 0);
        ASSERT_GT (pair.primarySetup.syncPort, 0);

        pair.backup.start (pair.backupSetup);
        pair.primary.start (pair.primarySetup);
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pair.linked(); }, 20000)) << pair.backup.module->getDiagnosticsReport();
        EXPECT_EQ (pair.backup.module->getBondedPeer().address, juce::IPAddress ("127.0.0.1"));

        if (whileRunning)
        {
            ASSERT_TRUE (pair.primary.module->localAddressChanged ("127.0.0.2"));
            EXPECT_FALSE (pair.primary.module->getSyncer().isConnected()) << "the link from the old address is closed";
        }
        else
        {
            pair.primarySetup.bindAddress = "127.0.0.2";
            pair.primary.start (pair.primarySetup);
        }

        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pair.linked(); }, 20000)) << pair.backup.module->getDiagnosticsReport();
        EXPECT_EQ (pair.backup.module->getBondedPeer().id, "loop-primary");
        EXPECT_EQ (pair.backup.module->getBondedPeer().address, juce::IPAddress ("127.0.0.2"));
        EXPECT_EQ (pair.backup.module->getStatusText (false), "Backup Syncing");
    }
}

TEST (RedundancyModuleLoopback, AReplayedPairingMessageDoesNotPinAFreshBackupToAnotherAddress)
{
    LoopbackPair pair;
    ASSERT_GT (pair.primarySetup.port, 0);
    ASSERT_GT (pair.backupSetup.port, 0);
    pair.backup.start (pair.backupSetup);

    // A "RequestBackup" of the primary's, captured an hour ago, replayed from 127.0.0.3 before
    // the backup has heard the primary: it is the first datagram of that sender, so it is taken.
    juce::XmlElement request ("VelunorRedundancy");
    request.setAttribute ("id", "loop-primary");
    request.setAttribute ("name", "loop-primary");
    request.setAttribute ("port", pair.primarySetup.port);
    request.setAttribute ("protocol", 1);
    request.setAttribute ("messageType", "generic");
    request.setAttribute ("status", "Primary");
    request.setAttribute ("statusCode", 1);
    request.setAttribute ("messageData", "RequestBackup");
    const auto captured = DiscoveryDatagram::seal (request, loopbackPairKey(),
                                                   (juce::uint64) (juce::Time::currentTimeMillis() - 3600 * 1000) * 1000,
                                                   "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    juce::DatagramSocket replayer (false);
    ASSERT_TRUE (replayer.bindToPort (0, "127.0.0.3"));
    replayer.write ("127.0.0.1", pair.backupSetup.port, captured.getData(), (int) captured.getSize());

    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pair.backup.module->getBondedPeer().id == "loop-primary"; }, 5000));
    EXPECT_EQ (pair.backup.module->getBondedPeer().address, juce::IPAddress ("127.0.0.3"));

    // The real primary starts: its identity messages give the bond its address, and it pairs.
    pair.primary.start (pair.primarySetup);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return pair.linked(); }, 20000)) << pair.backup.module->getDiagnosticsReport();
    EXPECT_EQ (pair.backup.module->getBondedPeer().address, juce::IPAddress ("127.0.0.1"));
}

// The redundancy module on a fake discovery, a fake sync link and a clock in the test's hand:
// its states and role changes, what each discovery message does for each role and bond, the
// backup's liveness probes and take-over, the primary's view of its backup, and the texts
// the options window and the discovery show; the take-over only when discovery and the sync
// link are both silent, the primary's link closed when its backup is gone from both, and the
// quitting primary's leave.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "project/FakeRedundancyParts.h"
#include "project/NullSyncModel.h"
#include "project/RedundancyModule.h"

namespace
{
    using Device = RedundancyModule::NetworkDevice;

    // Stands in for the TCP link without opening a socket: it keeps the last address given to
    // listen() and connectTo() and counts the calls, so a test can tell a fresh attempt from one
    // left alone. Only connect() and close() change whether it is up; listening or connecting
    // alone never brings it up.
    struct ModuleFakeLink final : public SessionSyncer::Link
    {
        bool listen (int, const juce::String& allowed) override   { listeningFor = allowed; ++numListens; return true; }
        void connectTo (const juce::String& host, int) override    { connectingTo = host; ++numConnects; }
        bool sendMessage (const juce::MemoryBlock&) override       { return true; }
        bool isConnecting() const override                         { return connecting; }
        void close() override
        {
            // Emptying both addresses lets a test see a closed link as one that neither listens
            // nor connects.
            listeningFor = connectingTo = {};
            connecting = false;

            // The flag is cleared before the callback runs, so a loss is reported once per
            // connection: closing a link that is already down, or closing again from inside the
            // callback, reports nothing.
            if (std::exchange (up, false) && onConnectionLost)
                onConnectionLost();
        }

        // Unlike close(), this does not check the callback, so one must be installed before a test
        // calls it.
        void connect()   { up = true; onConnectionMade(); }

        /** The peer's heartbeat arrives. */
        void hear()      { onMessageReceived (SyncEnvelope::write ({ "Heartbeat", {}, juce::ValueTree ("Heartbeat"), 0 })); }

        // A test sets connecting by hand to play an attempt in progress; connectTo() leaves it
        // false.
        bool up = false, connecting = false;
        int numListens = 0, numConnects = 0;
        juce::String listeningFor, connectingTo;
    };

    // Only code 4 brings the take-over text. Every other code, the default 0 included, reads
    // "Primary", so a test that needs a backup's report of its take-over must pass 4.
    Device moduleTestDevice (const char* id, const char* name, const char* address, int statusCode = 0)
    {
        return velunor::test::fakeNetworkDevice (id, name, address, statusCode == 4 ? "Backup Take Over" : "Primary", statusCode);
    }

    // Three peers with different ids and addresses. Tests that need a moved or spoofed peer change
    // a copy, so these stay the same from test to test.
    const Device moduleTestPrimary = moduleTestDevice ("P1", "Stage Left", "10.0.0.1");
    const Device moduleTestOtherPrimary = moduleTestDevice ("P2", "Intruder", "10.0.0.9");
    const Device moduleTestBackup = moduleTestDevice ("B1", "Stage Right", "10.0.0.2");

    // Owns what the module only borrows: the settings and the clock's value. The module is
    // declared last and so destroyed first, while both are still there. The discovery and link
    // pointers look into parts the module was given, so they are good only as long as that module
    // lives.
    struct ModuleFixture
    {
        explicit ModuleFixture (int role = 0, bool enabled = true)
        {
            // Role and enable go into the settings before make(), because the module takes its
            // starting state from them when it is constructed.
            settings.setValue (SettingsKeys::redundancyRole, role);
            settings.setValue (SettingsKeys::redundancyEnable, enabled);
            make();
        }

        void make()
        {
            // The old module goes first, so two modules never share the settings; from here until
            // they are set again below, the two raw pointers may dangle.
            module.reset();
            auto d = std::make_unique<velunor::test::FakeDiscovery>();
            auto l = std::make_unique<ModuleFakeLink>();
            // The raw pointers are taken before the moves further down, which leave d and l empty.
            discovery = d.get();
            link = l.get();

            RedundancyModule::Parts parts;
            parts.settings = &settings;
            parts.discovery = std::move (d);
            parts.syncModel = std::make_unique<velunor::test::NullSyncModel>();
            parts.syncLink = std::move (l);
            // The lambda reads the fixture's clock at each call, so moving now on is enough to
            // pass time. It holds this, so the fixture must stay where it was built.
            parts.clock = [this] { return now; };
            // With no timers running, the periodic check happens only when a test calls
            // checkPeer(), which keeps the counts of probes and misses exact.
            parts.runTimers = false;
            parts.machineName = "FOH";
            module = std::make_unique<RedundancyModule> (std::move (parts));
        }

        /** A backup adopted by moduleTestPrimary, which discovery lists online. */
        void adoptBackup()
        {
            discovery->devices = { moduleTestPrimary };
            module->handleGenericMessage ("RequestBackup", moduleTestPrimary);
            // Drops the BackupAccepted that the adoption sent, so tests can compare the whole list
            // with what came after.
            discovery->sent.clear();
        }

        // Passes time as a running machine would, with a check after each second: 3 gives checks
        // at 1000, 2000 and 3000 ms. One jump of the same length is a different case, a late
        // check, which the test of the stopped backup covers.
        void tickSeconds (int seconds)
        {
            for (int i = 0; i < seconds; ++i)
            {
                now += 1000;
                module->checkPeer();
            }
        }

        // Milliseconds. It moves only through tickSeconds() or a test's own additions, never with
        // real time.
        juce::uint32 now = 100000;
        juce::PropertySet settings;
        velunor::test::FakeDiscovery* discovery = nullptr;
        ModuleFakeLink* link = nullptr;
        std::unique_ptr<RedundancyModule> module;
    };
}

//==============================================================================
TEST (RedundancyModule, ConstructionRestoresRoleAndEnableAndStartsDiscoveryOnlyWhenEnabled)
{
    // The state expected straight after construction. Role 0 does not start discovery even when
    // enabled. A module built disabled still shows its role as its state, for example 2 for role
    // 2, only without discovery; this differs from setEnabled (false) on a running one, which goes
    // to state 0 below.
    struct Case { int role; bool enabled; int state; bool discovering; };

    for (const auto& c : { Case { 0, true, 0, false }, Case { 1, true, 1, true }, Case { 2, true, 2, true },
                           Case { 1, false, 1, false }, Case { 2, false, 2, false } })
    {
        ModuleFixture f (c.role, c.enabled);
        EXPECT_EQ (f.module->getState(), c.state) << c.role << " " << c.enabled;
        EXPECT_EQ (f.discovery->running, c.discovering) << c.role << " " << c.enabled;
        EXPECT_EQ (f.discovery->protocol, 1);
    }

    ModuleFixture f (1, true);
    f.module->setEnabled (false);
    EXPECT_EQ (f.module->getState(), 0);
    EXPECT_EQ (f.module->getRole(), 1) << "disabling keeps the role";
    // The default is true, so a key that was never written fails the check instead of passing as
    // disabled.
    EXPECT_FALSE (f.settings.getBoolValue (SettingsKeys::redundancyEnable, true));
    f.module->setEnabled (true);
    EXPECT_EQ (f.module->getState(), 1);
    f.module->setRole (2);
    EXPECT_EQ (f.module->getState(), 2);
    EXPECT_EQ (f.settings.getIntValue (SettingsKeys::redundancyRole), 2);
}

TEST (RedundancyModule, ABackupIsAdoptedAndConnectsToItsPrimary)
{
    ModuleFixture f (2);
    f.discovery->devices = { moduleTestPrimary };
    f.module->handleGenericMessage ("RequestBackup", moduleTestPrimary);

    // The state is reached on the request alone: the fake link has only been told to connect and
    // is still down.
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    EXPECT_EQ (f.module->getBondedPeer().id, "P1");
    EXPECT_EQ (f.link->connectingTo, "10.0.0.1");
    // The syncer's role is 2 while the backup holds or seeks a link, and goes back to 0 when the
    // link is closed, as the take-over test checks.
    EXPECT_EQ (f.module->getSyncer().getSyncRole(), 2);
    EXPECT_TRUE (f.discovery->sent.contains ("BackupAccepted@10.0.0.1"));
    // These providers supply the status that discovery passes on. The code is 3 although the link
    // is down, so only the text tells a syncing backup from one whose link is missing.
    EXPECT_EQ (f.discovery->statusCodeProvider(), 3);
    EXPECT_EQ (f.discovery->statusProvider(), "Backup Link Down") << "until its link is up";
}

TEST (RedundancyModule, APrimarySwitchedToBackupForgetsItsBackupAndIsAdoptedByAnyPrimary)
{
    ModuleFixture f (1);
    f.discovery->devices = { moduleTestBackup };
    f.module->selectBackupDevice (moduleTestBackup);
    // An assert, because the check that the id is forgotten would pass for nothing if it had never
    // been stored.
    ASSERT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId), "B1");

    f.module->setRole (2);
    ASSERT_EQ (f.module->getState(), RedundancyModule::idleBackup);
    // The old backup's id must not live on as the bond of the new backup role, or the request from
    // P1 below could be turned away as a stranger's.
    EXPECT_TRUE (f.settings.getValue (SettingsKeys::redundancyBackupId).isEmpty());

    f.discovery->devices = { moduleTestPrimary };
    f.module->handleGenericMessage ("RequestBackup", moduleTestPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    EXPECT_EQ (f.module->getBondedPeer().id, "P1");
}

TEST (RedundancyModule, ABondedBackupTakesPairingMessagesOnlyFromItsPrimaryAtItsAddress)
{
    ModuleFixture f (2);
    f.adoptBackup();

    // A request from another id gets neither the bond nor an answer; the empty list shows that no
    // BackupAccepted went out.
    f.module->handleGenericMessage ("RequestBackup", moduleTestOtherPrimary);
    EXPECT_EQ (f.module->getBondedPeer().id, "P1") << "another primary cannot steal a syncing backup";
    EXPECT_TRUE (f.discovery->sent.isEmpty());

    // Carries the right id from the wrong address. The id alone must not be enough, since these
    // messages can stop, restart or redirect the sync.
    auto spoofed = moduleTestPrimary;
    spoofed.address = juce::IPAddress ("10.0.0.66");

    for (const auto* message : { "RequestBackup", "ForceResync", "PrimaryLeaving" })
    {
        f.module->handleGenericMessage (message, spoofed);
        EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing) << message;
        // The fake's close() empties this address and a new attempt would overwrite it, so the old
        // value shows that the link was neither closed nor pointed elsewhere.
        EXPECT_EQ (f.link->connectingTo, "10.0.0.1") << message;
    }

    // Id and address are both right here; only the protocol number differs from the 1 that the
    // module gives its discovery, and that is enough for the message to be ignored.
    auto oldProtocol = moduleTestPrimary;
    oldProtocol.protocol = 2;
    f.module->handleGenericMessage ("PrimaryLeaving", oldProtocol);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);

    f.module->handleGenericMessage ("PrimaryLeaving", moduleTestPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::idleBackup);

    // Forgetting the primary frees the backup for another one.
    f.module->forgetDevice ("P1");
    f.module->handleGenericMessage ("RequestBackup", moduleTestOtherPrimary);
    EXPECT_EQ (f.module->getBondedPeer().id, "P2");
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
}

TEST (RedundancyModule, TheBondFollowsThePrimarysLatestIdentityAddress)
{
    ModuleFixture f (2);
    f.adoptBackup();

    // The primary's identity messages now come from another address (same id).
    auto moved = moduleTestPrimary;
    moved.address = juce::IPAddress ("10.0.0.7");
    f.discovery->devices = { moved };

    // Its messages are taken at the new address at once, and no longer at the old one.
    f.module->handleGenericMessage ("PrimaryLeaving", moduleTestPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing) << "the old address is not the primary's any more";
    f.module->handleGenericMessage ("PrimaryLeaving", moved);
    EXPECT_EQ (f.module->getState(), RedundancyModule::idleBackup);

    // The same primary can adopt again after leaving, without being forgotten first, and the link
    // goes to its new address.
    f.module->handleGenericMessage ("RequestBackup", moved);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    EXPECT_EQ (f.link->connectingTo, "10.0.0.7");
    EXPECT_TRUE (f.discovery->sent.contains ("BackupAccepted@10.0.0.7"));

    // Moving again while bonded: the record follows at the next check, and so do the probes
    // once the primary falls silent.
    moved.address = juce::IPAddress ("10.0.0.8");
    f.discovery->devices = { moved };
    // With no message arriving, it is the periodic check that copies the list's address into the
    // bond's record.
    f.module->checkPeer();
    EXPECT_EQ (f.module->getBondedPeer().address, juce::IPAddress ("10.0.0.8"));
    EXPECT_TRUE (f.module->getDiagnosticsReport().contains ("Bonded peer: Stage Left (10.0.0.8)"));

    f.discovery->sent.clear();
    // The entry stays in the list but offline, so the next check finds the primary silent and
    // probes it at the address last recorded.
    f.discovery->devices[0].online = false;
    f.tickSeconds (1);
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("AreYouThere@10.0.0.8"));

    // A primary that forgot the backup's bond is another primary: it still cannot take it.
    f.module->handleGenericMessage ("RequestBackup", moduleTestOtherPrimary);
    EXPECT_EQ (f.module->getBondedPeer().id, "P1");
}

TEST (RedundancyModule, ABackupsShortStatusSaysWhenItsLinkIsDown)
{
    ModuleFixture f (2);
    f.adoptBackup();
    EXPECT_EQ (f.module->getStatusText (false), "Backup Link Down");
    EXPECT_EQ (f.discovery->statusProvider(), "Backup Link Down");
    EXPECT_EQ (f.module->getStatusText (true), "Syncing data from Stage Left");

    // Compared as a difference, because the adoption may have broadcast already. Each change of
    // the link must add exactly one.
    const auto broadcastsBefore = f.discovery->numIdBroadcasts;
    f.link->connect();
    f.module->checkPeer();
    EXPECT_EQ (f.module->getStatusText (false), "Backup Syncing");
    EXPECT_EQ (f.discovery->numIdBroadcasts, broadcastsBefore + 1) << "the primary hears of it at once";

    f.link->close();
    // The way down works like the way up: the check sees the changed status and broadcasts once
    // more.
    f.module->checkPeer();
    EXPECT_EQ (f.module->getStatusText (false), "Backup Link Down");
    EXPECT_EQ (f.discovery->numIdBroadcasts, broadcastsBefore + 2);
}

TEST (RedundancyModule, ProbesOnlyWhileThePrimaryIsOfflineAndTakesOverAtThreeWholeSeconds)
{
    ModuleFixture f (2);
    f.adoptBackup();

    // Far longer than the three-second limit, so it also shows that an online primary keeps the
    // silence at zero.
    f.tickSeconds (10);
    EXPECT_TRUE (f.discovery->sent.isEmpty()) << "an online primary is not probed";

    f.discovery->devices[0].online = false;
    f.tickSeconds (1);
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("AreYouThere@10.0.0.1"));
    // The misses are the whole seconds since the primary was last heard. That was at the last
    // online check, 1000 ms ago, so the first silent second gives one.
    EXPECT_EQ (f.module->getProbeMisses(), 1);

    // Steps to either side of the boundary: 1000 + 999 = 1999 ms still counts as one miss, and one
    // more millisecond makes 2000 and the second miss.
    f.now += 999;
    f.module->checkPeer();
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing) << "1999 ms is not two whole seconds";
    f.now += 1;
    f.module->checkPeer();
    EXPECT_EQ (f.module->getProbeMisses(), 2);

    const auto announcesBefore = f.discovery->numAnnounces;
    // 3000 ms make the third miss, which is the limit. The take-over happens inside that check,
    // with a single announcement.
    f.tickSeconds (1);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
    EXPECT_EQ (f.discovery->numAnnounces, announcesBefore + 1);
    EXPECT_EQ (f.module->getStatusText (true), "Backup has taken over for Stage Left");
    EXPECT_EQ (f.module->getSyncer().getSyncRole(), 0) << "the old primary's link is closed";

    // The woken primary cannot adopt it again with a plain request; ForceResync can.
    f.discovery->devices[0].online = true;
    // After a take-over the backup holds the running session, so a plain request must not put it
    // back to syncing. Only ForceResync does, and only from the bonded primary, as the three
    // messages here show in turn.
    f.module->handleGenericMessage ("RequestBackup", moduleTestPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
    f.module->handleGenericMessage ("ForceResync", moduleTestOtherPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
    f.module->handleGenericMessage ("ForceResync", moduleTestPrimary);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    EXPECT_EQ (f.module->getSyncer().getSyncRole(), 2);
}

TEST (RedundancyModule, ABackupThatWasStoppedCountsThePrimarysSilenceFromItsNextCheck)
{
    ModuleFixture f (2);
    f.adoptBackup();
    f.tickSeconds (2);

    // The backup stops for a minute (SIGSTOP, a stalled machine); at its first check after it,
    // discovery has not yet handed over what the primary sent meanwhile.
    f.discovery->devices[0].online = false;
    // One jump with no checks in between. Counted plainly it would be sixty misses; since the
    // check itself came so late, the silence starts again from now and the misses stay at 0.
    f.now += 60000;
    f.module->checkPeer();
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing) << "its own stop is not the primary's silence";
    EXPECT_EQ (f.module->getProbeMisses(), 0);

    // The primary is heard again: nothing happened. Silent for three whole seconds from the
    // late check on: the backup takes over as ever.
    f.discovery->devices[0].online = true;
    // The online check marks the primary as heard, so the count below starts there: two misses
    // after two seconds, and the third takes over.
    f.tickSeconds (1);
    f.discovery->devices[0].online = false;
    f.tickSeconds (2);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    f.tickSeconds (1);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
}

TEST (RedundancyModule, AnAnswerKeepsTheBackupFromTakingOverAndTimesTheProbe)
{
    ModuleFixture f (2);
    f.adoptBackup();

    // An answer with no probe before it has no sending time to measure from, so the report must
    // not show a round-trip.
    f.module->handleGenericMessage ("IAmHere", moduleTestPrimary);
    EXPECT_FALSE (f.module->getDiagnosticsReport().contains ("round-trip")) << "no probe was sent yet";

    f.discovery->devices[0].online = false;

    // Six rounds pass more than six seconds with discovery silent, twice the limit. Each round the
    // probe goes out at the tick and P1 answers 7 ms later, which sets the misses back to 0; the
    // next tick is then only 1000 ms after the answer.
    for (int i = 0; i < 6; ++i)
    {
        f.tickSeconds (1);
        f.now += 7;
        f.module->handleGenericMessage ("IAmHere", moduleTestPrimary);
        f.module->handleGenericMessage ("IAmHere", moduleTestOtherPrimary);
    }

    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    EXPECT_EQ (f.module->getProbeMisses(), 0);
    EXPECT_TRUE (f.module->getDiagnosticsReport().contains ("  Last probe round-trip: 7 ms\r\n"));

    // An answer from another primary does not count: 3 whole seconds after the last real one.
    for (int i = 0; i < 4; ++i)
    {
        f.tickSeconds (1);
        f.module->handleGenericMessage ("IAmHere", moduleTestOtherPrimary);
    }

    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
}

TEST (RedundancyModule, APrimaryAdoptsItsBackupAndStopsAtATakeOver)
{
    ModuleFixture f (1);
    // The backup is not in discovery's list yet. Selecting it still stores the bond, opens the
    // port and sends the request, and it reads as offline until it accepts.
    f.module->selectBackupDevice (moduleTestBackup);

    EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId), "B1");
    EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupDevice), "Stage Right");
    EXPECT_EQ (f.link->listeningFor, "10.0.0.2") << "the sync port takes only the backup's address";
    EXPECT_TRUE (f.discovery->sent.contains ("RequestBackup@10.0.0.2"));
    EXPECT_EQ (f.module->getStatusText (true), "primary machine, backup Stage Right offline");

    f.module->handleGenericMessage ("BackupAccepted", moduleTestBackup);
    // The acceptance alone makes the peer count as connected here; the fake link has not come up.
    EXPECT_TRUE (f.module->isPeerConnected());
    EXPECT_EQ (f.module->getStatusText (true), "primary machine with backup on Stage Right");

    // AreYouThere is answered for anyone; other messages need the bond.
    f.discovery->sent.clear();
    f.module->handleGenericMessage ("AreYouThere", moduleTestOtherPrimary);
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("IAmHere@10.0.0.9"));
    // A leaving message from a peer that is not the bonded one must not drop the bond.
    f.module->handleGenericMessage ("BackupLeaving", moduleTestOtherPrimary);
    EXPECT_EQ (f.module->getBondedPeer().id, "B1");

    // The backup reports a take-over: no reconnection until forceResync.
    f.discovery->devices = { moduleTestDevice ("B1", "Stage Right", "10.0.0.2", 4) };
    f.discovery->sent.clear();
    // Five seconds would be enough for two repeated requests at the usual pace, so the empty list
    // shows that asking has stopped. Going on could pull the backup out of the session it now
    // runs.
    f.tickSeconds (5);
    EXPECT_TRUE (f.module->hasBackupTakenOver());
    EXPECT_FALSE (f.module->isPeerConnected());
    EXPECT_TRUE (f.discovery->sent.isEmpty());
    EXPECT_EQ (f.module->getStatusText (true), "primary machine, backup Stage Right has taken over (resync needed)");

    f.module->forceResync();
    EXPECT_FALSE (f.module->hasBackupTakenOver());
    // Sent by the call itself, without waiting for a check. The two seconds before the next
    // request count from here: none at the first tick, one at the second.
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("ForceResync@10.0.0.2"));

    // A backup that answers but whose link stays down is asked again at most every 2 s.
    f.discovery->devices = { moduleTestBackup };
    f.discovery->sent.clear();
    f.tickSeconds (1);
    EXPECT_TRUE (f.discovery->sent.isEmpty());
    f.tickSeconds (1);
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestBackup@10.0.0.2"));

    // Asked again while listening for it, the backup's connection that may be on its way up
    // is not cut off: the server is not restarted.
    const auto listens = f.link->numListens;
    f.discovery->sent.clear();
    f.tickSeconds (4);
    // Four seconds at one request per two seconds give exactly two.
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestBackup@10.0.0.2", "RequestBackup@10.0.0.2"));
    EXPECT_EQ (f.link->numListens, listens);
    EXPECT_EQ (f.link->listeningFor, "10.0.0.2");

    f.link->connect();
    f.tickSeconds (1);
    EXPECT_TRUE (f.module->isPeerConnected());

    f.module->handleGenericMessage ("BackupLeaving", moduleTestBackup);
    EXPECT_TRUE (f.module->getBondedPeer().id.isEmpty());
    // The default "x" comes back only if the key is missing, so this shows that the id is stored
    // as an empty string.
    EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId, "x"), "");
}

TEST (RedundancyModule, LeavingMessagesFollowTheRoleChange)
{
    ModuleFixture f (2);
    f.adoptBackup();
    // Giving up the backup role tells the primary at once; adoptBackup() had emptied the list, so
    // this is the only message.
    f.module->setRole (0);
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("BackupLeaving@10.0.0.1"));

    ModuleFixture g (2);
    g.adoptBackup();
    g.module->setEnabled (false);
    EXPECT_TRUE (g.discovery->sent.isEmpty()) << "disabling a backup sends nothing";

    ModuleFixture p (1);
    p.module->selectBackupDevice (moduleTestBackup);
    p.module->handleGenericMessage ("BackupAccepted", moduleTestBackup);
    p.discovery->sent.clear();
    // A primary that is disabled does say that it leaves, unlike the backup above. Its backup can
    // then go idle instead of counting the silence and taking over.
    p.module->setEnabled (false);
    EXPECT_EQ (p.discovery->sent, juce::StringArray ("PrimaryLeaving@10.0.0.2"));
}

TEST (RedundancyModule, StatusTextsAndDiagnostics)
{
    ModuleFixture f (0);
    EXPECT_EQ (f.module->getStatusText (false), "Standalone");
    // The escapes are the UTF-8 bytes of a long dash, so the text is built through
    // CharPointer_UTF8; a plain char pointer is meant for ASCII only.
    EXPECT_EQ (f.module->getDiagnosticsReport(), juce::String (juce::CharPointer_UTF8 ("This machine: FOH \xe2\x80\x94 Standalone\r\nStandalone.")));

    f.module->setRole (1);
    EXPECT_EQ (f.module->getStatusText (false), "Primary");
    EXPECT_EQ (f.module->getStatusText (true), "primary machine with no backup selected");
    EXPECT_TRUE (f.module->getDiagnosticsReport().endsWith ("\r\nNo backup selected."));

    f.module->setRole (2);
    EXPECT_EQ (f.module->getStatusText (false), "Idle Backup");
    EXPECT_EQ (f.module->getStatusText (true), "idle backup, waiting for primary");
    EXPECT_TRUE (f.module->getDiagnosticsReport().endsWith ("\r\nWaiting to be adopted by a primary."));

    f.adoptBackup();
    EXPECT_EQ (f.module->getStatusText (true), "Syncing data from Stage Left");
    f.discovery->devices[0].online = false;
    f.tickSeconds (1);
    // Cleared after the tick, so the report finds no entry for P1 while the name, address, misses
    // and silence still come from the module's own records.
    f.discovery->devices.clear();

    // Compared whole, line ends and indents included. One silent tick since the adoption gives
    // both the 1 of 3 misses and the 1000 ms.
    const auto expected = juce::String (juce::CharPointer_UTF8 (
        "This machine: FOH \xe2\x80\x94 Syncing data from Stage Left\r\n"
        "Bonded peer: Stage Left (10.0.0.1)\r\n"
        "  Discovery heartbeat: not in device list\r\n"
        "  TCP sync link: disconnected\r\n"
        "  Liveness probe misses: 1 / 3  (VERIFYING \xe2\x80\x94 will take over at threshold)\r\n"
        "  Last heard from primary: 1000 ms ago"));
    EXPECT_EQ (f.module->getDiagnosticsReport(), expected);

    ModuleFixture p (1);
    p.module->selectBackupDevice (moduleTestBackup);
    p.discovery->devices = { moduleTestDevice ("B1", "Stage Right", "10.0.0.2", 4) };
    p.tickSeconds (1);
    const auto report = p.module->getDiagnosticsReport();
    // Only the start of the line is compared, because the time since the device was last seen
    // follows real time and not the test's clock.
    EXPECT_TRUE (report.contains ("  Discovery heartbeat: ONLINE (last seen ")) << report;
    EXPECT_TRUE (report.contains ("  Peer reports status: Backup Take Over\r\n")) << report;
    EXPECT_TRUE (report.endsWith (juce::String (juce::CharPointer_UTF8 ("  Backup active: no (backup has TAKEN OVER \xe2\x80\x94 resync needed)")))) << report;
}

TEST (RedundancyModule, TheSilenceCountsFromWhenDiscoveryLastHeardThePrimary)
{
    ModuleFixture f (2);
    f.adoptBackup();
    // The last-seen time is wall-clock time, while the module runs on the test's clock. Its age of
    // 2500 ms is what has to be carried over, not the moment of the check.
    f.discovery->devices[0].lastSeen = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (2500);
    f.tickSeconds (1);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);

    f.discovery->devices[0].online = false;
    // The silence is now about 2500 + 1000 = 3500 ms, three whole seconds. Counted from the last
    // online check it would be 1000 ms and one miss, with no take-over.
    f.tickSeconds (1);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver) << "2.5 s before the last tick and 1 s since";
}

TEST (RedundancyModule, ABackupTakesOverOnlyWhenDiscoveryAndTheLinkAreBothSilent)
{
    // Says which sources hear the primary. Being up is kept apart from being heard on: an open
    // link with no heartbeat must not hold back the take-over.
    struct Case { const char* name; bool discoveryHears, linkUp, linkHears, takesOver; };
    const Case cases[] = {
        { "both hear",                                  true,  true,  true,  false },
        { "discovery drowned, the link's heartbeat",    false, true,  true,  false },
        { "link down, discovery hears",                 true,  false, false, false },
        { "discovery silent, link up but silent",       false, true,  false, true },
        { "discovery silent, link down",                false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModuleFixture f (2);
        f.adoptBackup();

        if (c.linkUp)
            f.link->connect();

        f.discovery->devices[0].online = c.discoveryHears;

        // Eight seconds are well past the limit of three, so a case that stays in sync does so
        // because it hears something and not because time was short.
        for (int second = 0; second < 8; ++second)
        {
            // The heartbeat comes before the clock moves, so it is 1000 ms old at each check, well
            // inside the limit.
            if (c.linkHears)
                f.link->hear();

            f.tickSeconds (1);
        }

        EXPECT_EQ (f.module->getState() == RedundancyModule::backupTakeOver, c.takesOver);
    }

    // The silence counts from the link's last heartbeat when it came after discovery's last word.
    ModuleFixture f (2);
    f.adoptBackup();
    f.link->connect();
    f.discovery->devices[0].online = false;
    // Traced from here as 0: heartbeats at 0 and 1000 ms, then checks up to 3000 ms. The silence
    // is 2000 ms since the second heartbeat, two misses, although discovery has been silent
    // longer. At 4000 ms it is three and the backup takes over.
    f.link->hear();
    f.tickSeconds (1);
    f.link->hear();
    f.tickSeconds (2);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupSyncing);
    f.tickSeconds (1);
    EXPECT_EQ (f.module->getState(), RedundancyModule::backupTakeOver);
}

TEST (RedundancyModule, ARepeatedRequestLeavesTheBackupsConnectionOnItsWayUp)
{
    ModuleFixture f (2);
    f.adoptBackup();
    ASSERT_EQ (f.link->numConnects, 1);

    // Set by hand, since the fake does not enter this state on its own. The request is still
    // answered, so the primary knows it was accepted, but connectTo() is not called again, which
    // would drop the running attempt.
    f.link->connecting = true;
    f.module->handleGenericMessage ("RequestBackup", moduleTestPrimary);
    EXPECT_EQ (f.link->numConnects, 1) << "the attempt goes on";
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("BackupAccepted@10.0.0.1"));

    // Once it has failed (or is up) a request starts a new one.
    f.link->connecting = false;
    f.module->handleGenericMessage ("RequestBackup", moduleTestPrimary);
    EXPECT_EQ (f.link->numConnects, 2);
}

TEST (RedundancyModule, APrimaryKeepsALinkThatHearsItsBackupAndClosesOneGoneFromBoth)
{
    ModuleFixture f (1);
    f.discovery->devices = { moduleTestBackup };
    f.module->selectBackupDevice (moduleTestBackup);
    f.link->connect();
    f.tickSeconds (1);
    ASSERT_TRUE (f.module->isPeerConnected());

    // Discovery loses the backup (its datagrams drowned) while the link hears it.
    f.discovery->devices[0].online = false;

    // Five seconds without discovery are past the limit, but each check finds a heartbeat only
    // 1000 ms old, so the link is kept.
    for (int i = 0; i < 5; ++i)
    {
        f.link->hear();
        f.tickSeconds (1);
    }

    EXPECT_TRUE (f.module->isPeerConnected());
    EXPECT_TRUE (f.link->up);

    // Gone from both (power cut): the link is closed, and opened again when the backup is back.
    f.tickSeconds (3);
    EXPECT_FALSE (f.module->isPeerConnected());
    EXPECT_FALSE (f.link->up);
    // The link is closed but the bond is kept, which is why the same backup is asked again below
    // without being selected anew.
    EXPECT_EQ (f.module->getSyncer().getSyncRole(), 0);

    f.discovery->sent.clear();
    f.discovery->devices[0].online = true;
    f.tickSeconds (1);
    // The request goes out at the first check that finds the backup online, and the port listens
    // for it again.
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestBackup@10.0.0.2"));
    EXPECT_EQ (f.link->listeningFor, "10.0.0.2");
}

TEST (RedundancyModule, AQuittingPrimarySaysItIsLeavingClosesTheLinkAndTheBackupStaysIdle)
{
    ModuleFixture p (1);
    p.discovery->devices = { moduleTestBackup };
    p.module->selectBackupDevice (moduleTestBackup);
    p.link->connect();
    p.tickSeconds (1);
    p.discovery->sent.clear();

    // The message and the closing both happen within the call, with no check needed, since a
    // quitting program may not run another one.
    p.module->leaveForQuit();
    EXPECT_EQ (p.discovery->sent, juce::StringArray ("PrimaryLeaving@10.0.0.2"));
    EXPECT_FALSE (p.link->up) << "closed before the project is";
    EXPECT_FALSE (p.module->getSyncer().isConnected());

    p.tickSeconds (5);
    // The one message is PrimaryLeaving. The bond still stands and the backup is online with its
    // link down, which would otherwise bring a request every two seconds.
    EXPECT_EQ (p.discovery->sent.size(), 1) << "no new request while leaving";

    // A cancelled quit: the backup is asked again at the next check.
    p.module->cancelLeaving();
    p.tickSeconds (1);
    EXPECT_TRUE (p.discovery->sent.contains ("RequestBackup@10.0.0.2"));

    // The backup's side: idle, its link closed, and a silent primary is not taken over.
    ModuleFixture b (2);
    b.adoptBackup();
    b.link->connect();
    b.module->handleGenericMessage ("PrimaryLeaving", moduleTestPrimary);
    EXPECT_EQ (b.module->getState(), RedundancyModule::idleBackup);
    EXPECT_FALSE (b.link->up);
    // The primary is gone from the list altogether and ten seconds pass, more than three times the
    // limit. An idle backup counts no silence, so a primary that left on purpose is not replaced.
    b.discovery->devices.clear();
    b.tickSeconds (10);
    EXPECT_EQ (b.module->getState(), RedundancyModule::idleBackup);
}

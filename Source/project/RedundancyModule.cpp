/*
 * Pairs two machines over the network, so that one can take over when the other falls silent.
 * Discovery messages make and keep the bond, and the sync link then carries the session from
 * primary to backup. Control enters through the public calls, through discovery's callbacks and
 * through the timer; checkPeer then compares the bonded peer's entry in the device list with the
 * state of the link. The handlers share role, state, bondedPeer and backupActive, and a role
 * change sends its leaving message before it touches them. Times are 32-bit millisecond counts
 * compared by unsigned subtraction, so they survive the counter's wrap.
 */
#include "project/RedundancyModule.h"

#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "project/DataModuleSyncModel.h"
#include "project/RedundancyKey.h"
#include "project/SessionSyncLink.h"

namespace
{
    const juce::String crlf ("\r\n");
    // The dash is given as UTF-8 bytes through CharPointer_UTF8 because juce::String expects a
    // plain char literal to be ASCII.
    const juce::String emDash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));

    // Adapts MarvessaNetworkDiscovery to the Discovery interface: calls are passed straight on,
    // and its change broadcasts arrive as a call of onChange. The module itself sees only the
    // interface, so another Discovery can be put in its place.
    class NetworkDiscovery final : public RedundancyModule::Discovery,
                                   private juce::ChangeListener
    {
    public:
        NetworkDiscovery (const MarvessaNetworkDiscovery::Settings& settings, const juce::MemoryBlock& key, const juce::String& problem)
            : discovery ("VelunorRedundancy", settings)
        {
            // The key and the reason for a missing one are handed over here, before a caller can
            // reach start().
            discovery.setKey (key, problem);
            discovery.addChangeListener (this);
        }

        ~NetworkDiscovery() override
        {
            // The listener goes first, so a change broadcast caused by stopping no longer reaches
            // onChange.
            discovery.removeChangeListener (this);
            discovery.stop();
        }

        std::vector<RedundancyModule::NetworkDevice> getDevices() const override   { return discovery.getDevices(); }
        void start() override                  { discovery.start(); }
        void stop() override                   { discovery.stop(); }
        void announce() override               { discovery.announce(); }
        void broadcastIdMessage() override     { discovery.broadcastIdMessage(); }
        void removeDevice (const juce::String& id) override   { discovery.removeDevice (id); }
        bool rebind (const juce::String& localAddress) override   { return discovery.rebind (localAddress); }
        void setProtocol (int protocol) override               { discovery.setProtocol (protocol); }
        juce::String getKeyProblem() const override            { return discovery.getKeyProblem(); }

        void sendGenericMessage (const juce::String& data, const juce::String& address) override
        {
            discovery.sendGenericMessage (data, address);
        }

        void setStatusProvider (std::function<juce::String()> p) override       { discovery.setStatusProvider (std::move (p)); }
        void setStatusCodeProvider (std::function<int()> p) override            { discovery.setStatusCodeProvider (std::move (p)); }
        void setGenericMessageHandler (MarvessaNetworkDiscovery::GenericMessageHandler h) override
        {
            discovery.setGenericMessageHandler (std::move (h));
        }

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // onChange is empty until the module's constructor sets it and again once its
            // destructor clears it; calling an empty std::function would throw.
            if (onChange)
                onChange();
        }

        MarvessaNetworkDiscovery discovery;
    };
}

//==============================================================================
std::unique_ptr<RedundancyModule::Discovery> RedundancyModule::createNetworkDiscovery (const MarvessaNetworkDiscovery::Settings& settings,
                                                                                     const juce::MemoryBlock& macKey,
                                                                                     const juce::String& keyProblem)
{
    return std::make_unique<NetworkDiscovery> (settings, macKey, keyProblem);
}

std::unique_ptr<RedundancyModule> RedundancyModule::createForProgram (DataModule& dataModule)
{
    // The module keeps a raw pointer to its settings, so the fallback has to be static to outlive
    // this call. Values set in it last until the program ends, as saveSettings writes only a
    // PropertiesFile.
    static juce::PropertySet fallbackSettings;
    auto* settings = dataModule.getSettings() != nullptr ? static_cast<juce::PropertySet*> (dataModule.getSettings()) : &fallbackSettings;

    juce::String problem;
    // loadMacKey reports a failure through problem. The text travels with the key into the
    // discovery, where getDiagnosticsReport picks it up; the same key also goes to the sync link.
    const auto key = RedundancyKey::loadMacKey (RedundancyKey::getDefaultFile(), problem);

    auto syncPort = settings->getIntValue (SettingsKeys::redundancySyncPort, SessionSyncLink::defaultPort);

    // A stored port outside 1 to 65535 falls back to the default: 0 and 70000 both do, 65535 is
    // kept.
    if (syncPort <= 0 || syncPort > 65535)
        syncPort = SessionSyncLink::defaultPort;

    Parts parts;
    parts.settings = settings;
    parts.discovery = createNetworkDiscovery (MarvessaNetworkDiscovery::Settings::fromProperties (*settings), key, problem);
    parts.syncModel = std::make_unique<DataModuleSyncModel> (dataModule);
    parts.syncLink = SessionSyncer::createNetworkLink (key);
    parts.syncPort = syncPort;
    return std::make_unique<RedundancyModule> (std::move (parts));
}

// Takes over the parts and rebuilds the stored role and bond. The clock is settled in the
// initialiser list because the syncer made in the body is given it too.
RedundancyModule::RedundancyModule (Parts parts)
    : settings (parts.settings),
      discovery (std::move (parts.discovery)),
      syncModel (std::move (parts.syncModel)),
      clock (parts.clock ? std::move (parts.clock) : [] { return juce::Time::getMillisecondCounter(); }),
      runTimers (parts.runTimers)
{
    jassert (settings != nullptr && discovery != nullptr && syncModel != nullptr && parts.syncLink != nullptr);

    syncer = std::make_unique<SessionSyncer> (*syncModel, std::move (parts.syncLink), parts.syncPort, clock, runTimers);

    machineName = parts.machineName.isNotEmpty() ? parts.machineName : juce::SystemStats::getComputerName();

    discovery->setProtocol (1);
    // These callbacks capture this and read the live state, so a later change of state needs no
    // new registration. The destructor has to clear them before the members they read are gone.
    discovery->setStatusProvider ([this] { return getStatusText (false); });
    discovery->setStatusCodeProvider ([this] { return state; });
    discovery->setGenericMessageHandler ([this] (const juce::String& message, const NetworkDevice& sender)
                                         { handleGenericMessage (message, sender); });
    discovery->onChange = [this]
    {
        checkPeer();
        sendChangeMessage();
    };

    // Only the id and name of a bond are stored. The address stays null, and sendToPeer sends
    // nothing to it, until followBondedPeer finds the id in the device list.
    bondedPeer.id = settings->getValue (SettingsKeys::redundancyBackupId);
    bondedPeer.name = settings->getValue (SettingsKeys::redundancyBackupDevice);
    // A stored value outside the three roles is pulled to the nearest one, so 7 becomes 2 and -1
    // becomes 0.
    const auto storedRole = juce::jlimit (0, 2, settings->getIntValue (SettingsKeys::redundancyRole, 0));
    // role must hold the stored value before the two calls below: setEnabled picks its branch by
    // it, and setRole would take a difference for a change of role and erase the bond just read.
    role = storedRole;

    setEnabled (settings->getBoolValue (SettingsKeys::redundancyEnable, false));
    setRole (storedRole);
}

// The order matters: the timer and the callbacks stop first, as both lead back into this object,
// then the syncer goes before the model it was built on, and the discovery goes last.
RedundancyModule::~RedundancyModule()
{
    stopTimer();
    discovery->onChange = {};
    discovery->setGenericMessageHandler ({});
    discovery->setStatusProvider ({});
    discovery->setStatusCodeProvider ({});
    discovery->stop();
    syncer.reset();
    syncModel.reset();
    discovery.reset();
}

//==============================================================================
void RedundancyModule::registerSyncListeners()
{
    syncer->registerListeners();
    syncListenersRegistered = true;
}

void RedundancyModule::saveSettings()
{
    // Only a PropertiesFile has a file to write; a plain PropertySet fails the cast and keeps its
    // values in memory.
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
        file->saveIfNeeded();
}

// Used for changes of state within a role. The state is assigned before the broadcast because the
// status providers read it when discovery asks for this machine's status. The become methods
// assign state directly and send no identity message of their own.
void RedundancyModule::setState (int newState)
{
    state = newState;
    updateTimer();
    discovery->broadcastIdMessage();
    sendChangeMessage();
}

void RedundancyModule::updateTimer()
{
    // Reads enabled and role, so callers set those first. With runTimers false no tick comes, and
    // checkPeer runs only when discovery changes or a caller asks for it.
    if (runTimers && enabled && role != 0)
        startTimer (checkIntervalMilliseconds);
    else
        stopTimer();
}

void RedundancyModule::startDiscovery()
{
    // setRole may run while the module is disabled; the role and state then change, but the
    // discovery stays stopped.
    if (enabled)
        discovery->start();
}

void RedundancyModule::stopDiscovery()
{
    discovery->stop();
}

// Sends no change message, so callers send one themselves. The bond is left as it is, which lets
// checkBackup open the link again.
void RedundancyModule::resetLink()
{
    syncer->reset();
    backupActive = false;
}

void RedundancyModule::sendToPeer (const juce::String& message, const juce::IPAddress& address)
{
    // A bond restored from the settings has no address until discovery lists the peer; until then
    // the message is dropped.
    if (address.isNull())
        return;

    discovery->sendGenericMessage (message, address.toString());
}

// Matches by id alone, so a peer is found at whatever address it now has. An empty id matches
// nothing, and out is left untouched when the result is false.
bool RedundancyModule::findDevice (const NetworkDevice& record, NetworkDevice& out) const
{
    if (record.id.isEmpty())
        return false;

    for (const auto& device : discovery->getDevices())
    {
        if (device.id == record.id)
        {
            out = device;
            return true;
        }
    }

    return false;
}

//==============================================================================
void RedundancyModule::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled)
    {
        // enabled is set before the role's method runs, since startDiscovery does nothing without
        // it.
        enabled = true;
        syncer->setEnabled (true);

        switch (role)
        {
            case 1:  becomePrimary(); break;
            case 2:  becomeBackup(); break;
            default: becomeStandalone(); break;
        }
    }
    else
    {
        // Sent before resetLink clears the backupActive tested here, and before the discovery that
        // carries the message is stopped.
        if (role == 1 && backupActive)
            sendToPeer ("PrimaryLeaving", bondedPeer.address);

        resetLink();
        stopDiscovery();
        enabled = false;
        syncer->setEnabled (false);
        // Only state goes to standalone. role and the bond are kept, so enabling again returns to
        // the same role.
        state = standalone;
        backupActive = false;
        sendChangeMessage();
    }

    updateTimer();
    settings->setValue (SettingsKeys::redundancyEnable, shouldBeEnabled);
    saveSettings();
}

void RedundancyModule::setRole (int newRole)
{
    newRole = juce::jlimit (0, 2, newRole);
    // Must come first: it goes by the old role, state and bonded address, which the steps below
    // overwrite.
    sendLeavingMessage();
    resetLink();

    // A bond belongs to the role it was made in: a primary's backup is no primary to a backup.
    if (newRole != role)
    {
        bondedPeer = {};
        storeBond ({}, {});
    }

    switch (newRole)
    {
        case 1:  becomePrimary(); break;
        case 2:  becomeBackup(); break;
        default: becomeStandalone(); break;
    }

    role = newRole;
    updateTimer();
    settings->setValue (SettingsKeys::redundancyRole, newRole);
    saveSettings();
}

void RedundancyModule::sendLeavingMessage()
{
    // An idle backup, or one that has taken over, is not being served by the primary and says
    // nothing.
    if (role == 2 && state == backupSyncing)
        sendToPeer ("BackupLeaving", bondedPeer.address);
    else if (role == 1 && backupActive)
        sendToPeer ("PrimaryLeaving", bondedPeer.address);
}

void RedundancyModule::becomeStandalone()
{
    stopDiscovery();
    state = standalone;
    role = 0;
    backupActive = false;
    sendChangeMessage();
}

void RedundancyModule::becomePrimary()
{
    role = 1;
    state = primary;
    backupActive = false;
    startDiscovery();
    sendChangeMessage();
}

void RedundancyModule::becomeBackup()
{
    role = 2;
    state = idleBackup;
    backupActive = false;
    // Misses counted in an earlier spell as backup must not bring a new one closer to a take-over.
    probeMisses = 0;
    startDiscovery();
    sendChangeMessage();
}

//==============================================================================
bool RedundancyModule::isFromBondedPeer (const NetworkDevice& sender) const
{
    if (bondedPeer.id.isEmpty() || bondedPeer.id != sender.id)
        return false;

    // The address is the one of the peer's latest identity message, not the one the bond was
    // made at: a peer that moved is still the bonded peer, at its new address.
    NetworkDevice listed;
    const auto& address = findDevice (bondedPeer, listed) ? listed.address : bondedPeer.address;
    // With no known address the id alone decides. Otherwise the sender must be at the listed
    // address: if the bond was made at A and the list now shows B, a message from B passes and one
    // from A does not.
    return address.isNull() || address == sender.address;
}

void RedundancyModule::followBondedPeer()
{
    NetworkDevice listed;

    // Nothing changes when the peer is unlisted, has no address or has not moved, so the log line
    // and change message come once per move. Only address and port are copied over.
    if (! findDevice (bondedPeer, listed) || listed.address.isNull() || listed.address == bondedPeer.address)
        return;

    juce::Logger::writeToLog ("Redundancy: " + bondedPeer.name + " is now at " + listed.address.toString());
    bondedPeer.address = listed.address;
    bondedPeer.port = listed.port;
    sendChangeMessage();
}

void RedundancyModule::handleGenericMessage (const juce::String& message, const NetworkDevice& sender)
{
    // Messages of protocol 0 or 1 are taken; this module sets its own discovery to 1.
    if (! enabled || (sender.protocol != 0 && sender.protocol != 1))
        return;

    // Worked out once, before a branch below replaces bondedPeer.
    const auto bonded = isFromBondedPeer (sender);

    // The two roles answer different messages, and a standalone machine ignores them all.
    if (role == 2)
    {
        if (message == "RequestBackup")
        {
            // A backup with a bond serves that primary only; forgetting the device frees it.
            if (bondedPeer.id.isEmpty() || bonded)
                acceptPrimary (sender, false);
        }
        else if (message == "ForceResync" && bonded)
        {
            // The forced form is what brings a backup out of backupTakeOver; a plain
            // "RequestBackup" is ignored in that state.
            acceptPrimary (sender, true);
        }
        else if (message == "PrimaryLeaving" && bonded)
        {
            // Going idle is what prevents a take-over after a planned exit, since checkPeer
            // watches the primary only in backupSyncing. A backup that has already taken over
            // stays so.
            backupActive = false;
            syncer->reset();

            if (state == backupSyncing)
                setState (idleBackup);
        }
        else if (message == "IAmHere" && bonded)
        {
            const auto now = clock();

            // Zero means no probe was sent yet. The unsigned difference holds across the wrap:
            // sent at 0xfffffff0 and answered at 0x10 gives 32 ms.
            if (lastProbeSent != 0)
                lastProbeAnswerTime = (juce::int64) (juce::uint32) (now - lastProbeSent);

            lastHeardFromPrimary = now;

            if (probeMisses > 0)
            {
                probeMisses = 0;
                sendChangeMessage();
            }
        }
    }
    else if (role == 1)
    {
        // Answered ahead of the bond test and to the sender's own address; the answer changes
        // nothing on this side.
        if (message == "AreYouThere")
        {
            sendToPeer ("IAmHere", sender.address);
        }
        else if (! bonded)
        {
            return;
        }
        else if (message == "BackupAccepted")
        {
            // The sender's record replaces the stored one, so the bond takes the address the
            // answer came from.
            bondedPeer = sender;
            backupActive = true;
            backupTakenOver = false;
            sendChangeMessage();
        }
        else if (message == "BackupLeaving")
        {
            // A backup that leaves ends the bond for good, stored copy included, while
            // "PrimaryLeaving" keeps the bond on the backup's side.
            backupActive = false;
            bondedPeer = {};
            storeBond ({}, {});
            sendChangeMessage();
        }
        else if (message == "RequestProjectRefresh")
        {
            syncer->requestFullResync();
        }
    }
}

// Empty strings erase the stored bond. The address is not stored; it is learnt again from
// discovery.
void RedundancyModule::storeBond (const juce::String& id, const juce::String& name)
{
    settings->setValue (SettingsKeys::redundancyBackupDevice, name);
    settings->setValue (SettingsKeys::redundancyBackupId, id);
    saveSettings();
}

void RedundancyModule::connectToBackup (const NetworkDevice& device)
{
    bondedPeer = device;
    backupActive = false;

    // Already listening for this backup, the request is only repeated: restarting the server
    // would cut off a connection of the backup's that is on its way up.
    if (! syncer->isListeningFor (device.address.toString()))
    {
        syncer->reset();
        syncer->startAsPrimary (device.address.toString());
    }

    // Sent after the server has been started, because the backup connects as soon as it accepts.
    // The time noted next spaces out the repeats made by keepLinkToBackup.
    sendToPeer ("RequestBackup", device.address);
    lastConnectAttempt = clock();
}

void RedundancyModule::acceptPrimary (const NetworkDevice& device, bool force)
{
    // After a take-over this machine runs the show, so an ordinary request must not overwrite it;
    // only "ForceResync" passes.
    if (state == backupTakeOver && ! force)
        return;

    // A repeated request while this backup's own connection to that primary is on its way up:
    // the attempt goes on (a new one would cut it off); the primary only hears the answer again.
    if (! force && state == backupSyncing && isFromBondedPeer (device) && bondedPeer.address == device.address
         && syncer->getSyncRole() == 2 && syncer->isConnecting())
    {
        lastHeardFromPrimary = clock();
        sendToPeer ("BackupAccepted", device.address);
        return;
    }

    bondedPeer = device;
    probeMisses = 0;
    // The silence counts from the acceptance. An old time left here could reach takeOverMisses at
    // the first check.
    lastHeardFromPrimary = clock();
    setState (backupSyncing);
    syncer->reset();
    syncer->startAsBackup (device.address.toString());
    sendToPeer ("BackupAccepted", device.address);
    // The message sent by setState went out while the old link was still in place; this one
    // reports the status after the restart.
    discovery->broadcastIdMessage();
}

void RedundancyModule::selectBackupDevice (const NetworkDevice& device)
{
    connectToBackup (device);
    storeBond (device.id, device.name);
    sendChangeMessage();
}

// Either side can ask, but the full resync is always started on the primary: a backup's request
// arrives there as "RequestProjectRefresh". Standalone does nothing.
void RedundancyModule::requestResync()
{
    if (role == 1)
        syncer->requestFullResync();
    else if (role == 2 && bondedPeer.id.isNotEmpty())
        sendToPeer ("RequestProjectRefresh", bondedPeer.address);
}

// Unlike connectToBackup this always restarts the server, and it sends the one message that a
// backup accepts after a take-over. Without a bond it does nothing.
void RedundancyModule::forceResync()
{
    if (role != 1 || bondedPeer.id.isEmpty())
        return;

    NetworkDevice device;

    // A backup missing from the device list is tried at its last known address.
    if (! findDevice (bondedPeer, device))
        device = bondedPeer;

    bondedPeer = device;
    backupActive = false;
    // Cleared ahead of the backup's answer; if it still reports backupTakeOver, the next
    // checkBackup sets the flag again.
    backupTakenOver = false;
    syncer->reset();
    syncer->startAsPrimary (device.address.toString());
    sendToPeer ("ForceResync", device.address);
    lastConnectAttempt = clock();
    sendChangeMessage();
}

void RedundancyModule::forgetDevice (const juce::String& id)
{
    // The link and the bond go only when the forgotten device is the bonded one; other devices
    // merely leave the list.
    if (id.isNotEmpty() && id == bondedPeer.id)
    {
        resetLink();
        bondedPeer = {};
        storeBond ({}, {});
    }

    discovery->removeDevice (id);
    sendChangeMessage();
}

//==============================================================================
void RedundancyModule::leaveForQuit()
{
    // A second call returns here, so "PrimaryLeaving" is sent once per quit.
    if (! enabled || role != 1 || leaving)
        return;

    // Said first, then the link closed: the backup keeps the last show it received, and
    // nothing the quit does to this machine's project reaches it.
    if (bondedPeer.id.isNotEmpty())
        sendToPeer ("PrimaryLeaving", bondedPeer.address);

    // While this is set checkPeer returns at once; otherwise the next tick would ask the backup to
    // connect again during the quit.
    leaving = true;
    resetLink();
    sendChangeMessage();
}

void RedundancyModule::cancelLeaving()
{
    // Clears the flag and returns when no leave was in progress, which leaves the request timing
    // alone.
    if (! std::exchange (leaving, false))
        return;

    // The backup, idle since "PrimaryLeaving", is asked again at the next check.
    lastConnectAttempt = clock() - requestIntervalMilliseconds;
    sendChangeMessage();
}

bool RedundancyModule::localAddressChanged (const juce::String& localAddress)
{
    // The result affects the log line and the return value only; the link is closed either way.
    const auto rebound = discovery->rebind (localAddress);
    const auto where = localAddress.trim().isNotEmpty() ? localAddress.trim() : juce::String ("every address");
    juce::Logger::writeToLog ("Redundancy: the local address changed; discovery "
                              + juce::String (rebound ? "listens on " : "cannot listen on ") + where);

    // A connection made from the old address does not survive the change.
    resetLink();
    sendChangeMessage();
    return rebound;
}

bool RedundancyModule::isLinkAlive() const
{
    // Being connected is not enough, as a TCP connection can look open long after a cable is
    // pulled. Something must also have been heard within offlineMilliseconds.
    return syncer->isConnected() && syncer->getMillisecondsSinceHeard() < (juce::uint32) MarvessaNetworkDiscovery::offlineMilliseconds;
}

void RedundancyModule::checkPeer()
{
    if (! enabled || leaving)
        return;

    // Runs before the role's check, so a request or probe sent by it goes to the peer's new
    // address.
    followBondedPeer();
    announceBackupLinkChange();

    const auto now = clock();

    if (bondedPeer.id.isEmpty())
        return;

    // A backup checks its primary only while syncing: an idle one has nothing to guard, and one
    // that has taken over waits for "ForceResync".
    if (role == 1)
        checkBackup (now);
    else if (role == 2 && state == backupSyncing)
        checkPrimary (now);
}

void RedundancyModule::announceBackupLinkChange()
{
    // The backup's short status tells whether its link is up; the primary and the views hear
    // of a change at once.
    const auto backupLinkUp = role == 2 && state == backupSyncing && syncer->isConnected();

    // The exchange comes first so that the remembered value is updated on every call, even when
    // the tests after it keep the change from being announced.
    if (std::exchange (backupLinkWasUp, backupLinkUp) != backupLinkUp && role == 2 && state == backupSyncing)
    {
        discovery->broadcastIdMessage();
        sendChangeMessage();
    }
}

void RedundancyModule::setBackupActive (bool active)
{
    if (backupActive == active)
        return;

    backupActive = active;
    sendChangeMessage();
}

//==============================================================================
void RedundancyModule::checkBackup (juce::uint32 now)
{
    NetworkDevice device;

    if (findDevice (bondedPeer, device) && device.online)
    {
        // A backup that has taken over ignores requests, so it is only noted here; it comes back
        // through forceResync.
        if (device.statusCode == backupTakeOver)
            noteBackupTookOver();
        else
            keepLinkToBackup (device, now);
    }
    else if (isLinkAlive())
    {
        // Discovery lost it (datagrams lost or drowned) but the link still hears it.
        setBackupActive (true);
    }
    else
    {
        dropSilentBackup();
    }
}

void RedundancyModule::keepLinkToBackup (const NetworkDevice& device, juce::uint32 now)
{
    backupTakenOver = false;

    if (syncer->isConnected())
    {
        setBackupActive (true);
        return;
    }

    // The link is down, so the backup is asked again at most every 2000 ms: after a request at
    // 10000, a check at 11000 sends nothing and one at 12000 does.
    setBackupActive (false);

    // A repeated request leaves a connection on its way up alone (see connectToBackup and
    // acceptPrimary).
    if (now - lastConnectAttempt >= requestIntervalMilliseconds)
        connectToBackup (device);
}

void RedundancyModule::noteBackupTookOver()
{
    // The backup reports its take-over for as long as it lasts; this return keeps each check from
    // sending another change message.
    if (backupTakenOver && ! backupActive)
        return;

    backupActive = false;
    backupTakenOver = true;
    sendChangeMessage();
}

void RedundancyModule::dropSilentBackup()
{
    setBackupActive (false);

    // Gone from discovery and silent on the link (power cut, pulled cable): the link is closed,
    // and opened again when the backup is back.
    if (syncer->isConnected())
        resetLink();
}

//==============================================================================
void RedundancyModule::checkPrimary (juce::uint32 now)
{
    // Comes first because a late check moves lastHeardFromPrimary, from which the probe step
    // counts the misses.
    restartSilenceAfterLateCheck (now);

    if (! isPrimaryHeard (now))
        probeSilentPrimary (now);
}

// The limit is two check intervals. With checks at 10000 and 15000 the gap of 5000 ms is over
// 2000, so the silence starts at 15000 and this check counts 0 misses, not 5.
void RedundancyModule::restartSilenceAfterLateCheck (juce::uint32 now)
{
    // A check that comes late (this machine stalled, or the program was stopped) says nothing
    // of the primary in between: what it sent meanwhile may still wait in the discovery reader
    // and the link. The silence then counts from this check, so the backup's own stall never
    // reads as the primary's.
    if (lastBackupCheck != 0 && (juce::uint32) (now - lastBackupCheck) > 2 * (juce::uint32) checkIntervalMilliseconds)
        lastHeardFromPrimary = now;

    lastBackupCheck = now;
}

// More than a query: when the primary is heard it also clears the misses and moves
// lastHeardFromPrimary, which is why checkPrimary calls it before probing.
bool RedundancyModule::isPrimaryHeard (juce::uint32 now)
{
    NetworkDevice device;
    const auto discoveryHears = findDevice (bondedPeer, device) && device.online;
    const auto linkHears = isLinkAlive();

    // The primary counts as silent only when discovery and the sync link both are: a flood of
    // datagrams can make discovery miss it, not the authenticated link's heartbeat.
    if (! discoveryHears && ! linkHears)
        return false;

    if (probeMisses > 0)
    {
        probeMisses = 0;
        sendChangeMessage();
    }

    // Last heard when discovery or the link last heard it, not at this tick: the take-over then
    // follows the primary's silence by 3 s, not by 3 s plus the time to notice it.
    const auto ago = linkHears ? (juce::int64) syncer->getMillisecondsSinceHeard()
                               : juce::jlimit ((juce::int64) 0, (juce::int64) MarvessaNetworkDiscovery::offlineMilliseconds,
                                               (juce::Time::getCurrentTime() - device.lastSeen).inMilliseconds());
    // lastSeen is wall-clock time and now is a running counter, so only the age can be carried
    // over. With now at 50000 and the link heard 400 ms ago this gives 49600. The limits above
    // keep a changed wall clock from giving a negative or huge age.
    lastHeardFromPrimary = now - (juce::uint32) ago;
    return true;
}

void RedundancyModule::probeSilentPrimary (juce::uint32 now)
{
    if (syncer->isConnected())
    {
        // The link was heard later than discovery: the silence counts from then.
        const auto linkHeard = now - juce::jmin (syncer->getMillisecondsSinceHeard(), (juce::uint32) 0x7fffffff);

        // The signed difference tells which time is later even across the counter's wrap, and the
        // cap on the age above keeps that difference in range.
        if (lastHeardFromPrimary == 0 || (juce::int32) (linkHeard - lastHeardFromPrimary) > 0)
            lastHeardFromPrimary = linkHeard;
    }

    // Noted before sending, so that the "IAmHere" handler can measure the round trip. That answer
    // also moves lastHeardFromPrimary forward, so a primary that answers its probes is not taken
    // over.
    lastProbeSent = now;
    sendToPeer ("AreYouThere", bondedPeer.address);
    // Misses are whole check intervals of silence, not failed probes: last heard at 10000 and
    // checked at 13050 gives 3050 / 1000 = 3, which is enough to take over. Counting by time
    // matters because discovery changes cause extra checks. With no time known each check adds
    // one.
    probeMisses = lastHeardFromPrimary != 0 ? (int) ((juce::uint32) (now - lastHeardFromPrimary) / (juce::uint32) checkIntervalMilliseconds)
                                            : probeMisses + 1;

    if (probeMisses < takeOverMisses)
        sendChangeMessage();
    else
        takeOver();
}

void RedundancyModule::takeOver()
{
    backupActive = false;
    // The old primary may wake up: nothing more of it is applied until it sends "ForceResync".
    syncer->reset();
    // The bond is kept through the take-over, so that the old primary's "ForceResync" still passes
    // the bond test.
    setState (backupTakeOver);
    discovery->announce();
    juce::Logger::writeToLog ("Redundancy: backup has taken over for " + bondedPeer.name);
}

//==============================================================================
juce::String RedundancyModule::getStatusText (bool detailed) const
{
    switch (state)
    {
        case standalone:
            return "Standalone";

        case primary:
            if (! detailed)
                return "Primary";

            if (backupActive)
                return "primary machine with backup on " + bondedPeer.name;

            if (bondedPeer.id.isNotEmpty())
                return "primary machine, backup " + bondedPeer.name
                       + (backupTakenOver ? " has taken over (resync needed)" : " offline");

            return "primary machine with no backup selected";

        case idleBackup:
            return detailed ? "idle backup, waiting for primary" : "Idle Backup";

        case backupSyncing:
            if (detailed)
                return "Syncing data from " + bondedPeer.name;

            // The primary sees the link's condition through this text, which is why
            // announceBackupLinkChange sends an identity message when it changes.
            return syncer->isConnected() ? "Backup Syncing" : "Backup Link Down";

        case backupTakeOver:
            return detailed ? "Backup has taken over for " + bondedPeer.name : "Backup Take Over";

        default:
            return {};
    }
}

// Ends early without a bond, as every later line is about the peer. It reads stored state and
// sends nothing, so asking for a report does not disturb the pair.
juce::String RedundancyModule::getDiagnosticsReport() const
{
    juce::String report = "This machine: " + machineName + emDash + getStatusText (true) + crlf;

    const auto keyProblem = discovery->getKeyProblem();

    if (keyProblem.isNotEmpty())
        report << "Pairing key: " << keyProblem << crlf;

    if (bondedPeer.id.isEmpty())
        return report + (role == 1 ? "No backup selected." : role == 2 ? "Waiting to be adopted by a primary." : "Standalone.");

    report << "Bonded peer: " << bondedPeer.name << " (" << bondedPeer.address.toString() << ")" << crlf;

    NetworkDevice device;

    if (findDevice (bondedPeer, device))
    {
        // Discovery stamps a peer with this machine's clock as it hears it; a clock set back
        // since puts the stamp ahead of now, which is shown as heard just now.
        const auto ago = juce::jmax ((juce::int64) 0, (juce::Time::getCurrentTime() - device.lastSeen).inMilliseconds());
        report << "  Discovery heartbeat: " << (device.online ? "ONLINE" : "OFFLINE") << " (last seen " << ago << " ms ago)" << crlf
               << "  Peer reports status: " << device.status << crlf;
    }
    else
    {
        report << "  Discovery heartbeat: not in device list" << crlf;
    }

    // This is the connection state alone, without isLinkAlive's time limit, so a link that has
    // gone silent can still read as connected.
    report << "  TCP sync link: " << (syncer->isConnected() ? "connected" : "disconnected") << crlf;

    if (role == 1)
    {
        report << "  Backup active: " << (backupActive ? "yes" : "no");

        if (backupTakenOver)
            report << juce::String (juce::CharPointer_UTF8 (" (backup has TAKEN OVER \xe2\x80\x94 resync needed)"));

        return report;
    }

    if (role == 2)
    {
        report << "  Liveness probe misses: " << probeMisses << " / " << takeOverMisses;

        if (probeMisses > 0)
            report << juce::String (juce::CharPointer_UTF8 ("  (VERIFYING \xe2\x80\x94 will take over at threshold)"));

        report << crlf;

        // The time starts at -1, so the line is left out until a probe has been answered; 0 ms is
        // a valid result.
        if (lastProbeAnswerTime >= 0)
            report << "  Last probe round-trip: " << lastProbeAnswerTime << " ms" << crlf;

        if (lastHeardFromPrimary != 0)
            report << "  Last heard from primary: " << (juce::int64) (juce::uint32) (clock() - lastHeardFromPrimary) << " ms ago";
    }

    return report;
}

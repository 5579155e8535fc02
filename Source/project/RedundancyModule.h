#pragma once

#include "project/MarvessaNetworkDiscovery.h"
#include "project/SessionSyncer.h"

#include <juce_events/juce_events.h>

class DataModule;

/** Runs this machine's part of a redundant pair: its role (standalone, primary or backup), the
    pairing through discovery messages, the sync link, the backup's liveness probes of its
    primary and the backup's take-over when the primary falls silent.

    A backup that has a bonded primary takes pairing and resync messages from that primary only,
    at its address. The bond's address follows the peer's latest identity message heard by the
    discovery (authenticated, the same id), so a peer that changed its address is paired again
    without forgetting it, and a bond made at a wrong address (a replayed message) does not
    stick. It takes over only when the primary is silent both in discovery and on the sync link
    (whose heartbeat comes every second). Taking over closes the sync link, so nothing more of
    the old primary is applied until it sends "ForceResync". A primary closes the link when its
    backup is gone from discovery and silent on the link, and at quit says "PrimaryLeaving" and
    closes the link before its project is closed.

    Message thread only. Time comes from the clock given at construction; checkPeer() runs on
    every tick of the 1000 ms timer and after every discovery change.
*/
class RedundancyModule final : public juce::ChangeBroadcaster,
                               private juce::Timer
{
public:
    using NetworkDevice = MarvessaNetworkDiscovery::NetworkDevice;

    enum State
    {
        standalone = 0,
        primary = 1,
        idleBackup = 2,
        backupSyncing = 3,
        backupTakeOver = 4
    };

    /** The peer check runs this often. */
    static constexpr int checkIntervalMilliseconds = 1000;
    /** A backup takes over once its primary was silent this many check intervals. */
    static constexpr int takeOverMisses = 3;
    /** A primary whose link to its backup is down asks again this often. */
    static constexpr juce::uint32 requestIntervalMilliseconds = 2000;

    /** What the module needs of the network discovery. */
    class Discovery
    {
    public:
        virtual ~Discovery() = default;

        /** Called after every change of the device list. */
        std::function<void()> onChange;

        virtual std::vector<NetworkDevice> getDevices() const = 0;
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual void announce() = 0;
        virtual void broadcastIdMessage() = 0;
        virtual void sendGenericMessage (const juce::String& messageData, const juce::String& address) = 0;
        virtual void removeDevice (const juce::String& id) = 0;
        /** Binds the discovery's socket again on that local address (empty: every one); false
            when it cannot be bound. */
        virtual bool rebind (const juce::String& localAddress) = 0;
        virtual void setProtocol (int protocol) = 0;
        virtual void setStatusProvider (std::function<juce::String()> provider) = 0;
        virtual void setStatusCodeProvider (std::function<int()> provider) = 0;
        virtual void setGenericMessageHandler (MarvessaNetworkDiscovery::GenericMessageHandler handler) = 0;
        /** Why no message can be sent or taken (no usable key); empty when they can. */
        virtual juce::String getKeyProblem() const = 0;
    };

    struct Parts
    {
        juce::PropertySet* settings = nullptr;          ///< the settings file (saved at once when it is one)
        std::unique_ptr<Discovery> discovery;
        std::unique_ptr<SyncModel> syncModel;
        std::unique_ptr<SessionSyncer::Link> syncLink;
        int syncPort = 54182;
        SessionSyncer::Clock clock;                     ///< null: juce::Time::getMillisecondCounter
        bool runTimers = true;
        juce::String machineName;                       ///< empty: the computer's name
    };

    /** The program's module: the application settings, the discovery and sync link on the
        configured ports with the pair's key, the model through its managers. */
    static std::unique_ptr<RedundancyModule> createForProgram (DataModule& dataModule);

    /** The network discovery on real sockets with the pair's MAC key (RedundancyKey::getMacKey). */
    static std::unique_ptr<Discovery> createNetworkDiscovery (const MarvessaNetworkDiscovery::Settings& settings,
                                                              const juce::MemoryBlock& macKey, const juce::String& keyProblem);

    explicit RedundancyModule (Parts parts);
    ~RedundancyModule() override;

    //==============================================================================
    bool isEnabled() const noexcept                 { return enabled; }
    int getRole() const noexcept                    { return role; }
    int getState() const noexcept                   { return state; }
    const NetworkDevice& getBondedPeer() const noexcept { return bondedPeer; }
    bool isPeerConnected() const noexcept           { return backupActive; }
    bool hasBackupTakenOver() const noexcept        { return backupTakenOver; }
    int getProbeMisses() const noexcept             { return probeMisses; }
    Discovery& getDiscovery() noexcept              { return *discovery; }
    SessionSyncer& getSyncer() noexcept             { return *syncer; }

    juce::String getStatusText (bool detailed) const;
    juce::String getDiagnosticsReport() const;

    void registerSyncListeners();
    bool areSyncListenersRegistered() const noexcept   { return syncListenersRegistered; }

    void setEnabled (bool shouldBeEnabled);
    void setRole (int newRole);
    void selectBackupDevice (const NetworkDevice& device);
    void requestResync();
    void forceResync();
    void setMachineName (const juce::String& name)  { machineName = name; }
    void forgetDevice (const juce::String& id);

    /** Primary, at quit, before the project is closed: "PrimaryLeaving" to the bonded backup,
        the link closed, and no more checks or reconnections until cancelLeaving. */
    void leaveForQuit();

    /** The quit did not happen: the backup is asked again at the next check. */
    void cancelLeaving();

    /** This machine's network address changed to localAddress (empty: every address): the
        discovery is bound there again and the sync link is closed, as the change of address
        closes it. The bond stays, and the pair finds itself again: a primary asks its backup
        again at its next check, and a backup follows its primary's identity messages to the
        new address. False when the discovery cannot bind the address. */
    bool localAddressChanged (const juce::String& localAddress);

    /** The peer check of every tick (public for tests with their own clock). */
    void checkPeer();

    /** Handles one generic discovery message (public for tests with their own discovery). */
    void handleGenericMessage (const juce::String& message, const NetworkDevice& sender);

private:
    void timerCallback() override   { checkPeer(); }

    void setState (int newState);
    void updateTimer();
    void startDiscovery();
    void stopDiscovery();
    void resetLink();
    void sendToPeer (const juce::String& message, const juce::IPAddress& address);
    bool findDevice (const NetworkDevice& record, NetworkDevice& out) const;
    void becomeStandalone();
    void becomePrimary();
    void becomeBackup();
    void sendLeavingMessage();
    void connectToBackup (const NetworkDevice& device);
    void acceptPrimary (const NetworkDevice& device, bool force);
    void takeOver();

    // The checks of checkPeer, in the order it runs them.
    /** A backup tells of its link going up or down at once (identity message, change message). */
    void announceBackupLinkChange();
    /** A primary's check of its bonded backup: asks it again while the link is down, notes its
        take-over, and closes the link when it is gone from discovery and silent on the link. */
    void checkBackup (juce::uint32 now);
    void keepLinkToBackup (const NetworkDevice& device, juce::uint32 now);
    void noteBackupTookOver();
    void dropSilentBackup();
    /** A syncing backup's check of its bonded primary: counts the primary's silence in check
        intervals, probes it ("AreYouThere") and takes over after takeOverMisses. */
    void checkPrimary (juce::uint32 now);
    void restartSilenceAfterLateCheck (juce::uint32 now);
    /** Whether discovery or the link hears the primary; then the misses start again. */
    bool isPrimaryHeard (juce::uint32 now);
    void probeSilentPrimary (juce::uint32 now);
    /** Sets backupActive, with a change message when it changes. */
    void setBackupActive (bool active);
    bool isLinkAlive() const;
    bool isFromBondedPeer (const NetworkDevice& sender) const;
    void followBondedPeer();
    void storeBond (const juce::String& id, const juce::String& name);
    void saveSettings();

    juce::PropertySet* settings = nullptr;
    std::unique_ptr<Discovery> discovery;
    std::unique_ptr<SyncModel> syncModel;
    std::unique_ptr<SessionSyncer> syncer;
    SessionSyncer::Clock clock;
    const bool runTimers;

    bool enabled = false;
    int role = 0;
    int state = standalone;
    juce::String machineName;
    NetworkDevice bondedPeer;
    bool backupActive = false;
    bool backupTakenOver = false;
    juce::uint32 lastConnectAttempt = 0;
    int probeMisses = 0;
    juce::uint32 lastHeardFromPrimary = 0;
    juce::uint32 lastBackupCheck = 0;
    juce::uint32 lastProbeSent = 0;
    juce::int64 lastProbeAnswerTime = -1;
    bool backupLinkWasUp = false;
    bool syncListenersRegistered = false;
    bool leaving = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedundancyModule)
};

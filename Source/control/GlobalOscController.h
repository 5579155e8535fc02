#pragma once

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include "services/AppContext.h"
#include "cues/CueListListener.h"
#include "cues/GlobalSnapshotListener.h"

#include <memory>

namespace juce
{
    class ApplicationCommandManager;
}

class ApiController;
class DataModule;
class OscDatagramReceiver;

/** The OSC remote control of the whole program: a show-control desk, a tablet or another
    computer recalls cues, view sets and chains, runs program commands, sets the tempo and polls
    the processing load over UDP, recalls, adds and updates global snapshots, and hears back
    about global snapshots, cues, the tempo and view sets.

    Network access:
    - The receiver binds to one local address, loopback ("127.0.0.1") by default, and accepts
      datagrams only from the allowed senders: the addresses of the setting
      "OscRemoteAllowedHosts" (loopback by default) and the feedback host. The user opens the
      interface to the network by setting "OscRemoteBindAddress" (for example "0.0.0.0") and
      the allowed senders; a project file sets neither.
    - The dispatcher acts only while the interface is enabled. Cue lists that take OSC
      triggers (addOscListener) open the receiver for their triggers alone: they hear every
      accepted message, and the interface stays disabled.
    - A project that was stored with the interface on switches it on when it is loaded only at a
      machine where the user has allowed remote control (the setting "OscRemoteAllowed", set
      when the user switches the interface on in its options and shown there). Elsewhere it
      stays off, the stored flag is kept and written back (isEnableRequestedByProject, which
      the application bar shows in orange), and the log says why. A feedback
      host read from a project is accepted as a sender only when it is the host the user set
      at this machine; the bind address and allowed senders are the machine's own settings.
    - Every argument is checked for type and range before it reaches the model; a step whose
      argument fails does nothing.

    Message thread only (the receiver's own thread hands every message over to it).
*/
class GlobalOscController final : public juce::ChangeBroadcaster,
                                  private juce::ChangeListener,
                                  private CueListListener,
                                  private GlobalSnapshotListener
{
public:
    /** context gives the settings store (bind address and allowed hosts), the command manager
        and the model interface the remote control drives; it must outlive the controller (the
        model root's does). Without one nothing is stored and only the interface's own state
        works. */
    explicit GlobalOscController (const AppContext* context = nullptr);
    ~GlobalOscController() override;

    //==============================================================================
    /** On opens the receiver (unless it is open) and the sender and listens to the model; off
        closes the sender, closes the receiver unless cue lists still take triggers, and stops
        listening. Nothing when already in that state; otherwise a change is broadcast. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled; }

    /** The user's switch in the options: switching on also allows remote control at this
        machine (see isRemoteControlAllowed). */
    void setEnabledByUser (bool shouldBeEnabled);

    /** Whether projects stored with the interface on switch it on at this machine (a setting of
        the machine, not of the project). False without a settings store. */
    bool isRemoteControlAllowed() const;

    /** Allows or forbids it; saved at once. Broadcasts a change. */
    void setRemoteControlAllowed (bool allowed);

    /** A new input port reopens the receiver when it is open or should be (enabled, or cue lists
        take triggers, also after a port that could not be opened); a new host or output port
        reopens the sender. Either way a change is broadcast. Ports outside 0 to 65535 are
        ignored; 0 lets the system choose a free port (getBoundInputPort tells which). */
    void setConnection (const juce::String& host, int newInputPort, int newOutputPort);

    /** Stores the input port only; the receiver is not reopened. */
    void setInputPort (int port);
    int getInputPort() const noexcept             { return inputPort; }
    int getOutputPort() const noexcept            { return outputPort; }
    juce::String getHostIp() const                { return hostIp; }

    /** The port the receiver listens on, -1 while it is closed. */
    int getBoundInputPort() const;

    /** The result of the last attempt to open the receiver. */
    bool isReceiverConnected() const noexcept     { return receiverConnected; }

    /** The sender is set up and the interface is enabled. */
    bool isSenderConnected() const noexcept       { return senderConnected && enabled; }

    //==============================================================================
    /** The local address the receiver binds to (an empty one means loopback; "0.0.0.0" every
        interface) and the senders it accepts besides the feedback host (IP addresses; other
        texts accept nothing). An open receiver is reopened on the new address. With a settings
        store, both are written to it. */
    void setNetworkAccess (const juce::String& bindAddress, const juce::StringArray& allowedHosts);
    juce::String getBindAddress() const           { return bindAddress; }

    /** Whether datagrams from that address are taken. */
    bool acceptsSender (const juce::String& address) const;
    juce::StringArray getAllowedHosts() const     { return allowedHosts; }

    static constexpr const char* defaultBindAddress = "127.0.0.1";

    //==============================================================================
    /** Rebuilds the "/Command/" addresses from the commands registered with the application
        command manager; the main window calls it once, after every command is registered. */
    void refreshCommandList();
    const juce::StringArray& getCommandAddresses() const noexcept   { return commandAddresses; }

    /** For every registered command, in the manager's order: "/Command/" + the category without
        blanks + "/" + the short name without blanks and "/". Empty for a null manager. */
    static juce::StringArray buildCommandAddresses (const juce::ApplicationCommandManager* manager);

    //==============================================================================
    using OscListener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

    /** Another listener of the receiver (a cue list's triggers); added once, null ignored. The
        receiver opens for it when it is closed, without enabling the interface. */
    void addOscListener (OscListener* listener);

    /** The receiver closes when the last listener leaves while the interface is disabled. */
    void removeOscListener (OscListener* listener);
    bool hasOscListener (OscListener* listener) const   { return oscListeners.contains (listener); }

    //==============================================================================
    /** Reads "hostIp", "inputPort" and "outputPort" (each kept when absent or out of range) and
        "enabled". A stored "enabled" that is false switches the interface off; one that is true
        switches it on where remote control is allowed, and elsewhere is kept for saveState
        without switching it on (the log says so; isEnableRequestedByProject tells the views).
        Nothing for an invalid tree. */
    void loadState (const juce::ValueTree& tree);

    /** Writes "enabled" (on, or asked for by the loaded project), "hostIp", "inputPort" and
        "outputPort". */
    void saveState (juce::ValueTree& tree) const;

    /** The loaded project was stored with the interface on and the user has not switched it
        since. */
    bool isEnableRequestedByProject() const noexcept    { return enableRequestedByProject; }

    //==============================================================================
    /** The dispatcher of remote-control messages, shared with the OSC controllers: acts on the
        message through the context's model interface and command manager and answers through
        the reply sender, walking the table of OscRemoteRoutes. Unknown addresses and arguments
        of the wrong type or range do nothing. Nothing happens without a model interface, except
        the program commands. */
    static void handleRemoteMessage (const AppContext& context,
                                     const juce::OSCMessage& message,
                                     juce::OSCSender& replySender,
                                     juce::StringArray commandAddressList);

    /** "/ViewSets/Update" (name, index) for every view set, in order. */
    static void sendViewSets (const AppContext& context, juce::OSCSender& replySender);

    /** "/DSPmeter" with the processing load in whole percent, when the load is above 0. */
    static void sendProcessingLoad (const AppContext& context, juce::OSCSender& replySender);

    /** "/GlobalSnapshots/Name" (name, index, id) for every global snapshot, in order. */
    static void sendSnapshotNames (const AppContext& context, juce::OSCSender& replySender);

    /** The view sets, then the global snapshot names. */
    static void sendInitialState (const AppContext& context, juce::OSCSender& replySender);

    /** The trailing integer of an address: the digits at its end, negative when a minus sign
        precedes them; 0 when it ends in no digit or the number does not fit in 9 digits. */
    static int trailingIntegerOf (const juce::String& address);

    /** The nearest integer, a half going to the even neighbour; false for a value that is not
        finite or does not fit an int. */
    static bool roundHalfToEven (float value, int& result);

    /** An int32 as its decimal text, a float32 with six significant digits and no trailing
        zeros (2.0 gives "2", 1234567.0 gives "1.23457e+06"), a string as it is (at most
        maxTextLength characters); empty for other types. False for a float that is not finite
        or a string that is too long. */
    static bool argumentToText (const juce::OSCArgument& argument, bool allowFloat, juce::String& text);

    static constexpr int maxTextLength = 256;

private:
    /** The context given, or an empty one. */
    const AppContext& getContext() const noexcept;

    void connectReceiver();
    void connectSender();
    void updateAllowedSenders();
    void closeReceiverUnlessNeeded();
    void registerModelListeners();
    void unregisterModelListeners();

    /** A message or bundle the receiver accepted: dispatched while enabled, then handed to the
        trigger listeners. */
    void handleReceived (const juce::OSCBundle::Element& element);
    void dispatchElement (const juce::OSCBundle::Element& element);
    void passToTriggerListeners (const juce::OSCBundle::Element& element);

    void sendFeedback (const juce::OSCMessage& message);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void cueListChanged (int changeCode, int uid) override;
    void snapshotAdded (GlobalSnapshot* snapshot) override;
    void snapshotRemoved (GlobalSnapshot* snapshot) override;
    void snapshotChanged() override;
    void snapshotsCleared() override;
    void snapshotRecalled (GlobalSnapshot* snapshot, int index) override;

    const AppContext* context = nullptr;
    bool enabled = false;
    juce::String hostIp;
    int inputPort = 50055;
    int outputPort = 50056;
    juce::StringArray commandAddresses;
    bool receiverConnected = false;
    bool senderConnected = false;
    bool enableRequestedByProject = false;
    bool hostSetByUser = false;

    juce::String bindAddress { defaultBindAddress };
    juce::StringArray allowedHosts { defaultBindAddress };

    std::unique_ptr<OscDatagramReceiver> receiver;
    juce::OSCSender sender;
    juce::ListenerList<OscListener> oscListeners;

    // The model whose managers hear this controller while it is enabled.
    DataModule* listenedModel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalOscController)
};

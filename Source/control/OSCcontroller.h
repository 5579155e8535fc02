#pragma once

#include "VnController.h"
#include "cues/CueListListener.h"
#include "cues/GlobalSnapshotListener.h"
#include "services/ScopedListener.h"

#include <juce_osc/juce_osc.h>

#include <memory>
#include <optional>

class DataModule;
class ViewSetBroadcaster;
class OSCcontrol;
class OscDatagramReceiver;

/** An OSC client (a tablet, a controller application, another program) as a controller: each of
    its controls (OSCcontrol) stands for one OSC address.

    It listens on a UDP port of one local address and accepts datagrams only from its host; it
    sends to the host's output port: the controls' feedback, the ping, the Touch'n Turn name, the
    quick-assign state and, while the sender is connected, reports of the cue lists, the global
    snapshots and the view sets ("/ViewSets/Changed" when a set is added, removed or renamed or
    the sets are cleared; "/ViewSets/Recall" with the current set's index when one is recalled).

    When its remote-control option is on (off by default), every message it receives also goes to
    the remote-control dispatcher, which answers through this controller's sender.

    Network access, as for the global remote control: no file opens the program to the network.
    - A controller read from a project or a controller file listens on loopback with the
      remote-control option off. A stored port outside 1 to 65535 is not opened (the log says
      so).
    - The user opens it in the program: a host on another machine given to setHostIp makes the
      receiver listen on the local address of the interface that reaches that host (the log
      says which), setListenAddress chooses an address, setRemoteControlEnabled switches the
      option. These choices are kept in the settings store ("OscControllerNetworkAccess") for
      the controller's id and host, never in the controller's stored form; a controller read
      later with the same id and host gets them back.

    The companion surface is an OSCcontroller with fixed controls. Message thread only.
*/
class OSCcontroller : public VnController,
                      public GlobalSnapshotListener,
                      public CueListListener
{
public:
    static constexpr const char* typeName = "OSC Controller";
    static constexpr const char* defaultListenAddress = "127.0.0.1";

    /** Nothing connected; registers with the global snapshot list and the cue-list manager of
        the manager's model root, when there are, and with the manager. */
    explicit OSCcontroller (ControllerManager* manager);

    /** Closes receiver and sender and ends the registrations. */
    ~OSCcontroller() override;

    //==============================================================================
    juce::String getTypeName() const override    { return typeName; }
    juce::String getShortType() const override   { return "OSC"; }

    /** An OSCcontrol with the style, named "Knob", "Fader", "Button" or "Control". */
    VnControl* createControl (int style) override;

    /** An OSCcontrollerInputEditor, bound to no control yet. */
    std::unique_ptr<juce::Component> createInputEditor() override;

    /** An OSCcontrollerSettings in edit mode, filled with the name, host, ports, listen address
        and ping and bound to this controller. */
    std::unique_ptr<juce::Component> createSettingsComponent() override;

    /** The control's address with the value as float32. */
    void sendFeedback (VnControl* control, float value) override;

    /** "/Command/General/TouchAndTurnChange" with the text. */
    void showText (const juce::String& text) override;

    /** The ping message; nothing while the ping address is empty. */
    void sendPing() override;

    /** The base's properties, then "OSCInPort", "OSCOutPort", "OSChostIp" and "PingAddress". */
    void writeState (juce::ValueTree& node) override;

    /** The base's state, then the ping address, ports (one outside 1 to 65535 is refused, with a
        line in the log, and stays closed) and host; the listen address is loopback and the
        remote-control option off, unless the user chose otherwise in this program for this
        controller's id and host (settings store). Then receiver and sender connect and the
        state is published. */
    void readState (const juce::ValueTree& node, bool keepCurrentId) override;

    /** While the sender is connected: the view sets and the global snapshot names, as the
        remote control answers "/Init". */
    virtual void publishState();

    /** Reports the view-set changes of that window manager (held by weak reference; null: of
        none). The constructor follows the model's window manager when the main content is
        attached. */
    void followViewSets (ViewSetBroadcaster* windows);

    /** A view-set action message of the window manager: the report it calls for, if any. */
    void handleViewSetMessage (const juce::String& message);

    //==============================================================================
    /** The user's settings; each connects what it changes, when the value differs. A new host
        also chooses the listen address: loopback for this machine, otherwise the local address
        of the interface that reaches the host (loopback, with a line in the log, when none
        does). */
    void setHostIp (const juce::String& host);
    void setInputPort (int port);
    void setOutputPort (int port);

    /** The local address the receiver binds to, chosen by the user; "127.0.0.1" by default. */
    void setListenAddress (const juce::String& address);

    const juce::String& getHostIp() const noexcept          { return hostIp; }
    int getInputPort() const noexcept                       { return inputPort; }
    int getOutputPort() const noexcept                      { return outputPort; }
    const juce::String& getListenAddress() const noexcept   { return listenAddress; }

    /** The port the receiver is bound to (the chosen one when the input port is 0), -1 while
        it is not connected. */
    int getBoundInputPort() const;

    /** Whether received messages also go to the remote-control dispatcher. Off by default and
        after reading a stored controller; only the user switches it on (in the controller's
        view). */
    void setRemoteControlEnabled (bool shouldDispatch);
    bool isRemoteControlEnabled() const noexcept                  { return remoteControlEnabled; }

    /** The local IPv4 address of the interface through which this machine reaches the host (an
        IPv4 address); "127.0.0.1" for a loopback address or "localhost", empty when the host is
        no IPv4 address or no interface reaches it. Sends nothing. */
    static juce::String findLocalAddressTowards (const juce::String& host);

    void connectReceiver();
    void connectSender();
    void reconnect();

    bool isReceiverConnected() const noexcept   { return receiverConnected; }
    bool isSenderConnected() const noexcept     { return senderConnected; }

    /** The ping address after the clean-up of OSCcontrol::setAddress ("/" for empty or invalid
        text), and the ping message built from it and the ping sender's type and start value. */
    void setPingAddress (const juce::String& text);
    juce::String getPingAddress() const   { return pingAddress.toString(); }
    const juce::OSCMessage& getPingMessage() const noexcept   { return pingMessage; }

    //==============================================================================
    /** What the receiver hands on, on the message thread: the controls first (learning, then
        matching), then the remote-control dispatcher when the option is on. */
    void handleOscMessage (const juce::OSCMessage& message);

    /** Every element in order; nested bundles recursively. */
    void handleOscBundle (const juce::OSCBundle& bundle);

    //==============================================================================
    void cueListChanged (int changeCode, int uid) override;
    void snapshotAdded (GlobalSnapshot* snapshot) override;
    void snapshotRemoved (GlobalSnapshot* snapshot) override;
    void snapshotChanged() override;
    void snapshotsCleared() override;
    void snapshotRecalled (GlobalSnapshot* snapshot, int index) override;
    void snapshotMoved() override;
    void snapshotRenamed (int snapshotId, int index, juce::String newName) override;

protected:
    juce::OSCSender& getSender() noexcept   { return sender; }

    /** The sender addresses the receiver accepts: the host (its address when it is a name of
        this machine such as "localhost"). */
    virtual juce::StringArray getAllowedSenders() const;

    /** The local address the receiver binds to. */
    virtual juce::String getReceiverAddress() const   { return listenAddress; }

    /** A change of the manager (quick assign) or of the ping sender; the companion adds the
        tempo. */
    virtual void handleChange (juce::ChangeBroadcaster* source);

    /** The listener that hands changes to handleChange (for further broadcasters to register). */
    juce::ChangeListener* getChangeForwarder() const noexcept;

    /** Sends when the sender is connected; false otherwise or when sending failed. */
    bool sendIfConnected (const juce::OSCMessage& message);

private:
    class ChangeForwarder;
    class ViewSetForwarder;

    void handleElement (const juce::OSCBundle::Element& element);
    bool isRenameOnLearn() const;

    /** The settings store's entry for this controller's id and host (the user's listen address
        and remote-control option), applied when there is one. */
    void applyUserNetworkAccess();
    void rememberUserNetworkAccess() const;
    int readStoredPort (const juce::ValueTree& node, const juce::Identifier& key, const char* what) const;

    juce::StringArray commandAddresses;
    juce::OSCAddressPattern pingAddress { "/" };
    juce::OSCMessage pingMessage { juce::OSCAddressPattern ("/") };
    juce::String hostIp, listenAddress { defaultListenAddress };
    int inputPort = 0, outputPort = 0;
    bool receiverConnected = false, senderConnected = false;
    bool remoteControlEnabled = false;

    juce::OSCSender sender;
    std::unique_ptr<OscDatagramReceiver> receiver;
    std::unique_ptr<ChangeForwarder> changeForwarder;
    std::unique_ptr<ViewSetForwarder> viewSetForwarder;
    std::optional<ScopedListener<ViewSetBroadcaster, juce::ActionListener, juce::WeakReference<ViewSetBroadcaster>>> viewSetEvents;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCcontroller)
};

/*
 * Connects the program with one OSC peer. Received elements are unpacked down to single messages,
 * which teach or move the controls and, with remote control on, are also handed to the global OSC
 * controller; feedback, pings and cue, snapshot, view-set and quick-assign changes go out through
 * the sender. Host, ports and listen address determine both connections, and the outcome of each
 * attempt is kept in a flag that later steps test. Listen address and remote control live in the
 * user's settings instead of the controller's saved state, so loading resets them before looking
 * for the user's own entry.
 */
#include "OSCcontroller.h"

#include "ControllerIds.h"
#include "ControllerManager.h"
#include "GlobalOscController.h"
#include "OSCcontrol.h"
#include "OscDatagramReceiver.h"
#include "services/SettingsKeys.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"
#include "control/ControllerEditorFactory.h"
#include "model/MainContent.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

namespace
{
    juce::String defaultControlName (int style)
    {
        switch (style)
        {
            case VnControl::knob:   return "Knob";
            case VnControl::fader:  return "Fader";
            case VnControl::button: return "Button";
            default:                return "Control";
        }
    }

    GlobalSnapshotList* snapshotListOf (ControllerManager* manager)
    {
        // The manager and its model may both be missing, so each step is tested and the caller
        // gets null; the constructor and destructor rely on this.
        auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
        return model != nullptr ? model->getGlobalSnapshotList() : nullptr;
    }

    CueListManager* cueListManagerOf (ControllerManager* manager)
    {
        auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
        return model != nullptr ? model->getCueListManager() : nullptr;
    }

    juce::ApplicationCommandManager* commandManagerOf (ControllerManager* manager)
    {
        auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
        return model != nullptr ? model->getContext().commandManager : nullptr;
    }

    /** The model's context; an empty one without a model. */
    const AppContext& contextOf (const VnController& controller)
    {
        // Static because a reference to it is returned and must stay valid after the call.
        static const AppContext none;
        auto* model = controller.getDataModule();
        return model != nullptr ? model->getContext() : none;
    }

    juce::PropertiesFile* settingsOf (const VnController& controller)
    {
        return contextOf (controller).settings;
    }
}

//==============================================================================
/** The controller base listens to its ping sender privately; this listens to the controller
    manager (and, for the companion, to the tempo) on the controller's behalf. */
class OSCcontroller::ChangeForwarder final : public juce::ChangeListener
{
public:
    explicit ChangeForwarder (OSCcontroller& o) : owner (o) {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override   { owner.handleChange (source); }

private:
    OSCcontroller& owner;
};

/** Hands the window manager's view-set action messages to the controller. */
class OSCcontroller::ViewSetForwarder final : public juce::ActionListener
{
public:
    explicit ViewSetForwarder (OSCcontroller& o) : owner (o) {}
    void actionListenerCallback (const juce::String& message) override   { owner.handleViewSetMessage (message); }

private:
    OSCcontroller& owner;
};

//==============================================================================
OSCcontroller::OSCcontroller (ControllerManager* manager)
    : VnController (manager),
      changeForwarder (std::make_unique<ChangeForwarder> (*this)),
      viewSetForwarder (std::make_unique<ViewSetForwarder> (*this))
{
    // The callback captures this, so the receiver must not outlive the controller; the destructor
    // destroys it explicitly.
    receiver = std::make_unique<OscDatagramReceiver> ([this] (const juce::OSCBundle::Element& element) { handleElement (element); });

    commandAddresses = GlobalOscController::buildCommandAddresses (commandManagerOf (manager));

    if (auto* snapshots = snapshotListOf (manager))
        snapshots->addListener (this);

    if (auto* cueLists = cueListManagerOf (manager))
        cueLists->addListener (this);

    if (manager != nullptr)
        manager->addChangeListener (changeForwarder.get());

    if (auto* model = manager != nullptr ? manager->getDataModule() : nullptr)
        if (auto* content = model->getMainContent())
            followViewSets (&content->getViewSetEvents());
}

OSCcontroller::~OSCcontroller()
{
    // The view-set registration and the receiver both lead back into this object, so they end
    // before the sender is disconnected and the remaining listeners are removed.
    viewSetEvents.reset();
    receiver.reset();
    sender.disconnect();

    auto* manager = getControllerManager();

    // The lists are looked up again through the manager, so a manager that was passed in, and its
    // model, must still exist when the controller is destroyed.
    if (auto* snapshots = snapshotListOf (manager))
        snapshots->removeListener (this);

    if (auto* cueLists = cueListManagerOf (manager))
        cueLists->removeListener (this);

    if (manager != nullptr)
        manager->removeChangeListener (changeForwarder.get());
}

//==============================================================================
std::unique_ptr<juce::Component> OSCcontroller::createInputEditor()
{
    auto* editors = ControllerEditorFactory::getInstalled();
    return editors != nullptr ? editors->createOscInputEditor() : nullptr;
}

std::unique_ptr<juce::Component> OSCcontroller::createSettingsComponent()
{
    auto* editors = ControllerEditorFactory::getInstalled();
    return editors != nullptr ? editors->createOscSettings (*this) : nullptr;
}

VnControl* OSCcontroller::createControl (int style)
{
    auto* control = new OSCcontrol (this);
    control->setControlStyle (style);
    control->setName (defaultControlName (style));
    addControl (control);
    return control;
}

void OSCcontroller::sendFeedback (VnControl* control, float value)
{
    // The cast yields null for a null control as well as for one of another kind, so both are
    // ignored.
    if (auto* oscControl = dynamic_cast<OSCcontrol*> (control))
        sender.send (juce::OSCMessage (juce::OSCAddressPattern (oscControl->getAddressPattern()), value));
}

void OSCcontroller::showText (const juce::String& text)
{
    sender.send (juce::OSCMessage ("/Command/General/TouchAndTurnChange", text));
}

void OSCcontroller::sendPing()
{
    // The message was put together by setPingAddress, including its argument, so a ping only has
    // to send it.
    if (getPingAddress().isNotEmpty())
        sender.send (pingMessage);
}

void OSCcontroller::writeState (juce::ValueTree& node)
{
    VnController::writeState (node);
    node.setProperty (ControllerIds::oscInPort, inputPort, nullptr);
    node.setProperty (ControllerIds::oscOutPort, outputPort, nullptr);
    node.setProperty (ControllerIds::oscHostIp, hostIp, nullptr);
    node.setProperty (ControllerIds::pingAddress, getPingAddress(), nullptr);
}

void OSCcontroller::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    VnController::readState (node, keepCurrentId);

    setPingAddress (node.getProperty (ControllerIds::pingAddress, "/").toString());
    inputPort = readStoredPort (node, ControllerIds::oscInPort, "input");
    outputPort = readStoredPort (node, ControllerIds::oscOutPort, "output");
    // The host has to be read before applyUserNetworkAccess, which compares it with the user's
    // entry; the id it also compares belongs to the base class, whose state is read first.
    hostIp = node.getProperty (ControllerIds::oscHostIp, juce::String()).toString().trim().substring (0, 253);

    // What a file asks for beyond this is not taken: listen address and remote control are the
    // user's choices in this program.
    listenAddress = defaultListenAddress;
    remoteControlEnabled = false;
    applyUserNetworkAccess();

    // Opening comes after the listen address is settled, because connectReceiver binds to it. Port
    // 0 closes the receiver explicitly; otherwise one opened for the previous state would keep
    // running on its old port.
    if (inputPort != 0)
    {
        connectReceiver();
    }
    else
    {
        receiver->disconnect();
        receiverConnected = false;
    }

    if (outputPort != 0)
    {
        connectSender();
    }
    else
    {
        sender.disconnect();
        senderConnected = false;
    }

    // Last, because it sends nothing unless connectSender has just succeeded.
    publishState();
}

// Returns a stored port from 1 to 65535, or 0 after logging anything else, which includes a
// missing property. readState takes 0 as "leave this side closed".
int OSCcontroller::readStoredPort (const juce::ValueTree& node, const juce::Identifier& key, const char* what) const
{
    const auto stored = node.getProperty (key, 0);
    // Read as 64 bits so that a large number cannot wrap into the valid range: 4294967297 would
    // become 1 in 32 bits, but here it is refused.
    const auto port = (juce::int64) stored;

    if (port >= 1 && port <= 65535)
        return (int) port;

    juce::Logger::writeToLog ("OSC controller " + getName() + ": the stored " + what + " port " + stored.toString()
                              + " is outside 1 to 65535; it is not opened");
    return 0;
}

// Looks for the user's own choices for this controller. Every early return leaves the defaults
// that readState has just set: the default listen address and no remote control.
void OSCcontroller::applyUserNetworkAccess()
{
    auto* settings = settingsOf (*this);

    if (settings == nullptr)
        return;

    const auto stored = settings->getXmlValue (SettingsKeys::oscControllerNetworkAccess.toString());

    if (stored == nullptr)
        return;

    for (auto* entry : stored->getChildWithTagNameIterator ("Controller"))
    {
        // Both id and host must agree. A saved controller that reuses a known id but names another
        // host therefore does not inherit the access granted for the first one.
        if (entry->getIntAttribute ("id") != getId() || entry->getStringAttribute ("host") != hostIp)
            continue;

        const auto address = entry->getStringAttribute ("bindAddress").trim();
        // An entry without a listen address still counts and can switch remote control on; it just
        // listens on the default address.
        listenAddress = address.isNotEmpty() ? address : juce::String (defaultListenAddress);
        remoteControlEnabled = entry->getBoolAttribute ("remoteControl");
        return;
    }
}

// Replaces this controller's entry in the settings with its current choices and leaves the entries
// of other ids as they are.
void OSCcontroller::rememberUserNetworkAccess() const
{
    auto* settings = settingsOf (*this);

    if (settings == nullptr)
        return;

    auto stored = settings->getXmlValue (SettingsKeys::oscControllerNetworkAccess.toString());

    // A missing value or one with a different root element is replaced by an empty list, so the
    // code below can rely on having a root.
    if (stored == nullptr || ! stored->hasTagName ("OscControllerNetworkAccess"))
        stored = std::make_unique<juce::XmlElement> ("OscControllerNetworkAccess");

    for (auto* entry = stored->getFirstChildElement(); entry != nullptr;)
    {
        // Fetched before the removal, which deletes the entry and with it the link to its
        // successor.
        auto* next = entry->getNextElement();

        // Compared by id alone, unlike the lookup, which also wants the host. Each id thus keeps
        // at most one entry, and the one for a previous host goes away.
        if (entry->getIntAttribute ("id") == getId())
            stored->removeChildElement (entry, true);

        entry = next;
    }

    // Only what differs from what a stored controller gets anyway.
    if (listenAddress != defaultListenAddress || remoteControlEnabled)
    {
        auto* entry = stored->createNewChildElement ("Controller");
        entry->setAttribute ("id", getId());
        entry->setAttribute ("host", hostIp);
        entry->setAttribute ("bindAddress", listenAddress);
        entry->setAttribute ("remoteControl", remoteControlEnabled);
    }

    // Saved even when no entry was added: going back to the defaults has to erase the earlier
    // choice.
    settings->setValue (SettingsKeys::oscControllerNetworkAccess.toString(), stored.get());
}

void OSCcontroller::setRemoteControlEnabled (bool shouldDispatch)
{
    if (shouldDispatch == remoteControlEnabled)
        return;

    // No reconnect is needed, because handleOscMessage tests the flag for each message.
    remoteControlEnabled = shouldDispatch;
    rememberUserNetworkAccess();
}

// Returns the local IPv4 address the system would use to reach the host. The loopback cases are
// answered directly; a host name other than localhost, an IPv6 address or a failed system call
// gives an empty string, for which setHostIp substitutes the default listen address.
juce::String OSCcontroller::findLocalAddressTowards (const juce::String& host)
{
    const auto text = host.trim();

    if (text.equalsIgnoreCase ("localhost"))
        return defaultListenAddress;

    in_addr target {};

    if (inet_pton (AF_INET, text.toRawUTF8(), &target) != 1)
        return {};

    if ((ntohl (target.s_addr) >> 24) == 127)
        return defaultListenAddress;

    const auto handle = ::socket (AF_INET, SOCK_DGRAM, 0);

   #if JUCE_WINDOWS
    // Windows socket handles are unsigned, so the test for a negative value used on the other
    // systems could not detect a failure here.
    if (handle == INVALID_SOCKET)
        return {};
   #else
    if (handle < 0)
        return {};
   #endif

    // Connecting a datagram socket only asks the routing table; nothing is sent.
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    // The port has no bearing on the address being sought; connect merely needs one filled in.
    remote.sin_port = htons (9);
    remote.sin_addr = target;

    juce::String found;
    sockaddr_in local {};
    socklen_t localSize = sizeof (local);

    // Connecting makes the system choose the local address for this route, and getsockname reads
    // it back.
    if (::connect (handle, reinterpret_cast<const sockaddr*> (&remote), sizeof (remote)) == 0
        && ::getsockname (handle, reinterpret_cast<sockaddr*> (&local), &localSize) == 0)
    {
        char buffer[INET_ADDRSTRLEN] = {};

        if (inet_ntop (AF_INET, &local.sin_addr, buffer, sizeof (buffer)) != nullptr)
            found = buffer;
    }

   #if JUCE_WINDOWS
    ::closesocket (handle);
   #else
    ::close (handle);
   #endif

    return found != "0.0.0.0" ? found : juce::String();
}

void OSCcontroller::publishState()
{
    if (senderConnected)
        GlobalOscController::sendInitialState (contextOf (*this), sender);
}

void OSCcontroller::followViewSets (ViewSetBroadcaster* windows)
{
    // The old registration ends even when windows is null, so a null argument is the way to stop
    // following.
    viewSetEvents.reset();

    if (windows != nullptr)
        viewSetEvents.emplace (*windows, static_cast<juce::ActionListener&> (*viewSetForwarder),
                               &ViewSetBroadcaster::addActionListener, &ViewSetBroadcaster::removeActionListener);
}

void OSCcontroller::handleViewSetMessage (const juce::String& message)
{
    // Four kinds of edit become one notice without arguments, so the peer learns that the sets
    // changed but not how.
    if (message == "ViewSetAdded" || message == "ViewSetRemoved" || message == "ViewSetsClear" || message == "ViewSetRename")
    {
        sendIfConnected (juce::OSCMessage ("/ViewSets/Changed"));
    }
    else if (message == "ViewSetRecalled")
    {
        // Without a broadcaster the index is sent as -1.
        auto* windows = viewSetEvents.has_value() ? viewSetEvents->getBroadcaster() : nullptr;
        sendIfConnected (juce::OSCMessage ("/ViewSets/Recall", (juce::int32) (windows != nullptr ? windows->getCurrentViewSetIndex() : -1)));
    }
}

//==============================================================================
void OSCcontroller::setHostIp (const juce::String& host)
{
    // The same host again does nothing, not even a new connection attempt; reconnect does that.
    if (host == hostIp)
        return;

    hostIp = host;
    connectSender();

    // The receiver accepts only the host, on the interface that reaches it.
    auto address = findLocalAddressTowards (hostIp);

    if (address.isEmpty())
    {
        // An empty host also ends up on the default address, but without a log entry, since there
        // is nothing to reach.
        if (hostIp.isNotEmpty())
            juce::Logger::writeToLog ("OSC controller " + getName() + ": no interface of this machine reaches " + hostIp
                                      + "; listening on " + defaultListenAddress);

        address = defaultListenAddress;
    }

    // A new listen address needs the port opened again, and connectReceiver then updates the
    // allowed senders too. With the address unchanged the open port is kept and only the senders
    // are replaced. A closed receiver stays closed in both cases and gets its senders when it is
    // next connected.
    if (address != listenAddress)
    {
        listenAddress = address;

        if (receiverConnected)
            connectReceiver();
    }
    else if (receiverConnected)
    {
        receiver->setAllowedSenders (getAllowedSenders());
    }

    // Comes last because the entry stores the host together with the listen address worked out
    // above.
    rememberUserNetworkAccess();
}

void OSCcontroller::setInputPort (int port)
{
    if (port == inputPort)
        return;

    inputPort = port;
    connectReceiver();
}

void OSCcontroller::setOutputPort (int port)
{
    if (port == outputPort)
        return;

    outputPort = port;
    connectSender();
}

void OSCcontroller::setListenAddress (const juce::String& address)
{
    if (address == listenAddress)
        return;

    listenAddress = address;
    // Tries to open the receiver even if it was closed, unlike setHostIp, which only reopens a
    // connected one.
    connectReceiver();
    rememberUserNetworkAccess();
}

int OSCcontroller::getBoundInputPort() const
{
    return receiver->getBoundPort();
}

juce::StringArray OSCcontroller::getAllowedSenders() const
{
    const auto host = hostIp.trim();

    // The name stands for the loopback address of both IPv4 and IPv6, so both are listed; any
    // other host is passed on as written, apart from surrounding spaces.
    if (host.equalsIgnoreCase ("localhost"))
        return { "127.0.0.1", "::1" };

    return { host };
}

void OSCcontroller::connectReceiver()
{
    // Set before the port opens, so that nothing arriving on the new connection is judged by the
    // previous host's list.
    receiver->setAllowedSenders (getAllowedSenders());
    receiverConnected = receiver->connect (inputPort, getReceiverAddress());

    // A failure with port 0 is not logged, as no particular port was asked for. Success is logged
    // only when listening beyond the default address.
    if (! receiverConnected && inputPort != 0)
        juce::Logger::writeToLog ("OSC controller " + getName() + ": the input port " + juce::String (inputPort)
                                  + " on " + getReceiverAddress() + " cannot be opened");
    else if (receiverConnected && getReceiverAddress() != defaultListenAddress)
        juce::Logger::writeToLog ("OSC controller " + getName() + ": listening on " + getReceiverAddress() + " port "
                                  + juce::String (getBoundInputPort()) + " for " + hostIp);
}

void OSCcontroller::connectSender()
{
    senderConnected = sender.connect (hostIp, outputPort);
}

void OSCcontroller::reconnect()
{
    connectReceiver();
    connectSender();
}

void OSCcontroller::setPingAddress (const juce::String& text)
{
    // The address is cleaned like a control's, with "/" for an empty or invalid text. The message
    // is then rebuilt from scratch, which drops the previous argument.
    pingAddress = OSCcontrol::cleanAddress (text, "/");
    pingMessage = juce::OSCMessage (pingAddress);

    auto& ping = getPingSender();

    // Type 1 adds the start value as a float32 and type 2 as a rounded int32, so 2.6 goes out as
    // 3; other types send no argument. Type and value are read now, so the ping sender should be
    // set up before this call.
    if (ping.getMessageType() == 1)
        pingMessage.addFloat32 (ping.getStartValue());
    else if (ping.getMessageType() == 2)
        pingMessage.addInt32 (juce::roundToInt (ping.getStartValue()));
}

//==============================================================================
bool OSCcontroller::isRenameOnLearn() const
{
    auto* settings = settingsOf (*this);
    // Renaming is on unless the settings say otherwise, also when there are no settings at all.
    return settings == nullptr || settings->getBoolValue ("renameOSCLearn", true);
}

// Works together with handleOscBundle: each calls the other, so nested bundles are walked depth
// first and their messages handled in the order they are stored. The time tag of a bundle is not
// consulted.
void OSCcontroller::handleElement (const juce::OSCBundle::Element& element)
{
    if (element.isMessage())
        handleOscMessage (element.getMessage());
    else if (element.isBundle())
        handleOscBundle (element.getBundle());
}

void OSCcontroller::handleOscMessage (const juce::OSCMessage& message)
{
    const auto& pattern = message.getAddressPattern();
    // Read once per message, so every control learning from it follows the same choice.
    const auto rename = isRenameOnLearn();

    // The loop does not stop at a match: several controls may share an address or fit one wildcard
    // pattern, and every learning control takes the same address.
    for (int i = 0; i < getNumControls(); ++i)
    {
        auto* control = dynamic_cast<OSCcontrol*> (getControl (i));

        if (control == nullptr)
            continue;

        // Learning comes before matching, so the message that teaches a control its address also
        // moves it. A wildcard pattern teaches nothing but can still match the address the control
        // already has.
        if (control->isLearning())
            control->learnAddress (pattern, rename);

        if (control->matches (pattern))
            control->handleMessage (message);
    }

    // Independent of the loop above: a message that moved a control is passed on here as well.
    if (remoteControlEnabled)
        GlobalOscController::handleRemoteMessage (contextOf (*this), message, sender, commandAddresses);
}

void OSCcontroller::handleOscBundle (const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
        handleElement (element);
}

//==============================================================================
juce::ChangeListener* OSCcontroller::getChangeForwarder() const noexcept
{
    return changeForwarder.get();
}

bool OSCcontroller::sendIfConnected (const juce::OSCMessage& message)
{
    return senderConnected && sender.send (message);
}

void OSCcontroller::handleChange (juce::ChangeBroadcaster* source)
{
    // The null test matters because the manager may be null too; the two would compare equal and
    // the next line would dereference it. Changes from other sources are ignored.
    if (source != nullptr && source == getControllerManager())
    {
        const auto on = getControllerManager()->isQuickAssignActive() ? 1 : 0;
        sender.send (juce::OSCMessage ("/Controller/QuickAssign", on));
    }
}

void OSCcontroller::cueListChanged (int changeCode, int)
{
    // Other changes to the cue lists concern neither of the two names sent below. Either of these
    // codes sends both, so the peer always gets them as a pair.
    if (changeCode != cueFired && changeCode != nextCueChanged)
        return;

    auto* cueLists = cueListManagerOf (getControllerManager());

    // Checking the connection here saves fetching the cue names when they could not be sent.
    if (cueLists == nullptr || ! senderConnected)
        return;

    sendIfConnected (juce::OSCMessage ("/CueLists/NextCue", cueLists->getNextCueName()));
    sendIfConnected (juce::OSCMessage ("/CueLists/ActiveCue", cueLists->getCurrentCueName()));
}

void OSCcontroller::snapshotAdded (GlobalSnapshot* snapshot)
{
    if (snapshot != nullptr)
        sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Added", snapshot->getName(), snapshot->getIndex()));
}

void OSCcontroller::snapshotRemoved (GlobalSnapshot* snapshot)
{
    // Name and index are read from the snapshot itself, so the list must call this before deleting
    // it.
    if (snapshot != nullptr)
        sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Removed", snapshot->getName(), snapshot->getIndex()));
}

void OSCcontroller::snapshotChanged()
{
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Changed"));
}

void OSCcontroller::snapshotsCleared()
{
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Cleared"));
}

void OSCcontroller::snapshotRecalled (GlobalSnapshot* snapshot, int index)
{
    // Sends the index given by the caller, whereas added and removed snapshots are asked for their
    // own.
    if (snapshot != nullptr)
        sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Recalled", snapshot->getName(), index));
}

void OSCcontroller::snapshotMoved()
{
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Moved"));
}

void OSCcontroller::snapshotRenamed (int snapshotId, int, juce::String newName)
{
    // The number sent is the snapshot's id, not an index as in the added, removed and recalled
    // messages.
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Name", newName, snapshotId));
}

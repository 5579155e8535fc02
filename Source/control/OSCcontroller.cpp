#include "OSCcontroller.h"

#include "ControllerIds.h"
#include "ControllerManager.h"
#include "GlobalOscController.h"
#include "OSCcontrol.h"
#include "OscDatagramReceiver.h"
#include "app/ApplicationGlobals.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"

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
        auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
        return model != nullptr ? model->getGlobalSnapshotList() : nullptr;
    }

    CueListManager* cueListManagerOf (ControllerManager* manager)
    {
        auto* model = manager != nullptr ? manager->getDataModule() : nullptr;
        return model != nullptr ? model->getCueListManager() : nullptr;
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

//==============================================================================
OSCcontroller::OSCcontroller (ControllerManager* manager)
    : VnController (manager),
      changeForwarder (std::make_unique<ChangeForwarder> (*this))
{
    receiver = std::make_unique<OscDatagramReceiver> ([this] (const juce::OSCBundle::Element& element) { handleElement (element); });

    commandAddresses = GlobalOscController::buildCommandAddresses (appCommandManager);

    if (auto* snapshots = snapshotListOf (manager))
        snapshots->addListener (this);

    if (auto* cueLists = cueListManagerOf (manager))
        cueLists->addListener (this);

    if (manager != nullptr)
        manager->addChangeListener (changeForwarder.get());
}

OSCcontroller::~OSCcontroller()
{
    receiver.reset();
    sender.disconnect();

    auto* manager = getControllerManager();

    if (auto* snapshots = snapshotListOf (manager))
        snapshots->removeListener (this);

    if (auto* cueLists = cueListManagerOf (manager))
        cueLists->removeListener (this);

    if (manager != nullptr)
        manager->removeChangeListener (changeForwarder.get());
}

//==============================================================================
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
    if (auto* oscControl = dynamic_cast<OSCcontrol*> (control))
        sender.send (juce::OSCMessage (juce::OSCAddressPattern (oscControl->getAddressPattern()), value));
}

void OSCcontroller::showText (const juce::String& text)
{
    sender.send (juce::OSCMessage ("/Command/General/TouchAndTurnChange", text));
}

void OSCcontroller::sendPing()
{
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
    node.setProperty (ControllerIds::oscListenAddress, listenAddress, nullptr);
    node.setProperty (ControllerIds::oscRemoteControl, remoteControlEnabled, nullptr);
}

void OSCcontroller::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    VnController::readState (node, keepCurrentId);

    setPingAddress (node.getProperty (ControllerIds::pingAddress, "/").toString());
    inputPort = node.getProperty (ControllerIds::oscInPort, 0);
    outputPort = node.getProperty (ControllerIds::oscOutPort, 0);
    hostIp = node.getProperty (ControllerIds::oscHostIp, juce::String()).toString();
    listenAddress = node.getProperty (ControllerIds::oscListenAddress, defaultListenAddress).toString();
    remoteControlEnabled = node.getProperty (ControllerIds::oscRemoteControl, false);

    reconnect();
    publishState();
}

void OSCcontroller::publishState()
{
    if (senderConnected)
        GlobalOscController::sendInitialState (sender);
}

//==============================================================================
void OSCcontroller::setHostIp (const juce::String& host)
{
    if (host == hostIp)
        return;

    hostIp = host;
    connectSender();

    // The receiver accepts only the host.
    if (receiverConnected)
        receiver->setAllowedSenders (getAllowedSenders());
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
    connectReceiver();
}

int OSCcontroller::getBoundInputPort() const
{
    return receiver->getBoundPort();
}

juce::StringArray OSCcontroller::getAllowedSenders() const
{
    const auto host = hostIp.trim();

    if (host.equalsIgnoreCase ("localhost"))
        return { "127.0.0.1", "::1" };

    return { host };
}

void OSCcontroller::connectReceiver()
{
    receiver->setAllowedSenders (getAllowedSenders());
    receiverConnected = receiver->connect (inputPort, getReceiverAddress());

    if (! receiverConnected && inputPort != 0)
        juce::Logger::writeToLog ("OSC controller " + getName() + ": the input port " + juce::String (inputPort)
                                  + " on " + getReceiverAddress() + " cannot be opened");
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
    pingAddress = OSCcontrol::cleanAddress (text, "/");
    pingMessage = juce::OSCMessage (pingAddress);

    auto& ping = getPingSender();

    if (ping.getMessageType() == 1)
        pingMessage.addFloat32 (ping.getStartValue());
    else if (ping.getMessageType() == 2)
        pingMessage.addInt32 (juce::roundToInt (ping.getStartValue()));
}

//==============================================================================
bool OSCcontroller::isRenameOnLearn() const
{
    return appProperties == nullptr || appProperties->getBoolValue ("renameOSCLearn", true);
}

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
    const auto rename = isRenameOnLearn();

    for (int i = 0; i < getNumControls(); ++i)
    {
        auto* control = dynamic_cast<OSCcontrol*> (getControl (i));

        if (control == nullptr)
            continue;

        if (control->isLearning())
            control->learnAddress (pattern, rename);

        if (control->matches (pattern))
            control->handleMessage (message);
    }

    if (remoteControlEnabled)
        GlobalOscController::handleRemoteMessage (message, sender, commandAddresses);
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
    if (source != nullptr && source == getControllerManager())
    {
        const auto on = getControllerManager()->isQuickAssignActive() ? 1 : 0;
        sender.send (juce::OSCMessage ("/Controller/QuickAssign", on));
    }
}

void OSCcontroller::cueListChanged (int changeCode, int)
{
    if (changeCode != cueFired && changeCode != nextCueChanged)
        return;

    auto* cueLists = cueListManagerOf (getControllerManager());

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
    if (snapshot != nullptr)
        sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Recalled", snapshot->getName(), index));
}

void OSCcontroller::snapshotMoved()
{
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Moved"));
}

void OSCcontroller::snapshotRenamed (int snapshotId, int, juce::String newName)
{
    sendIfConnected (juce::OSCMessage ("/GlobalSnapshots/Name", newName, snapshotId));
}

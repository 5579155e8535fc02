/*
 * Connects the program to remote OSC devices in both directions. Accepted messages go from the
 * receiver to handleReceived, which passes them to the route dispatcher while the interface is
 * enabled and to the trigger listeners in either case; callbacks from the model go out through the
 * sender. The receiver serves two users, the enabled flag and oscListeners, so
 * closeReceiverUnlessNeeded checks both. The accepted senders are recomputed from allowedHosts and
 * the feedback host when either changes. The settings store holds the machine's own choices, and
 * loadState weighs a project's wishes against them.
 */
#include "control/GlobalOscController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/SettingsKeys.h"
#include "control/OscDatagramReceiver.h"
#include "control/OscRemoteRoutes.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "project/ApiController.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
    // These names are the stored project format, shared by loadState and saveState; with one
    // renamed, the value in existing projects would no longer be found.
    const juce::Identifier oscStateEnabled { "enabled" };
    const juce::Identifier oscStateHostIp { "hostIp" };
    const juce::Identifier oscStateInputPort { "inputPort" };
    const juce::Identifier oscStateOutputPort { "outputPort" };

    // Applied to a host from the options and to one from a project alike, so the same text gives
    // the same hostIp on both paths and can be compared with the saved host.
    constexpr int oscMaxHostLength = 253;

    /** An empty address would bind to every interface: it means the default, loopback. */
    juce::String bindAddressOrDefault (const juce::String& address)
    {
        // Trimmed before the test, so that an address of blanks alone also becomes the default.
        const auto trimmed = address.trim();
        return trimmed.isNotEmpty() ? trimmed : juce::String (GlobalOscController::defaultBindAddress);
    }

    // 0 passes, since it asks the system for a free port; loadState refuses it separately for a
    // stored input port.
    bool isValidPort (int port) noexcept
    {
        return port >= 0 && port <= 65535;
    }

    juce::StringArray splitHosts (const juce::String& text)
    {
        // Two separators in a row yield an empty token, so the empty ones are removed after
        // trimming: "a,  b a" ends as "a" and "b". Duplicates are compared with regard to case. An
        // empty text gives an empty list.
        juce::StringArray hosts;
        hosts.addTokens (text, ", \t", {});
        hosts.trim();
        hosts.removeEmptyStrings();
        hosts.removeDuplicates (false);
        return hosts;
    }
}

//==============================================================================
GlobalOscController::GlobalOscController (const AppContext* contextToUse)
    : context (contextToUse),
      receiver (std::make_unique<OscDatagramReceiver> ([this] (const juce::OSCBundle::Element& element) { handleReceived (element); }))
{
    // Without a settings store both fields keep their defaults from the class, loopback. Nothing
    // is opened here: the receiver waits for setEnabled or addOscListener.
    if (auto* settings = getContext().settings)
    {
        bindAddress = bindAddressOrDefault (settings->getValue (SettingsKeys::oscRemoteBindAddress, defaultBindAddress));
        // The default applies only while the setting is missing; a list stored as empty stays
        // empty.
        allowedHosts = splitHosts (settings->getValue (SettingsKeys::oscRemoteAllowedHosts, defaultBindAddress));
    }
}

const AppContext& GlobalOscController::getContext() const noexcept
{
    // One empty context serves every controller built without one, so callers need only the null
    // checks they make on its members anyway.
    static const AppContext none;
    return context != nullptr ? *context : none;
}

GlobalOscController::~GlobalOscController()
{
    // The managers hold a pointer to this object, so it is taken out of their lists before
    // anything is torn down.
    unregisterModelListeners();
    // Destroyed by hand because its callback uses the sender and oscListeners, which are declared
    // after it and would otherwise be destroyed before it.
    receiver = nullptr;
    sender.disconnect();
}

//==============================================================================
void GlobalOscController::setEnabled (bool shouldBeEnabled)
{
    // Returning here leaves a pending request of the project as it is, which is why loadState
    // clears the request itself after calling this with false.
    if (shouldBeEnabled == enabled)
        return;

    // Set before the branches below, since closeReceiverUnlessNeeded reads it and would keep the
    // receiver open if it were still true.
    enabled = shouldBeEnabled;
    enableRequestedByProject = false;

    if (enabled)
    {
        // A receiver already open for trigger listeners is kept as it is. When opening fails the
        // interface still counts as enabled, and a new input port in setConnection tries again.
        if (! receiver->isConnected())
            connectReceiver();

        connectSender();
        registerModelListeners();
    }
    else
    {
        sender.disconnect();
        senderConnected = false;
        closeReceiverUnlessNeeded();
        unregisterModelListeners();
    }

    sendChangeMessage();
}

void GlobalOscController::setEnabledByUser (bool shouldBeEnabled)
{
    if (shouldBeEnabled)
    {
        // Only switching on touches the permission; switching off leaves it granted, so a project
        // stored with the interface on can still switch it on later.
        setRemoteControlAllowed (true);

        // The host the user sees in the options is the one the user switched on with.
        if (! hostSetByUser && hostIp.isNotEmpty())
            if (auto* settings = getContext().settings)
            {
                settings->setValue (SettingsKeys::oscRemoteFeedbackHost, hostIp);
                settings->saveIfNeeded();
                hostSetByUser = true;
                // Comes after hostSetByUser is set, because that flag is what lets the host into
                // the sender list.
                updateAllowedSenders();
            }
    }

    setEnabled (shouldBeEnabled);
}

bool GlobalOscController::isRemoteControlAllowed() const
{
    auto* settings = getContext().settings;
    return settings != nullptr && settings->getBoolValue (SettingsKeys::oscRemoteAllowed, false);
}

void GlobalOscController::setRemoteControlAllowed (bool allowed)
{
    auto* settings = getContext().settings;

    // Leaving when nothing changes avoids a needless save and broadcast. Without a settings store
    // the permission cannot be granted at all.
    if (settings == nullptr || isRemoteControlAllowed() == allowed)
        return;

    // Saved at once: a crash must not take the user's choice back.
    settings->setValue (SettingsKeys::oscRemoteAllowed, allowed);
    settings->saveIfNeeded();
    sendChangeMessage();
}

void GlobalOscController::setConnection (const juce::String& host, int newInputPort, int newOutputPort)
{
    // The input port is handled apart from the host and output port, so an invalid one is skipped
    // while the others still take effect.
    if (isValidPort (newInputPort) && newInputPort != inputPort)
    {
        // With 0 this field stays 0; the port the system chose is known only to the receiver.
        inputPort = newInputPort;

        // Also when the last attempt failed (the port was taken): the new port is tried.
        if (receiver->isConnected() || enabled || ! oscListeners.isEmpty())
            connectReceiver();

        sendChangeMessage();
    }

    // Trimmed and cut before the comparison, so that blanks around an unchanged host do not count
    // as a change.
    const auto newHost = host.trim().substring (0, oscMaxHostLength);

    if ((isValidPort (newOutputPort) && newOutputPort != outputPort) || newHost != hostIp)
    {
        // A new host can bring an invalid port with it: with port 70000 the host is stored and the
        // old output port kept.
        if (isValidPort (newOutputPort))
            outputPort = newOutputPort;

        hostIp = newHost;
        // Also set when only the output port is new: the host given along with it then counts as
        // the user's own, even if it first came from a project.
        hostSetByUser = true;

        if (auto* settings = getContext().settings)
        {
            settings->setValue (SettingsKeys::oscRemoteFeedbackHost, hostIp);
            settings->saveIfNeeded();
        }

        // Needs the new hostIp and hostSetByUser, so it follows both. The sender list is replaced
        // without reopening the receiver.
        updateAllowedSenders();

        if (enabled)
            connectSender();

        sendChangeMessage();
    }
}

void GlobalOscController::setInputPort (int port)
{
    if (isValidPort (port))
        inputPort = port;
}

int GlobalOscController::getBoundInputPort() const
{
    return receiver->getBoundPort();
}

void GlobalOscController::setNetworkAccess (const juce::String& newBindAddress, const juce::StringArray& newAllowedHosts)
{
    const auto address = bindAddressOrDefault (newBindAddress);
    // Joined and split again, so an entry that holds several hosts is taken apart and blanks,
    // empty entries and duplicates drop out.
    const auto hosts = splitHosts (newAllowedHosts.joinIntoString (","));

    if (auto* settings = getContext().settings)
    {
        settings->setValue (SettingsKeys::oscRemoteBindAddress, address);
        settings->setValue (SettingsKeys::oscRemoteAllowedHosts, hosts.joinIntoString (","));
    }

    allowedHosts = hosts;
    // Applied even when the address stays the same, since the senders can change without a new
    // socket.
    updateAllowedSenders();

    if (address != bindAddress)
    {
        bindAddress = address;

        // A closed receiver is left closed; it takes the new address the next time connectReceiver
        // runs.
        if (receiver->isConnected())
            connectReceiver();
    }

    sendChangeMessage();
}

//==============================================================================
void GlobalOscController::connectReceiver()
{
    // Set before the socket opens, so that the first datagram is already checked against the
    // current list.
    updateAllowedSenders();
    receiverConnected = receiver->connect (inputPort, bindAddress);

    if (! receiverConnected)
        juce::Logger::writeToLog ("OSC remote control: cannot listen on " + bindAddress + " port " + juce::String (inputPort));
}

void GlobalOscController::connectSender()
{
    // Stricter than isValidPort: port 900 is stored and saved, but feedback stays off. An empty
    // host switches feedback off too.
    if (hostIp.isEmpty() || outputPort < 1000 || outputPort > 65535)
    {
        sender.disconnect();
        senderConnected = false;
        return;
    }

    // UDP has no handshake, so true means that the socket is set up, not that a device is
    // listening at the other end.
    senderConnected = sender.connect (hostIp, outputPort);
}

void GlobalOscController::updateAllowedSenders()
{
    // A copy, so that the feedback host never enters allowedHosts, which setNetworkAccess writes
    // to the settings and getAllowedHosts returns.
    auto senders = allowedHosts;

    // A host read from a project file is a sender only once the user has set it at this machine.
    const auto* settings = getContext().settings;
    // The comparison with the saved host recognises a choice from an earlier run: hostSetByUser
    // starts as false, yet a project naming that same host is accepted.
    const bool hostKnownHere = hostSetByUser
                                || (settings != nullptr && hostIp == settings->getValue (SettingsKeys::oscRemoteFeedbackHost));

    if (hostIp.isNotEmpty() && hostKnownHere)
        senders.addIfNotAlreadyThere (hostIp);

    receiver->setAllowedSenders (senders);
}

bool GlobalOscController::acceptsSender (const juce::String& address) const
{
    return receiver->isAllowedSender (address);
}

void GlobalOscController::closeReceiverUnlessNeeded()
{
    // Both users must be gone: trigger listeners keep the receiver open while the interface is
    // off, and the enabled interface keeps it open without listeners.
    if (! enabled && oscListeners.isEmpty())
        receiver->disconnect();
}

void GlobalOscController::registerModelListeners()
{
    auto* api = getContext().remoteApi;

    // listenedModel doubles as the sign that the listeners are registered, so a second call adds
    // nothing.
    if (api == nullptr || listenedModel != nullptr)
        return;

    // Remembered so that unregisterModelListeners reaches the same model without going through the
    // model interface.
    listenedModel = api->getDataModule();
    api->addGlobalSnapshotListener (this);
    api->addTransportListener (this);
    api->addCueListListener (this);
}

void GlobalOscController::unregisterModelListeners()
{
    // Straight to the managers: the model outlives this controller (its root switches the
    // controller off before deleting any manager), while the model interface may not.
    if (listenedModel == nullptr)
        return;

    // Each manager is fetched anew and checked by itself, so a missing one does not stop the
    // removal from the others.
    if (auto* snapshots = listenedModel->getGlobalSnapshotList())
        snapshots->removeListener (this);

    if (auto* cues = listenedModel->getCueListManager())
        cues->removeListener (this);

    if (auto* core = listenedModel->getAudioCore())
        core->getGraphProcessor().removeChangeListener (this);

    listenedModel = nullptr;
}

//==============================================================================
void GlobalOscController::refreshCommandList()
{
    // A snapshot of the registered commands: those registered later have no address until this
    // runs again.
    commandAddresses = buildCommandAddresses (getContext().commandManager);
}

juce::StringArray GlobalOscController::buildCommandAddresses (const juce::ApplicationCommandManager* manager)
{
    juce::StringArray addresses;

    if (manager == nullptr)
        return addresses;

    // Category "File Menu" with short name "Save / As" gives "/Command/FileMenu/SaveAs". The slash
    // is removed from the short name because it would add another part to the address.
    for (int i = 0; i < manager->getNumCommands(); ++i)
        if (auto* info = manager->getCommandForIndex (i))
            addresses.add ("/Command/" + info->categoryName.removeCharacters (" ")
                           + "/" + info->shortName.removeCharacters (" /"));

    return addresses;
}

void GlobalOscController::addOscListener (OscListener* listener)
{
    if (listener == nullptr || oscListeners.contains (listener))
        return;

    oscListeners.add (listener);

    // If opening fails the listener stays in the list, so setConnection sees that a receiver is
    // wanted and tries again with a new port.
    if (! receiver->isConnected())
        connectReceiver();
}

void GlobalOscController::removeOscListener (OscListener* listener)
{
    if (listener != nullptr)
        oscListeners.remove (listener);

    // Runs after the removal, so that the list can already be empty when it is checked.
    closeReceiverUnlessNeeded();
}

//==============================================================================
void GlobalOscController::loadState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    if (tree.hasProperty (oscStateHostIp))
    {
        const auto storedHost = tree[oscStateHostIp].toString().trim().substring (0, oscMaxHostLength);

        // The same host again keeps its standing as the user's own. A different one loses it, and
        // updateAllowedSenders then accepts it only if it matches the host saved at this machine.
        if (storedHost != hostIp)
        {
            hostIp = storedHost;
            hostSetByUser = false;
        }
    }

    // An absent port reads as the current one, so it passes the check below and nothing changes.
    const int storedInput = tree.getProperty (oscStateInputPort, inputPort);
    const int storedOutput = tree.getProperty (oscStateOutputPort, outputPort);

    // 0 is refused here although setConnection takes it. Text that is no number also converts to 0
    // and so reaches the log message. The property test keeps the log quiet when the port is
    // absent and the current one is 0.
    if (isValidPort (storedInput) && storedInput != 0)
        inputPort = storedInput;
    else if (tree.hasProperty (oscStateInputPort))
        juce::Logger::writeToLog ("OSC remote control: the stored input port \"" + tree[oscStateInputPort].toString()
                                  + "\" is not a port (1-65535); port " + juce::String (inputPort) + " is kept");

    if (isValidPort (storedOutput))
        outputPort = storedOutput;
    else
        juce::Logger::writeToLog ("OSC remote control: the stored output port \"" + tree[oscStateOutputPort].toString()
                                  + "\" is not a port (1-65535); port " + juce::String (outputPort) + " is kept");

    // Done whatever "enabled" says, since a receiver open for triggers must stop accepting the
    // previous project's host at once.
    updateAllowedSenders();

    if (! (bool) tree.getProperty (oscStateEnabled, false))
    {
        setEnabled (false);
        // Needed because setEnabled returns early when the interface is already off, which would
        // leave the request of the previously loaded project standing.
        enableRequestedByProject = false;
        return;
    }

    // No request can be pending here: setEnabled cleared it when switching on, and it is set only
    // while the interface is off.
    if (enabled)
        return;

    if (isRemoteControlAllowed())
    {
        setEnabled (true);
        juce::Logger::writeToLog ("OSC remote control: switched on, as the project was saved (input port "
                                  + juce::String (inputPort) + ")");
        return;
    }

    enableRequestedByProject = true;
    juce::Logger::writeToLog ("OSC remote control: the project was saved with remote control on; it stays off, "
                              "since remote control has not been allowed at this machine (switch it on in "
                              "\"OSC Control Options\" under Controllers)");
    // The application bar shows it (and the options say why); a box here would also pop up on a
    // backup machine each time the primary's project reaches it.
    sendChangeMessage();
}

void GlobalOscController::saveState (juce::ValueTree& tree) const
{
    // Including the request keeps the project's choice: loaded and saved where remote control is
    // not allowed, a project stored with true is written with true again.
    tree.setProperty (oscStateEnabled, enabled || enableRequestedByProject, nullptr);
    tree.setProperty (oscStateHostIp, hostIp, nullptr);
    tree.setProperty (oscStateInputPort, inputPort, nullptr);
    tree.setProperty (oscStateOutputPort, outputPort, nullptr);
}

//==============================================================================
void GlobalOscController::handleReceived (const juce::OSCBundle::Element& element)
{
    // Remote commands act before the triggers. The listeners hear the message even if a command
    // has just switched the interface off.
    if (enabled)
        dispatchElement (element);

    passToTriggerListeners (element);
}

void GlobalOscController::dispatchElement (const juce::OSCBundle::Element& element)
{
    // A bundle is unpacked in order, with the enabled flag tested before each element, so a
    // message that switches the interface off stops the rest of its bundle.
    if (element.isMessage())
    {
        // Replies use the feedback sender, so they go to the configured host and output port, not
        // to the address the message came from.
        handleRemoteMessage (getContext(), element.getMessage(), sender, commandAddresses);
        return;
    }

    // The parser bounds the nesting.
    for (auto& inner : element.getBundle())
        if (enabled)
            dispatchElement (inner);
}

void GlobalOscController::passToTriggerListeners (const juce::OSCBundle::Element& element)
{
    // A fired cue may take its list, or another, out of the receiver: a list removed before its
    // turn is not called.
    oscListeners.call ([&element] (OscListener& listener)
    {
        // Listeners get a bundle whole, unlike the dispatcher, which takes it apart.
        if (element.isMessage())
            listener.oscMessageReceived (element.getMessage());
        else
            listener.oscBundleReceived (element.getBundle());
    });
}

//==============================================================================
void GlobalOscController::sendFeedback (const juce::OSCMessage& message)
{
    // While either flag is false the message is dropped, not queued; a device that connects later
    // does not get it.
    if (enabled && senderConnected)
        sender.send (message);
}

void GlobalOscController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* api = getContext().remoteApi;

    if (api == nullptr)
        return;

    // The callback does not say what changed, so the tempo is read and sent on every broadcast,
    // even when it is the same as before. It goes out under two addresses, and a device may listen
    // to either.
    const auto tempo = (float) api->getTempo();
    sendFeedback (juce::OSCMessage ("/Transport/Tempo", tempo));
    sendFeedback (juce::OSCMessage ("/Velunor/TempoChange", tempo));
}

void GlobalOscController::cueListChanged (int changeCode, int)
{
    auto* api = getContext().remoteApi;

    // Other change codes send nothing. For these two both names are sent, so the device always
    // gets the pair as it stands now.
    if (api == nullptr || (changeCode != CueListListener::cueFired && changeCode != CueListListener::nextCueChanged))
        return;

    sendFeedback (juce::OSCMessage ("/CueLists/NextCue", api->getNextCueName()));
    sendFeedback (juce::OSCMessage ("/CueLists/ActiveCue", api->getActiveCueName()));
}

namespace
{
    juce::OSCMessage snapshotMessage (const char* address, GlobalSnapshot& snapshot, int index)
    {
        // The order is part of the protocol: name first, then index, as OSC arguments are read by
        // position.
        juce::OSCMessage message { juce::OSCAddressPattern (address) };
        message.addString (snapshot.getName());
        message.addInt32 ((juce::int32) index);
        return message;
    }
}

void GlobalOscController::snapshotAdded (GlobalSnapshot* snapshot)
{
    if (snapshot != nullptr)
        sendFeedback (snapshotMessage ("/GlobalSnapshots/Added", *snapshot, snapshot->getIndex()));
}

void GlobalOscController::snapshotRemoved (GlobalSnapshot* snapshot)
{
    if (snapshot != nullptr)
        sendFeedback (snapshotMessage ("/GlobalSnapshots/Removed", *snapshot, snapshot->getIndex()));
}

void GlobalOscController::snapshotChanged()
{
    sendFeedback (juce::OSCMessage ("/GlobalSnapshots/Changed"));
}

void GlobalOscController::snapshotsCleared()
{
    sendFeedback (juce::OSCMessage ("/GlobalSnapshots/Cleared"));
}

void GlobalOscController::snapshotRecalled (GlobalSnapshot* snapshot, int index)
{
    // Uses the index the callback delivers, where the added and removed messages ask the snapshot
    // for its own.
    if (snapshot != nullptr)
        sendFeedback (snapshotMessage ("/GlobalSnapshots/Recalled", *snapshot, index));
}

//==============================================================================
int GlobalOscController::trailingIntegerOf (const juce::String& address)
{
    // Walks back from the end over the digits: in "/Cue/12" start goes from 7 to 5, leaving "12".
    // "/Cue/-3" gives -3 because of the character before the digits.
    int start = address.length();

    while (start > 0 && juce::CharacterFunctions::isDigit (address[start - 1]))
        --start;

    const auto digits = address.substring (start);

    // Nine digits, at most 999999999, always fit an int; ten may not. The 0 returned here looks
    // the same as a real trailing 0.
    if (digits.isEmpty() || digits.length() > 9)
        return 0;

    const auto value = digits.getIntValue();
    // start is 0 when the whole text is digits, and then there is no character before them to
    // read.
    return start > 0 && address[start - 1] == '-' ? -value : value;
}

bool GlobalOscController::roundHalfToEven (float value, int& result)
{
    // A double holds every float and both int limits exactly, so the range check and the halfway
    // test below are free of rounding errors.
    const auto x = (double) value;

    // The limits themselves are refused as well. result stays untouched on false, so callers must
    // check the return value before using it.
    if (! std::isfinite (x) || x <= (double) std::numeric_limits<int>::min() || x >= (double) std::numeric_limits<int>::max())
        return false;

    // Halves go up first, then back if that gave an odd number: 2.5 becomes 3 and then 2, 3.5
    // becomes 4 and stays. For -1.5 the result is -1, whose remainder is -1, hence the test
    // against 0 and not 1; it ends as -2.
    auto rounded = std::floor (x + 0.5);

    // Exactly halfway: the even neighbour.
    if (rounded - x == 0.5 && std::fmod (rounded, 2.0) != 0.0)
        rounded -= 1.0;

    result = (int) rounded;
    return true;
}

bool GlobalOscController::argumentToText (const juce::OSCArgument& argument, bool allowFloat, juce::String& text)
{
    // Cleared first, so no earlier text survives a failure. Types not handled below, and a float
    // when allowFloat is false, return true with this empty text, so true alone does not mean
    // there is a value.
    text = {};

    if (argument.isInt32())
    {
        text = juce::String (argument.getInt32());
    }
    else if (argument.isString())
    {
        // A text that is too long is refused, not cut, so a shortened name can never reach the
        // model.
        if (argument.getString().length() > maxTextLength)
            return false;

        text = argument.getString();
    }
    else if (argument.isFloat32() && allowFloat)
    {
        const auto value = argument.getFloat32();

        if (! std::isfinite (value))
            return false;

        // Six significant digits with sign and exponent, as in "-1.23457e+06", fit well within 32
        // characters.
        char buffer[32] = {};
        std::snprintf (buffer, sizeof (buffer), "%g", (double) value);
        text = buffer;
    }

    return true;
}

//==============================================================================
void GlobalOscController::handleRemoteMessage (const AppContext& context,
                                               const juce::OSCMessage& message,
                                               juce::OSCSender& replySender,
                                               juce::StringArray commandAddressList)
{
    // The address list was taken by value, so a refreshCommandList during the dispatch cannot
    // change the one in use.
    OscRemoteRoutes::dispatch (context, message, replySender, commandAddressList);
}

void GlobalOscController::sendViewSets (const AppContext& context, juce::OSCSender& replySender)
{
    auto* api = context.remoteApi;

    if (api == nullptr)
        return;

    for (const auto& viewSet : api->getViewSetsStructure())
    {
        juce::OSCMessage update ("/ViewSets/Update");
        // A missing property does not skip the view set: it is sent with an empty name or index 0.
        update.addString (viewSet.getProperty ("name").toString());
        update.addInt32 ((juce::int32) (int) viewSet.getProperty ("index"));
        replySender.send (update);
    }
}

void GlobalOscController::sendProcessingLoad (const AppContext& context, juce::OSCSender& replySender)
{
    auto* api = context.remoteApi;

    if (api == nullptr)
        return;

    const auto load = api->getProcessingLoad();

    // The first test also drops NaN, the second infinity. A load of 0.256 is sent as 26; a small
    // one such as 0.004 passes the test and is sent as 0.
    if (load > 0.0 && std::isfinite (load))
        replySender.send (juce::OSCMessage ("/DSPmeter", (float) std::round (load * 100.0)));
}

void GlobalOscController::sendSnapshotNames (const AppContext& context, juce::OSCSender& replySender)
{
    auto* api = context.remoteApi;

    if (api == nullptr)
        return;

    // The count is read again before each step.
    for (int i = 0; i < api->getNumGlobalSnapshots(); ++i)
    {
        // A null entry is skipped, but i still advances, so the index sent remains the position in
        // the model's list.
        if (auto* snapshot = api->getSnapshot (i))
        {
            juce::OSCMessage name ("/GlobalSnapshots/Name");
            name.addString (snapshot->getName());
            name.addInt32 ((juce::int32) i);
            name.addInt32 ((juce::int32) snapshot->getId());
            replySender.send (name);
        }
    }
}

void GlobalOscController::sendInitialState (const AppContext& context, juce::OSCSender& replySender)
{
    sendViewSets (context, replySender);
    sendSnapshotNames (context, replySender);
}

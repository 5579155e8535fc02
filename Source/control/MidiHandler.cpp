/*
 * Creates, removes, saves and restores the MIDI devices, and connects listeners to the inputs. A
 * device is entered under one id both in its device list and in the router, so adding and removing
 * deal with both. Listener registrations are kept apart from the devices: they outlast a removed
 * device and are attached to later ones that match. Loading clears the stored sides first and then
 * builds outputs before inputs, because an input's thru link needs its output to exist. While a
 * setup is built, suppressNotifications holds back the messages of the add methods, but not those
 * of the remove methods.
 */
#include "control/MidiHandler.h"

#include "services/AppDataFiles.h"
#include "services/ModalPrompts.h"
#include "services/SettingsStore.h"
#include "control/JuceMidiPorts.h"
#include "control/MidiListener.h"
#include "engine/Router.h"
#include "storage/StoredFileWriter.h"
#include "storage/StoredNumber.h"

#include <algorithm>
#include <map>
#include <set>

namespace MidiDeviceSetupKeys
{
    static const juce::Identifier setupFileRoot ("MidiDeviceSetup");
    static const juce::Identifier inputDevices ("MidiInputDevices");
    static const juce::Identifier inputDevice ("InputDevice");
    static const juce::Identifier outputDevices ("MidiOutputDevices");
    static const juce::Identifier outputDevice ("OutputDevice");
    static const juce::Identifier id ("ID");
    static const juce::Identifier hardwareName ("HWname");
    static const juce::Identifier hardwareIndex ("HWindex");
    static const juce::Identifier userLabel ("UserLabel");
    static const juce::Identifier thruDeviceId ("ThruDeviceId");
    static const juce::Identifier thruDeviceName ("ThruDeviceName");
    static const juce::Identifier enabled ("Enabled");

    static const juce::String setupFileName ("DefaultMidiDeviceSetup.xml");

    /** A stored id: an int, or the unsigned 32-bit value in a 64-bit property; anything else
        (text, a number no id can be) reads as no id, -1. */
    static int readId (const juce::var& value)
    {
        return StoredNumber::readId32 (value, -1);
    }

    /** The stored port by its name: -1 stays -1; otherwise the position of the first port of
        that name, or -2. */
    static int findPort (const juce::ValueTree& entry, const juce::StringArray& portNames)
    {
        // Of the stored index only -1 counts. A port saved at position 3 that is now at position 1
        // is found at 1 by its name, and one saved as missing (-2) is found again once it is back.
        // An entry without the property reads as 0 and so also goes by name.
        if ((int) entry.getProperty (hardwareIndex) == -1)
            return -1;

        const auto index = portNames.indexOf (entry.getProperty (hardwareName).toString());
        return index >= 0 ? index : -2;
    }

    /** The ids of a setup being built: every id in use is in the set, so whether a stored id is
        free is one look-up, and the next free id is found by a cursor that only moves forward
        (ids are only added while a setup is built). */
    struct SetupIds
    {
        std::set<int> taken;
        int nextInput = MidiHandler::firstInputDeviceId;
        int nextOutput = MidiHandler::firstOutputDeviceId;

        int take (int requestedId, int& cursor)
        {
            // With 5 free, the first request for 5 gets 5; a second one gets the cursor's next
            // free id. Zero and negative ids are never granted, so -1 serves as "no wish".
            if (requestedId > 0 && taken.count (requestedId) == 0)
            {
                taken.insert (requestedId);
                return requestedId;
            }

            while (taken.count (cursor) != 0)
                ++cursor;

            // The cursor stays on the id just given; the next call finds it taken and steps past
            // it.
            taken.insert (cursor);
            return cursor;
        }
    };

    /** The entries of one side that are loaded: at most maxDevicesPerSide; the rest is named in
        the cuts. */
    static int countLoadedEntries (const juce::ValueTree& side, const char* what, juce::StringArray& cuts)
    {
        const auto stored = side.getNumChildren();

        // With three entries more than the limit, the first maxDevicesPerSide are loaded and the
        // cut reports 3 left out. A side within the limit adds no cut.
        if (stored <= MidiHandler::maxDevicesPerSide)
            return stored;

        cuts.add (juce::String (stored) + " MIDI " + what + " devices are stored; the first "
                  + juce::String (MidiHandler::maxDevicesPerSide) + " were loaded, the other "
                  + juce::String (stored - MidiHandler::maxDevicesPerSide) + " left out");
        return MidiHandler::maxDevicesPerSide;
    }

    /** Marks a device whose stored port was not found with that port's name, so it is shown and
        saved again. */
    static void keepMissingPortName (MidiDeviceProcessor& device, const juce::ValueTree& entry)
    {
        const auto name = entry.getProperty (hardwareName).toString();
        // "No Device" is what getHardwareName returns when no port is chosen, not the name of a
        // port. As an empty name it is shown as "Port not found" instead of as a missing port
        // called "No Device".
        device.setMissingPort (name == "No Device" ? juce::String() : name);
    }
}

//==============================================================================
MidiHandler::MidiHandler (AudioEngine::Router& r, std::shared_ptr<MidiPorts> portsToUse)
    : router (r),
      ports (portsToUse != nullptr ? std::move (portsToUse) : std::make_shared<JuceMidiPorts>()),
      outputDeviceList (std::make_unique<MidiOutputDeviceList>()),
      inputDeviceList (std::make_unique<MidiInputDeviceList> (outputDeviceList.get())),
      learnerSender (std::make_unique<MidiLearnerSender>())
{
    // All three arrive in changeListenerCallback, which tells them apart by their address.
    outputDeviceList->addChangeListener (this);
    inputDeviceList->addChangeListener (this);
    learnerSender->addChangeListener (this);
}

MidiHandler::~MidiHandler()
{
    // The handler stops listening before anything is closed, so no change message from the lists
    // or the learner reaches it while it is being destroyed.
    learnerSender->removeChangeListener (this);
    inputDeviceList->removeChangeListener (this);
    outputDeviceList->removeChangeListener (this);

    for (int i = outputDeviceList->getNumDevices(); --i >= 0;)
        closeOutputDevice (*outputDeviceList->getDevice (i));

    for (int i = inputDeviceList->getNumDevices(); --i >= 0;)
        closeInputDevice (*inputDeviceList->getDevice (i));

    registrations.clear();
}

void MidiHandler::setPorts (std::shared_ptr<MidiPorts> newPorts)
{
    // The devices were made with the old ports object, so they go before it is replaced.
    // Afterwards both lists are empty, and the caller has to load or add devices again. Null
    // selects the system's ports.
    removeAllOutputDevices();
    removeAllInputDevices();
    ports = newPorts != nullptr ? std::move (newPorts) : std::make_shared<JuceMidiPorts>();
}

//==============================================================================
bool MidiHandler::isDeviceIdFree (int id) const
{
    // The lists are asked as well as the router, because a device whose node the router refused
    // still holds its id in its list.
    return id > 0
        && ! inputDeviceList->isDeviceIdUsed (id)
        && ! outputDeviceList->isDeviceIdUsed (id)
        && ! router.hasNode (id);
}

int MidiHandler::findFreeDeviceId (int firstId) const
{
    // Ids below 1 are never free, so the search starts at 1 at the lowest. From 10, with 10 and 11
    // in use, the result is 12. The id is not reserved: it stays free until a device is added with
    // it.
    auto id = juce::jmax (1, firstId);

    while (! isDeviceIdFree (id))
        ++id;

    return id;
}

int MidiHandler::chooseDeviceId (int requestedId, int firstFreeId, const juce::String& label) const
{
    if (isDeviceIdFree (requestedId))
        return requestedId;

    const auto id = findFreeDeviceId (firstFreeId);

    // A negative id means the caller has no wish and gets the next free id without a log entry. A
    // refused id of 0 or more is logged, since whatever refers to the old id will not find this
    // device.
    if (requestedId >= 0)
        juce::Logger::writeToLog ("MIDI device \"" + label + "\": the device id " + juce::String (requestedId)
                                  + " is not free, it gets the id " + juce::String (id));

    return id;
}

std::shared_ptr<MidiInputDevice> MidiHandler::addInputDevice (int hardwareIndex, int deviceId, const juce::String& label, bool enabled)
{
    auto device = std::make_shared<MidiInputDevice> (ports, hardwareIndex);

    // An empty label leaves the one the device already has.
    if (label.isNotEmpty())
        device->setLabel (label);

    // The id has to be final before the next steps: the router files the node under it, and
    // attachRegisteredListeners compares the registrations with it.
    device->setDeviceId (chooseDeviceId (deviceId, firstInputDeviceId, device->getLabel()));
    inputDeviceList->addDevice (device);
    router.addNode (device, device->getDeviceId());
    device->setEnabled (enabled);
    attachRegisteredListeners (*device);

    // This message is asynchronous, so several devices added in a row can reach the listeners as a
    // single change.
    if (! suppressNotifications)
        sendChangeMessage();

    return device;
}

std::shared_ptr<MidiOutputDevice> MidiHandler::addOutputDevice (int hardwareIndex, int deviceId, const juce::String& label, bool enabled)
{
    auto device = std::make_shared<MidiOutputDevice> (ports, hardwareIndex);

    if (label.isNotEmpty())
        device->setLabel (label);

    // As for inputs, the id is settled before the list and the router see the device. The search
    // for a free one starts at firstOutputDeviceId, and there are no listeners to attach.
    device->setDeviceId (chooseDeviceId (deviceId, firstOutputDeviceId, device->getLabel()));
    outputDeviceList->addDevice (device);
    router.addNode (device, device->getDeviceId());
    device->setEnabled (enabled);

    if (! suppressNotifications)
        sendChangeMessage();

    return device;
}

std::shared_ptr<MidiInputDevice> MidiHandler::addNewInputDevice()
{
    // The first -1 leaves the port unchosen, the second asks for the next free id.
    return addInputDevice (-1, -1, TRANS ("New Input Device"), true);
}

std::shared_ptr<MidiOutputDevice> MidiHandler::addNewOutputDevice()
{
    return addOutputDevice (-1, -1, TRANS ("New Output Device"), true);
}

//==============================================================================
void MidiHandler::removeNodeOf (const MidiDeviceProcessor& device)
{
    // Only the device's own node: another node may hold the id when the router refused it.
    if (router.getProcessorForId (device.getDeviceId()) == &device)
        router.removeNode (device.getDeviceId());
}

void MidiHandler::closeInputDevice (MidiInputDevice& device)
{
    // The port is closed before the listeners are taken off and the node is removed, so the device
    // is taken apart only once its input has stopped.
    device.close();
    device.removeAllMidiListeners();
    device.setThruDevice (nullptr, false);
    removeNodeOf (device);
}

void MidiHandler::closeOutputDevice (MidiOutputDevice& device)
{
    device.close();
    removeNodeOf (device);
}

void MidiHandler::removeInputDevice (int index)
{
    // An index out of range gives an empty pointer, which the other overload ignores.
    removeInputDevice (inputDeviceList->getDevice (index));
}

void MidiHandler::removeInputDevice (const std::shared_ptr<MidiInputDevice>& device)
{
    // A device that is not in the list is left untouched, so removing the same one twice neither
    // closes it again nor sends a second message.
    if (device == nullptr || inputDeviceList->indexOf (device) < 0)
        return;

    closeInputDevice (*device);
    inputDeviceList->removeDevice (device);
    // Synchronous, so the listeners have dealt with the removal before this returns.
    sendSynchronousChangeMessage();
}

void MidiHandler::removeOutputDevice (int index)
{
    removeOutputDevice (outputDeviceList->getDevice (index));
}

void MidiHandler::removeOutputDevice (const std::shared_ptr<MidiOutputDevice>& device)
{
    if (device == nullptr || outputDeviceList->indexOf (device) < 0)
        return;

    closeOutputDevice (*device);

    // Every input that sends its thru output to this device loses the link; otherwise it would go
    // on holding a closed device that is in no list. This comes before the message, so listeners
    // already see the links gone.
    for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
        if (const auto input = inputDeviceList->getDevice (i); input->getThruDevice() == device)
            input->setThruDevice (nullptr, true);

    outputDeviceList->removeDevice (device);
    sendSynchronousChangeMessage();
}

void MidiHandler::removeAllInputDevices()
{
    // The count is read anew each time because removeDevice takes out every occurrence of a
    // device. Each pass sends its own synchronous message, even while suppressNotifications is
    // set.
    while (inputDeviceList->getNumDevices() > 0)
        removeInputDevice (0);
}

void MidiHandler::removeAllOutputDevices()
{
    while (outputDeviceList->getNumDevices() > 0)
        removeOutputDevice (0);
}

MidiInputDevice* MidiHandler::getInputDeviceById (int id) const
{
    // The pointer is not owning: it is null when no input has the id, and must not be kept beyond
    // the removal of the device.
    return inputDeviceList->getDeviceById (id).get();
}

MidiDeviceProcessor* MidiHandler::getDeviceProcessorById (int id) const
{
    if (auto* input = getInputDeviceById (id))
        return input;

    return outputDeviceList->getDeviceById (id).get();
}

//==============================================================================
bool MidiHandler::isRegisteredFor (const MidiListener* listener, int deviceId) const
{
    // A listener can be covered twice, by a registration for all devices and by one for this id;
    // either is enough.
    for (const auto& r : registrations)
        if (r.listener == listener && (r.deviceId == allDevicesId || r.deviceId == deviceId))
            return true;

    return false;
}

void MidiHandler::addInputListener (MidiListener* listener, int deviceId)
{
    if (listener == nullptr)
        return;

    // Only the same pair of listener and id counts as a duplicate. A listener registered for all
    // devices may also be registered for a single one.
    for (const auto& r : registrations)
        if (r.listener == listener && r.deviceId == deviceId)
            return;

    // Stored even when no device has that id yet; attachRegisteredListeners connects the listener
    // when one is added. The pointer is not owned, so a listener must be removed here before it is
    // destroyed.
    registrations.push_back ({ listener, deviceId });

    for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
    {
        const auto device = inputDeviceList->getDevice (i);

        if (deviceId == allDevicesId || device->getDeviceId() == deviceId)
            device->addMidiListener (listener);
    }
}

void MidiHandler::removeInputListener (MidiListener* listener, int deviceId)
{
    const auto sizeBefore = registrations.size();
    registrations.erase (std::remove_if (registrations.begin(), registrations.end(),
                                         [&] (const Registration& r) { return r.listener == listener && r.deviceId == deviceId; }),
                         registrations.end());

    if (registrations.size() == sizeBefore)
        return;

    for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
    {
        const auto device = inputDeviceList->getDevice (i);

        // Checked against the registrations that are left. For a listener registered for all
        // devices and for id 3, dropping the entry for 3 detaches nothing, while dropping the one
        // for all devices detaches it everywhere except from device 3.
        if (! isRegisteredFor (listener, device->getDeviceId()))
            device->removeMidiListener (listener);
    }
}

void MidiHandler::attachRegisteredListeners (MidiInputDevice& device)
{
    for (const auto& r : registrations)
        if (r.deviceId == allDevicesId || r.deviceId == device.getDeviceId())
            device.addMidiListener (r.listener);
}

void MidiHandler::sendToAllOutputs (const juce::MidiMessage& message)
{
    for (int i = 0; i < outputDeviceList->getNumDevices(); ++i)
        outputDeviceList->getDevice (i)->sendMessageNow (message);
}

//==============================================================================
void MidiHandler::saveDeviceSetup (juce::ValueTree& parent) const
{
    using namespace MidiDeviceSetupKeys;

    juce::ValueTree inputs (inputDevices);

    for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
    {
        const auto device = inputDeviceList->getDevice (i);
        juce::ValueTree entry (inputDevice);
        entry.setProperty (id, device->getDeviceId(), nullptr);
        // The plain name, without the "(not found)" that getHardwareText adds, because findPort
        // compares it with the system's port names when loading.
        entry.setProperty (hardwareName, device->getHardwareName(), nullptr);
        entry.setProperty (hardwareIndex, device->getHardwareIndex(), nullptr);
        entry.setProperty (userLabel, device->getLabel(), nullptr);
        entry.setProperty (thruDeviceId, device->getThruDeviceId(), nullptr);
        // Loading restores the link from the id alone and does not read this text.
        entry.setProperty (thruDeviceName, device->getThruText(), nullptr);
        entry.setProperty (enabled, device->isEnabled(), nullptr);
        inputs.appendChild (entry, nullptr);
    }

    // Appended even when there are no inputs: an empty side makes loading remove the present
    // devices, whereas an absent side leaves them as they are.
    parent.appendChild (inputs, nullptr);

    juce::ValueTree outputs (outputDevices);

    for (int i = 0; i < outputDeviceList->getNumDevices(); ++i)
    {
        const auto device = outputDeviceList->getDevice (i);
        juce::ValueTree entry (outputDevice);
        entry.setProperty (id, device->getDeviceId(), nullptr);
        entry.setProperty (hardwareName, device->getHardwareName(), nullptr);
        entry.setProperty (hardwareIndex, device->getHardwareIndex(), nullptr);
        entry.setProperty (userLabel, device->getLabel(), nullptr);
        entry.setProperty (enabled, device->isEnabled(), nullptr);
        outputs.appendChild (entry, nullptr);
    }

    parent.appendChild (outputs, nullptr);
}

void MidiHandler::loadDeviceSetup (juce::ValueTree setup, bool notify)
{
    using namespace MidiDeviceSetupKeys;

    // Puts the former value back on every way out, so a load inside a caller that already
    // suppresses messages does not switch them on again.
    const juce::ScopedValueSetter<bool> building (suppressNotifications, true);

    const auto outputsTree = setup.getChildWithName (outputDevices);
    const auto inputsTree = setup.getChildWithName (inputDevices);
    lastLoadCuts.clear();

    // When only the outputs are rebuilt, the inputs' thru links follow the stored ids to the new
    // output devices.
    std::map<MidiInputDevice*, int> thruIdsToRelink;

    // The links must be noted now, since removeOutputDevice clears them. The raw pointers stay
    // valid because the inputs are not removed in this case.
    if (outputsTree.isValid() && ! inputsTree.isValid())
        for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
            if (const auto input = inputDeviceList->getDevice (i); input->getThruDeviceId() >= 0)
                thruIdsToRelink[input.get()] = input->getThruDeviceId();

    // Both sides go before either is built, so that the ids of the old devices are free again.
    if (outputsTree.isValid())
        removeAllOutputDevices();

    if (inputsTree.isValid())
        removeAllInputDevices();

    SetupIds ids;

    // The router also holds nodes that are not MIDI devices; their ids must not be given out
    // either.
    for (const auto& node : router.getNodes())
        ids.taken.insert (node->nodeId);

    // Covers the devices of a side that is not rebuilt, including one without a node in the
    // router.
    for (int i = 0; i < inputDeviceList->getNumDevices(); ++i)
        ids.taken.insert (inputDeviceList->getDevice (i)->getDeviceId());

    for (int i = 0; i < outputDeviceList->getNumDevices(); ++i)
        ids.taken.insert (outputDeviceList->getDevice (i)->getDeviceId());

    std::map<int, int> outputIds;   // stored id -> the id the device got

    if (outputsTree.isValid())
    {
        const auto portNames = ports->getOutputNames();
        const auto numEntries = countLoadedEntries (outputsTree, "output", lastLoadCuts);

        for (int i = 0; i < numEntries; ++i)
        {
            const auto entry = outputsTree.getChild (i);
            const auto storedId = readId (entry.getProperty (id));
            const auto index = findPort (entry, portNames);
            const auto label = entry.getProperty (userLabel).toString();
            // The id returned here is free, so chooseDeviceId accepts it without a word. That is
            // why a changed id is logged in this loop.
            const auto deviceId = ids.take (storedId, ids.nextOutput);

            if (deviceId != storedId && storedId >= 0)
                juce::Logger::writeToLog ("MIDI device \"" + label + "\": the device id " + juce::String (storedId)
                                          + " is not free, it gets the id " + juce::String (deviceId));

            // An entry without the enabled property reads as false, so its device starts switched
            // off.
            const auto device = addOutputDevice (index, deviceId, label, (bool) entry.getProperty (enabled));
            if (index == -2)
                keepMissingPortName (*device, entry);

            // The first entry wins when two outputs were stored with the same id, and thru links
            // to that id go to the first device.
            outputIds.emplace (storedId, device->getDeviceId());
        }
    }

    // If an output stored as 20 had to take 21, a thru link to 20 leads to 21. An id not in the
    // map is looked up as it stands, which serves setups holding only inputs, where the present
    // outputs keep their ids.
    const auto findOutput = [&] (int storedId)
    {
        const auto mapped = outputIds.find (storedId);
        return outputDeviceList->getDeviceById (mapped != outputIds.end() ? mapped->second : storedId);
    };

    if (inputsTree.isValid())
    {
        const auto portNames = ports->getInputNames();
        const auto numEntries = countLoadedEntries (inputsTree, "input", lastLoadCuts);

        for (int i = 0; i < numEntries; ++i)
        {
            const auto entry = inputsTree.getChild (i);
            const auto storedId = readId (entry.getProperty (id));
            const auto index = findPort (entry, portNames);
            const auto label = entry.getProperty (userLabel).toString();
            const auto deviceId = ids.take (storedId, ids.nextInput);

            if (deviceId != storedId && storedId >= 0)
                juce::Logger::writeToLog ("MIDI device \"" + label + "\": the device id " + juce::String (storedId)
                                          + " is not free, it gets the id " + juce::String (deviceId));

            const auto device = addInputDevice (index, deviceId, label, (bool) entry.getProperty (enabled));
            if (index == -2)
                keepMissingPortName (*device, entry);

            const auto storedThruId = readId (entry.getProperty (thruDeviceId, -1));

            // -1 means the input has no thru output. Any other id that leads to no output leaves
            // the device without one.
            if (storedThruId != -1)
            {
                const auto thru = findOutput (storedThruId);
                device->setThruDevice (thru, thru == nullptr);
            }
        }
    }

    for (const auto& [input, thruId] : thruIdsToRelink)
    {
        const auto thru = findOutput (thruId);
        input->setThruDevice (thru, thru == nullptr);
    }

    if (! lastLoadCuts.isEmpty())
        juce::Logger::writeToLog ("MIDI: " + lastLoadCuts.joinIntoString ("; "));

    // Concerns this last message only; the removals above have sent theirs in any case.
    if (notify)
        sendSynchronousChangeMessage();
}

//==============================================================================
juce::File MidiHandler::getDefaultSetupFile()
{
    return getAppDataFile (MidiDeviceSetupKeys::setupFileName);
}

bool MidiHandler::saveDefaultSetupFile()
{
    juce::ValueTree setup (MidiDeviceSetupKeys::setupFileRoot);
    saveDeviceSetup (setup);

    const auto file = getDefaultSetupFile();
    const auto xml = setup.createXml();

    // A failure is both logged and shown. The message box is asynchronous, so false is returned
    // without waiting for the user.
    if (xml != nullptr && StoredFileWriter::writeXml (file, *xml).wasOk())
        return true;

    juce::Logger::writeToLog ("MIDI: the default MIDI device setup could not be written to " + file.getFullPathName());
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                    TRANS ("Default MIDI Devices"),
                                    TRANS ("The MIDI device setup could not be saved as the default setup:") + "\n"
                                        + file.getFullPathName());
    return false;
}

bool MidiHandler::loadDefaultSetupFile()
{
    // A damaged file is moved aside and reported; the default devices are made instead.
    const auto xml = AppDataFiles::readXml (getDefaultSetupFile(), MidiDeviceSetupKeys::setupFileRoot.toString());

    if (xml == nullptr)
        return false;

    // No message here, because initDefaultSetup sends one once the setup is complete.
    loadDeviceSetup (juce::ValueTree::fromXml (*xml), false);
    return true;
}

void MidiHandler::initDefaultSetup()
{
    // Both sides are emptied before the file is read, so a file that holds only one side does not
    // leave old devices on the other.
    removeAllInputDevices();
    removeAllOutputDevices();

    if (! loadDefaultSetupFile())
        createDefaultDevices();

    // Sent synchronously, which also cancels the asynchronous message createDefaultDevices may
    // have left pending, so listeners are not told twice.
    if (! suppressNotifications)
        sendSynchronousChangeMessage();
}

void MidiHandler::createDefaultDevices()
{
    {
        // Holds back the message of each single add; one message after the block stands for them
        // all.
        const juce::ScopedValueSetter<bool> building (suppressNotifications, true);

        const auto inputNames = ports->getInputNames();

        // Labelled with the port's name also when the port does not open now.
        for (int i = 0; i < inputNames.size(); ++i)
            addInputDevice (i, findFreeDeviceId (firstInputDeviceId + i), inputNames[i], true);

        const auto outputNames = ports->getOutputNames();

        // Ids follow the port positions as far as they are free. If firstOutputDeviceId + 1 is in
        // use, the second port gets + 2 and the third, finding that taken, + 3.
        for (int i = 0; i < outputNames.size(); ++i)
            addOutputDevice (i, findFreeDeviceId (firstOutputDeviceId + i), outputNames[i], true);
    }

    sendChangeMessage();
}

void MidiHandler::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The learner's change only takes it off the inputs. A change of either list is passed on as
    // the handler's own, so listeners need to watch just the handler.
    if (source == learnerSender.get())
        removeLearnerFromAllInputs();
    else if (source == inputDeviceList.get() || source == outputDeviceList.get())
        sendChangeMessage();
}

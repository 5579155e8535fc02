#pragma once

#include "control/MidiInputDeviceList.h"
#include "control/MidiLearnerSender.h"
#include "control/MidiOutputDeviceList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace AudioEngine { class Router; }
class MidiListener;
class MidiPorts;

/** The MIDI devices of the program: the input and output devices (kept in their table models),
    the MIDI learn sender, and the device setup, stored in the project ("MidiDevices") and in the
    default setup file "DefaultMidiDeviceSetup.xml" that an empty project loads.

    Each device is a node of the router under its device id. Ids come from one space shared by
    inputs, outputs and every other router node: a new input takes the first free id from 10, a
    new output the first free id from 64, and an id read from a setup is kept unless it is
    already taken (or 0), when the device gets a new one and the thru links of the setup follow
    it. The handler only ever removes its own devices' nodes.

    Listeners register here by device id (or for all inputs) and stay registered across rebuilds
    of the setup: every input device created later with a matching id gets them, and a removed
    device is left with none.

    Ports come from a MidiPorts (the system's through JUCE unless one is given). Message thread
    only; the MIDI input threads reach the devices, never the handler.
*/
class MidiHandler final : public juce::ChangeListener,
                          public juce::ChangeBroadcaster
{
public:
    static constexpr int firstInputDeviceId = 10;
    static constexpr int firstOutputDeviceId = 64;

    /** The device id that stands for every input (or output) device in device choosers. */
    static constexpr int allDevicesId = 10001;

    /** The most devices a stored setup makes on each side; the entries after them are left out
        (and named in getLastLoadCuts). A rig has a few dozen ports; the limit keeps a damaged
        or hostile setup from making tens of thousands of router nodes. */
    static constexpr int maxDevicesPerSide = 512;

    /** Starts without devices. Without ports, the system's are used. */
    explicit MidiHandler (AudioEngine::Router& router, std::shared_ptr<MidiPorts> ports = nullptr);

    /** Closes every device and removes its node; no change message. */
    ~MidiHandler() override;

    //==============================================================================
    MidiInputDeviceList& getInputDeviceList() noexcept               { return *inputDeviceList; }
    const MidiInputDeviceList& getInputDeviceList() const noexcept   { return *inputDeviceList; }
    MidiOutputDeviceList& getOutputDeviceList() noexcept             { return *outputDeviceList; }
    const MidiOutputDeviceList& getOutputDeviceList() const noexcept { return *outputDeviceList; }
    MidiLearnerSender& getMidiLearnerSender() noexcept               { return *learnerSender; }
    MidiPorts& getPorts() const noexcept                             { return *ports; }
    AudioEngine::Router& getRouter() const noexcept                  { return router; }

    /** Takes the ports from another port layer (null: the system's). A device keeps the layer
        it was made with, so every device is removed first, as removeAllOutputDevices and
        removeAllInputDevices do; the listeners' registrations stay and reach the devices made
        afterwards, which open their ports on the new layer. */
    void setPorts (std::shared_ptr<MidiPorts> newPorts);

    //==============================================================================
    /** Creates an input device on the port at hardwareIndex (-1 none), sets a non-empty label,
        gives it the id (a new one when the id is negative, 0 or taken), makes it a router node,
        sets the enabled flag and registers the listeners that ask for its id. Sends a change
        message unless a whole setup is being built. */
    std::shared_ptr<MidiInputDevice> addInputDevice (int hardwareIndex, int deviceId, const juce::String& label, bool enabled);

    /** The same for an output device (new ids from 64). */
    std::shared_ptr<MidiOutputDevice> addOutputDevice (int hardwareIndex, int deviceId, const juce::String& label, bool enabled);

    /** A device without a port, labelled "New Input Device" / "New Output Device", enabled. */
    std::shared_ptr<MidiInputDevice> addNewInputDevice();
    std::shared_ptr<MidiOutputDevice> addNewOutputDevice();

    /** Closes the device, leaves it without listeners, removes its router node and takes it out
        of its list; then a synchronous change message. Removing an output device marks the thru
        output of every input device that used it as missing. An index out of range or a device
        not in the list does nothing. */
    void removeInputDevice (int index);
    void removeInputDevice (const std::shared_ptr<MidiInputDevice>& device);
    void removeOutputDevice (int index);
    void removeOutputDevice (const std::shared_ptr<MidiOutputDevice>& device);

    void removeAllInputDevices();
    void removeAllOutputDevices();

    /** The first input device with that id; null when none. */
    MidiInputDevice* getInputDeviceById (int id) const;

    /** The first input device with that id, else the first output device with it; null when
        none. */
    MidiDeviceProcessor* getDeviceProcessorById (int id) const;

    //==============================================================================
    /** Registers the listener for the input device of that id (allDevicesId: every input
        device), now and for every device created later with a matching id, until it is
        removed. Null and a registration already made are ignored. */
    void addInputListener (MidiListener* listener, int deviceId);

    /** Ends that registration; the listener leaves the devices no other registration of its
        asks for. Waits for a delivery in progress on those devices. */
    void removeInputListener (MidiListener* listener, int deviceId);

    void addListenerToAllInputs (MidiListener* listener)        { addInputListener (listener, allDevicesId); }
    void removeListenerFromAllInputs (MidiListener* listener)   { removeInputListener (listener, allDevicesId); }

    /** The learn sender on every input device, until it has delivered a learned message. */
    void addLearnerToAllInputs()       { addListenerToAllInputs (learnerSender.get()); }
    void removeLearnerFromAllInputs()  { removeListenerFromAllInputs (learnerSender.get()); }

    /** Sends the message to every output device's port. */
    void sendToAllOutputs (const juce::MidiMessage& message);

    //==============================================================================
    /** Appends "MidiInputDevices" and "MidiOutputDevices" with one child per device. */
    void saveDeviceSetup (juce::ValueTree& parent) const;

    /** Rebuilds the devices from a setup tree: each side that has its child is replaced (outputs
        first, so that the inputs' thru links find them); ports are found by name, never by the
        stored position. With notify, a synchronous change message at the end. */
    void loadDeviceSetup (juce::ValueTree setup, bool notify);

    /** What the last loadDeviceSetup left out, one line per side that had more than
        maxDevicesPerSide entries; empty when everything was loaded. */
    const juce::StringArray& getLastLoadCuts() const noexcept   { return lastLoadCuts; }
    void clearLastLoadCuts()                                     { lastLoadCuts.clear(); }

    /** Writes the setup to the default setup file, replacing it only once the new file is
        complete. A failure is logged and shown to the user; false then. */
    bool saveDefaultSetupFile();

    /** Loads the default setup file; false (nothing changed) when it is missing, not XML or not a
        MIDI device setup. */
    bool loadDefaultSetupFile();

    /** The setup of an empty project: every device removed, then the default setup file, or one
        device per port when there is none. */
    void initDefaultSetup();

    /** One enabled device per MIDI port present, labelled with the port's name (also when the
        port does not open now). */
    void createDefaultDevices();

    /** "DefaultMidiDeviceSetup.xml" in the application-data folder. */
    static juce::File getDefaultSetupFile();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    struct Registration
    {
        MidiListener* listener;
        int deviceId;
    };

    bool isDeviceIdFree (int id) const;
    int findFreeDeviceId (int firstId) const;
    int chooseDeviceId (int requestedId, int firstFreeId, const juce::String& label) const;
    void attachRegisteredListeners (MidiInputDevice& device);
    bool isRegisteredFor (const MidiListener* listener, int deviceId) const;
    void removeNodeOf (const MidiDeviceProcessor& device);
    void closeInputDevice (MidiInputDevice& device);
    void closeOutputDevice (MidiOutputDevice& device);

    AudioEngine::Router& router;
    std::shared_ptr<MidiPorts> ports;
    std::unique_ptr<MidiOutputDeviceList> outputDeviceList;
    std::unique_ptr<MidiInputDeviceList> inputDeviceList;
    std::unique_ptr<MidiLearnerSender> learnerSender;
    std::vector<Registration> registrations;
    juce::StringArray lastLoadCuts;
    bool suppressNotifications = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiHandler)
};

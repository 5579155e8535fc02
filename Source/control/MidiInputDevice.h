#pragma once

#include "control/MidiDeviceProcessor.h"
#include "control/MidiMessageFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

class MidiInputPort;
class MidiListener;
class MidiOutputDevice;

/** One configured MIDI input: a node of the router that owns at most one open input port.

    Every message the port delivers goes three ways, on the port's MIDI input thread, in this
    order: into the collector, which the node empties into the graph in its next block (at sample
    0, as the graph delivers all MIDI); to the thru output, which sends it on at once; and to every
    registered MidiListener, the most recently added first. A disabled device drops the message for
    all three, and its node gives the graph nothing.

    Threads: the MIDI input thread delivers; the audio thread (or a graph worker) empties the
    collector, a lock-free queue of 1023 messages that no other thread reads. Listener
    registration and the thru output change on the message thread under a lock that the delivery
    holds for the thru send and the listener calls (never the audio thread): once
    removeMidiListener has returned, the listener is not being called and will not be. A listener
    may remove itself, or another listener, inside its call; the walk then goes on with the
    listeners not yet called.
*/
class MidiInputDevice final : public MidiDeviceProcessor,
                              public juce::MidiInputCallback
{
public:
    /** Builds the node and opens the port at that position (none for a negative index). */
    MidiInputDevice (std::shared_ptr<MidiPorts> ports, int hardwareIndex);
    ~MidiInputDevice() override;

    //==============================================================================
    /** Opens the input port at that position, replacing the open one, or closes the device.
        An empty label becomes the name of the port that opened. A port that does not open keeps
        the index and is logged; the device then delivers nothing. */
    void setHardwareIndex (int index) override;

    juce::StringArray getPortNames() const override;

    bool isPortOpen() const noexcept   { return port != nullptr; }

    //==============================================================================
    /** Sets the thru output: none for an empty pointer; with missing true the thru output is
        marked missing (id -2) and nothing is sent. */
    void setThruDevice (std::shared_ptr<MidiOutputDevice> device, bool missing);

    std::shared_ptr<MidiOutputDevice> getThruDevice() const;

    /** -1 no thru output, -2 thru output missing, else the thru device's id. */
    int getThruDeviceId() const noexcept   { return thruDeviceId; }

    /** "Not Connected", "Device Missing" or the thru device's label. */
    juce::String getThruText() const;

    //==============================================================================
    /** Adds a listener; null and one already registered are ignored. */
    void addMidiListener (MidiListener* listener);

    /** Removes a listener (ignored when not registered); waits for a delivery in progress on
        another thread. */
    void removeMidiListener (MidiListener* listener);

    /** Removes every listener; waits for a delivery in progress. */
    void removeAllMidiListeners();

    int getNumMidiListeners() const;

    //==============================================================================
    /** The MIDI input thread of the port. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Marks what waited in the collector while the audio was stopped (everything that arrived
        before this call) to be dropped at the next block. */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Moves the collected messages into the block's MIDI at sample 0, in arrival order.
        Allocation-free while the buffer has room for them (the graph reserves its buffers). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;   // audio thread: no locks, no allocation
    using MidiDeviceProcessor::processBlock;

    bool acceptsMidi() const override    { return false; }
    bool producesMidi() const override   { return true; }

protected:
    juce::String getKindName() const override   { return "input"; }

private:
    void closePort();

    std::unique_ptr<MidiInputPort> port;
    std::shared_ptr<MidiOutputDevice> thruDevice;
    int thruDeviceId = -1;
    MidiMessageFifo collector;
    std::atomic<double> discardBefore { 0.0 };   // seconds, as the messages' time stamps; 0 when nothing is to go

    juce::CriticalSection deliveryLock;
    juce::ListenerList<MidiListener> listeners;   // read and changed under deliveryLock only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputDevice)
};

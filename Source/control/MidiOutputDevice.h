#pragma once

#include "control/AuxMidiInput.h"
#include "control/MidiDeviceProcessor.h"

#include <atomic>
#include <memory>

class MidiOutputPort;

/** One configured MIDI output: a node of the router that owns at most one open output port.

    Three kinds of traffic reach the port: MIDI routed to the node in the graph and messages
    queued into its AuxMidiInput (MIDI send cues, controller feedback), both sent from the node's
    block, routed events first in buffer order and then the queued ones in queue order; and
    messages handed to sendMessageNow (thru from input devices, the handler's sends to all
    outputs). None of them writes to the port on the calling thread: every message goes into the
    port's queue and its send thread writes it (see MidiOutputPort).

    The enabled flag does not stop the output; it decides whether the device is offered in menus.

    Threads: the block runs on the audio thread (or a graph worker), sendMessageNow on a MIDI
    input thread or the message thread, everything else on the message thread. The open port is
    published through an atomic pointer; a caller counts itself in before it reads the pointer
    and out when it is done, and the message thread, replacing or closing the port, clears the
    pointer and waits until no caller is counted in before it stops and deletes the old port. No
    sender ever reaches a port that is being replaced. Messages queued while the device is closed
    wait in the AuxMidiInput queue (up to 1023) for the first block after a port opens.
*/
class MidiOutputDevice final : public MidiDeviceProcessor,
                               public AuxMidiInput
{
public:
    /** Builds the node with an empty label and opens the port at that position (none for a
        negative index). */
    MidiOutputDevice (std::shared_ptr<MidiPorts> ports, int hardwareIndex);
    ~MidiOutputDevice() override;

    //==============================================================================
    /** Opens the output port at that position, replacing the open one, or closes the device.
        An empty label becomes the port's name. A position past the end of the list, or a port
        that does not open, gives hardware index -2 and is logged. */
    void setHardwareIndex (int index) override;

    juce::StringArray getPortNames() const override;

    /** True while a port is open. Any thread. */
    bool isPortOpen() const noexcept   { return activePort.load() != nullptr; }

    /** Queues the message for the open port; nothing without one. Any thread but the audio
        thread. */
    void sendMessageNow (const juce::MidiMessage& message);

    //==============================================================================
    /** Sends the block's MIDI and then the queued messages to the open port; without one does
        nothing, and the queued messages wait. The block's MIDI is left as it is. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;   // audio thread: no locks, no allocation
    using MidiDeviceProcessor::processBlock;

    bool acceptsMidi() const override    { return true; }
    bool producesMidi() const override   { return true; }

protected:
    juce::String getKindName() const override   { return "output"; }

private:
    /** Counts a sender in while it uses the port it read. */
    class PortUse;

    void releasePort();

    std::unique_ptr<MidiOutputPort> ownedPort;           // message thread
    std::atomic<MidiOutputPort*> activePort { nullptr };
    std::atomic<int> numPortUsers { 0 };

    // The queued messages of one block, on their way to the port; room for a full queue.
    juce::MidiBuffer queuedBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputDevice)
};

#pragma once

#include "control/MidiMessageFifo.h"
#include "engine/graph/Semaphore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One open MIDI output port of the system, with its own send thread: the only thread that
    writes to the port.

    Messages are queued and the send thread writes them in queue order, so no caller ever waits
    for the port's I/O. Two queues: one for the audio thread (its single producer; queueing takes
    no lock and allocates nothing) and one for every other thread (MIDI input threads sending
    thru, the message thread), whose pushes are serialised by a spin lock that only those
    producers take. Each queue holds 1023 messages; a message that finds its queue full is dropped,
    and the send thread logs how many were.

    The port layer (MidiPorts) opens ports; a derived class writes one message to the hardware in
    writeMessage and calls stopSending in its own destructor, before the send thread could call
    into a half-destroyed object. startSending and stopSending run on the message thread.
*/
class MidiOutputPort : private juce::Thread
{
public:
    explicit MidiOutputPort (const juce::String& portName);

    /** The send thread must have been stopped (by the derived destructor). */
    ~MidiOutputPort() override;

    /** The port's name, as MidiPorts::getOutputNames lists it. */
    const juce::String& getName() const noexcept   { return name; }

    /** Starts the send thread. */
    void startSending();

    /** Stops the send thread once it has written what is queued, waiting up to timeoutMs. */
    void stopSending (int timeoutMs = 5000);

    /** Queues the message for the send thread; false when it was dropped. The one producer of
        the audio queue at a time: the thread running the output device's block. */
    bool queueFromAudioThread (const juce::uint8* data, int numBytes) noexcept;   // audio thread: no locks, no allocation

    /** Queues the message for the send thread from any thread but the audio thread; false when it
        was dropped. Waits only while another such thread queues. */
    bool queueMessage (const juce::MidiMessage& message) noexcept;

protected:
    /** Writes one message to the port. The send thread only. */
    virtual void writeMessage (const juce::MidiMessage& message) = 0;

private:
    void run() override;
    void wake() noexcept;
    void writeQueued();

    const juce::String name;
    MidiMessageFifo fromAudioThread, fromOtherThreads;
    graph::Semaphore wakeUp;
    std::atomic<bool> wakePending { false };
    std::atomic<int> numDropped { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputPort)
};

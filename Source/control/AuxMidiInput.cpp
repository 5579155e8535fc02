/*
 * Passes MIDI messages between two threads through a MidiMessageFifo: one side pushes copies, the
 * other pops until none is ready.
 */
#include "AuxMidiInput.h"

#include "MidiMessageFifo.h"

AuxMidiInput::AuxMidiInput()
    : fifo (std::make_unique<MidiMessageFifo>())
{
}

AuxMidiInput::~AuxMidiInput() = default;

void AuxMidiInput::addMidiMessage (const juce::MidiMessage* message)
{
    if (message != nullptr)
        fifo->push (*message);
}

void AuxMidiInput::drainToBuffer (juce::MidiBuffer& buffer) noexcept
{
    // A failed pop ends the drain; otherwise the loop could spin on the audio thread.
    while (fifo->getNumReady() > 0)
        if (! fifo->popInto (buffer, 0))
            return;
}

int AuxMidiInput::getNumPendingMidiMessages() const noexcept
{
    return fifo->getNumReady();
}

int AuxMidiInput::getMidiBufferBytesForFullDrain() const noexcept
{
    return fifo->getMidiBufferBytesForFullDrain();
}

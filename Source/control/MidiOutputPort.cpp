#include "control/MidiOutputPort.h"

MidiOutputPort::MidiOutputPort (const juce::String& portName)
    : juce::Thread ("MIDI out " + portName),
      name (portName)
{
}

MidiOutputPort::~MidiOutputPort()
{
    // A derived port stops the thread in its own destructor: the thread calls writeMessage.
    jassert (! isThreadRunning());
}

void MidiOutputPort::startSending()
{
    startThread (juce::Thread::Priority::high);
}

void MidiOutputPort::stopSending (int timeoutMs)
{
    signalThreadShouldExit();
    wakeUp.post();
    stopThread (timeoutMs);
}

bool MidiOutputPort::queueFromAudioThread (const juce::uint8* data, int numBytes) noexcept
{
    if (! fromAudioThread.push (data, numBytes, 0.0))
    {
        numDropped.fetch_add (1);
        return false;
    }

    wake();
    return true;
}

bool MidiOutputPort::queueMessage (const juce::MidiMessage& message) noexcept
{
    if (! fromOtherThreads.push (message))
    {
        numDropped.fetch_add (1);
        return false;
    }

    wake();
    return true;
}

void MidiOutputPort::wake() noexcept
{
    // One post per round of the send thread: it clears the flag before it takes the queues, so
    // a message queued after that finds the flag clear and posts again.
    if (! wakePending.exchange (true))
        wakeUp.post();
}

void MidiOutputPort::run()
{
    while (! threadShouldExit())
    {
        wakeUp.wait();
        wakePending.exchange (false);
        writeQueued();
    }

    writeQueued();
}

void MidiOutputPort::writeQueued()
{
    juce::MidiMessage message;

    while (fromAudioThread.getNumReady() > 0 || fromOtherThreads.getNumReady() > 0)
    {
        if (fromAudioThread.pop (message))
            writeMessage (message);

        if (fromOtherThreads.pop (message))
            writeMessage (message);
    }

    if (const auto dropped = numDropped.exchange (0); dropped > 0)
        juce::Logger::writeToLog ("MIDI output \"" + name + "\": " + juce::String (dropped)
                                  + " message(s) dropped, the port's queue was full");
}

/*
 * Turns timestamped clock pulses into a tempo and the start, stop and continue messages into a
 * transport state, then reports both through one callback. handleMessage does the measuring under
 * historyLock on the delivering thread and only triggers an update; handleAsyncUpdate later reads
 * the atomics, so several triggers before it runs merge into one call with the latest values. A
 * lastClockTime of 0 means that no reference pulse has been taken yet; setActive, start and
 * continue return to that state.
 */
#include "control/MidiBeatClockListener.h"

#include <cmath>

MidiBeatClockListener::MidiBeatClockListener() = default;

MidiBeatClockListener::~MidiBeatClockListener()
{
    // An update may still be queued; cancelling it keeps the callback from reaching an object that
    // is going away.
    cancelPendingUpdate();
}

//==============================================================================
void MidiBeatClockListener::fillHistoryWithStartTempo()
{
    for (int i = 0; i < initialHistory; ++i)
        tempoHistory[(size_t) i] = 120.0;

    historySize = initialHistory;
}

void MidiBeatClockListener::setActive (bool shouldBeActive)
{
    const juce::ScopedLock sl (historyLock);
    active.store (shouldBeActive);
    commandPending.store (false);
    // With 0 the next pulse becomes the new reference, so no interval spans the time before the
    // switch. That pulse also clears pulseCount, which therefore needs no reset here.
    lastClockTime = 0.0;
    fillHistoryWithStartTempo();
}

void MidiBeatClockListener::setAveraging (bool shouldAverage)
{
    const juce::ScopedLock sl (historyLock);
    averaging.store (shouldAverage);

    // historyIndex may keep its old value: handleClockPulse appends at historySize while the index
    // is at or past it, so no stale slot enters the mean.
    if (shouldAverage)
        historySize = 0;
}

void MidiBeatClockListener::setIgnoreCommands (bool shouldIgnore) noexcept
{
    ignoreCommands.store (shouldIgnore);
}

void MidiBeatClockListener::setOffset (int newOffsetInSamples) noexcept
{
    offset.store (newOffsetInSamples);
}

void MidiBeatClockListener::setDevice (int newDeviceId, int previousDeviceId)
{
    juce::ignoreUnused (previousDeviceId);
    deviceId.store (newDeviceId >= 0 ? newDeviceId : -1);
}

void MidiBeatClockListener::setTempoCallback (TempoCallback newCallback)
{
    tempoCallback = std::move (newCallback);
}

//==============================================================================
void MidiBeatClockListener::midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message)
{
    handleMessage (message, juce::Time::getMillisecondCounterHiRes());
}

void MidiBeatClockListener::handleMessage (const juce::MidiMessage& message, double timeMs)
{
    if (! active.load())
        return;

    const juce::ScopedLock sl (historyLock);

    if (! ignoreCommands.load())
    {
        if (message.isMidiStart())
        {
            lastClockTime = 0.0;
            // The state is stored before the flag, so an update that finds commandPending set also
            // finds this command.
            transportState.store (started);
            commandPending.store (true);
            triggerAsyncUpdate();
            return;
        }

        if (message.isMidiStop())
        {
            transportState.store (stopped);
            commandPending.store (true);
            triggerAsyncUpdate();
            return;
        }

        if (message.isMidiContinue())
        {
            lastClockTime = 0.0;
            transportState.store (continued);
            commandPending.store (true);
            triggerAsyncUpdate();
            return;
        }
    }

    if (message.isMidiClock())
    {
        handleClockPulse (timeMs);
        triggerAsyncUpdate();
    }
}

void MidiBeatClockListener::handleClockPulse (double timeMs)
{
    if (! (lastClockTime > 0.0))
    {
        lastClockTime = timeMs;
        pulseCount = 0;
        return;
    }

    // The reference pulse is not counted, so the sixth pulse after it closes the interval: 125 ms
    // gives 15000 / 125 = 120 BPM.
    if (++pulseCount < pulsesPerMeasurement)
        return;

    const auto interval = timeMs - lastClockTime;
    lastClockTime = timeMs;
    pulseCount = 0;

    // Six pulses in (almost) no time, or a clock going back, measure no tempo.
    if (! (interval > 15000.0 / burstTempo))
        return;

    const auto measured = juce::jlimit (minimumTempo, maximumTempo, 15000.0 / interval);

    if (! averaging.load())
    {
        tempo.store (measured);
        return;
    }

    if (historyIndex >= maxHistory)
        historyIndex = 0;

    if (std::abs (measured - lastMeasuredTempo) > 10.0)
    {
        historySize = 0;
        historyIndex = 0;
    }

    lastMeasuredTempo = measured;

    // Overwrites while the index is inside the history, otherwise appends. With ten values of 120
    // and index 0, a measured 128 replaces the first: 1208 / 10 = 120.8, reported as 121.
    if (historyIndex < historySize)
    {
        tempoHistory[(size_t) historyIndex] = measured;
    }
    else
    {
        tempoHistory[(size_t) historySize] = measured;
        ++historySize;
    }

    ++historyIndex;

    double sum = 0.0;

    for (int i = 0; i < historySize; ++i)
        sum += tempoHistory[(size_t) i];

    tempo.store (std::round (sum / (double) historySize));
}

void MidiBeatClockListener::handleAsyncUpdate()
{
    if (! active.load() || tempoCallback == nullptr)
        return;

    // Reading and clearing in one step means a command that arrives during the callback sets the
    // flag again for the next update.
    const auto commandArrived = commandPending.exchange (false);
    const auto command = commandArrived || ! ignoreCommands.load() ? transportState.load() : noCommand;

    tempoCallback (command, tempo.load());
}

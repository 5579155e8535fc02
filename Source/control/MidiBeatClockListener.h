#pragma once

#include "control/MidiListener.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

/** Follows an external MIDI beat clock: measures the tempo from the clock pulses of one MIDI
    input and follows its start, stop and continue commands.

    Clock pulses come 24 to the quarter note; the tempo is measured over 6 pulses (a sixteenth
    note). With averaging on, the reported tempo is the rounded mean of the recent measurements
    (at most 21, restarted by any jump of more than 10 BPM); switching sync on fills that history
    with ten values of 120, so the reported tempo eases from 120 towards the measured one.

    A measurement is kept to the tempo range of a clock source, 20 to 300 BPM. Six pulses that
    measure more than 1000 BPM (within 15 ms, also no time at all) arrived in a bunch rather than
    at the source's tempo: they measure nothing, and the next measurement starts from the last of
    them.

    Every command and every measured pulse triggers an asynchronous update; the update calls the
    tempo callback on the message thread with the last command received (stopped until the first
    one) and the current tempo. With start/stop commands ignored, an update that only pulses
    triggered carries noCommand: the clock then sets the tempo and never stops or restarts the
    transport. Nothing is called while sync is off.

    Threads: messages arrive on the MIDI input thread of the device; everything else runs on the
    message thread. The flags, the offset, the tempo and the last command are atomics; the
    measuring state is guarded by a lock that only the MIDI thread and the two setters that
    rewrite the history take (never the audio thread).
*/
class MidiBeatClockListener : public MidiListener,
                              public juce::AsyncUpdater
{
public:
    /** The last transport command received. */
    enum MBCtransportState
    {
        stopped = 0,
        started = 1,
        continued = 2
    };

    /** The command of an update that reports the tempo only (pulses while commands are ignored). */
    static constexpr int noCommand = -1;

    /** Receives (last command or noCommand, tempo in BPM) on the message thread. */
    using TempoCallback = std::function<void (int command, double tempo)>;

    MidiBeatClockListener();
    ~MidiBeatClockListener() override;

    //==============================================================================
    bool isActive() const noexcept                  { return active.load(); }

    /** Switches sync on or off; either way the measuring restarts and the tempo history becomes
        ten values of 120. */
    void setActive (bool shouldBeActive);

    bool isAveraging() const noexcept               { return averaging.load(); }

    /** Switches averaging; switching it on empties the tempo history. */
    void setAveraging (bool shouldAverage);

    bool getIgnoreCommands() const noexcept         { return ignoreCommands.load(); }
    void setIgnoreCommands (bool shouldIgnore) noexcept;

    /** The largest start offset either way, in samples (10 s at 44.1 kHz): what the project
        options offer and what a project file's offset is clamped to when it loads. */
    static constexpr int maxOffsetSamples = 441000;

    /** Samples: the position a return to zero goes to while sync is on. */
    int getOffset() const noexcept                  { return offset.load(); }
    void setOffset (int newOffsetInSamples) noexcept;

    /** The current clock tempo in BPM (120 until measured). */
    double getClockTempo() const noexcept           { return tempo.load(); }

    /** The last command received, one of MBCtransportState. */
    int getLastCommand() const noexcept             { return transportState.load(); }

    //==============================================================================
    /** The id of the MIDI input the clock comes from; -1 when none. */
    int getDeviceId() const noexcept                { return deviceId.load(); }

    /** Chooses the clock's MIDI input by device id (-1 or any negative id: none). Stores the id
        only: the audio core registers the listener with the MIDI handler under that id (and
        leaves the previous one), so it keeps hearing the device of that id across rebuilds of
        the device setup. */
    void setDevice (int newDeviceId, int previousDeviceId);

    /** Stores the function that the asynchronous update calls; replaces any earlier one. */
    void setTempoCallback (TempoCallback newCallback);

    //==============================================================================
    /** MidiListener: handles the message with its arrival time (MIDI input thread). */
    void midiMessageReceived (MidiInputDevice& source, const juce::MidiMessage& message) override;

    /** Handles one message that arrived at timeMs on the high-resolution millisecond clock: the
        work of midiMessageReceived, with the time given. MIDI input thread (or a test). */
    void handleMessage (const juce::MidiMessage& message, double timeMs);

    /** Calls the tempo callback with the last command (noCommand when commands are ignored and
        none arrived since the previous update) and the current tempo, unless sync is off. */
    void handleAsyncUpdate() override;

    static constexpr int maxHistory = 21;
    static constexpr int initialHistory = 10;
    static constexpr int pulsesPerMeasurement = 6;
    static constexpr double minimumTempo = 20.0;
    static constexpr double maximumTempo = 300.0;
    static constexpr double burstTempo = 1000.0;

private:
    // Under historyLock.
    void handleClockPulse (double timeMs);
    void fillHistoryWithStartTempo();

    std::atomic<bool> active { false };
    std::atomic<bool> averaging { false };
    std::atomic<int> deviceId { -1 };
    std::atomic<double> tempo { 120.0 };
    std::atomic<bool> ignoreCommands { false };
    std::atomic<int> offset { 0 };
    std::atomic<int> transportState { stopped };
    std::atomic<bool> commandPending { false };   // a command arrived since the last update

    // The measuring state: written by the MIDI thread and by setActive / setAveraging.
    juce::CriticalSection historyLock;
    double lastClockTime = 0.0;
    double lastMeasuredTempo = 120.0;
    int pulseCount = 0;
    std::array<double, maxHistory> tempoHistory {};
    int historySize = 0;
    int historyIndex = 0;

    TempoCallback tempoCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiBeatClockListener)
};

#pragma once

#include "control/MidiBeatClockListener.h"
#include "engine/ProcessorPlayer.h"
#include "engine/TempoTapper.h"
#include "engine/TestTonePlayer.h"

#include <atomic>

/** The audio-device callback of the program and the host's play head.

    Each device block runs the processor set with setProcessor (the processing graph) through the
    ProcessorPlayer base, which never waits on the audio thread, or writes silence while the
    output is muted. While the transport
    plays, the position advances by every block, muted or not. The play head answers the
    position, tempo and time signature to every hosted plug-in.

    Tempo, time signature, transport and sample rate are written on the message thread under
    tempoLock and read by the audio thread and the plug-ins through atomics only. Tap tempo comes
    from the TempoTapper base, MIDI beat clock from the MidiBeatClockListener base; the change
    broadcaster of the TempoTapper base announces every change.

    Every tempo that reaches the transport (setters, taps, beat clock) must lie within TempoRange;
    anything else is ignored.
*/
class GraphProcessor final : public ProcessorPlayer,
                             public juce::AudioPlayHead,
                             public TempoTapper,
                             public MidiBeatClockListener
{
public:
    GraphProcessor();
    ~GraphProcessor() override;

    //==============================================================================
    /** Runs one device block: silence while muted, otherwise the player; then adds the test
        tone while one plays, and advances the transport position while playing. */
    // audio thread: no locks, no allocation
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** The transport as a plug-in sees it: position, tempo, time signature, playing. */
    // audio thread: no locks, no allocation
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

    //==============================================================================
    /** While set, the device callback writes silence and does not run the processor. Clear at
        construction; the audio core sets it while it builds the engine, so the device starts
        muted, and clears it when it starts audio. */
    std::atomic<bool> outputMuted { false };

    // audio thread: no locks, no allocation
    bool isOutputMuted() const noexcept                 { return outputMuted.load(); }
    void setOutputMuted (bool shouldBeMuted) noexcept   { outputMuted.store (shouldBeMuted); }

    //==============================================================================
    // audio thread: no locks, no allocation
    double getTempo() const noexcept                    { return tempo.load(); }
    // audio thread: no locks, no allocation
    int getTimeSigNumerator() const noexcept            { return timeSigNumerator.load(); }
    // audio thread: no locks, no allocation
    int getTimeSigDenominator() const noexcept          { return timeSigDenominator.load(); }
    // audio thread: no locks, no allocation
    bool isPlaying() const noexcept                     { return playing.load(); }
    // audio thread: no locks, no allocation
    juce::int64 getSamplePosition() const noexcept      { return samplePosition.load(); }
    // audio thread: no locks, no allocation
    double getSampleRate() const noexcept               { return sampleRate.load(); }

    /** The transport position in seconds. */
    // audio thread: no locks, no allocation
    double getTimeInSeconds() const noexcept;

    //==============================================================================
    /** Message thread. A tempo outside TempoRange is ignored; a change is broadcast either way. */
    void setTempo (double bpm);

    /** Message thread. Values of 0 or below are ignored; a change is broadcast either way. */
    void setTimeSigNumerator (int numerator);
    void setTimeSigDenominator (int denominator);

    /** Message thread. Stores all three in one locked step when the tempo is within TempoRange
        (numerator and denominator are taken as given; the play head leaves out a time signature
        with a part of 0 or below). A change is broadcast either way. */
    void setTempoAndTimeSignature (double bpm, int numerator, int denominator);

    /** Message thread: the transport runs or stops; broadcast while holding the lock. */
    void startTransport();
    void stopTransport();

    /** Message thread: the position goes to 0, or to the beat-clock offset while beat-clock sync
        is on; broadcast while holding the lock. */
    void returnToZero();

    /** Message thread: the rate that turns the position into seconds. Rates that are not finite
        and above 0 are ignored. No broadcast. */
    void setSampleRate (double newSampleRate);

    /** Message thread: one tap; a tempo it yields becomes the transport tempo (the tapper
        broadcasts). */
    void tapTempo();

    /** Message thread: what the beat clock reports (command 0 stop, 1 start, 2 continue, or
        noCommand for the tempo alone, and its tempo). A stop while playing stops and returns to
        zero; a start or continue while stopped starts; any other command moves nothing. Then the
        tempo is taken when it is within TempoRange, and a change broadcast. */
    void handleBeatClock (int command, double bpm);

    /** True for a tempo that the transport accepts: within TempoRange. */
    static bool isValidTempo (double bpm) noexcept;

    /** The device's test tone, added to every output after the block (also while muted). */
    TestTonePlayer& getTestTone() noexcept              { return testTone; }

private:
    std::atomic<juce::int64> samplePosition { 0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> playing { false };
    std::atomic<double> tempo { 120.0 };
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };

    // Serialises the message-thread writers; the audio thread never takes it.
    juce::CriticalSection tempoLock;

    TestTonePlayer testTone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphProcessor)
};

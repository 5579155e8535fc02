/*
 * Drives the processor once per device block and keeps the transport that plug-ins read as their
 * play head. The device callback advances the sample position; getPosition derives seconds,
 * quarter notes and the bar start from it, the sample rate and the tempo. Setters, taps and the
 * beat clock store into the same atomics, and each new tempo passes isValidTempo first. The
 * constructor registers handleBeatClock as the tempo callback and the destructor clears it.
 */
#include "engine/GraphProcessor.h"

#include "model/TempoRange.h"

#include <cmath>

GraphProcessor::GraphProcessor()
{
    setTempoCallback ([this] (int command, double bpm) { handleBeatClock (command, bpm); });
}

GraphProcessor::~GraphProcessor()
{
    // The callback captures this, so it is cleared before anything else is taken down; the
    // processor is detached while the object is still whole.
    setTempoCallback ({});
    cancelPendingUpdate();
    setProcessor (nullptr);
}

bool GraphProcessor::isValidTempo (double bpm) noexcept
{
    return TempoRange::contains (bpm);
}

//==============================================================================
void GraphProcessor::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                       int numInputChannels,
                                                       float* const* outputChannelData,
                                                       int numOutputChannels,
                                                       int numSamples,
                                                       const juce::AudioIODeviceCallbackContext& context)
{
    if (outputMuted.load())
        clearOutputs (outputChannelData, numOutputChannels, numSamples);
    else
        ProcessorPlayer::audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                                           outputChannelData, numOutputChannels,
                                                           numSamples, context);

    // Added last, since clearing the outputs after it would erase the tone.
    testTone.addTo (outputChannelData, numOutputChannels, numSamples);

    // Advanced only after the processor has run, so a plug-in that asks for the position during
    // the block gets that of the block's first sample.
    if (playing.load())
        samplePosition.fetch_add ((juce::int64) numSamples);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> GraphProcessor::getPosition() const
{
    // The position, rate and tempo are each loaded once, so seconds and ppq come from the same
    // values even if a setter runs meanwhile. Position 220500 at 44100 Hz is 5 s, which at 120 bpm
    // is ppq 10.
    const auto position = samplePosition.load();
    const auto rate = sampleRate.load();
    const auto bpm = tempo.load();
    const auto numerator = timeSigNumerator.load();
    const auto denominator = timeSigDenominator.load();

    const auto seconds = (double) position / rate;
    const auto ppq = (bpm / 60.0) * seconds;

    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing.load());

    if (numerator > 0 && denominator > 0)
    {
        // The bar length in quarter notes: 4 for 4/4, 3 for 6/8. At ppq 10 in 4/4, the last bar
        // started at floor (10 / 4) * 4 = 8.
        const auto barLength = (double) numerator * 4.0 / (double) denominator;
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        info.setPpqPositionOfLastBarStart (std::floor (ppq / barLength) * barLength);
    }

    return info;
}

double GraphProcessor::getTimeInSeconds() const noexcept
{
    return (double) samplePosition.load() / sampleRate.load();
}

//==============================================================================
void GraphProcessor::setTempo (double bpm)
{
    if (isValidTempo (bpm))
    {
        const juce::ScopedLock sl (tempoLock);
        tempo.store (bpm);
    }

    sendChangeMessage();
}

void GraphProcessor::setTimeSigNumerator (int numerator)
{
    if (numerator > 0)
    {
        const juce::ScopedLock sl (tempoLock);
        timeSigNumerator.store (numerator);
    }

    sendChangeMessage();
}

void GraphProcessor::setTimeSigDenominator (int denominator)
{
    if (denominator > 0)
    {
        const juce::ScopedLock sl (tempoLock);
        timeSigDenominator.store (denominator);
    }

    sendChangeMessage();
}

void GraphProcessor::setTempoAndTimeSignature (double bpm, int numerator, int denominator)
{
    // A tempo out of range drops the time signature with it: none of the three values is stored.
    if (isValidTempo (bpm))
    {
        const juce::ScopedLock sl (tempoLock);
        tempo.store (bpm);
        timeSigNumerator.store (numerator);
        timeSigDenominator.store (denominator);
    }

    sendChangeMessage();
}

void GraphProcessor::startTransport()
{
    const juce::ScopedLock sl (tempoLock);
    playing.store (true);
    sendChangeMessage();
}

void GraphProcessor::stopTransport()
{
    const juce::ScopedLock sl (tempoLock);
    playing.store (false);
    sendChangeMessage();
}

void GraphProcessor::returnToZero()
{
    const juce::ScopedLock sl (tempoLock);
    samplePosition.store (isActive() ? (juce::int64) getOffset() : 0);
    sendChangeMessage();
}

void GraphProcessor::setSampleRate (double newSampleRate)
{
    // The rate is a divisor in getPosition and getTimeInSeconds, so it must stay finite and above
    // 0.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    const juce::ScopedLock sl (tempoLock);
    sampleRate.store (newSampleRate);
}

void GraphProcessor::tapTempo()
{
    const auto tapped = tap();

    if (isValidTempo (tapped))
    {
        const juce::ScopedLock sl (tempoLock);
        tempo.store (tapped);
    }
}

void GraphProcessor::handleBeatClock (int command, double bpm)
{
    if (command == stopped)
    {
        if (isPlaying())
        {
            // Stopping comes first, so that later blocks do not advance the position again once it
            // has been reset. A stop that arrives while the transport is already stopped leaves
            // the position where it is.
            stopTransport();
            returnToZero();
        }
    }
    else if (command == started || command == continued)
    {
        if (! isPlaying())
            startTransport();
    }

    // Taken without the lock, like every write of the beat clock, but with the same test as
    // every other tempo.
    if (isValidTempo (bpm))
        tempo.store (bpm);

    sendChangeMessage();
}

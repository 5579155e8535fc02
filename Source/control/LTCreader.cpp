/*
 * Carries timecode from the audio thread to the message thread in two halves. processBlock feeds
 * the decoder and pushes finished frames into frameQueue; timerCallback pops them, stores the
 * latest and calls the listeners. setEnabled switches both halves together.
 */
#include "control/LTCreader.h"

#include <ltc.h>

// The decoder can hold 30 finished frames until processBlock reads them. Creation may yield null,
// so each use checks for it.
LTCreader::LTCreader (DataModule* root)
    : BuiltInProcessor (root, BusesProperties().withInput ("TC input", juce::AudioChannelSet::mono(), true)),
      decoder (ltc_decoder_create (decoderSamplesPerFrame, decoderQueueFrames))
{
    setPlayConfigDetails (1, 0, getSampleRate(), getBlockSize());
    setProcessorId (processorId);
}

LTCreader::~LTCreader()
{
    stopTimer();

    if (decoder != nullptr)
        ltc_decoder_free (decoder);

    listeners.clear();
}

//==============================================================================
void LTCreader::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled.load())
        return;

    if (shouldBeEnabled)
    {
        // Frames of an earlier run that were never delivered are out of date now.
        Frame stale;

        // Emptied before enabled turns true, so that the new run's frames are not thrown away with
        // the old ones.
        while (frameQueue.pop (stale)) {}

        enabled = true;
        // Integer division: 1000 / 30 gives 33 ms.
        startTimer (1000 / timerCallbacksPerSecond);
    }
    else
    {
        enabled = false;
        stopTimer();
    }
}

void LTCreader::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void LTCreader::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

LTCreader::Timecode LTCreader::getTimecode() const noexcept
{
    return { hours.load(), minutes.load(), seconds.load(), frames.load(), recordFrameRate };
}

//==============================================================================
void LTCreader::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! enabled.load() || decoder == nullptr)
        return;

    // An empty block writes nothing, but frames already waiting in the decoder are still read
    // below.
    if (buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0)
        ltc_decoder_write_float (decoder, buffer.getWritePointer (0), (size_t) buffer.getNumSamples(), 0);

    LTCFrameExt decoded;

    while (ltc_decoder_read (decoder, &decoded) != 0)
    {
        SMPTETimecode time {};
        // Flag 0 leaves the date out; just the time fields are used.
        ltc_frame_to_time (&time, &decoded.ltc, 0);
        frameQueue.push ({ time.hours, time.mins, time.secs, time.frame });
    }

    buffer.clear();
}

void LTCreader::timerCallback()
{
    Frame frame;

    while (frameQueue.pop (frame))
    {
        // Stored before the listeners are called, so one that asks getTimecode during its call
        // gets this same frame.
        hours = frame.hours;
        minutes = frame.minutes;
        seconds = frame.seconds;
        frames = frame.frames;

        const Timecode record { frame.hours, frame.minutes, frame.seconds, frame.frames, recordFrameRate };
        listeners.call ([&record] (Listener& l) { l.timecodeReceived (record); });
    }
}

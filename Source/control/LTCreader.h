#pragma once

#include "control/LtcTimecode.h"
#include "cues/CueTickQueue.h"
#include "engine/BuiltInProcessor.h"

#include <atomic>

struct LTCDecoder;

/** The timecode reader: the built-in node 160 of the router. It decodes linear timecode (LTC)
    from the audio routed into its one input (it has no outputs) with libltc and tells its
    listeners (the cue lists, the timecode trigger editor) about every decoded frame.

    While reading is on, each audio block's channel 0 goes to the decoder, the frames it
    completed go into the reader's own frame queue, and the block is cleared; 30 times a second a
    timer on the message thread hands every queued frame, oldest first and each in its own call,
    to the listeners. While reading is off the audio passes untouched and nothing is decoded. The
    decoder follows the speed of the incoming code by itself; 1600 samples per frame (48 kHz at
    30 frames per second) is only its starting estimate.

    The record handed to the listeners holds hours, minutes, seconds and frames; its frame rate
    is always 30 (the rate of the incoming code is not reported). The reader keeps the last
    frame delivered after reading is switched off.

    Threads:
    - Audio thread (or a graph worker): processBlock is the only user of the decoder and the only
      producer of the frame queue (a preallocated single-producer, single-consumer ring). No
      lock, no allocation. A frame that finds the queue full (255 waiting, more than eight
      seconds of code) is dropped.
    - Message thread: setEnabled, the listeners and the timer, which is the only consumer of the
      frame queue. The enabled flag and the record are atomics.
*/
class LTCreader final : public BuiltInProcessor,
                        public juce::Timer
{
public:
    /** One timecode frame: hours, minutes, seconds, frames and the frame rate (always 30). */
    using Timecode = LtcTimecode;

    /** Receives every decoded frame, on the message thread. */
    using Listener = LtcTimecode::Listener;

    /** The reader's fixed processor id. */
    static constexpr int processorId = 160;

    static constexpr int recordFrameRate = LtcTimecode::recordFrameRate;
    static constexpr int decoderSamplesPerFrame = 1600;
    static constexpr int decoderQueueFrames = 30;
    static constexpr int timerCallbacksPerSecond = 30;
    static constexpr int frameQueueSlots = 256;

    explicit LTCreader (DataModule* dataModule);

    /** Stops the timer, frees the decoder and forgets the listeners. */
    ~LTCreader() override;

    /** On starts the timer (every 1000 / 30 ms) after dropping frames left from an earlier run;
        off stops it. The same value again does nothing. Message thread. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled.load(); }

    /** Null and a listener already present are ignored. Message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;

    /** The last frame delivered (0:00:00:00 before the first), frame rate 30. */
    Timecode getTimecode() const noexcept;

    /** Delivers every queued frame to the listeners, oldest first, each in its own call (most
        recently added listener first; a listener may remove itself during the call); the record
        holds the newest when it returns. Message thread (the timer, or a test). */
    void timerCallback() override;

    //==============================================================================
    const juce::String getName() const override   { return "Timecode"; }

    using juce::AudioProcessor::processBlock;

    /** Unless reading is off (or there is no decoder): channel 0 to the decoder, the completed
        frames into the frame queue, then the whole buffer cleared. */
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasAudioInput() const override    { return true; }
    bool hasAudioOutput() const override   { return false; }
    juce::String getControllableType() override   { return "TCinput"; }

private:
    /** A decoded frame on its way from the audio thread to the message thread. */
    struct Frame
    {
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
    };

    std::atomic<int> hours { 0 }, minutes { 0 }, seconds { 0 }, frames { 0 };
    std::atomic<bool> enabled { false };
    LTCDecoder* decoder = nullptr;
    CueTickQueue<Frame, frameQueueSlots> frameQueue;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LTCreader)
};

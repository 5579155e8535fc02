#pragma once

#include "engine/DelayLine.h"

#include <atomic>

class ProcessorChain;

/** The latency side of a chain: its output delay line with the three delay modes (no delay,
    the chain's time-align group, a manual delay), the latency sum of its plug-ins and the
    latency the chain reports (the plug-ins' plus, in the two delay modes, the line's).

    The ChainManager aligns a time-align group by giving each chain of the group in mode 1 the
    delay that lines it up with the others; every change of mode, group or plug-in latency asks
    it to align the group again.

    Message thread, except process (audio thread). The audio thread reads only the enabled flag
    and the line's delay value, both atomics; resizing and preparing the line happen under the
    chain's lock, which the audio block only try-locks.
*/
class ChainLatency final
{
public:
    explicit ChainLatency (ProcessorChain& owner) noexcept;
    ~ChainLatency();

    //==============================================================================
    int getDelayMode() const noexcept         { return delayMode; }
    void setDelayMode (int newMode);

    bool isDelayEnabled() const noexcept      { return delayEnabled.load(); }
    void setDelayEnabled (bool shouldBeEnabled);

    int getAdcGroup() const noexcept          { return adcGroup; }
    void setAdcGroup (int newGroup);

    float getManualDelayMs() const noexcept   { return manualDelayMs; }
    void setManualDelayMs (float milliseconds);

    int getPluginLatencySum() const noexcept  { return pluginLatencySum; }
    int getDelaySamples() const noexcept      { return delayLine.getDelay(); }

    void setAdcDelaySamples (int numSamples);

    void updatePluginLatency();
    void updateReportedLatency();
    void requestAdcAlignment();
    float getLatencyMs() const;

    //==============================================================================
    /** Gives the line numChannels channels (when it has another count) and prepares it at the
        rate, one second long, keeping its delay; in the manual mode the delay becomes the
        manual delay at that rate. The chain calls it under its lock. */
    void prepare (double sampleRate, int numChannels);

    /** The line's channel count; its content is lost. */
    void setNumChannels (int numChannels);

    /** The output stage's delay: runs the line over the buffer while the delay is enabled. */
    // audio thread: no locks, no allocation
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    void realignGroup (int group);

    ProcessorChain& chain;
    DelayLine delayLine;
    int delayMode = 0;   // ProcessorChain::noDelay
    std::atomic<bool> delayEnabled { false };
    int adcGroup = 0;
    float manualDelayMs = 0.0f;
    int pluginLatencySum = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainLatency)
};

#pragma once

#include "engine/BuiltInProcessor.h"

#include <atomic>

/** The timecode reader: the built-in node 160 of the router, reading linear timecode from its
    audio input (it has no outputs).

    This is its first form: a node that keeps whether reading is on, consumes its input without
    decoding it and keeps its listeners (the cue lists). The decoder and its frame timer, which
    call the listeners, come with the timecode work.
*/
class LTCreader final : public BuiltInProcessor
{
public:
    /** One timecode frame: hours, minutes, seconds, frames and the frame rate (always 30). */
    struct Timecode
    {
        int hours = 0, minutes = 0, seconds = 0, frames = 0, frameRate = 30;
    };

    /** Receives every decoded frame, on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The record is valid during the call only. */
        virtual void timecodeReceived (const Timecode& timecode) = 0;
    };

    /** The reader's fixed processor id. */
    static constexpr int processorId = 160;

    explicit LTCreader (DataModule* dataModule);
    ~LTCreader() override;

    /** Off stops timecode reading. Message thread. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled.load(); }

    /** Null and a listener already present are ignored. Message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;

    const juce::String getName() const override   { return "Timecode Input"; }
    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasAudioInput() const override    { return true; }
    bool hasAudioOutput() const override   { return false; }
    juce::String getControllableType() override   { return "TCinput"; }

private:
    std::atomic<bool> enabled { false };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LTCreader)
};

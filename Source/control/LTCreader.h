#pragma once

#include "engine/BuiltInProcessor.h"

#include <atomic>

/** The timecode reader: the built-in node 160 of the router, reading linear timecode from its
    audio input (it has no outputs).

    This is its first form: a node that keeps whether reading is on and consumes its input
    without decoding it. The decoder and its frame timer come with the timecode work.
*/
class LTCreader final : public BuiltInProcessor
{
public:
    /** The reader's fixed processor id. */
    static constexpr int processorId = 160;

    explicit LTCreader (DataModule* dataModule);
    ~LTCreader() override;

    /** Off stops timecode reading. Message thread. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled.load(); }

    const juce::String getName() const override   { return "Timecode Input"; }
    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasAudioInput() const override    { return true; }
    bool hasAudioOutput() const override   { return false; }
    juce::String getControllableType() override   { return "TCinput"; }

private:
    std::atomic<bool> enabled { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LTCreader)
};

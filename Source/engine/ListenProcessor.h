#pragma once

#include "engine/BuiltInProcessor.h"

#include <atomic>

/** The listen (PFL) bus: the built-in node 158 that plays what the processor in listen hands it.

    The processor or chain in listen pushes a copy of each block it has finished into one of three
    slots; the bus plays one waiting slot per block, channel 0 on the left and channel 1 (or
    channel 0 again for a mono source) on the right. What the graph delivers to the bus's inputs
    is never played. At most two pushed blocks wait at a time: a third push in the same cycle is
    dropped.

    One producer (the thread that runs the processor in listen) and one consumer (the thread that
    runs node 158), without locks: the slots are published through the FIFO's atomic indices and
    the channel count of the last push is an atomic. A push never allocates: the slots hold the
    two channels the bus plays and the prepared block size, and a push copies no more than that.
*/
class ListenProcessor final : public BuiltInProcessor
{
public:
    /** The bus's fixed processor id. */
    static constexpr int processorId = 158;

    explicit ListenProcessor (DataModule* dataModule);
    ~ListenProcessor() override;

    /** Hands the bus a copy of the block just processed by the processor in listen, with the
        number of its meaningful channels (1 for mono). At most once per block, by one processor
        at a time. Dropped when two blocks already wait. */
    // audio thread: no locks, no allocation
    void pushListenBuffer (const juce::AudioBuffer<float>& buffer, int channelCount) noexcept;

    //==============================================================================
    const juce::String getName() const override   { return "Listen Bus"; }

    /** Sizes the slots to at least 2 channels and the block size; slots that already fit are
        left alone. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    //==============================================================================
    bool hasAudioInput() const override    { return false; }
    bool hasAudioOutput() const override   { return true; }
    juce::String getControllableType() override   { return "Listen-Bus-Processor"; }

    using VnProcessorBase::getParameterName;
    using VnProcessorBase::getParameterText;
    const juce::String getParameterName (int parameterId) override;
    const juce::String getParameterText (int parameterId) override;

private:
    /** A slot's storage and what the last push put into it. */
    struct Slot
    {
        juce::AudioBuffer<float> storage;
        int numChannels = 0;
        int numSamples = 0;
        bool silent = true;
    };

    static constexpr int numSlots = 3;

    juce::OwnedArray<Slot> slotBuffers;
    juce::AbstractFifo fifo { numSlots };
    std::atomic<int> pushedChannelCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenProcessor)
};

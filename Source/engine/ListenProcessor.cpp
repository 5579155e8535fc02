#include "engine/ListenProcessor.h"

ListenProcessor::ListenProcessor (DataModule* root)
    : BuiltInProcessor (root)
{
    for (int i = 0; i < numSlots; ++i)
        slotBuffers.add (new Slot());

    setPlayConfigDetails (2, 2, getSampleRate(), getBlockSize());
    setProcessorId (processorId);
}

ListenProcessor::~ListenProcessor() = default;

void ListenProcessor::prepareToPlay (double, int maximumBlockSize)
{
    // Called while the graph is suspended or the device stopped: no push or block runs now.
    for (auto* slot : slotBuffers)
    {
        const auto channels = juce::jmax (2, slot->storage.getNumChannels());
        const auto samples = juce::jmax (maximumBlockSize, slot->storage.getNumSamples());

        if (channels != slot->storage.getNumChannels() || samples != slot->storage.getNumSamples())
        {
            slot->storage.setSize (channels, samples);
            slot->storage.clear();
            slot->numChannels = 0;
            slot->numSamples = 0;
            slot->silent = true;
        }
    }
}

void ListenProcessor::pushListenBuffer (const juce::AudioBuffer<float>& buffer, int channelCount) noexcept
{
    const auto scope = fifo.write (1);

    if (scope.blockSize1 > 0)
    {
        auto& slot = *slotBuffers.getUnchecked (scope.startIndex1);

        // The pushed size as far as the slot holds it: the bus plays two channels of at most a
        // prepared block, and growing the slot here would allocate on the audio thread.
        slot.numChannels = juce::jmin (buffer.getNumChannels(), slot.storage.getNumChannels());
        slot.numSamples = juce::jmin (buffer.getNumSamples(), slot.storage.getNumSamples());
        slot.silent = buffer.hasBeenCleared();

        if (! slot.silent)
            for (int ch = 0; ch < slot.numChannels; ++ch)
                slot.storage.copyFrom (ch, 0, buffer, ch, 0, slot.numSamples);
    }

    // Also when the block was dropped; the write completes (and publishes the slot) as the
    // scope ends.
    pushedChannelCount.store (channelCount, std::memory_order_relaxed);
}

void ListenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();

    if (fifo.getNumReady() == 0)
        return;

    const auto scope = fifo.read (1);

    if (scope.blockSize1 > 0)
    {
        auto& slot = *slotBuffers.getUnchecked (scope.startIndex1);

        const auto n = juce::jmin (buffer.getNumSamples(), slot.numSamples);
        const auto c = juce::jmin (pushedChannelCount.load (std::memory_order_relaxed), slot.numChannels);

        if (! slot.silent && n > 0 && slot.numChannels > 0 && buffer.getNumChannels() > 0)
        {
            buffer.addFrom (0, 0, slot.storage, 0, 0, n);

            if (buffer.getNumChannels() > 1)
                buffer.addFrom (1, 0, slot.storage, c >= 2 ? 1 : 0, 0, n);
        }

        slot.numChannels = 0;
        slot.numSamples = 0;
        slot.silent = true;
    }
}

const juce::String ListenProcessor::getParameterName (int)
{
    return "PFL";
}

const juce::String ListenProcessor::getParameterText (int)
{
    return {};
}

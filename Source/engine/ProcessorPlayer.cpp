#include "engine/ProcessorPlayer.h"

ProcessorPlayer::ProcessorPlayer() = default;

ProcessorPlayer::~ProcessorPlayer()
{
    setProcessor (nullptr);
}

//==============================================================================
void ProcessorPlayer::setProcessor (juce::AudioProcessor* processorToPlay)
{
    const juce::ScopedLock sl (configLock);

    auto* previous = processor.load();

    if (previous == processorToPlay)
        return;

    const bool previousWasPrepared = isPrepared;
    isPrepared = false;

    if (processorToPlay != nullptr && sampleRate > 0.0 && blockSize > 0)
        prepare (*processorToPlay);

    processor.store (processorToPlay);

    // A block that took the previous processor before the exchange finishes with it first.
    while (previous != nullptr && processorInUse.load() == previous)
        juce::Thread::sleep (1);

    if (previous != nullptr && previousWasPrepared)
        previous->releaseResources();
}

void ProcessorPlayer::prepare (juce::AudioProcessor& p)
{
    p.setPlayConfigDetails (numDeviceInputs, numDeviceOutputs, sampleRate, blockSize);
    p.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    p.prepareToPlay (sampleRate, blockSize);
    isPrepared = true;
}

void ProcessorPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (configLock);

    sampleRate = device->getCurrentSampleRate();
    blockSize = device->getCurrentBufferSizeSamples();
    numDeviceInputs = device->getActiveInputChannels().countNumberOfSetBits();
    numDeviceOutputs = device->getActiveOutputChannels().countNumberOfSetBits();

    workBuffer.setSize (juce::jmax (1, numDeviceInputs, numDeviceOutputs), juce::jmax (1, blockSize));
    workBuffer.clear();

    // Messages are never read from it, but a processor may write into it: room for a dense block.
    emptyMidi.ensureSize (4096);

    if (auto* p = processor.load())
    {
        if (isPrepared)
            p->releaseResources();

        prepare (*p);
    }
}

void ProcessorPlayer::audioDeviceStopped()
{
    const juce::ScopedLock sl (configLock);

    if (auto* p = processor.load(); p != nullptr && isPrepared)
        p->releaseResources();

    isPrepared = false;
    sampleRate = 0.0;
    blockSize = 0;
}

//==============================================================================
void ProcessorPlayer::clearOutputs (float* const* outputChannelData, int numOutputChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (auto* output = outputChannelData[channel])
            juce::FloatVectorOperations::clear (output, numSamples);
}

void ProcessorPlayer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                        int numInputChannels,
                                                        float* const* outputChannelData,
                                                        int numOutputChannels,
                                                        int numSamples,
                                                        const juce::AudioIODeviceCallbackContext&)
{
    // Cleared before anything else: a device that reads the buffers before the block is done
    // finds silence in them.
    clearOutputs (outputChannelData, numOutputChannels, numSamples);

    auto* p = processor.load();
    processorInUse.store (p);

    // setProcessor may have replaced it between the two steps; it then waits for the other one.
    if (p == nullptr || processor.load() != p || blockSize <= 0)
    {
        processorInUse.store (nullptr);
        return;
    }

    // Held by the message thread while it suspends, prepares or releases the processor: this
    // block stays silent instead of waiting.
    const juce::ScopedTryLock tryLock (p->getCallbackLock());

    if (tryLock.isLocked() && ! p->isSuspended())
    {
        // A device block longer than prepared is rendered in slices of the prepared size.
        for (int start = 0; start < numSamples; start += blockSize)
            renderSlice (*p, inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                         start, juce::jmin (blockSize, numSamples - start));
    }

    processorInUse.store (nullptr);
}

void ProcessorPlayer::renderSlice (juce::AudioProcessor& p, const float* const* inputs, int numInputs,
                                   float* const* outputs, int numOutputs, int start, int numSamples) noexcept
{
    // Within the allocated size, resizing only moves the channel pointers.
    const auto numChannels = workBuffer.getNumChannels();
    workBuffer.setSize (numChannels, numSamples, false, false, true);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (channel < numInputs && inputs[channel] != nullptr)
            workBuffer.copyFrom (channel, 0, inputs[channel] + start, numSamples);
        else
            workBuffer.clear (channel, 0, numSamples);
    }

    emptyMidi.clear();
    p.processBlock (workBuffer, emptyMidi);

    for (int channel = 0; channel < juce::jmin (numOutputs, numChannels); ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::copy (outputs[channel] + start, workBuffer.getReadPointer (channel), numSamples);
}

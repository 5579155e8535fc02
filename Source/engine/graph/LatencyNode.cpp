/*
 * Runs one input node's audio through a circular line per channel and its MIDI through a list of
 * waiting messages whose time stamps count down block by block. The constructor fixes the delay,
 * prepareToPlay sizes the storage from the input's cached properties, and process then relies on
 * that storage once the input has processed. One position serves all channels, so it moves only
 * after the last of them.
 */
#include "LatencyNode.h"

namespace graph
{
    LatencyNode::LatencyNode (std::shared_ptr<Node> inputNode, int numSamplesToDelay)
        : input (std::move (inputNode)),
          delay (juce::jmax (0, numSamplesToDelay)),
          pendingMidi (0, 0),   // sized in prepareToPlay
          spareMidi (0, 0)
    {
        jassert (input != nullptr);
    }

    LatencyNode::~LatencyNode() = default;

    NodeProperties LatencyNode::getNodeProperties()
    {
        auto props = input->getCachedNodeProperties();
        props.latencyNumSamples += delay;
        return props;
    }

    std::vector<Node*> LatencyNode::getDirectInputNodes()
    {
        return { input.get() };
    }

    void LatencyNode::prepareToPlay (double, int blockSize)
    {
        const auto numChannels = input->getCachedNodeProperties().numberOfChannels;
        // At least one sample long even for a zero delay, which process passes straight through
        // without using the line.
        delayLine.setSize (juce::jmax (0, numChannels), juce::jmax (1, delay), false, true, false);
        delayLine.clear();
        position = 0;

        // Room for the MIDI of every block that is in flight inside the delay.
        const auto blocksInFlight = 1 + (blockSize > 0 ? delay / blockSize + 1 : 1);
        // A delay of 1000 in blocks of 512 gives 1 + (1 + 1) = 3 blocks' worth of room.
        pendingMidi.reserve (MidiMessageArray::defaultMaxMessages * blocksInFlight,
                             MidiMessageArray::defaultMaxBytes * blocksInFlight);
        spareMidi.reserve (pendingMidi.getMaxMessages(), pendingMidi.getMaxBytes());
    }

    bool LatencyNode::isReadyToProcess() noexcept
    {
        return input->hasProcessed();
    }

    void LatencyNode::process (ProcessContext& context)
    {
        const auto numSamples = context.numSamples;
        const auto source = input->getProcessedAudio();
        const auto numChannels = juce::jmin (context.audio.numChannels, source.numChannels, delayLine.getNumChannels());

        if (delay == 0)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (context.audio.channels[ch], source.channels[ch], numSamples);

            context.midi.addFrom (input->getProcessedMidi());
            return;
        }

        // The delay line holds the last `delay` input samples, oldest at `position`: each output
        // sample is the one stored there, replaced by the new input sample.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* line = delayLine.getWritePointer (ch);
            auto* out = context.audio.channels[ch];
            const auto* in = source.channels[ch];
            int pos = position, done = 0;

            while (done < numSamples)
            {
                // Stops at the end of the line so that the copies never wrap: with a delay of 100,
                // position 80 and 64 samples, the chunks are 20 and 44. The stored samples must be
                // read out before the input overwrites them.
                const auto chunk = juce::jmin (numSamples - done, delay - pos);
                juce::FloatVectorOperations::copy (out + done, line + pos, chunk);
                juce::FloatVectorOperations::copy (line + pos, in + done, chunk);
                done += chunk;
                pos = (pos + chunk) % delay;
            }
        }

        // Added in 64 bits so that the sum cannot overflow before the modulo.
        position = (int) (((juce::int64) position + numSamples) % delay);

        // MIDI: everything waiting is kept relative to the start of the current block.
        pendingMidi.addFrom (input->getProcessedMidi(), (double) delay);
        spareMidi.clear();

        for (auto m : pendingMidi)
        {
            // With a delay of 100 and blocks of 64, a message at 30 waits as 130, then 66, then 2,
            // and leaves in the third block at 2.
            if (m.timeStamp < numSamples)
                context.midi.add (m.data, m.numBytes, m.timeStamp, m.sourceId);
            else
                spareMidi.add (m.data, m.numBytes, m.timeStamp - numSamples, m.sourceId);
        }

        // Swapping makes the messages still waiting the pending ones without copying them back;
        // the old list is cleared in the next block.
        pendingMidi.swapWith (spareMidi);
    }
}

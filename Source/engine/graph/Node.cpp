/*
 * Gives a graph node its output storage and runs it one block at a time. initialiseOutputs points
 * the channels into memory the caller supplies; processBlock then clears them, lets process fill
 * them and raises the processed flag. The virtual defaults describe a node without inputs that is
 * always ready.
 */
#include "Node.h"

namespace graph
{
    // New nodes are ranked in the order they are made, spaced widely so that a node moved below
    // another finds room between ranks.
    static constexpr std::int64_t loopCheckRankSpacing = (std::int64_t) 1 << 24;
    // The first node gets rank 16777216 and the second 33554432. Relaxed order is enough, since
    // fetch_add alone keeps the handed-out values distinct.
    static std::atomic<std::int64_t> nextLoopCheckRank { loopCheckRankSpacing };

    Node::Node()
        : midiOutput (0, 0),   // room is given when a graph is prepared, where MIDI travels
          loopCheckRank (nextLoopCheckRank.fetch_add (loopCheckRankSpacing, std::memory_order_relaxed))
    {
    }

    Node::~Node() = default;

    std::vector<Node*> Node::getDirectInputNodes()   { return {}; }
    std::vector<Node*> Node::getMidiInputNodes()     { return getDirectInputNodes(); }
    bool Node::transform()                           { return false; }
    void Node::prepareToPlay (double, int)           {}
    void Node::prepareInputs()                       {}
    bool Node::isReadyToProcess() noexcept           { return true; }

    AudioView Node::getProcessedAudio() const noexcept
    {
        return { outputChannels, numOutputChannels, numOutputSamples };
    }

    NodeProperties Node::getCachedNodeProperties()
    {
        if (! preparing)
            return getNodeProperties();

        if (! propertiesCached)
        {
            cachedProperties = getNodeProperties();
            propertiesCached = true;
        }

        return cachedProperties;
    }

    void Node::beginPreparation() noexcept
    {
        preparing = true;
        // Runs again for each transform pass, so properties remembered before the graph changed
        // are asked for anew.
        propertiesCached = false;
    }

    void Node::endPreparation() noexcept
    {
        preparing = false;
        propertiesCached = false;
    }

    void Node::initialiseOutputs (int numChannels, int blockSize, float* storage, int channelStride, bool hasMidiRoom)
    {
        numOutputChannels = juce::jmax (0, numChannels);

        if (numOutputChannels <= inlineChannels)
        {
            extraOutputChannels.free();
            outputChannels = inlineOutputChannels;
        }
        else
        {
            extraOutputChannels.malloc ((size_t) numOutputChannels);
            outputChannels = extraOutputChannels.get();
        }

        for (int ch = 0; ch < numOutputChannels; ++ch)
        {
            // The stride may exceed the block size: with blocks of 512 samples and a stride of
            // 528, channel 1 starts at storage + 528 and only its first 512 samples are cleared.
            outputChannels[ch] = storage + (size_t) ch * (size_t) channelStride;
            juce::FloatVectorOperations::clear (outputChannels[ch], blockSize);
        }

        numOutputSamples = 0;

        if (hasMidiRoom)
        {
            // reserve allocates anew on each call, so a node prepared again with the default room
            // keeps its storage.
            if (midiOutput.getMaxMessages() != MidiMessageArray::defaultMaxMessages
                 || midiOutput.getMaxBytes() != MidiMessageArray::defaultMaxBytes)
                midiOutput.reserve (MidiMessageArray::defaultMaxMessages, MidiMessageArray::defaultMaxBytes);
        }
        else
        {
            midiOutput.reserve (0, 0);
        }

        midiOutput.clear();
        processed.store (false, std::memory_order_relaxed);
    }

    void Node::processBlock (int numSamples, juce::Range<juce::int64> referenceSampleRange, juce::MidiBuffer& threadMidiBuffer)
    {
        // Clears just the samples of this block, which may be shorter than the prepared size;
        // getProcessedAudio later reports the same length.
        for (int ch = 0; ch < numOutputChannels; ++ch)
            juce::FloatVectorOperations::clear (outputChannels[ch], numSamples);

        midiOutput.clear();

        ProcessContext context { numSamples, referenceSampleRange,
                                 { outputChannels, numOutputChannels, numSamples },
                                 midiOutput, &threadMidiBuffer };
        process (context);

        numOutputSamples = numSamples;
        // Must come last: the release store pairs with the acquire in hasProcessed, so a thread
        // that sees true also sees the audio, the MIDI and numOutputSamples.
        processed.store (true, std::memory_order_release);
    }
}

/*
 * Runs a JUCE processor as one step of the audio graph. The base class first sums the sources into
 * the node's channels; the node's MIDI then goes into the buffer of the running thread, the
 * processor works on both in place, and the MIDI it leaves is copied back for downstream nodes.
 * The node has to be prepared before its first block, because full blocks use a wrapper that
 * prepareToPlay points at the node's own output channels.
 */
#include "engine/AudioProcessorNode.h"

namespace AudioEngine
{
    static_assert (graph::ProcessContext::threadMidiBufferBytes
                       == BoundedMidiBuffer::bytesFor (graph::MidiMessageArray::defaultMaxMessages, graph::MidiMessageArray::defaultMaxBytes),
                   "a thread's MIDI buffer holds a full node's MIDI array");

    AudioProcessorNode::AudioProcessorNode (std::shared_ptr<juce::AudioProcessor> p, int id)
        : graph::ConnectedNode ((std::size_t) id), processor (std::move (p)), nodeId (id)
    {
    }

    AudioProcessorNode::~AudioProcessorNode() = default;

    graph::NodeProperties AudioProcessorNode::getNodeProperties()
    {
        auto props = graph::ConnectedNode::getNodeProperties();
        props.hasMidi = true;
        // The processor works in place, so the wider side decides: 2 inputs and 6 outputs need 6
        // channels.
        props.numberOfChannels = juce::jmax (processor->getTotalNumInputChannels(),
                                             processor->getTotalNumOutputChannels());
        props.nodeID = (std::size_t) nodeId;
        return props;
    }

    void AudioProcessorNode::prepareToPlay (double, int blockSize)
    {
        const auto outputs = getProcessedAudio();
        preparedBlock.setDataToReferTo (outputs.channels, outputs.numChannels, blockSize);
    }

    void AudioProcessorNode::process (graph::ProcessContext& context)
    {
        graph::ConnectedNode::process (context);

        jassert (context.threadMidiBuffer != nullptr);
        auto& midiBuffer = *context.threadMidiBuffer;
        constexpr auto capacity = graph::ProcessContext::threadMidiBufferBytes;
        midiBuffer.clear();
        numMidiDropped = 0;

        for (auto message : context.midi)
        {
            // Tested before adding, since addEvent would grow the buffer and allocate on the audio
            // thread. Only the message that does not fit is skipped; a shorter one after it may
            // still go in.
            if (midiBuffer.data.size() + BoundedMidiBuffer::eventHeaderBytes + message.numBytes > capacity)
                ++numMidiDropped;
            else
                midiBuffer.addEvent (message.data, message.numBytes, 0);
        }

        const auto numSamples = context.numSamples;
        const auto& audio = context.audio;

        // The wrapper has a fixed length: prepared for 512 samples, it cannot serve a block of
        // 100.
        if (numSamples == preparedBlock.getNumSamples() && audio.numChannels == preparedBlock.getNumChannels())
        {
            processor->processBlock (preparedBlock, midiBuffer);
        }
        else
        {
            // A shorter block. Wrapping the channels is free up to JUCE's preallocated channel
            // space (32 channels); only a wider processor pays for a channel list here.
            juce::AudioBuffer<float> block (audio.channels, audio.numChannels, numSamples);
            processor->processBlock (block, midiBuffer);
        }

        // The input events must go first, or downstream nodes would get them beside the
        // processor's output.
        context.midi.clear();

        for (const auto metadata : midiBuffer)
            context.midi.add (metadata.data, metadata.numBytes, (double) metadata.samplePosition, 0);

        midiBuffer.clear();
    }
}

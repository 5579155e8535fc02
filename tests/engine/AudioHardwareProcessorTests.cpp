// The hardware nodes of the routing: names, labels (from the audio core when there is one),
// description, fixed answers, and the device-input copy of node 1 on the audio thread.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/Router.h"
#include "rig/RealtimeGuard.h"

using AudioEngine::AudioGraphIOProcessor;
using AudioEngine::AudioHardwareProcessor;

// Checks the hardware nodes from three sides: the answers fixed by a node's type, the labels and
// channel counts that come through a router with or without an audio core, and the audio pass
// itself. The first test builds nodes directly, while the others take them from a router. In the
// audio test the steps build on each other, because the node and the block keep their state from
// one step to the next.
TEST (AudioHardwareProcessor, NamesAndFixedAnswersFollowTheType)
{
    struct Case { int type; const char* name; bool acceptsMidi, producesMidi; };
    // MIDI directions are seen from the graph: the MIDI input node produces messages for it and
    // the MIDI output node accepts them. Type 7 stands for an unknown type, which gets an empty
    // name and no MIDI rather than an error.
    const Case cases[] {
        { AudioGraphIOProcessor::audioInputNode,  "Audio Inputs",  false, false },
        { AudioGraphIOProcessor::audioOutputNode, "Audio Outputs", false, false },
        { AudioGraphIOProcessor::midiInputNode,   "Midi Inputs",   false, true },
        { AudioGraphIOProcessor::midiOutputNode,  "Midi Outputs",  true,  false },
        { 7,                                      "",              false, false },
    };

    for (auto& c : cases)
    {
        AudioHardwareProcessor p (nullptr, c.type);
        // The type is streamed into the message because all the cases share these lines, and a
        // failure would otherwise not say which one broke.
        EXPECT_EQ (p.getName(), c.name) << c.type;
        EXPECT_EQ (p.acceptsMidi(), c.acceptsMidi) << c.type;
        EXPECT_EQ (p.producesMidi(), c.producesMidi) << c.type;
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (p.hasEditor());
        EXPECT_EQ (p.createEditor(), nullptr);
        EXPECT_EQ (p.getNumPrograms(), 0);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "");
        // Channel counts cannot be negative, so a sum of 0 proves that both are 0.
        EXPECT_EQ (p.getTotalNumInputChannels() + p.getTotalNumOutputChannels(), 0) << "the default buses are off";
        EXPECT_EQ (p.getDeviceBuffer(), nullptr);
    }
}

TEST (AudioHardwareProcessor, LabelsAreChannelNumbersOrTheAudioCoresNames)
{
    AudioEngine::Router standalone;
    // Channel indexes start at 0 and number labels at 1, so index 0 reads "1" and index 4 reads
    // "5".
    EXPECT_EQ (standalone.getHardwareOutputProcessor()->getInputChannelLabel (0), "1");
    EXPECT_EQ (standalone.getHardwareInputProcessor()->getOutputChannelLabel (4), "5");
    EXPECT_EQ (standalone.getHardwareInputLabel (2), "3") << "without an audio core every label is a number";

    AudioCore core (nullptr);
    core.addVirtualInputChannel();
    core.addVirtualInputChannel();
    core.addVirtualOutputChannel();
    // Only the second input is renamed, so channel 0 still shows its default, "Virtual 1".
    core.setInputChannelName (1, "Vocal");
    core.setOutputChannelName (0, "PA");

    auto& router = core.getRouter();
    auto in = router.getHardwareInputProcessor();
    auto out = router.getHardwareOutputProcessor();

    // A node uses the core's names only on its device-facing side: inputs for the input node,
    // outputs for the output node. The side that faces the graph keeps plain numbers, even with a
    // core.
    EXPECT_EQ (in->getInputChannelLabel (0), "Virtual 1");
    EXPECT_EQ (in->getInputChannelLabel (1), "Vocal");
    EXPECT_EQ (router.getHardwareInputLabel (1), "Vocal");
    EXPECT_EQ (in->getOutputChannelLabel (4), "5");
    EXPECT_EQ (out->getOutputChannelLabel (0), "PA");
    EXPECT_EQ (router.getHardwareOutputLabel (0), "PA");
    EXPECT_EQ (out->getInputChannelLabel (0), "1");

    // The counts of the core's channel model reach the nodes.
    EXPECT_EQ (in->getTotalNumOutputChannels(), 2);
    // Directions flip at the node: the core's two inputs are outputs of the input node, and its
    // one output is an input of the output node.
    EXPECT_EQ (out->getTotalNumInputChannels(), 1);

    juce::PluginDescription inDescription, outDescription;
    in->fillInPluginDescription (inDescription);
    out->fillInPluginDescription (outDescription);

    EXPECT_EQ (inDescription.name, "Audio Inputs");
    // The id is derived from the name alone, so renaming a node type would change its id too.
    EXPECT_EQ (inDescription.uniqueId, juce::String ("Audio Inputs").hashCode());
    EXPECT_EQ (inDescription.deprecatedUid, inDescription.uniqueId);
    EXPECT_EQ (inDescription.category, "I/O devices");
    EXPECT_EQ (inDescription.pluginFormatName, "Internal");
    EXPECT_EQ (inDescription.manufacturerName, "Marvessa");
    EXPECT_EQ (inDescription.version, "1.0");
    EXPECT_FALSE (inDescription.isInstrument);
    EXPECT_EQ (inDescription.numOutputChannels, 2);
    EXPECT_EQ (outDescription.name, "Audio Outputs");
    EXPECT_EQ (outDescription.numInputChannels, 1);
}

TEST (AudioHardwareProcessor, InputNodeCopiesTheDeviceInputOfTheBlock)
{
    AudioEngine::Router router;
    // Four hardware inputs against a device buffer of two channels leave channels 2 and 3 without
    // a source.
    router.setHardwareChannelCounts (4, 2);
    auto& node = *router.getHardwareInputProcessor();
    node.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> device (2, 64);

    // Channel 0 holds 0.25 and channel 1 holds 0.5, so swapped channels would show. Both values
    // are exact in a float, which allows the comparisons with EXPECT_EQ.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            device.setSample (c, i, (float) (c + 1) * 0.25f);

    juce::AudioBuffer<float> block (4, 64);
    block.clear();
    block.setSample (3, 10, 0.5f);   // whatever the block held stays on channels past the device
    juce::MidiBuffer midi;

    {
        // The braces end the guard before the expectations run, so only the node's own work is
        // under it.
        velunor::test::RealtimeGuard guard;
        node.processBlock (block, midi);    // no device buffer yet: nothing happens
    }

    EXPECT_EQ (block.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (block.getSample (3, 10), 0.5f);

    {
        velunor::test::RealtimeGuard guard;
        // The node keeps this pointer across blocks: the later step clears the device buffer and
        // processes again without setting it anew. The buffer must therefore outlive its use by
        // the node.
        node.setDeviceBuffer (&device);
        node.processBlock (block, midi);
    }

    EXPECT_EQ (block.getSample (0, 63), 0.25f);
    EXPECT_EQ (block.getSample (1, 0), 0.5f);
    EXPECT_EQ (block.getMagnitude (2, 0, 64), 0.0f);
    EXPECT_EQ (block.getSample (3, 10), 0.5f);

    // A device buffer marked clear clears the copied channels.
    device.clear();

    {
        velunor::test::RealtimeGuard guard;
        node.processBlock (block, midi);
    }

    EXPECT_EQ (block.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, 64), 0.0f);
    EXPECT_EQ (block.getSample (3, 10), 0.5f);

    // A shorter device block is copied as far as it goes.
    juce::AudioBuffer<float> shortDevice (2, 16);
    shortDevice.clear();
    // Writing a sample after clear() also removes the buffer's clear mark, so this block takes the
    // copying path. Sample 15 is the last of the 16.
    shortDevice.setSample (0, 15, 1.0f);
    block.clear();
    block.setSample (0, 20, 0.75f);

    {
        velunor::test::RealtimeGuard guard;
        node.setDeviceBuffer (&shortDevice);
        node.processBlock (block, midi);
    }

    EXPECT_EQ (block.getSample (0, 15), 1.0f);
    // Sample 20 lies past the 16 device samples, so the block's own 0.75 stays.
    EXPECT_EQ (block.getSample (0, 20), 0.75f);

    // The output node never touches the block.
    auto& outputNode = *router.getHardwareOutputProcessor();
    // The device buffer is silent by now, so a copy would turn the 0.5 in the block into 0.
    outputNode.setDeviceBuffer (&device);
    juce::AudioBuffer<float> other (2, 64);
    other.clear();
    other.setSample (0, 0, 0.5f);

    {
        velunor::test::RealtimeGuard guard;
        outputNode.processBlock (other, midi);
    }

    EXPECT_EQ (other.getSample (0, 0), 0.5f);
}

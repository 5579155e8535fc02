/*
 * Gives the processor tests a node that leaves its audio untouched and a listener that records
 * what the processor base announces. A test registers the listener on the node, calls a setter and
 * then compares the counters, or the order in which the calls arrived. The counters only grow, so
 * a test that needs a difference keeps the earlier value itself.
 */
#pragma once

#include "model/VnProcessorBase.h"
#include "rig/StubProcessor.h"

namespace velunor::test
{
    /** The smallest concrete processor: an audio-in, audio-out node that passes audio through.
        Lets tests drive the processor base on its own. */
    class TestProcessor final : public StubProcessor<VnProcessorBase>
    {
    public:
        explicit TestProcessor (DataModule* root = nullptr) : StubProcessor<VnProcessorBase> (root) {}

        bool hasAudioInput() const override  { return true; }
        bool hasAudioOutput() const override { return true; }
        bool hasMidiInput() const override   { return true; }
        bool hasMidiOutput() const override  { return false; }
        int getProcessorType() const override { return hostedPlugin; }
        juce::String getControllableType() override { return "test"; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        bool producesMidi() const override { return false; }
    };

    /** Counts what a processor tells its listeners. */
    struct ListenerCounts final : public vnProcessorListener
    {
        void processorChanged (VnProcessorBase*) override          { ++changed; order.add ("changed"); }
        void processorStateChanged (VnProcessorBase*) override     { ++state; order.add ("state"); }
        void processorGainChanged (VnProcessorBase*) override      { ++gain; order.add ("gain"); }
        void processorNameChanged (VnProcessorBase*) override      { ++name; order.add ("name"); }
        /* Layout calls are counted but kept out of the order list, so a change of buses or
           channels does not shift its entries. */
        void processorLayoutChanged (VnProcessorBase*) override    { ++layout; }
        /* Keeps the latest code alone; -1 stands until the first structure change arrives. */
        void processorStructureChanged (VnProcessorBase*, int code) override { lastStructureCode = code; }

        int changed = 0, state = 0, gain = 0, name = 0, layout = 0, lastStructureCode = -1;
        juce::StringArray order;
    };
}

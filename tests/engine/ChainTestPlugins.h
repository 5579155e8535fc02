#pragma once

#include <gtest/gtest.h>

#include "engine/ProcessorChain.h"
#include "model/HostedPluginHelpers.h"
#include "model/PluginContainer.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/RealtimeGuard.h"
#include "rig/StubProcessor.h"

#include <atomic>
#include <functional>
#include <memory>

namespace velunor::test
{
    /** A small in-process plug-in for chains: its main bus is `channels` wide on both sides (or,
        with anyWidth, whatever equal width from 1 to 8 it is given); each main channel becomes
        input × gain + offset, optionally one block late (a plug-in whose tail rings on). It
        reports a latency, counts its prepares and blocks and keeps the length of the last block.
        Nothing it does in a block allocates. */
    class ChainTestPlugin final : public StubProcessor<juce::AudioPluginInstance>
    {
    public:
        struct Options
        {
            int channels = 2;
            bool anyWidth = false;      // any equal width from 1 to 8 on both sides
            float gain = 1.0f;
            float offset = 0.0f;
            int latency = 0;
            bool oneBlockLate = false;
            bool anyLayout = false;     // any width from 1 to 8 on each side
        };

        explicit ChainTestPlugin (Options o)
            : StubProcessor<juce::AudioPluginInstance> (BusesProperties()
                  .withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (o.channels), true)
                  .withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (o.channels), true)),
              options (o)
        {
            gain = o.gain;
        }

        const juce::String getName() const override   { return "Chain Test"; }

        void fillInPluginDescription (juce::PluginDescription& d) const override
        {
            d.name = d.descriptiveName = "Chain Test";
            d.pluginFormatName = "Internal";
            d.fileOrIdentifier = "chain-test";
            d.uniqueId = 7007;
        }

        void prepareToPlay (double, int samplesPerBlock) override
        {
            ++prepares;
            previous.setSize (juce::jmax (1, getMainBusNumInputChannels()), juce::jmax (1, samplesPerBlock));
            previous.clear();
            setLatencySamples (options.latency);
        }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            ++blocks;
            lastNumSamples = buffer.getNumSamples();

            const auto numSamples = buffer.getNumSamples();
            const auto numChannels = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels());
            const auto factor = gain.load();

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = buffer.getWritePointer (channel);

                if (options.oneBlockLate && channel < previous.getNumChannels() && numSamples <= previous.getNumSamples())
                {
                    auto* late = previous.getWritePointer (channel);

                    for (int i = 0; i < numSamples; ++i)
                        std::swap (samples[i], late[i]);
                }

                for (int i = 0; i < numSamples; ++i)
                    samples[i] = samples[i] * factor + options.offset;
            }
        }

        const Options options;
        std::atomic<float> gain { 1.0f };
        std::atomic<int> prepares { 0 }, blocks { 0 }, lastNumSamples { 0 };

    protected:
        bool isBusesLayoutSupported (const BusesLayout& layout) const override
        {
            const auto in = layout.getMainInputChannelSet();
            const auto out = layout.getMainOutputChannelSet();

            if (options.anyLayout)
                return ! in.isDisabled() && ! out.isDisabled() && in.size() <= 8 && out.size() <= 8;

            if (in != out || in.isDisabled())
                return false;

            return options.anyWidth ? in.size() <= 8 : in.size() == options.channels;
        }

    private:
        juce::AudioBuffer<float> previous;
    };

    /** A container around a ChainTestPlugin; plugin points at the instance inside it. */
    struct TestContainer
    {
        TestContainer (ChainTestPlugin::Options options, int processorId, DataModule* model = nullptr)
        {
            auto instance = std::make_unique<ChainTestPlugin> (options);
            plugin = instance.get();
            container = std::make_shared<PluginContainer> (std::move (instance), model);
            container->setProcessorId (processorId);
        }

        std::shared_ptr<PluginContainer> container;
        ChainTestPlugin* plugin = nullptr;
    };

    /** A container of the VST3 fixture "Velunor Test Gain" (or its "No Sidechain" variant) with
        the gain and reported latency set; its own allocations are exempt from the real-time guard.
        Empty when the fixture cannot be loaded. */
    inline std::shared_ptr<PluginContainer> makeGainContainer (HostedPlugins& plugins, float gainValue, int processorId,
                                                               DataModule* model = nullptr, int latency = 0,
                                                               bool noSidechain = false)
    {
        const auto description = noSidechain ? plugins.scan ("VST3", TestPlugins::testNoSidechain()) : plugins.testGain();
        auto instance = plugins.create (description);

        if (instance == nullptr)
            return {};

        findParameter (*instance, "Gain")->setValueNotifyingHost (gainValue / 2.0f);
        findParameter (*instance, "Latency")->setValueNotifyingHost ((float) latency / 4096.0f);

        auto container = std::make_shared<PluginContainer> (std::make_unique<GuardExemptPlugin> (std::move (instance)), model);
        container->setProcessorId (processorId);
        return container;
    }

    inline juce::AudioProcessor::BusesLayout chainLayout (int inputs, int outputs, int sideChain = 0)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));

        if (sideChain > 0)
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sideChain));

        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        return layout;
    }

    /** A chain with a layout, prepared, and blocks rendered through it as the graph would: a
        buffer of max(inputs, outputs) channels, each block under the real-time guard. */
    struct ChainRig
    {
        explicit ChainRig (int blockSize = 512, DataModule* model = nullptr, juce::AudioProcessor::BusesLayout layout = chainLayout (2, 2))
            : chain (std::make_shared<ProcessorChain> (model, 48000.0, blockSize)), size (blockSize)
        {
            chain->changeBusLayout (layout);
            chain->prepareToPlay (48000.0, blockSize);
        }

        int numChannels() const   { return juce::jmax (chain->getTotalNumInputChannels(), chain->getTotalNumOutputChannels()); }

        /** One block with every channel at value. */
        juce::AudioBuffer<float>& render (float value, int numSamples = -1)
        {
            buffer.setSize (numChannels(), numSamples < 0 ? size : numSamples);
            fill (buffer, value);
            renderPrepared();
            return buffer;
        }

        /** One block of whatever buffer holds. */
        void renderPrepared()
        {
            RealtimeGuard guard;
            chain->processBlock (buffer, midi);
        }

        std::shared_ptr<ProcessorChain> chain;
        int size;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi = reservedMidiBuffer();
    };
}

#pragma once

#include <gtest/gtest.h>

#include "engine/GraphStructureListener.h"
#include "engine/PatchContainer.h"
#include "engine/Router.h"
#include "model/VnProcessorBase.h"
#include "rig/MessagePump.h"
#include "rig/StubProcessor.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace velunor::test
{
    /** The channel index of a route's MIDI end. */
    constexpr int midiChannel = AudioEngine::Router::midiChannelIndex;

    /** A plug-in node for routing tests: a name, a number of discrete input and output channels
        and optional MIDI pins. */
    class RoutingTestProcessor final : public StubProcessor<VnProcessorBase>
    {
    public:
        RoutingTestProcessor (const juce::String& processorName, int inputChannels, int outputChannels,
                              bool midiIn = false, bool midiOut = false)
            : StubProcessor<VnProcessorBase> (nullptr), midiInput (midiIn), midiOutput (midiOut)
        {
            setName (processorName, false);
            setLayout (inputChannels, outputChannels);
        }

        void setLayout (int inputChannels, int outputChannels)
        {
            BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (inputChannels));
            layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (outputChannels));
            setBusesLayout (layout);
        }

        bool hasAudioInput() const override  { return getTotalNumInputChannels() > 0; }
        bool hasAudioOutput() const override { return getTotalNumOutputChannels() > 0; }
        bool hasMidiInput() const override   { return midiInput; }
        bool hasMidiOutput() const override  { return midiOutput; }
        int getProcessorType() const override { return hostedPlugin; }
        juce::String getControllableType() override { return "routing-test"; }

        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        bool acceptsMidi() const override  { return midiInput; }
        bool producesMidi() const override { return midiOutput; }

    private:
        bool midiInput, midiOutput;
    };

    /** A processor that is no plug-in node (as MIDI devices are): the menus never list it. */
    class PlainTestProcessor final : public StubProcessor<juce::AudioProcessor>
    {
    public:
        PlainTestProcessor (int numInputs, int numOutputs)
            : StubProcessor<juce::AudioProcessor> (BusesProperties()
                                        .withInput ("In", juce::AudioChannelSet::discreteChannels (numInputs), true)
                                        .withOutput ("Out", juce::AudioChannelSet::discreteChannels (numOutputs), true))
        {
        }

        const juce::String getName() const override { return "Plain"; }
        void prepareToPlay (double, int) override {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    };

    /** Adds a routing test processor to the router under that id and returns it. */
    inline std::shared_ptr<RoutingTestProcessor> addProcessor (AudioEngine::Router& router, int id, const juce::String& name,
                                                               int inputChannels, int outputChannels,
                                                               bool midiIn = false, bool midiOut = false)
    {
        auto p = std::make_shared<RoutingTestProcessor> (name, inputChannels, outputChannels, midiIn, midiOut);
        p->setProcessorId (id);
        router.addNode (p, id);
        return p;
    }

    /** A connection as four ids, comparable and printable. */
    using Route = std::tuple<int, int, int, int>;   // source node, source channel, destination node, destination channel

    inline std::vector<Route> routesOf (const AudioEngine::Router& router)
    {
        std::vector<Route> routes;

        for (auto& c : router.getConnections())
            routes.emplace_back (c.outputNodeId, c.outputChannelId, c.inputNodeId, c.inputChannelId);

        std::sort (routes.begin(), routes.end());
        return routes;
    }

    inline std::vector<Route> sorted (std::vector<Route> routes)
    {
        std::sort (routes.begin(), routes.end());
        return routes;
    }

    inline void connectAll (AudioEngine::Router& router, const std::vector<Route>& routes)
    {
        for (auto& [s, sc, d, dc] : routes)
            ASSERT_TRUE (router.addConnection (s, d, sc, dc, false)) << s << ":" << sc << " -> " << d << ":" << dc;
    }

    /** Runs every message posted so far: posts a marker and pumps until it has run. Messages are
        delivered in order, so everything posted before the marker has been handled. */
    inline bool runPendingMessages()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        return pumpUntil ([done] { return *done; });
    }

    /** Counts the router's graph notices. */
    struct GraphNoticeCounter final : public AudioEngine::GraphStructureListener
    {
        void graphStructureChanged() override   { ++count; }
        int count = 0;
    };

    /** Holds the given modifier keys as the current ones while it lives. */
    struct ScopedModifiers
    {
        explicit ScopedModifiers (juce::ModifierKeys keys) : previous (juce::ModifierKeys::currentModifiers)
        {
            juce::ModifierKeys::currentModifiers = keys;
        }

        ~ScopedModifiers()   { juce::ModifierKeys::currentModifiers = previous; }

        juce::ModifierKeys previous;
    };
}

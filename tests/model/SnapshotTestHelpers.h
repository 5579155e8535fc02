#pragma once

#include <gtest/gtest.h>

#include "cues/GlobalSnapshotFilter.h"
#include "model/HostedPluginHelpers.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshot.h"
#include "model/PluginSnapshotList.h"

#include <memory>

namespace velunor::test
{
    /** A container of the VST3 fixture "Velunor Test Gain" (parameters "Gain", "Side Chain Gain",
        "Transpose", "Latency" and a state chunk that also holds the program), with the plug-in's
        own parameter objects at hand. No audio runs. */
    struct GainPlugin
    {
        /** With a model, the plug-in reads that model's settings store. */
        explicit GainPlugin (DataModule* model = nullptr)
        {
            description = plugins.testGain();

            if (auto instance = plugins.create (description))
                container = std::make_unique<PluginContainer> (std::move (instance), model);

            if (container != nullptr)
            {
                gain = parameter ("Gain");
                sideChain = parameter ("Side Chain Gain");
                container->setProcessorId (4711);
            }
        }

        bool ready() const   { return container != nullptr && gain != nullptr && sideChain != nullptr; }

        juce::AudioProcessorParameter* parameter (const juce::String& name) const
        {
            return findParameter (*container->getPlugin(), name);
        }

        int indexOf (const juce::AudioProcessorParameter* p) const
        {
            return container->getPluginParameters().indexOf (const_cast<juce::AudioProcessorParameter*> (p));
        }

        int numParameters() const   { return container->getPluginParameters().size(); }

        PluginSnapshotList& list() const   { return container->getPluginSnapshotList(); }

        HostedPlugins plugins;
        juce::PluginDescription description;
        std::unique_ptr<PluginContainer> container;
        juce::AudioProcessorParameter* gain = nullptr;
        juce::AudioProcessorParameter* sideChain = nullptr;
    };

    /** A "PluginSnapshot" tree as a stored project holds it. */
    inline juce::ValueTree snapshotTree (const juce::String& name, int id, const juce::String& typeId,
                                         const juce::Array<double>& values)
    {
        juce::ValueTree tree ("PluginSnapshot");
        tree.setProperty ("name", name, nullptr);
        tree.setProperty ("uId", (juce::int64) id, nullptr);
        tree.setProperty ("pluginTypeId", typeId, nullptr);

        juce::ValueTree parameters ("parameters");
        for (int i = 0; i < values.size(); ++i)
            parameters.setProperty ("P" + juce::String (i), values[i], nullptr);

        tree.appendChild (parameters, nullptr);
        return tree;
    }

    /** The filter, with the keys held back from a global snapshot ("GlobalFilter"). */
    inline GlobalSnapshotFilter& holdBack (GlobalSnapshotFilter& filter, const juce::StringArray& keys)
    {
        auto global = filter.getFilterTree().getChildWithName ("GlobalFilter");
        for (auto& key : keys)
            global.setProperty (key, true, nullptr);
        return filter;
    }
}

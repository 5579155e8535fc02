#pragma once

#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ChainSettings.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/DummyPlugin.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "rig/AddPluginTypes.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/TestPlugins.h"

#include <memory>

class PluginContainer;
class ProcessorChain;

// The helpers that use a chain or a plug-in container are templates, instantiated only where a
// test calls them: a file that includes these helpers without using a processor does not include
// the processors' headers, and is not compiled again when they change.
namespace velunor::test
{
    /** Scans the plug-in file into the catalogue and returns its type (an empty description, and
        a failure, when the scan found nothing). */
    inline juce::PluginDescription scanPluginType (PluginTypeManager& catalogue, const juce::File& file)
    {
        EXPECT_TRUE (velunor::test::addPluginTypes (catalogue, { file.getFullPathName() }));

        for (const auto& type : catalogue.getKnownPluginList().getTypes())
            if (type.fileOrIdentifier == file.getFullPathName())
                return type;

        ADD_FAILURE() << "no type found in " << file.getFullPathName();
        return {};
    }

    /** A new chain with a stereo input and a stereo output. */
    template <typename Chain = ProcessorChain>
    std::shared_ptr<Chain> makeStereoChain (ChainManager& chains, const juce::String& name)
    {
        std::shared_ptr<Chain> chain = chains.createChain (name, false, {}, false, nullptr);
        ChainSettings settings;
        chain->getSettings (settings);
        settings.busesLayout.inputBuses = { juce::AudioChannelSet::stereo() };
        settings.busesLayout.outputBuses = { juce::AudioChannelSet::stereo() };
        chain->applySettings (settings, false, false);
        return chain;
    }

    /** A model root whose catalogue has scanned the plug-ins a test asks for. */
    struct ManagerFixture
    {
        ManagerFixture() : model (new DataModule (TestAppContext::make())) {}

        ProcessorManager& manager() const          { return *model->getProcessorManager(); }
        PluginTypeManager& catalogue() const       { return *model->getPluginTypeManager(); }
        AudioEngine::Router& router() const        { return model->getAudioCore()->getRouter(); }

        /** Scans the plug-in file into the catalogue and returns its type (an empty description
            when the scan found nothing). */
        juce::PluginDescription scan (const juce::File& file) const   { return scanPluginType (catalogue(), file); }

        /** A new standalone plug-in of a scanned type, resumed, with a new id. */
        std::shared_ptr<PluginContainer> create (const juce::PluginDescription& type) const
        {
            auto container = manager().createPlugin (type, 0, nullptr, false);
            EXPECT_NE (container, nullptr) << manager().getLastError();
            return container;
        }

        DataModule::Ptr model;
    };

    /** A copy of a plug-in file in the test's scratch folder: a plug-in the test may delete. */
    inline juce::File copyToScratch (const juce::File& plugin)
    {
        const auto copy = TestEnvironment::getScratchFolder().getChildFile ("plugins").getChildFile (plugin.getFileName());
        copy.getParentDirectory().createDirectory();
        EXPECT_TRUE (plugin.copyFileTo (copy));
        return copy;
    }

    /** The stored tree of a plug-in, as a project writes it. */
    template <typename Container>
    juce::ValueTree storedTree (Container& container)
    {
        juce::ValueTree tree ("Plugin");
        container.writeToValueTree (tree);
        return tree;
    }

    /** The parameter values of an instance, in index order. */
    inline juce::Array<float> parameterValues (juce::AudioProcessor& processor)
    {
        juce::Array<float> values;

        for (auto* parameter : processor.getParameters())
            values.add (parameter->getValue());

        return values;
    }

    template <typename Container>
    bool isPlaceholderInstance (Container& container)
    {
        return dynamic_cast<DummyPlugin*> (container.getPlugin()) != nullptr;
    }
}

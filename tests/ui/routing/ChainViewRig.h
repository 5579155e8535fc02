#pragma once

#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ChainSettingsComp.h"
#include "ui/routing/ChainViewComp.h"

namespace velunor::test
{
    /** The chain view on a real model: a catalogue that scans the plug-ins a test asks for, the
        window manager with its selection, the view itself (600 x 400, not shown) and the
        "Chain Settings" dialog on the chain manager, as the main content installs it. */
    struct ChainViewRig : ManagerFixture
    {
        ChainViewRig()
        {
            // New plug-ins open no window and take no selection here.
            if (auto* settings = model->getSettings())
                settings->setValue (SettingsKeys::openPluginWindowWhenAdding.toString(), false);

            ChainSettingsComp::installOn (chains(), *model);
        }

        ~ChainViewRig()   { ChainSettingsComp::removeFrom (chains()); }

        ChainManager& chains() const   { return *manager().getChainManager(); }

        /** A stereo chain; the view has its row once the chain manager's message went out. */
        std::shared_ptr<ProcessorChain> addChain (const juce::String& name) const
        {
            auto chain = makeStereoChain (chains(), name);
            chains().dispatchPendingMessages();
            return chain;
        }

        /** A new plug-in of the type inserted into the chain at the index (-1: the end). */
        std::shared_ptr<PluginContainer> addPlugin (ProcessorChain& chain, const juce::PluginDescription& type, int index = -1) const
        {
            auto plugin = manager().createPlugin (type, 0, &chain, false);
            EXPECT_NE (plugin, nullptr) << manager().getLastError();

            if (plugin != nullptr)
                chain.insertPlugin (plugin, index);

            return plugin;
        }

        ChainUiComp& row (int index) const
        {
            auto* r = view.getContainer().getRow (index);
            EXPECT_NE (r, nullptr) << "row " << index;
            return *r;
        }

        ChainPlugBox* box (int rowIndex, int boxIndex) const   { return row (rowIndex).getPluginRow().getBox (boxIndex); }

        /** The names of the plug-ins of a chain, in order. */
        static juce::StringArray pluginNames (const ProcessorChain& chain)
        {
            juce::StringArray names;

            for (int i = 0; i < chain.getNumPlugins(); ++i)
                names.add (chain.getPlugin (i)->getName());

            return names;
        }

        /** A left press (with modifiers) at a local position of the component, delivered to it
            as the component tree would. */
        static juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false };
        }

        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager ownCommands;
        MeterUpdater meters { 12 };   // not running: a test ticks a meter itself

        // The add-chain button runs its command through the test's command manager when it set
        // one (ScopedCommandManager), else through the rig's own.
        mutable ChainViewComp view { *model, chains(), windows,
                                     model->getContext().commandManager != nullptr ? *model->getContext().commandManager : ownCommands,
                                     meters };
    };
}

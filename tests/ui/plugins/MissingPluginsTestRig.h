#pragma once

#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/TestEnvironment.h"
#include "rig/TestPlugins.h"

namespace velunor::test
{
    /** A project with a DPF plug-in (a copy in the scratch folder "plugins") twice: standalone,
        fed from the hardware input, and second in the chain "Drums" after a gain; each with a
        parameter value of its own. The folder can then be renamed, the way a user moves plug-ins,
        and the project loaded again. */
    struct MissingPluginsTestRig : ManagerFixture
    {
        MissingPluginsTestRig()
            : ui (model.get()),
              pluginFile (copyToScratch (TestPlugins::dpfThreeBandEq())),
              eq (scan (pluginFile)),
              gain (scan (TestPlugins::testGain()))
        {
            router().setHardwareChannelCounts (2, 2);

            auto standalone = create (eq);
            standalone->getPlugin()->getParameters()[0]->setValue (standaloneValue);
            standaloneId = standalone->getProcessorId();

            EXPECT_TRUE (router().addConnection (AudioEngine::Router::hardwareInputNodeId, standaloneId, 0, 0, false));

            auto drums = makeStereoChain (*manager().getChainManager(), "Drums");

            for (const auto& type : { gain, eq })
            {
                auto plugin = manager().createPlugin (type, 0, drums.get(), false);
                EXPECT_NE (plugin, nullptr) << manager().getLastError();
                drums->insertPlugin (plugin, -1);
            }

            auto chained = drums->getPlugin (1);
            chained->getPlugin()->getParameters()[0]->setValue (chainedValue);
            chainedId = chained->getProcessorId();

            project().writeState (stored);
        }

        Project& project() const   { return model->getProjectManager()->getProject(); }

        /** Moves the plug-in's folder to "plugins moved" (once); with rescan the catalogue forgets the
            type at the old place and learns it at the new one (the stored type id then names
            nothing known). Returns the type at the new place (or the old one without rescan). */
        juce::PluginDescription moveFolder (bool rescan)
        {
            const auto folder = pluginFile.getParentDirectory();
            const auto moved = folder.getSiblingFile ("plugins moved");
            if (folder.isDirectory())
            {
                EXPECT_TRUE (folder.moveFileTo (moved));
            }

            if (! rescan)
                return eq;

            catalogue().removeMissingTypes();
            return scan (moved.getChildFile (pluginFile.getFileName()));
        }

        /** Loads the stored project again. */
        void load()
        {
            project().initEmptyProject();
            router().setHardwareChannelCounts (2, 2);   // as the audio device would give them
            project().loadProject (stored, true);
        }

        std::shared_ptr<PluginContainer> standalone() const   { return manager().getPluginById (standaloneId); }
        std::shared_ptr<PluginContainer> chained() const      { return manager().getPluginById (chainedId); }

        static constexpr float standaloneValue = 0.2f, chainedValue = 0.6f;

        UiComponent ui;
        juce::File pluginFile;
        juce::PluginDescription eq, gain;
        int standaloneId = 0, chainedId = 0;
        juce::ValueTree stored { Project::projectFileType };
    };
}

// The project's solo mode changed: every solo and listen made under the old mode goes off first,
// so that an un-solo under the new mode leaves nothing muted or on the PFL bus.
#include <gtest/gtest.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/SoloMode.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/TestAppContext.h"

namespace
{
    /** Three chains and a plug-in outside them (a placeholder: no plug-in file needed). */
    struct SoloModeRig
    {
        SoloModeRig()
        {
            auto* chains = model->getProcessorManager()->getChainManager();

            for (int i = 0; i < 3; ++i)
            {
                auto c = std::make_shared<ProcessorChain> (model.get());
                c->setProcessorId (300001 + i);
                chains->addChain (c);
                chain[i] = c.get();
            }

            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = "Not Installed";
            unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";
            plugin = model->getProcessorManager()->createPlugin (unknown, 200001, nullptr, true);
        }

        Project& project() const   { return model->getProjectManager()->getProject(); }

        bool anyMark() const
        {
            for (auto* c : chain)
                if (c->isSoloed() || c->isMutedBySolo() || c->isListening())
                    return true;

            return plugin->isListening();
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        ProcessorChain* chain[3] {};
        std::shared_ptr<PluginContainer> plugin;
    };
}

TEST (SoloMode, ChangingTheModeSwitchesOffWhatTheOldModeSoloed)
{
    struct Case { const char* what; bool soloInPlace; int soloedChain; bool soloPlugin; };
    const Case cases[] {
        { "a chain soloed in place, then PFL", true, 1, false },
        { "a chain on the PFL bus, then solo in place", false, 1, false },
        { "a plug-in on the PFL bus, then solo in place", false, -1, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoloModeRig rig;
        rig.project().setUseSIPmode (c.soloInPlace);
        auto* soloed = c.soloPlugin ? static_cast<VnProcessorBase*> (rig.plugin.get()) : rig.chain[c.soloedChain];
        rig.model->setListenProcessor (soloed, true);
        ASSERT_TRUE (rig.anyMark());
        ASSERT_TRUE (rig.model->isListenActive (soloed));

        // The same mode again changes nothing.
        SoloMode::change (*rig.model, c.soloInPlace);
        EXPECT_TRUE (rig.model->isListenActive (soloed));

        SoloMode::change (*rig.model, ! c.soloInPlace);
        EXPECT_EQ (rig.project().getUseSIPmode(), ! c.soloInPlace);
        EXPECT_FALSE (rig.anyMark());

        // The un-solo under the new mode leaves everything as it is: nothing muted, nothing listening.
        rig.model->setListenProcessor (soloed, false);
        EXPECT_FALSE (rig.anyMark());
        EXPECT_FALSE (rig.model->isListenActive (soloed));
    }
}

// The patch grid on a real model with the test rig's JACK dummy device (8 in, 8 out): the
// strips list the hardware, the built-in nodes, the chains in chain order and the stand-alone
// plug-ins (VST3 fixture, Debian's DPF and LSP plug-ins), follow a chain move through the main
// content, and follow a project load on a device with more inputs.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectManager.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestEnvironment.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/ChainViewComp.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridView.h"
#include "ui/routing/PatchGridXpointArea.h"

#include <optional>

using namespace velunor::test;

namespace
{
    /** Node ids of the visible nodes of a strip, in display order. */
    juce::String jackPatchGridIds (const PatchGridLabelArea& strip)
    {
        juce::StringArray ids;

        for (int i = 0; i < strip.getNumNodes(); ++i)
            if (strip.getNode (i)->isVisible())
                ids.add (juce::String (strip.getNode (i)->getNodeId()));

        return ids.joinIntoString (" ");
    }

    juce::String jackPatchGridIds (std::initializer_list<int> expected)
    {
        juce::StringArray ids;

        for (auto id : expected)
            ids.add (juce::String (id));

        return ids.joinIntoString (" ");
    }

    /** The main content on a model whose audio runs on the test's JACK server. */
    struct JackPatchGridRig : ManagerFixture
    {
        JackPatchGridRig()
        {
            juce::String serverError;
            started = JackServer::ensureRunning (serverError);
            EXPECT_TRUE (started) << serverError;

            if (! started)
                return;

            JackServer::retryWhileBusy (core(), [this] { core().loadAudioMidiSettings(); });
            core().startAudio();
            EXPECT_NE (core().getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
            content = std::make_unique<UiComponent> (model.get());
            model->getProjectManager()->startEmptyProject();
        }

        ~JackPatchGridRig()
        {
            shown.reset();
            content.reset();

            if (started)
                core().stopAudio();
        }

        AudioCore& core() const                { return *model->getAudioCore(); }
        ChainManager& chains() const           { return *manager().getChainManager(); }
        PatchGridView& grid() const            { return *dynamic_cast<PatchGridView*> (content->getView (3)); }

        /** Moves a chain as a drag in the chain view does, once the view has a row for it. */
        void moveChain (ProcessorChain& chain, int newIndex)
        {
            auto& chainView = *dynamic_cast<ChainViewComp*> (content->getView (1));
            EXPECT_TRUE (pumpUntil ([&] { return chainView.getNumRows() == chains().getNumChains(); }));
            content->chainMoved (&chain, newIndex);
        }

        /** Opens the device with this many active inputs (all 8 outputs). */
        void useInputs (int count)
        {
            auto setup = core().getAudioDeviceSetup();
            setup.useDefaultInputChannels = false;
            setup.useDefaultOutputChannels = false;
            setup.inputChannels.clear();
            setup.inputChannels.setRange (0, count, true);
            setup.outputChannels.setRange (0, JackServer::numChannels, true);
            core().setAudioDeviceSetup (setup, true);
        }

        bool started = false;
        std::unique_ptr<UiComponent> content;
        std::optional<ShownComponent> shown;
    };
}

//==============================================================================
TEST (GuiJackPatchGrid, TheStripsListTheRigInOrderAndFollowAChainMoveAndStandAlonePlugins)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    JackPatchGridRig rig;
    ASSERT_TRUE (rig.started);
    ASSERT_TRUE (pumpUntil ([&] { return rig.router().getNumHardwareInputChannels() == 8 && rig.router().getNumHardwareOutputChannels() == 8; }));

    auto vocals = makeStereoChain (rig.chains(), "Vocals");
    auto keys = makeStereoChain (rig.chains(), "Keys");
    auto& grid = rig.grid();
    grid.setSize (1240, 780);
    auto& sources = grid.getSourceStrip();
    auto& destinations = grid.getDestinationStrip();
    const auto vocalsId = vocals->getProcessorId(), keysId = keys->getProcessorId();

    // Hardware, cue player, listen bus, chains; the timecode reader among the destinations.
    pumpUntil ([&] { return sources.findNode (AudioEngine::Router::hardwareInputNodeId)->getNumChannels() == 8; });
    EXPECT_EQ (jackPatchGridIds (sources), jackPatchGridIds ({ 1, 159, 158, vocalsId, keysId }));
    EXPECT_EQ (jackPatchGridIds (destinations), jackPatchGridIds ({ 2, 160, vocalsId, keysId }));

    // The hardware rows are the device's channels, with its labels.
    auto* inputs = sources.findNode (AudioEngine::Router::hardwareInputNodeId);
    EXPECT_EQ (inputs->getHeight(), 8 * PatchGridNode::cellSize);
    rig.core().setInputChannelName (2, "Kick");
    EXPECT_EQ (inputs->getChannelName (2, 0, false), rig.router().getHardwareInputLabel (2));
    EXPECT_EQ (inputs->getChannelName (2, 0, false), "Kick");
    EXPECT_EQ (destinations.findNode (2)->getChannelName (7, 0, true), rig.router().getHardwareOutputLabel (7));
    EXPECT_TRUE (destinations.findNode (2)->getChannelName (7, 0, true).isNotEmpty());

    // Stand-alone plug-ins add a row group and a column group each; a plug-in in a chain adds none.
    const auto gainType = rig.scan (TestPlugins::testGain());
    const auto eqType = rig.scan (TestPlugins::dpfThreeBandEq());
    const auto compressorType = rig.scan (juce::File ("/usr/lib/vst/lsp-plugins/compressor-stereo.so"));
    ASSERT_TRUE (gainType.name.isNotEmpty() && eqType.name.isNotEmpty() && compressorType.name.isNotEmpty());

    auto gain = rig.create (gainType);
    auto eq = rig.create (eqType);
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (eq, nullptr);
    auto chained = rig.manager().createPlugin (compressorType, 0, vocals.get(), false);
    ASSERT_NE (chained, nullptr) << rig.manager().getLastError();
    vocals->insertPlugin (chained, -1);
    auto chainedEq = rig.manager().createPlugin (eqType, 0, keys.get(), false);
    ASSERT_NE (chainedEq, nullptr);
    keys->insertPlugin (chainedEq, -1);

    const auto gainId = gain->getProcessorId(), eqId = eq->getProcessorId();
    EXPECT_EQ (jackPatchGridIds (sources), jackPatchGridIds ({ 1, 159, 158, vocalsId, keysId, gainId, eqId }));
    EXPECT_EQ (jackPatchGridIds (destinations), jackPatchGridIds ({ 2, 160, vocalsId, keysId, gainId, eqId }));
    EXPECT_EQ (sources.findNode (chained->getProcessorId()), nullptr);

    // The VST3 fixture's side-chain bus is named after the bus.
    auto* gainColumns = destinations.findNode (gainId);
    ASSERT_EQ (gainColumns->getNumChannels(), 4);
    EXPECT_EQ (gainColumns->getChannelName (0, 1, true), gain->getName() + " Side Chain L");

    // A chain moved to the front in the chain view: both strips follow through the main content.
    rig.moveChain (*keys, 0);
    EXPECT_EQ (jackPatchGridIds (sources), jackPatchGridIds ({ 1, 159, 158, keysId, vocalsId, gainId, eqId }));
    EXPECT_EQ (jackPatchGridIds (destinations), jackPatchGridIds ({ 2, 160, keysId, vocalsId, gainId, eqId }));
    EXPECT_EQ (sources.findIndexForChannel (keysId, 0), 8 + sources.findNode (159)->getExtent() / 25 + sources.findNode (158)->getExtent() / 25);

    // Wire the rig up through the matrix and photograph it.
    auto& matrix = grid.getMatrix();
    const auto connect = [&] (int source, int sourceChannel, int destination, int destinationChannel)
    {
        matrix.toggleCell (destinations.findIndexForChannel (destination, destinationChannel), sources.findIndexForChannel (source, sourceChannel));
        EXPECT_TRUE (rig.router().isConnected (source, sourceChannel, destination, destinationChannel));
    };

    connect (1, 0, keysId, 0);
    connect (1, 1, keysId, 1);
    connect (1, 2, vocalsId, 0);
    connect (1, 2, vocalsId, 1);
    connect (keysId, 0, gainId, 0);
    connect (keysId, 1, gainId, 1);
    connect (vocalsId, 0, gainId, 2);
    connect (vocalsId, 1, gainId, 3);
    connect (gainId, 0, eqId, 0);
    connect (gainId, 1, eqId, 1);
    connect (eqId, 0, 2, 0);
    connect (eqId, 1, 2, 1);
    ASSERT_TRUE (pumpUntil ([&] { return matrix.getConnections().isConnected (eqId, 1, 2, 1); }));

    grid.setShowAudioCueOutputs (false);   // the chains' rows come up beside the hardware's
    rig.shown.emplace (grid, juce::Point<int> (0, 0), "Patch grid on JACK");
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (grid, "GuiJackPatchGrid-rig").existsAsFile());

    // Removing a stand-alone plug-in takes its rows and columns away.
    rig.manager().removePlugin (eq);
    EXPECT_EQ (jackPatchGridIds (sources), jackPatchGridIds ({ 1, 158, keysId, vocalsId, gainId }));
    EXPECT_EQ (destinations.findNode (eqId), nullptr);
}

TEST (GuiJackPatchGrid, AProjectLoadedOnADeviceWithMoreInputsShowsTheMoreHardwareRowsSortedAgain)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    JackPatchGridRig rig;
    ASSERT_TRUE (rig.started);
    rig.useInputs (2);
    ASSERT_TRUE (pumpUntil ([&] { return rig.router().getNumHardwareInputChannels() == 2; }));

    auto drums = makeStereoChain (rig.chains(), "Drums");
    auto bass = makeStereoChain (rig.chains(), "Bass");
    rig.moveChain (*bass, 0);
    auto& sources = rig.grid().getSourceStrip();
    ASSERT_TRUE (pumpUntil ([&] { return sources.findNode (1)->getNumChannels() == 2; }));
    EXPECT_EQ (sources.findNode (1)->getExtent(), 2 * PatchGridNode::cellSize);

    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Patch grid.rack2");
    ASSERT_TRUE (rig.model->getProjectManager()->saveProjectToFile (file, false, false, true));

    // The same project on the same device with all eight inputs.
    rig.useInputs (8);
    ASSERT_TRUE (rig.model->getProjectManager()->openProjectFile (file, false));
    ASSERT_TRUE (pumpUntil ([&] { return rig.router().getNumHardwareInputChannels() == 8; }));

    auto* hardware = sources.findNode (1);
    ASSERT_NE (hardware, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return hardware->getHeight() == 8 * PatchGridNode::cellSize; }));
    EXPECT_EQ (hardware->getLayoutCopy().getMainOutputChannels(), 8);

    juce::StringArray chainNames;
    for (int i = 2; i < rig.grid().getSourceStrip().getNumNodes(); ++i)
        if (auto* chain = dynamic_cast<ProcessorChain*> (sources.getNode (i)->getProcessor()))
            chainNames.add (chain->getName());

    EXPECT_EQ (chainNames.joinIntoString (", "), "Bass, Drums");
    EXPECT_TRUE (jackPatchGridIds (sources).startsWith ("1 "));
    EXPECT_EQ (sources.findIndexForChannel (1, 7), 7);
    EXPECT_EQ (rig.grid().getMatrix().getHeight(), sources.getHeight());
}

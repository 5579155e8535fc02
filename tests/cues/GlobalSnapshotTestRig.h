/*
 * Builds a small, complete project that the snapshot tests can store, change and recall, and turns
 * its state into text that can be compared. The constructor scans the plug-ins, fills the two
 * chains, connects them and adds a controller map; the helpers then work on these shared objects.
 * A test usually calls setStoredState, stores a snapshot, calls changeEverything and recalls,
 * comparing aspects() before and after. setStoredState has to come before changeEverything,
 * because it does not undo all that the latter changes. The undo manager must outlive the model,
 * and the member order sees to that.
 */
#pragma once

#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/PatchContainer.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"

#include <map>
#include <memory>

namespace velunor::test
{
    /** A rig of real plug-ins for global snapshots: the model with its main content (so it has
        its global snapshot list), the chain "Drums" holding the VST3 fixture "Velunor Test Gain"
        and DPF's 3 Band EQ (VST2), the chain "Keys" holding DPF's Ping Pong Pan (VST2), and a
        standalone Test Gain ("loose") routed into "Drums"; "Drums" sends MIDI to "Keys". */
    struct GlobalSnapshotRig
    {
        GlobalSnapshotRig()
            : model (new DataModule (contextWithUndo (undo))),
              ui (std::make_unique<UiComponent> (model.get()))
        {
            /* The description of the gain plug-in is used twice, for the one in "Drums" and for
               the standalone one. */
            const auto gainType = scan (TestPlugins::testGain());
            const auto eqType = scan (TestPlugins::dpfThreeBandEq());
            const auto panType = scan (TestPlugins::dpfPingPongPan());

            drums = makeStereoChain ("Drums");
            keys = makeStereoChain ("Keys");
            gainInDrums = addToChain (gainType, *drums);
            eqInDrums = addToChain (eqType, *drums);
            panInKeys = addToChain (panType, *keys);
            loose = manager().createPlugin (gainType, 0, nullptr, false);

            /* Mind the argument order: here both ids come first and then the two channels, while
               removeConnection and isConnected take each id together with its channel. */
            router().addConnection (loose->getProcessorId(), drums->getProcessorId(), 0, 0, false);
            router().connectMidi (drums->getProcessorId(), keys->getProcessorId(), false, false);
            /* Provides the map at index 1. setStoredState activates map 0 and changeEverything map
               1, so a recall has a map to switch back from. */
            controllers().addNewMap();
        }

        ~GlobalSnapshotRig()
        {
            /* Members are destroyed in reverse order, which would release the plug-in and chain
               pointers first. The explicit reset makes the main content go while the rig still
               holds them all. */
            ui.reset();
        }

        /* Static, so the constructor can use it before the model exists. The context keeps only
           the address of the undo manager, which must therefore outlive whatever is built from it. */
        static AppContext contextWithUndo (juce::UndoManager& undoManager)
        {
            auto context = TestAppContext::make();
            context.undoManager = &undoManager;
            return context;
        }

        ProcessorManager& manager() const          { return *model->getProcessorManager(); }
        ChainManager& chains() const               { return *manager().getChainManager(); }
        AudioEngine::Router& router() const        { return model->getAudioCore()->getRouter(); }
        GraphProcessor& graph() const              { return model->getAudioCore()->getGraphProcessor(); }
        ControllerManager& controllers() const     { return *model->getControllerManager(); }
        GlobalSnapshotList& snapshots() const      { return *model->getGlobalSnapshotList(); }

        juce::PluginDescription scan (const juce::File& file) const   { return scanPluginType (*model->getPluginTypeManager(), file); }

        std::shared_ptr<ProcessorChain> makeStereoChain (const juce::String& name) const
        {
            /* The qualified name is needed: inside the struct the plain name finds this member,
               which hides the free function. */
            return velunor::test::makeStereoChain (chains(), name);
        }

        /* Creating the plug-in with its chain does not place it there; insertPlugin does that, and
           -1 puts it at the end. So "Drums" reads "gain,eq" after construction. */
        std::shared_ptr<PluginContainer> addToChain (const juce::PluginDescription& type, ProcessorChain& chain) const
        {
            auto plugin = manager().createPlugin (type, 0, &chain, false);
            /* An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value
               and don't compile here. On failure the caller gets null. */
            EXPECT_NE (plugin, nullptr) << manager().getLastError();

            if (plugin != nullptr)
                chain.insertPlugin (plugin, -1);

            return plugin;
        }

        std::vector<std::shared_ptr<PluginContainer>> plugins() const   { return { gainInDrums, eqInDrums, panInKeys, loose }; }

        bool looseFeedsDrums() const
        {
            return router().isConnected (loose->getProcessorId(), 0, drums->getProcessorId(), 0);
        }

        bool drumsSendMidiToKeys() const
        {
            return router().isConnected (drums->getProcessorId(), PatchContainer::midiChannelId,
                                         keys->getProcessorId(), PatchContainer::midiChannelId);
        }

        /* Three decimals in parameter order, for example "0.250,0.250". Rounding hides tiny
           differences between a stored and a recalled value. */
        static juce::String parametersOf (const PluginContainer& plugin)
        {
            juce::StringArray values;

            for (auto* parameter : plugin.getPluginParameters())
                values.add (juce::String (parameter->getValue(), 3));

            return values.joinIntoString (",");
        }

        juce::String orderOf (const ProcessorChain& chain) const
        {
            juce::StringArray ids;

            /* Gives the two plug-ins of "Drums" fixed names so the text does not depend on ids
               that differ between runs. Any other plug-in shows up as its id. */
            for (auto& plugin : chain.getPlugins())
                ids.add (plugin == gainInDrums ? "gain" : plugin == eqInDrums ? "eq" : juce::String (plugin->getProcessorId()));

            return ids.joinIntoString (",");
        }

        /** What a recall can change, one text per aspect of the rig. */
        std::map<juce::String, juce::String> aspects() const
        {
            auto& midi = loose->getMidiProperties();

            /* The keys are the names that the filter cases list as keeping their changed value, so
               the two must be renamed together. Each value is text, to make a failed comparison
               readable: the tempo aspect goes from "100.0 4" to "140.0 7", with the numerator but
               not the denominator. */
            return {
                { "chainParams", parametersOf (*gainInDrums) + "|" + parametersOf (*eqInDrums) + "|" + parametersOf (*panInKeys) },
                { "looseParams", parametersOf (*loose) },
                { "chainSettings", juce::String (drums->getManualDelayMs(), 2) },
                { "chainName", drums->getName() },
                { "chainOrder", orderOf (*drums) },
                { "bypass", juce::String ((int) loose->isBypassed()) + juce::String ((int) loose->isProcessingEnabled()) },
                { "gain", juce::String (loose->getInputGain(), 3) + "/" + juce::String (loose->getOutputGain(), 3) },
                { "midiMute", juce::String ((int) loose->isMidiMuted()) },
                { "audioMute", juce::String ((int) loose->isAudioMuted()) },
                { "midiModifiers", juce::String (midi.getModifiers().getTranspose()) },
                { "midiFilter", juce::String ((int) midi.getFilter().isEnabled()) },
                { "midiKeyZone", juce::String (midi.getKeyZone().getLowerNote()) },
                { "audioPatch", juce::String ((int) looseFeedsDrums()) },
                { "midiPatch", juce::String ((int) drumsSendMidiToKeys()) },
                { "controllerMap", juce::String ((juce::int64) controllers().getActiveMapId()) },
                { "tempoSync", juce::String (graph().getTempo(), 1) + " " + juce::String (graph().getTimeSigNumerator()) }
            };
        }

        /** A state of the rig to store: every aspect set to a known value. */
        void setStoredState() const
        {
            /* Sets the parameters, the chain's delay, the map and the tempo. Names, order,
               routing, gains, mutes and MIDI settings stay as they are, so this expects a rig that
               has not been through changeEverything. */
            for (auto& plugin : plugins())
                for (auto* parameter : plugin->getPluginParameters())
                    parameter->setValue (0.25f);

            drums->setManualDelayMs (3.0f);
            controllers().setActiveMap (controllers().getMap (0));
            graph().setTempoAndTimeSignature (100.0, 4, 4);
        }

        /** Every aspect changed. */
        void changeEverything() const
        {
            /* Each value set here must differ from the stored one even after the rounding in
               aspects(). A new aspect needs a line here, or the check that every change shows will
               fail. */
            for (auto& plugin : plugins())
                for (auto* parameter : plugin->getPluginParameters())
                    parameter->setValue (0.75f);

            drums->setManualDelayMs (11.0f);
            drums->setName ("Changed", true);
            /* Moves the equaliser to the front, which turns "gain,eq" into "eq,gain". */
            drums->movePlugin (0, eqInDrums.get(), false);
            loose->setBypassed (true, false);
            loose->setInputGain (0.5f, false);
            loose->setMidiMute (true, false, false);
            loose->setAudioMute (true, false);

            auto& midi = loose->getMidiProperties();
            midi.getModifiers().setTranspose (5, false, 0);
            midi.getFilter().setEnabled (true, 0);
            midi.getKeyZone().setLowerNote (40, 0);

            /* Takes out the audio and MIDI connections the constructor made, with the same
               channels, so that looseFeedsDrums and drumsSendMidiToKeys both turn false. */
            router().removeConnection (loose->getProcessorId(), 0, drums->getProcessorId(), 0, false);
            router().removeConnection (drums->getProcessorId(), PatchContainer::midiChannelId,
                                       keys->getProcessorId(), PatchContainer::midiChannelId, false);
            controllers().setActiveMap (controllers().getMap (1));
            graph().setTempoAndTimeSignature (140.0, 7, 8);
        }

        /** The model's undo manager (the filters' edits go through it). */
        juce::UndoManager undo;
        /* Declared after the undo manager, whose address its context holds: built later and
           destroyed earlier. */
        DataModule::Ptr model;
        std::unique_ptr<UiComponent> ui;
        std::shared_ptr<ProcessorChain> drums, keys;
        std::shared_ptr<PluginContainer> gainInDrums, eqInDrums, panInKeys, loose;
    };
}

// The routing and gain cue pages on a real model: a chain "Drums" of two Debian VST2 plug-ins
// and a stand-alone one, what each page's processor chooser offers, what choosing a processor
// copies into the cue (also when it is chosen again), typed and turned gains, the mute button,
// and a processor removed while it is chosen. Shown on the test display for their pictures.
#include <gtest/gtest.h>

#include "cues/AudioRouteCue.h"
#include "cues/GainChangeCue.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/AudioRouteEditor.h"
#include "ui/cues/GainCueEditor.h"

using namespace velunor::test;

namespace
{
    /** A model with 2 hardware inputs and outputs, the chain "Drums" holding DPF's 3 Band EQ and
        Ping Pong Pan, and a stand-alone 3 Band EQ. */
    struct ProcessorPagesRig
    {
        ProcessorPagesRig()
        {
            drums = makeStereoChain (*manager().getChainManager(), "Drums");
            eq = addPlugin (TestPlugins::dpfThreeBandEq(), drums.get());
            pan = addPlugin (TestPlugins::dpfPingPongPan(), drums.get());
            loose = addPlugin (TestPlugins::dpfThreeBandEq(), nullptr);

            // After the scans, which run the message loop: the audio core sets the counts too.
            router().setHardwareChannelCounts (2, 2);
        }

        AudioEngine::Router& router() const   { return model->getAudioCore()->getRouter(); }
        ProcessorManager& manager() const     { return *model->getProcessorManager(); }

        std::shared_ptr<PluginContainer> addPlugin (const juce::File& file, ProcessorChain* chain)
        {
            const auto type = scanPluginType (*model->getPluginTypeManager(), file);
            auto plugin = manager().createPlugin (type, 0, chain, false);
            EXPECT_NE (plugin, nullptr) << manager().getLastError();

            if (chain != nullptr && plugin != nullptr)
                chain->insertPlugin (plugin, -1);

            return plugin;
        }

        bool ready() const   { return drums != nullptr && eq != nullptr && pan != nullptr && loose != nullptr; }

        /** The chooser's menu: "text=id" per item, a sub-menu's items in brackets after it. */
        static juce::String describeMenu (const juce::PopupMenu& menu)
        {
            juce::StringArray parts;

            for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            {
                auto& item = items.getItem();
                auto part = item.text + "=" + juce::String (item.itemID);

                if (item.subMenu != nullptr)
                    part << "[" << describeMenu (*item.subMenu) << "]";

                parts.add (part);
            }

            return parts.joinIntoString (" ");
        }

        static juce::String idText (const std::shared_ptr<VnProcessorBase>& p)   { return juce::String (p->getProcessorId()); }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        std::shared_ptr<ProcessorChain> drums;
        std::shared_ptr<PluginContainer> eq, pan, loose;
    };
}

//==============================================================================
TEST (GuiAudioRouteCuePage, ChoosingAChainCopiesItsLiveConnectionsIntoTheCue)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ProcessorPagesRig rig;
    ASSERT_TRUE (rig.ready());
    const auto drumsId = rig.drums->getProcessorId(), looseId = rig.loose->getProcessorId();
    constexpr int hwIn = AudioEngine::Router::hardwareInputNodeId, hwOut = AudioEngine::Router::hardwareOutputNodeId;

    ASSERT_TRUE (rig.router().addConnection (hwIn, drumsId, 0, 0, false));
    ASSERT_TRUE (rig.router().addConnection (hwIn, drumsId, 1, 1, false));
    ASSERT_TRUE (rig.router().addConnection (drumsId, looseId, 0, 0, false));
    ASSERT_TRUE (rig.router().addConnection (drumsId, hwOut, 1, 1, false));

    AudioRouteCue cue;
    cue.getAudioPatch().addOutputPoint (hwIn, 0)->addConnection (hwIn, 0, looseId, 1, false);   // to be replaced
    AudioRouteEditor page (&cue, *rig.model);
    auto& chooser = page.getProcessorChooser();

    // Chains (without their plug-ins) and stand-alone plug-ins.
    EXPECT_EQ (ProcessorPagesRig::describeMenu (*chooser.getRootMenu()),
               "Drums=" + juce::String (drumsId) + "[] " + rig.loose->getName() + "=" + juce::String (looseId));
    EXPECT_EQ (chooser.getSelectedId(), 0);

    chooser.chooseItem (drumsId);
    EXPECT_EQ (cue.getPluginId(), drumsId);

    auto& patch = cue.getAudioPatch();
    EXPECT_TRUE (patch.isConnected (hwIn, 0, drumsId, 0));
    EXPECT_TRUE (patch.isConnected (hwIn, 1, drumsId, 1));
    EXPECT_TRUE (patch.isConnected (drumsId, 0, looseId, 0));
    EXPECT_TRUE (patch.isConnected (drumsId, 1, hwOut, 1));
    EXPECT_FALSE (patch.isConnected (hwIn, 0, looseId, 1));
    EXPECT_TRUE (pumpUntil ([&] { return chooser.getText() == "Drums"; }));
    EXPECT_EQ (page.getPatchEditor().getInputs().getNumChannelRows(), 2);

    // Chosen again after the live routing changed: copied again.
    ASSERT_TRUE (rig.router().addConnection (drumsId, hwOut, 0, 0, false));
    chooser.chooseItem (drumsId);
    EXPECT_TRUE (patch.isConnected (drumsId, 0, hwOut, 0));

    {
        ShownComponent shown (page, { 20, 20 }, "Routing");
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "audio-route-cue-page").existsAsFile());
    }

    // The chain removed: an empty chooser, no sides in the patch editor, the patch kept.
    rig.manager().getChainManager()->removeChain (rig.drums.get(), false);
    rig.drums.reset();
    cue.sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return chooser.getNumItems() == 1; }));
    EXPECT_EQ (chooser.getText(), "");
    EXPECT_FALSE (page.getPatchEditor().getInputs().isVisible());
    EXPECT_TRUE (patch.isConnected (hwIn, 0, drumsId, 0));
}

TEST (GuiGainCuePage, ChoosingAProcessorCapturesItsGainsAndMuteEachTime)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ProcessorPagesRig rig;
    ASSERT_TRUE (rig.ready());
    GainChangeCue cue;
    GainCueEditor page (&cue, *rig.model);
    auto& chooser = page.getProcessorChooser();

    // The chain as a sub-menu holding its plug-ins (the entry itself chooses the chain), then the
    // stand-alone plug-in.
    EXPECT_EQ (ProcessorPagesRig::describeMenu (*chooser.getRootMenu()),
               "Drums=" + ProcessorPagesRig::idText (rig.drums) + "[" + rig.eq->getName() + "=" + ProcessorPagesRig::idText (rig.eq)
                   + " " + rig.pan->getName() + "=" + ProcessorPagesRig::idText (rig.pan) + "] "
                   + rig.loose->getName() + "=" + ProcessorPagesRig::idText (rig.loose));

    struct Case { const char* what; std::shared_ptr<VnProcessorBase> processor; float in, out; bool mute; const char* inText; const char* outText; };

    for (const auto& c : { Case { "a plug-in inside the chain", rig.pan, 0.5f, 2.0f, true, "-6.02dB", "6.02dB" },
                           Case { "the same plug-in again", rig.pan, 0.25f, 1.0f, false, "-12.04dB", "0.00dB" },
                           Case { "the chain itself", rig.drums, 4.0f, 0.0f, true, "12.04dB", "-oodB" } })
    {
        c.processor->setInputGain (c.in, false);
        c.processor->setOutputGain (c.out, false);
        c.processor->setAudioMute (c.mute, false);
        chooser.chooseItem (c.processor->getProcessorId());

        EXPECT_EQ (cue.getPluginId(), c.processor->getProcessorId()) << c.what;
        EXPECT_FLOAT_EQ (cue.getInputGain(), c.in) << c.what;
        EXPECT_FLOAT_EQ (cue.getOutputGain(), c.out) << c.what;
        EXPECT_EQ (cue.getAudioMute(), c.mute) << c.what;
        EXPECT_EQ (page.getInputGainValueLabel().getText(), c.inText) << c.what;
        EXPECT_EQ (page.getOutputGainValueLabel().getText(), c.outText) << c.what;
        EXPECT_DOUBLE_EQ (page.getInputGainSlider().getValue(), c.in) << c.what;
        EXPECT_EQ (page.getMuteButton().getToggleState(), c.mute) << c.what;
        EXPECT_TRUE (pumpPostedMessages());
        EXPECT_EQ (chooser.getSelectedId(), c.processor->getProcessorId()) << c.what;
    }

    // The mute button switches the cue's mute.
    page.getMuteButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! cue.getAudioMute() && ! page.getMuteButton().getToggleState(); }));

    {
        ShownComponent shown (page, { 20, 20 }, "Gain");
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (page, "gain-cue-page").existsAsFile());
    }

    // The chosen processor removed elsewhere: an empty chooser, the stored gains kept and shown;
    // a late pick of it (from a menu opened before) copies nothing.
    const auto looseId = rig.loose->getProcessorId();
    rig.loose->setInputGain (0.125f, false);
    chooser.chooseItem (looseId);
    ASSERT_FLOAT_EQ (cue.getInputGain(), 0.125f);
    rig.manager().removePlugin (rig.loose);
    rig.loose.reset();
    cue.sendChangeMessage();
    EXPECT_TRUE (pumpUntil ([&] { return chooser.getNumItems() == 3; }));
    EXPECT_EQ (chooser.getSelectedId(), 0);
    EXPECT_EQ (chooser.getText(), "");
    EXPECT_FLOAT_EQ (cue.getInputGain(), 0.125f);
    EXPECT_DOUBLE_EQ (page.getInputGainSlider().getValue(), 0.125);

    chooser.chooseItem (looseId);
    EXPECT_EQ (cue.getPluginId(), looseId);
    EXPECT_FLOAT_EQ (cue.getInputGain(), 0.125f);
}

TEST (GuiGainCuePage, TypedAndTurnedGainsStayWithinTheKnobsRange)
{
    ProcessorPagesRig rig;
    ASSERT_TRUE (rig.ready());
    GainChangeCue cue;
    cue.setPluginId (rig.eq->getProcessorId(), false);
    cue.setOutputGain (1.0f, false);
    GainCueEditor page (&cue, *rig.model);

    struct Case { const char* typed; float gain; const char* shown; };

    // Each case starts from an input gain of 0.5 (-6.02dB).
    for (const auto& c : { Case { "-100", 0.0f, "-oodB" }, Case { "0", 1.0f, "0.00dB" }, Case { "20", 4.0f, "12.04dB" },
                           Case { "-6", 0.501187f, "-6.00dB" }, Case { "abc", 0.5f, "-6.02dB" } })
    {
        cue.setInputGain (0.5f, true);
        ASSERT_TRUE (pumpUntil ([&] { return page.getInputGainValueLabel().getText() == "-6.02dB"; })) << c.typed;

        page.getInputGainValueLabel().setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (cue.getInputGain(), c.gain, 1.0e-5f) << c.typed;
        EXPECT_TRUE (pumpUntil ([&] { return page.getInputGainValueLabel().getText() == juce::String (c.shown); }))
            << c.typed << ": " << page.getInputGainValueLabel().getText();
        EXPECT_NEAR (page.getInputGainSlider().getValue(), c.gain, 1.0e-5) << c.typed;
        EXPECT_FLOAT_EQ (cue.getOutputGain(), 1.0f) << c.typed;
    }

    // The output label likewise.
    page.getOutputGainValueLabel().setText ("+30 dB", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (cue.getOutputGain(), 4.0f);

    // A knob turned writes the gain without a change message; its label follows, and the lowest
    // position shows -oodB.
    struct Turn { juce::Slider& knob; juce::Label& label; double value; const char* shown; };

    for (const auto& t : { Turn { page.getInputGainSlider(), page.getInputGainValueLabel(), 0.0, "-oodB" },
                           Turn { page.getOutputGainSlider(), page.getOutputGainValueLabel(), 2.0, "6.02dB" } })
    {
        t.knob.setValue (t.value, juce::sendNotificationSync);
        EXPECT_EQ (t.label.getText(), t.shown);
    }

    EXPECT_FLOAT_EQ (cue.getInputGain(), 0.0f);
    EXPECT_FLOAT_EQ (cue.getOutputGain(), 2.0f);
    EXPECT_NEAR (page.getInputGainSlider().proportionOfLengthToValue (0.5), 1.0, 1.0e-9);   // unity in the middle of the travel
}

TEST (GuiAudioRouteCuePage, ACueDeletedWhileItsPageIsOpenLeavesItsPatchEditorInert)
{
    ProcessorPagesRig rig;
    ASSERT_TRUE (rig.ready());
    const auto drumsId = rig.drums->getProcessorId();
    constexpr int hwIn = AudioEngine::Router::hardwareInputNodeId;
    ASSERT_TRUE (rig.router().addConnection (hwIn, drumsId, 0, 0, false));

    auto cue = std::make_unique<AudioRouteCue>();
    AudioRouteEditor page (cue.get(), *rig.model);
    page.getProcessorChooser().chooseItem (drumsId);
    auto& inputs = page.getPatchEditor().getInputs();
    ASSERT_EQ (inputs.getNumChannelRows(), 2);
    ASSERT_TRUE (inputs.getChannelRow (0)->getText().startsWith ("01 - "));

    // Under AddressSanitizer a read of the deleted patch would stop the test: a router change
    // (the rows' texts) and a press on a row (its menu, which would fail the test unscripted).
    cue.reset();
    ASSERT_TRUE (rig.router().addConnection (hwIn, drumsId, 1, 1, true));
    EXPECT_TRUE (pumpUntil ([&] { return inputs.getChannelRow (0)->getText() == "01"; }));

    auto* row = inputs.getChannelRow (1);
    inputs.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                        juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                        0.0f, 0.0f, 0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                        juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::popupMenu), 0);
    EXPECT_TRUE (rig.router().isConnected (hwIn, 1, drumsId, 1)) << "the live routing is not the page's to change";
}

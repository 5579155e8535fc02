// The "Audio" panel of the selected processor on a real model: gain knobs and their typed
// values, what it patches for plug-ins, chains and chained plug-ins, and its empty state.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/ProcessorAudioRoutingEditor.h"

namespace
{
    // A model with two hardware inputs and outputs, a window manager that holds the selection, and
    // one stereo chain to select. A panel under test gets pointers to the window manager and the
    // model, so each test declares the fixture before the panel and the panel is destroyed first.
    struct AudioPanelFixture
    {
        AudioPanelFixture()
        {
            router().setHardwareChannelCounts (2, 2);
            drums = velunor::test::makeStereoChain (chains(), "Drums");
        }

        AudioEngine::Router& router() const   { return model->getAudioCore()->getRouter(); }
        ProcessorManager& manager() const     { return *model->getProcessorManager(); }
        ChainManager& chains() const          { return *manager().getChainManager(); }

        // Selects through the window manager, where the panel reads its selection; a null
        // processor becomes id 0, which means nothing is selected. Dispatching the pending change
        // here lets a test check the panel straight after the call, without pumping messages.
        void select (VnProcessorBase* p)
        {
            windows.selectProcessor (p != nullptr ? (unsigned int) p->getProcessorId() : 0u);
            windows.getSelectionSet().dispatchPendingMessages();
        }

        // Creating a plug-in for a chain and placing it there are two steps: createPlugin gets the
        // chain, insertPlugin then puts the plug-in in. EXPECT is used because ASSERT cannot leave
        // a function that returns a value, so the result may be null and the caller has to check
        // it.
        std::shared_ptr<PluginContainer> addPlugin (const juce::File& file, ProcessorChain* chain = nullptr)
        {
            const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), file);
            auto plugin = manager().createPlugin (type, 0, chain, false);
            EXPECT_NE (plugin, nullptr) << manager().getLastError();

            if (chain != nullptr && plugin != nullptr)
                chain->insertPlugin (plugin, -1);

            return plugin;
        }

        // Members are destroyed from the last to the first: the chain pointer and the window
        // manager, which was given a raw model pointer, go before the model does.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
        std::shared_ptr<ProcessorChain> drums;
    };

    /** Types a text into a value label as the user does (the editor's text, then Return). */
    void typeGainText (juce::Label& label, const juce::String& text)
    {
        // The synchronous notification runs the label's listeners before setText returns. A text
        // equal to the one already shown would notify nobody.
        label.setText (text, juce::sendNotificationSync);
    }
}

//==============================================================================
TEST (GainDecibelTexts, ReadAndWriteTheValueLabels)
{
    // The text is 20 * log10 (gain): a gain of 2 gives 6.02 and 4 gives 12.04. The flag adds the
    // unit, and gain 0, which has no logarithm, is written as -oo.
    EXPECT_EQ (gainToDecibelText (1.0, true), "0.00dB");
    EXPECT_EQ (gainToDecibelText (2.0, true), "6.02dB");
    EXPECT_EQ (gainToDecibelText (4.0, false), "12.04");
    EXPECT_EQ (gainToDecibelText (0.0, true), "-oodB");

    struct Typed { const char* text; std::optional<double> gain; };

    // The way back is 10 ^ (dB / 20): -6 gives 0.50119 and .5 gives 1.0593. +20 gives the full 10,
    // as the reader knows nothing of a knob's upper limit. Silence is a gain of 0, while text
    // without a number gives no value at all, so a caller can tell the two apart.
    for (const auto& t : { Typed { "-6", 0.50119 }, Typed { "+20", 10.0 }, Typed { " 0 dB", 1.0 }, Typed { ".5", 1.0593 },
                           Typed { "-100", 0.0 }, Typed { "-120", 0.0 }, Typed { "-oodB", 0.0 }, Typed { "-inf", 0.0 },
                           Typed { "abc", std::nullopt }, Typed { "", std::nullopt }, Typed { "-", std::nullopt } })
    {
        const auto gain = decibelTextToGain (t.text);
        ASSERT_EQ (gain.has_value(), t.gain.has_value()) << t.text;

        if (gain.has_value())
        {
            EXPECT_NEAR (*gain, *t.gain, 1.0e-4) << t.text;
        }
    }
}

//==============================================================================
TEST (ProcessorAudioRoutingEditor, TypedGainsSetTheProcessorAndTheLabelShowsTheResult)
{
    AudioPanelFixture f;
    ProcessorAudioRoutingEditor panel (&f.windows, f.model.get(), f.commands);
    f.select (f.drums.get());
    ASSERT_TRUE (panel.isEnabled());

    struct Case { const char* typed; float gain; const char* shown; };

    // Each case starts from an input gain of 0.5 (-6.02dB).
    for (const auto& c : { Case { "-6", 0.501187f, "-6.00dB" }, Case { "+20", 4.0f, "12.04dB" }, Case { "-120", 0.0f, "-oodB" },
                           Case { "-oodB", 0.0f, "-oodB" }, Case { "-inf", 0.0f, "-oodB" }, Case { "abc", 0.5f, "-6.02dB" } })
    {
        f.drums->setInputGain (0.5f, false);
        // The reset reaches the label through messages. Typing before it has arrived would let the
        // late update overwrite the typed text.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return panel.getInputGainValueLabel().getText() == "-6.02dB"; })) << c.typed;

        typeGainText (panel.getInputGainValueLabel(), c.typed);
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return std::abs (f.drums->getInputGain() - c.gain) < 1.0e-4f; }))
            << c.typed << ": " << f.drums->getInputGain();
        // For "abc" the wait above is over at once, since the gain never changes; the label is
        // only read after the posted updates have run.
        velunor::test::pumpPostedMessages();
        EXPECT_EQ (panel.getInputGainValueLabel().getText(), c.shown) << c.typed;
        // The knob works in linear gain, not in decibels, so its value is compared with the
        // processor's gain directly.
        EXPECT_NEAR (panel.getInputGainSlider().getValue(), c.gain, 1.0e-4) << c.typed;
    }

    // The output side likewise.
    typeGainText (panel.getOutputGainValueLabel(), "6");
    // 10 ^ (6 / 20) is 1.99526. The input gain checked next is the 0.5 that the last case, "abc",
    // left in place.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return std::abs (f.drums->getOutputGain() - 1.99526f) < 1.0e-4f; }));
    EXPECT_FLOAT_EQ (f.drums->getInputGain(), 0.5f) << "the other knob stays";

    // A gain set elsewhere moves the knob and the label.
    f.drums->setOutputGain (1.0f, false);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return panel.getOutputGainValueLabel().getText() == "0.00dB"; }));
}

TEST (ProcessorAudioRoutingEditor, ShowsWhatTheSelectionPatchesAndItsOwnGains)
{
    AudioPanelFixture f;
    auto standalone = f.addPlugin (velunor::test::TestPlugins::dpfThreeBandEq());
    auto chained = f.addPlugin (velunor::test::TestPlugins::testGain(), f.drums.get());
    ASSERT_TRUE (standalone != nullptr && chained != nullptr);
    // Three different input gains, 2.0 here, 0.25 on the chain and 1.0 on the stand-alone plug-in,
    // show whose gain the knob displays.
    chained->setInputGain (2.0f, false);
    f.drums->setInputGain (0.25f, false);

    ProcessorAudioRoutingEditor panel (&f.windows, f.model.get(), f.commands);
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_FALSE (panel.getBusConfigButton().isVisible());

    struct Case { const char* what; VnProcessorBase* selected; VnProcessorBase* patched; float inputGain; bool ioButton; };

    // For a chained plug-in the two roles part: the knobs show its own gain of 2.0, while the
    // patch belongs to the chain around it. The I/O button appears for the stand-alone plug-in
    // only.
    for (const auto& c : { Case { "a chain", f.drums.get(), f.drums.get(), 0.25f, false },
                           Case { "a stand-alone plug-in", standalone.get(), standalone.get(), 1.0f, true },
                           Case { "a chained plug-in", chained.get(), f.drums.get(), 2.0f, false } })
    {
        f.select (c.selected);
        EXPECT_TRUE (panel.isEnabled()) << c.what;
        EXPECT_EQ (panel.getShownProcessor(), c.selected) << c.what;
        EXPECT_EQ (panel.getPatchedProcessor(), c.patched) << c.what;
        EXPECT_EQ (panel.getBusConfigButton().isVisible(), c.ioButton) << c.what;
        EXPECT_TRUE (panel.getInputGainSlider().isVisible() && panel.getOutputGainSlider().isVisible()) << c.what;
        EXPECT_NEAR (panel.getInputGainSlider().getValue(), c.inputGain, 1.0e-6) << c.what;
        EXPECT_EQ (panel.getPatchComponent().getInputs().getNumChannelRows(), c.patched->getTotalNumInputChannels()) << c.what;
    }

    // A panel made while a processor is selected shows it at once.
    ProcessorAudioRoutingEditor late (&f.windows, f.model.get(), f.commands);
    // The loop ended with the chained plug-in selected, so the new panel patches the chain without
    // a further selection.
    EXPECT_EQ (late.getPatchedProcessor(), f.drums.get());
    EXPECT_TRUE (late.isEnabled());
}

TEST (ProcessorAudioRoutingEditor, DeselectingEmptiesThePanelAndADoubleClickReturnsAKnobToUnity)
{
    AudioPanelFixture f;
    ProcessorAudioRoutingEditor panel (&f.windows, f.model.get(), f.commands);
    f.drums->setInputGain (0.5f, false);
    f.drums->setOutputGain (2.0f, false);

    f.select (f.drums.get());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return panel.getOutputGainValueLabel().getText() == "6.02dB"; }));

    // Deselecting: disabled, knobs at unity, the processor untouched.
    f.select (nullptr);
    velunor::test::pumpPostedMessages();
    EXPECT_FALSE (panel.isEnabled());
    // Moving the knobs to unity must not count as a user's change: the gains of 0.5 and 2.0
    // checked below would otherwise be overwritten with 1.0.
    EXPECT_EQ (panel.getInputGainSlider().getValue(), 1.0);
    EXPECT_EQ (panel.getOutputGainSlider().getValue(), 1.0);
    EXPECT_EQ (panel.getOutputGainValueLabel().getText(), "0.00dB");
    EXPECT_EQ (panel.getPatchComponent().getInputs().getNumChannelRows(), 0);
    EXPECT_FLOAT_EQ (f.drums->getInputGain(), 0.5f);
    EXPECT_FLOAT_EQ (f.drums->getOutputGain(), 2.0f);

    // Selected again, a double click returns the output knob to 0.00dB and writes it.
    f.select (f.drums.get());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return panel.getOutputGainSlider().getValue() == 2.0; }));
    auto& knob = panel.getOutputGainSlider();
    // The handler is called directly with a made-up event of two clicks, so no window or real
    // pointer is needed. The gain is written before the call returns, which is why the checks
    // follow without a wait.
    knob.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                             0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                             juce::Time::getCurrentTime(), 2, false));
    EXPECT_FLOAT_EQ (f.drums->getOutputGain(), 1.0f);
    EXPECT_EQ (panel.getOutputGainValueLabel().getText(), "0.00dB");
    EXPECT_FLOAT_EQ (f.drums->getInputGain(), 0.5f);
}

//==============================================================================
TEST (GuiAudioRoutingPanel, PicturesOfTheLivePanelForAChainAndForAPlugin)
{
    AudioPanelFixture f;
    auto eq = f.addPlugin (velunor::test::TestPlugins::dpfThreeBandEq());
    ASSERT_NE (eq, nullptr);
    // The chain stands between the hardware inputs and the plug-in, and the plug-in feeds a
    // hardware output, so either selection has connections on both its input and its output side
    // to draw.
    f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, f.drums->getProcessorId(), 0, 0, false);
    f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, f.drums->getProcessorId(), 1, 1, false);
    f.router().addConnection (f.drums->getProcessorId(), eq->getProcessorId(), 0, 0, false);
    f.router().addConnection (f.drums->getProcessorId(), eq->getProcessorId(), 1, 0, false);
    f.router().addConnection (eq->getProcessorId(), AudioEngine::Router::hardwareOutputNodeId, 0, 0, false);
    f.drums->setInputGain (0.5f, false);

    // In the dock the panel stands on the panel's dark background; it paints none itself.
    struct DockBackground final : public juce::Component
    {
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xff3b3b3b)); }
    } dock;
    dock.setSize (260, 300);

    ProcessorAudioRoutingEditor panel (&f.windows, f.model.get(), f.commands);
    panel.setSize (260, 300);
    dock.addAndMakeVisible (panel);

    f.select (f.drums.get());
    // Pending updates have to run first, or the picture could show the panel's earlier state. The
    // test checks only that the picture file exists, not what it shows.
    velunor::test::pumpPostedMessages();
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (dock, "audio-panel-chain").existsAsFile());

    f.select (eq.get());
    velunor::test::pumpPostedMessages();
    EXPECT_TRUE (panel.getBusConfigButton().isVisible());
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (dock, "audio-panel-dpf-plugin").existsAsFile());
}

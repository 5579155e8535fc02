// The "Processing States" page on real plug-ins: capturing a processor's switches, a processor
// that went, and the four switches flipping the cue's stored states.
#include <gtest/gtest.h>

#include "cues/PluginStateCue.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/ProcessorCuePagesRig.h"
#include "ui/cues/StateChangeEditor.h"

using velunor::test::TestPlugins;

namespace
{
    // Drives the processor state page against a real model and compares two copies of the same
    // four switches: those stored in the cue and those the page's buttons show. Both copies are
    // turned into text of the same form, so one expected string can be held against either. A
    // choice goes through the page's combo box, and posted messages have to be handled before the
    // comparison means anything. The tests capture from a top-level and from a chained plug-in,
    // choose an id whose processor has gone, and take a picture of the page.
    struct StatePageFixture : velunor::test::ProcessorCuePagesRig
    {
        StatePageFixture()
        {
            amp = add (TestPlugins::dpfThreeBandEq(), "Amp");
            drums = addChain ("Drums", TestPlugins::testGain());
        }

        static void choose (StateChangeEditor& page, int processorId)
        {
            // The synchronous notification runs the box's listeners inside this call; the pump
            // below then handles whatever they posted.
            page.getProcessorChooser().setSelectedId (processorId, juce::sendNotificationSync);
            EXPECT_TRUE (velunor::test::pumpPostedMessages());
        }

        juce::String cueStates() const
        {
            // The power word is always there and the others are appended only when set, in a fixed
            // order: enabled, bypassed and audio-muted gives "on bypass audio-muted".
            return juce::String (cue.getEnableProcessing() ? "on" : "off") + (cue.getBypass() ? " bypass" : "")
                 + (cue.getAudioMute() ? " audio-muted" : "") + (cue.getMidiMute() ? " midi-muted" : "");
        }

        static juce::String shownStates (StateChangeEditor& page)
        {
            return juce::String (page.getPowerButton().getToggleState() ? "on" : "off")
                 + (page.getBypassButton().getToggleState() ? " bypass" : "")
                 + (page.getAudioMuteButton().getToggleState() ? " audio-muted" : "")
                 + (page.getMidiMuteButton().getToggleState() ? " midi-muted" : "");
        }

        std::shared_ptr<PluginContainer> amp;
        std::shared_ptr<ProcessorChain> drums;
        // The page is given a pointer to this cue, so a test declares the fixture before the page
        // and the cue outlives it.
        PluginStateCue cue;
    };
}

TEST (GuiStateChangeEditor, ChoosingAProcessorCapturesItsSwitchesAndChainPluginsCanBeChosen)
{
    StatePageFixture f;
    // Set before the page exists, on the processor and not on the cue, so the cue can only get
    // these states by the capture.
    f.amp->setBypassed (true, false);
    f.amp->setAudioMute (true, false);
    StateChangeEditor page (&f.cue, *f.model);
    // A combo box reports 0 when nothing is selected, which is the start for a cue without a
    // processor.
    EXPECT_EQ (page.getProcessorChooser().getSelectedId(), 0);

    StatePageFixture::choose (page, f.amp->getProcessorId());
    EXPECT_EQ (f.cue.getPluginId(), f.amp->getProcessorId());
    EXPECT_EQ (f.cueStates(), "on bypass audio-muted");
    EXPECT_EQ (StatePageFixture::shownStates (page), "on bypass audio-muted");

    // A plug-in inside a chain is offered and captured like any other.
    auto inside = f.drums->getPlugins().getFirst();
    ASSERT_NE (inside, nullptr);
    // With MIDI mute on as well, all four switches now differ from what was captured from the amp,
    // so a state left over from the first choice would show in the text.
    inside->setProcessingEnabled (false, false);
    inside->setMidiMute (true, false, false);
    StatePageFixture::choose (page, inside->getProcessorId());
    EXPECT_EQ (f.cueStates(), "off midi-muted");
    EXPECT_EQ (StatePageFixture::shownStates (page), "off midi-muted");
}

TEST (GuiStateChangeEditor, AProcessorThatWentKeepsTheStatesAndTheSwitchesStillFlipThem)
{
    StatePageFixture f;
    StateChangeEditor page (&f.cue, *f.model);
    StatePageFixture::choose (page, f.amp->getProcessorId());
    // Bypass is set on the cue alone, so "on bypass" further down can only be the stored state.
    f.cue.setBypass (true, true);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // The item is still in the chooser when its processor goes; choosing it takes the id only.
    auto spare = f.add (TestPlugins::testGain(), "Spare");
    // The page was filled before the spare was added; the refresh puts it into the chooser so that
    // its id can be selected.
    page.refresh();
    // The id has to be read now, because the pointer is emptied before the id is used.
    const auto spareId = spare->getProcessorId();
    f.manager().removePlugin (spare);
    // Removing it from the manager is not enough while the test still holds a shared pointer of
    // its own.
    spare.reset();
    StatePageFixture::choose (page, spareId);
    EXPECT_EQ (f.cue.getPluginId(), spareId);
    EXPECT_EQ (f.cueStates(), "on bypass");
    EXPECT_EQ (page.getProcessorChooser().getSelectedId(), 0) << "refilled without the processor";

    // Each switch flips the stored state, whatever the button showed; two clicks return it.
    struct Case
    {
        IconButton* button;
        const char* afterOne;
    };

    // Each row starts from "on bypass" and changes one word: power gives "off bypass", and the
    // bypass button takes the bypass away and leaves "on".
    const Case cases[] = {
        { &page.getPowerButton(),     "off bypass" },
        { &page.getBypassButton(),    "on" },
        { &page.getAudioMuteButton(), "on bypass audio-muted" },
        { &page.getMidiMuteButton(),  "on bypass midi-muted" },
    };

    for (const auto& c : cases)
    {
        velunor::test::cuePageClickButton (*c.button);
        EXPECT_EQ (f.cueStates(), c.afterOne) << c.button->getName();
        EXPECT_EQ (StatePageFixture::shownStates (page), c.afterOne) << c.button->getName();
        // The second click also restores the start state for the next row.
        velunor::test::cuePageClickButton (*c.button);
        EXPECT_EQ (f.cueStates(), "on bypass") << c.button->getName();
    }
}

TEST (GuiStateChangeEditor, ThePageAsTheUserSeesIt)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    StatePageFixture f;
    f.amp->setBypassed (true, false);
    f.amp->setMidiMute (true, false, false);
    StateChangeEditor page (&f.cue, *f.model);
    StatePageFixture::choose (page, f.amp->getProcessorId());

    // Declared after the page, so the window is destroyed before the page it shows.
    velunor::test::ShownComponent shown (page);
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiStateChangeEditor-captured").existsAsFile())
        << "Amp chosen: power on (green), bypass on (red), audio mute off, MIDI mute on (red)";
}

// The two pages of a MIDI patch cue on real plug-ins and MIDI devices: the label menus through the
// prompt seam, the processor chooser and "Get Current Settings", mute, the recall switches of both
// pages and a key zone learned from a MIDI input.
#include <gtest/gtest.h>

#include <thread>

#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
#include "cues/MidiRouteCue.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/MidiRouteEditor.h"
#include "ui/cues/MidiRouteKeyFilter.h"
#include "ui/cues/ProcessorCuePagesRig.h"

using velunor::test::CuePageHeldKeys;
using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    // These tests work the two pages as a user would and read the result from the cue, whose patch
    // and MIDI settings are separate from the live router and processors. A processor has to be
    // chosen first, which copies its present setup into the cue; before that the input and output
    // labels are disabled. Menus are answered by a script: expectMenuItem() sets the choice, then
    // the page opens the menu and acts on it along with the keys held. This one pin number serves
    // as source and destination in every MIDI connection here.
    constexpr int midiRoutePin = PatchContainer::midiChannelId;

    /** A synthesizer from Debian's dpf-plugins-vst: MIDI in, no MIDI out. */
    juce::File midiRouteKarsSynth()   { return juce::File ("/usr/lib/vst/Kars-vst.so"); }

    // Offers one possible source or target of each sort: three plug-ins, a MIDI input and a MIDI
    // output. None of them is connected at first, neither in the router nor in the cue.
    struct MidiRoutePagesFixture : velunor::test::ProcessorCuePagesRig
    {
        MidiRoutePagesFixture()
        {
            target = add (TestPlugins::testGain(), "Target");
            first = add (TestPlugins::testGain(), "First");
            second = add (TestPlugins::testGain(), "Second");
            keys = model->getMidiHandler()->addInputDevice (-1, -1, "Keys", true);
            pads = model->getMidiHandler()->addOutputDevice (-1, -1, "Pads", true);
        }

        /** Chooses the processor in the page's chooser as the user does. */
        static void choose (MidiRouteEditor& page, const VnProcessorBase& p)
        {
            // The item ids of the chooser are processor ids. The notification is synchronous, and
            // the pump then delivers whatever the page has posted in response.
            page.getProcessorChooser().setSelectedId (p.getProcessorId(), juce::sendNotificationSync);
            EXPECT_TRUE (velunor::test::pumpPostedMessages());
        }

        /** The sources of p's MIDI pin in the cue's patch, by name. */
        juce::String sourcesOf (const VnProcessorBase& p)
        {
            // The order is fixed as Keys, Target, First, Second, whatever the order of connecting.
            // A cue that got Second before First still gives "First,Second".
            juce::StringArray names;

            // Asks the cue and not the router, so a live connection does not show up here.
            if (cue.isConnected (keys->getDeviceId(), midiRoutePin, p.getProcessorId(), midiRoutePin))
                names.add ("Keys");

            // The target is in the list as well, so a processor connected to itself would be
            // noticed.
            for (auto* other : { target.get(), first.get(), second.get() })
                if (cue.isConnected (other->getProcessorId(), midiRoutePin, p.getProcessorId(), midiRoutePin))
                    names.add (other->getName());

            return names.joinIntoString (",");
        }

        std::shared_ptr<PluginContainer> target, first, second;
        std::shared_ptr<MidiInputDevice> keys;
        std::shared_ptr<MidiOutputDevice> pads;
        // Both pages and their tabs work on this object, so it has to outlive them. The tests
        // declare their pages after the fixture for that reason.
        MidiRouteCue cue;
    };
}

//==============================================================================
TEST (GuiMidiRouteCuePages, WithoutAProcessorNoMenuOpensAndAPinThePluginLacksIsNotSupported)
{
    MidiRoutePagesFixture f;
    auto kars = f.add (midiRouteKarsSynth(), "Kars");
    // The checks on "Not supported" mean something only if this plug-in loads and really has a
    // MIDI input and no MIDI output, so the test stops here otherwise.
    ASSERT_NE (kars, nullptr);
    ASSERT_TRUE (kars->hasMidiInput());
    ASSERT_FALSE (kars->hasMidiOutput());

    auto& prompts = ScriptedPrompts::current();
    MidiRouteEditor page (&f.cue, *f.model);

    // PluginId 0: the three texts are clicked as the mouse does and open nothing.
    for (auto* label : { &page.getInputLabel(), &page.getOutputLabel(), &page.getChannelLabel() })
        page.mouseDown (velunor::test::cuePageClick (*label));

    // The count covers the whole test so far, so zero means that none of the three clicks opened a
    // menu.
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), 0);
    EXPECT_FALSE (page.getInputLabel().isEnabled());
    EXPECT_FALSE (page.getOutputLabel().isEnabled());

    // A synthesizer without MIDI output: its output says so and opens nothing.
    MidiRoutePagesFixture::choose (page, *kars);
    EXPECT_EQ (f.cue.getPluginId(), kars->getProcessorId());
    EXPECT_EQ (page.getOutputLabel().getText(), "Not supported");
    EXPECT_FALSE (page.getOutputLabel().isEnabled());
    EXPECT_EQ (page.getInputLabel().getText(), "Not Connected");
    EXPECT_TRUE (page.getInputLabel().isEnabled());
    // Called directly, past the disabled label, to show that the method itself refuses to open a
    // menu for a missing pin.
    page.showOutputMenu();
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), 0);

    // Back to a plug-in with both pins: "Not supported" does not stay behind.
    MidiRoutePagesFixture::choose (page, *f.target);
    EXPECT_EQ (page.getOutputLabel().getText(), "Not Connected");
    EXPECT_TRUE (page.getOutputLabel().isEnabled());
}

TEST (GuiMidiRouteCuePages, InputChoicesReplaceOrWithShiftSumAndNotConnectedRemovesTheFirstSource)
{
    MidiRoutePagesFixture f;
    auto& prompts = ScriptedPrompts::current();
    MidiRouteEditor page (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (page, *f.target);

    // Devices and processors appear in the same menu, with their ids as item ids. The choices 0
    // and -1 are kept for dismissing the menu and for "Not Connected".
    const auto keysId = f.keys->getDeviceId();
    const auto firstId = f.first->getProcessorId();
    const auto secondId = f.second->getProcessorId();

    struct Case
    {
        int heldKeys, choice;
        const char* sources;
        const char* text;
    };

    // Each row starts from the patch the row before has left. With at most one source, a plain
    // choice replaces it. Shift or Ctrl adds the choice to what is there. With two sources, a
    // plain choice of one of them takes it out, so First turns "First,Second" into "Second".
    // Choosing -1 removes one source at a time, so the two sources need two such choices before
    // the label says "Not Connected".
    const Case cases[] = {
        { 0,                                 keysId,   "Keys",         "Keys" },
        { 0,                                 firstId,  "First",        "First MIDI Out" },          // replaces
        { juce::ModifierKeys::shiftModifier, secondId, "First,Second", "Summed from 2 sources" },
        { 0,                                 firstId,  "Second",       "Second MIDI Out" },         // two: toggles out
        { juce::ModifierKeys::ctrlModifier,  firstId,  "First,Second", "Summed from 2 sources" },
        { 0,                                 0,        "First,Second", "Summed from 2 sources" },   // dismissed
        { 0,                                 -1,       "Second",       "Second MIDI Out" },         // the first only
        { 0,                                 -1,       "",             "Not Connected" },
    };

    for (const auto& c : cases)
    {
        // Lives for one pass of the loop, so the keys of one row are not held during the next.
        CuePageHeldKeys held (c.heldKeys);
        // The answer has to be in place before the click, because the menu is answered while it
        // opens.
        prompts.expectMenuItem (c.choice);
        page.mouseDown (velunor::test::cuePageClick (page.getInputLabel()));
        EXPECT_EQ (f.sourcesOf (*f.target), c.sources) << "choice " << c.choice;
        EXPECT_EQ (page.getInputLabel().getText(), c.text) << "choice " << c.choice;
    }

    // The live routing is untouched; the menu ticks what the cue holds and greys a source that
    // the target already feeds (a loop).
    EXPECT_EQ (f.router().getNumSources (f.target->getProcessorId(), midiRoutePin), 0);
    // This connection is made in the live router only. It is what greys Second in the menu below,
    // although the cue's own patch does not have it.
    f.router().connectMidi (f.target->getProcessorId(), secondId, true, false);
    // The cue's input is empty after the last row, so this connects First and gives the menu one
    // item to tick.
    prompts.expectMenuItem (firstId);
    page.showInputMenu();

    juce::StringArray offered;
    // The hook sees the menu as it opens, before the scripted answer is used.
    prompts.onMenu = [&offered] (const juce::PopupMenu& menu) { offered = velunor::test::cuePageMenuItems (menu); };
    // Zero dismisses the menu, so looking at it leaves the patch as it was.
    prompts.expectMenuItem (0);
    page.showInputMenu();
    // The hook refers to a local list, and the prompts object is not owned by this function, so
    // the hook must not stay set after the list is gone.
    prompts.onMenu = nullptr;
    // A star marks a ticked item and a minus a greyed one. The target itself is not offered as its
    // own source.
    EXPECT_EQ (offered, juce::StringArray ({ "Not Connected", "Keys", "Other Plugins", "*First MIDI Output", "-Second MIDI Output" }));
}

TEST (GuiMidiRouteCuePages, OutputChoicesSplitAndNotConnectedRemovesEveryDestination)
{
    MidiRoutePagesFixture f;
    auto& prompts = ScriptedPrompts::current();
    MidiRouteEditor page (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (page, *f.target);
    const auto targetId = f.target->getProcessorId();

    prompts.expectMenuItem (f.pads->getDeviceId());
    page.showOutputMenu();
    EXPECT_EQ (page.getOutputLabel().getText(), "Pads");

    {
        // Shift is held for both choices, so First and Second join Pads and the label counts three
        // targets.
        CuePageHeldKeys held (juce::ModifierKeys::shiftModifier);
        prompts.expectMenuItem (f.first->getProcessorId());
        page.showOutputMenu();
        prompts.expectMenuItem (f.second->getProcessorId());
        page.showOutputMenu();
    }

    EXPECT_EQ (page.getOutputLabel().getText(), "Split to 3 targets");
    prompts.expectMenuItem (f.first->getProcessorId());   // several: a plain choice toggles it out
    page.showOutputMenu();
    // First is gone, which leaves Pads and Second.
    EXPECT_EQ (page.getOutputLabel().getText(), "Split to 2 targets");
    EXPECT_TRUE (f.cue.isConnected (targetId, midiRoutePin, f.pads->getDeviceId(), midiRoutePin));

    // On the output side one such choice removes both remaining destinations, unlike the input
    // side, where it takes out only the first source.
    prompts.expectMenuItem (-1);
    page.showOutputMenu();
    EXPECT_EQ (page.getOutputLabel().getText(), "Not Connected");
    EXPECT_EQ (f.cue.getMidiPatch().getNumDestinations (targetId, midiRoutePin), 0);
}

TEST (GuiMidiRouteCuePages, ChannelChoicesReplaceOrWithCtrlAdd)
{
    MidiRoutePagesFixture f;
    auto& prompts = ScriptedPrompts::current();
    MidiRouteEditor page (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (page, *f.target);
    // Choosing Target has copied its channel setting into the cue, and that setting is "All".
    EXPECT_EQ (page.getChannelLabel().getText(), "All");

    struct Case
    {
        int heldKeys, choice;
        const char* text;
        const char* ticked;
    };

    // The rows run in sequence. A plain choice replaces the channels, so 3 drops both 5 and 9,
    // while Ctrl adds to them. Item 99 stands for "All". The text for several channels ends with a
    // space, the text for one does not.
    const Case cases[] = {
        { 0,                                5,  "5",    "5" },
        { juce::ModifierKeys::ctrlModifier, 9,  "5 9 ", "5,9" },
        { 0,                                3,  "3",    "3" },
        { 0,                                99, "All",  "All" },
    };

    for (const auto& c : cases)
    {
        {
            // The inner block ends the held keys before the menu is opened again below to read its
            // ticks.
            CuePageHeldKeys held (c.heldKeys);
            prompts.expectMenuItem (c.choice);
            page.mouseDown (velunor::test::cuePageClick (page.getChannelLabel()));
        }

        EXPECT_EQ (page.getChannelLabel().getText(), c.text) << "choice " << c.choice;

        juce::StringArray ticked;
        // Collects the ticked items without their star, so the menu can be compared with the
        // label: both have to show the same channels.
        prompts.onMenu = [&ticked] (const juce::PopupMenu& menu)
        {
            for (auto& item : velunor::test::cuePageMenuItems (menu))
                if (item.startsWith ("*"))
                    ticked.add (item.substring (1));
        };
        prompts.expectMenuItem (0);
        page.showChannelMenu();
        prompts.onMenu = nullptr;
        EXPECT_EQ (ticked.joinIntoString (","), c.ticked) << "choice " << c.choice;
    }

    // The choices went into the cue's own copy of the settings, so the processor still has all
    // channels on.
    EXPECT_TRUE (f.target->isMidiChannelEnabled (99)) << "the processor keeps its own channels";
}

TEST (GuiMidiRouteCuePages, ChoosingAProcessorAndGetCurrentSettingsTakeItsPresentSetup)
{
    MidiRoutePagesFixture f;
    auto& prompts = ScriptedPrompts::current();
    const auto firstId = f.first->getProcessorId();

    // First, live: fed by Keys, feeding Pads, on channel 7, thru on, MIDI-muted.
    f.router().connectMidi (f.keys->getDeviceId(), firstId, true, false);
    f.router().connectMidiReplacingOutput (firstId, f.pads->getDeviceId(), true, false);
    f.first->getMidiProperties().selectChannel (7, true, 0);
    f.first->getMidiProperties().setMidiThru (true);
    f.first->setMidiMute (true, false, false);

    MidiRouteEditor page (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (page, *f.target);
    // Gives the cue a source for Target that differs from any live connection. The next choice of
    // a processor has to remove it, which the empty source list below proves.
    prompts.expectMenuItem (f.second->getProcessorId());
    page.showInputMenu();
    EXPECT_EQ (f.sourcesOf (*f.target), "Second");

    // Another processor replaces the cue's patch and settings by its own.
    MidiRoutePagesFixture::choose (page, *f.first);
    // The choice has taken over the patch on both sides as well as channel, thru and mute, so the
    // cue now matches the live state set up above.
    EXPECT_EQ (f.cue.getPluginId(), firstId);
    EXPECT_EQ (f.sourcesOf (*f.target), "");
    EXPECT_EQ (f.sourcesOf (*f.first), "Keys");
    EXPECT_TRUE (f.cue.isConnected (firstId, midiRoutePin, f.pads->getDeviceId(), midiRoutePin));
    EXPECT_EQ (page.getInputLabel().getText(), "Keys");
    EXPECT_EQ (page.getOutputLabel().getText(), "Pads");
    EXPECT_EQ (page.getChannelLabel().getText(), "7");
    EXPECT_TRUE (page.getThruButton().getToggleState());
    EXPECT_TRUE (page.getMuteButton().getToggleState());

    // The processor changes; "Get Current Settings" takes it again.
    f.router().disconnectMidiOutput (firstId, false);
    f.first->getMidiProperties().selectChannel (2, true, 0);
    f.first->setMidiMute (false, false, false);
    // The cue holds a copy of the earlier state, and this click fetches the processor's present
    // one over it.
    velunor::test::cuePageClickButton (page.getSettingsButton());
    EXPECT_EQ (page.getOutputLabel().getText(), "Not Connected");
    EXPECT_EQ (page.getInputLabel().getText(), "Keys");
    EXPECT_EQ (page.getChannelLabel().getText(), "2");
    EXPECT_FALSE (page.getMuteButton().getToggleState());
    EXPECT_FALSE (f.cue.getMidiProperties().isMidiMuted());
}

TEST (GuiMidiRouteCuePages, MuteTwiceReturnsAndBothPagesShowTheSameRecallSwitches)
{
    MidiRoutePagesFixture f;
    // Both pages are open on the same cue, so a switch clicked on one has to show on the other
    // without being opened again.
    MidiRouteEditor routing (&f.cue, *f.model);
    MidiRouteKeyFilter zones (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (routing, *f.target);

    // Mute flips the cue's flag (red while set), a second click flips it back.
    auto& mute = routing.getMuteButton();
    EXPECT_FALSE (f.cue.getMidiProperties().isMidiMuted());
    velunor::test::cuePageClickButton (mute);
    EXPECT_TRUE (f.cue.getMidiProperties().isMidiMuted());
    EXPECT_TRUE (mute.getToggleState());
    // The button draws this colour only while its toggle state is on, so it is checked together
    // with that state.
    EXPECT_EQ (mute.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffff097a));
    velunor::test::cuePageClickButton (mute);
    EXPECT_FALSE (f.cue.getMidiProperties().isMidiMuted());
    EXPECT_FALSE (mute.getToggleState());

    // Each switch writes its flag; the filter and key-zone switches of both pages agree.
    struct Case
    {
        juce::ToggleButton* clicked;
        std::function<bool()> flag;
    };

    // Four switches are clicked on the routing page and the last one on the key-zone page, so that
    // agreement can be checked in both directions afterwards.
    const Case cases[] = {
        { routing.findRecallButton ("recallPatchBtn"),  [&] { return f.cue.getRecallPatch(); } },
        { routing.findRecallButton ("recallMuteBtn"),   [&] { return f.cue.getRecallMute(); } },
        { routing.findRecallButton ("recallModBtn"),    [&] { return f.cue.getRecallModifiers(); } },
        { routing.findRecallButton ("recallFilterBtn"), [&] { return f.cue.getRecallFilters(); } },
        { &zones.getRecallZonesButton(),                [&] { return f.cue.getRecallZones(); } },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.clicked, nullptr);
        // A new cue recalls everything. Starting from true is what makes the false after the click
        // a proof that the click wrote this flag.
        ASSERT_TRUE (c.flag());
        velunor::test::cuePageClickButton (*c.clicked);
        EXPECT_FALSE (c.flag()) << c.clicked->getName();
        EXPECT_FALSE (c.clicked->getToggleState()) << c.clicked->getName();
    }

    // Neither of these two buttons was clicked itself: the filter switch was changed on the
    // routing page and the zone switch on the key-zone page.
    EXPECT_FALSE (zones.getRecallFilterButton().getToggleState());
    EXPECT_FALSE (routing.findRecallButton ("recallZonesBtn")->getToggleState());
    // The loop left the filter flag off, so this click turns it on again, this time from the other
    // page.
    velunor::test::cuePageClickButton (zones.getRecallFilterButton());
    EXPECT_TRUE (f.cue.getRecallFilters());
    EXPECT_TRUE (routing.findRecallButton ("recallFilterBtn")->getToggleState());
}

TEST (GuiMidiRouteCuePages, AKeyZoneLimitIsLearnedFromAMidiInputIntoTheCue)
{
    MidiRoutePagesFixture f;
    MidiRouteKeyFilter zones (&f.cue, *f.model);
    auto& keyZone = zones.getKeyZoneTab();
    // The addresses are compared, not the contents: the tabs edit the cue's own settings in place,
    // so nothing has to be copied back.
    EXPECT_EQ (keyZone.getMidiProperties(), &f.cue.getMidiProperties());
    EXPECT_EQ (zones.getFilterTab().getMidiProperties(), &f.cue.getMidiProperties());
    // The full range of MIDI notes, 0 to 127, with note 60 written as C4.
    EXPECT_EQ (keyZone.getZoneText(), "C-1 - G9");

    // Puts the lower limit into learning, so the next note to arrive sets it.
    velunor::test::cuePageClickButton (keyZone.getLowerButton());
    ASSERT_TRUE (f.cue.getMidiProperties().getKeyZone().isLearning());

    // A note arrives on the Keys input, on a MIDI thread of its own as a port delivers it.
    std::thread port ([&f] { f.keys->handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)); });
    // The thread is joined before waiting, so the note has been handed over by then and the wait
    // is only for what follows from it on this thread.
    port.join();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! f.cue.getMidiProperties().getKeyZone().isLearning(); }));
    EXPECT_EQ (f.cue.getMidiProperties().getKeyZone().getLowerNote(), 60);
    // The text is waited for separately, because the page may catch up later than the cue. Note 60
    // as the lower limit turns "C-1 - G9" into "C4 - G9".
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return keyZone.getZoneText() == "C4 - G9"; })) << keyZone.getZoneText();
    EXPECT_FALSE (keyZone.getLowerButton().getToggleState());
    // The note set the limit in the cue alone; the plug-in's own key zone still starts at note 0.
    EXPECT_EQ (f.target->getMidiProperties().getKeyZone().getLowerNote(), 0) << "no processor learned it";
}

TEST (GuiMidiRouteCuePages, ThePagesAsTheUserSeesThem)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    MidiRoutePagesFixture f;
    auto& prompts = ScriptedPrompts::current();
    MidiRouteEditor routing (&f.cue, *f.model);
    MidiRoutePagesFixture::choose (routing, *f.target);

    // The first source is a plain choice. The second is made with Shift held, so Keys is added to
    // First instead of replacing it.
    prompts.expectMenuItem (f.first->getProcessorId());
    routing.showInputMenu();
    {
        CuePageHeldKeys held (juce::ModifierKeys::shiftModifier);
        prompts.expectMenuItem (f.keys->getDeviceId());
        routing.showInputMenu();
    }
    prompts.expectMenuItem (f.pads->getDeviceId());
    routing.showOutputMenu();
    // The item id is the channel number, so this picks channel 5 alone.
    prompts.expectMenuItem (5);
    routing.showChannelMenu();
    velunor::test::cuePageClickButton (routing.getMuteButton());

    velunor::test::ShownComponent shown (routing);
    // The test checks only that the picture was written; the message tells a person what it should
    // show.
    const auto shot = velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiMidiRouteCuePages-routing");
    EXPECT_TRUE (shot.existsAsFile()) << "Target summed from First and Keys, to Pads, channel 5, muted";

    MidiRouteKeyFilter zones (&f.cue, *f.model);
    // Placed 640 to the right, as the window of the routing page is still open.
    velunor::test::ShownComponent shownZones (zones, { 640, 0 });
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shownZones.getWindow(), "GuiMidiRouteCuePages-keyzones").existsAsFile());
}

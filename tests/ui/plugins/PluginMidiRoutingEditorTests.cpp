// The "MIDI" panel of the selected processor: its menus through the prompt seam, its connection
// and channel texts, mute, thru, the activity light and the three tabs.
#include <gtest/gtest.h>

#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"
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
#include "ui/panels/MIDILedMeter.h"
#include "ui/plugins/PluginMidiRoutingEditor.h"
#include "ui/plugins/PluginWindowManager.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    /** Holds modifier keys down for the menu results handled while it lives. */
    struct MidiPanelHeldKeys
    {
        // Writes JUCE's global modifier state, so all code that reads currentModifiers sees these
        // keys until the guard goes out of scope. A plain 0 stands for no key held.
        explicit MidiPanelHeldKeys (int flags)   { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
        // Clears the modifiers instead of putting earlier ones back, so guards are not to be
        // nested: the inner one would release the keys of the outer one too.
        ~MidiPanelHeldKeys()                     { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    // A model with three plug-ins of one type outside any chain, one MIDI input and one MIDI
    // output, and no connections made yet. The tests build their panel after the fixture, so the
    // panel is destroyed first, while the router and window manager it was given still exist.
    struct MidiPanelFixture
    {
        // The scan has to come first, since makePlugin creates each instance from gainType.
        MidiPanelFixture()
        {
            gainType = velunor::test::scanPluginType (*model->getPluginTypeManager(), TestPlugins::testGain());
            target = makePlugin ("Target");
            first = makePlugin ("First");
            second = makePlugin ("Second");
            keys = model->getMidiHandler()->addInputDevice (-1, -1, "Keys", true);
            pads = model->getMidiHandler()->addOutputDevice (-1, -1, "Pads", true);
        }

        // The null chain makes a free-standing plug-in; the test for chain members passes a chain
        // in that place. The check is an EXPECT because a gtest ASSERT cannot be used in a
        // function that returns a value.
        std::shared_ptr<PluginContainer> makePlugin (const juce::String& name)
        {
            auto plugin = manager().createPlugin (gainType, 0, nullptr, false);
            EXPECT_NE (plugin, nullptr) << manager().getLastError();
            plugin->setName (name, false);
            return plugin;
        }

        // A selection is announced by a change message that would normally arrive later.
        // Dispatching it here means the panel already shows the new processor when this returns,
        // so callers can check its texts on the next line.
        void select (const VnProcessorBase& p)
        {
            windows.selectProcessor ((unsigned int) p.getProcessorId());
            windows.getSelectionSet().dispatchPendingMessages();
        }

        /** The router's change message has reached the panel. */
        void deliver()
        {
            // The router's own pending change is delivered directly, then whatever is waiting in
            // the message queue, including messages posted in response to that change.
            router().dispatchPendingMessages();
            ASSERT_TRUE (velunor::test::pumpPostedMessages());
        }

        // Asks the router and not the panel, so a test can compare the real connections with the
        // text shown. Names come in the fixed order Keys, First, Second, whatever order they were
        // connected in: Keys added after Second still gives "Keys,Second".
        juce::String sourcesOf (const VnProcessorBase& p) const
        {
            juce::StringArray names;
            const auto pin = AudioEngine::Router::midiChannelIndex;

            if (router().isConnected (keys->getDeviceId(), pin, p.getProcessorId(), pin))
                names.add ("Keys");

            for (auto* other : { first.get(), second.get() })
                if (router().isConnected (other->getProcessorId(), pin, p.getProcessorId(), pin))
                    names.add (other->getName());

            return names.joinIntoString (",");
        }

        AudioEngine::Router& router() const   { return model->getAudioCore()->getRouter(); }
        ProcessorManager& manager() const     { return *model->getProcessorManager(); }

        // Declared before the window manager, which is built from it, and before the plug-ins and
        // devices. Members are destroyed in reverse order, so these let go of their objects while
        // the fixture still holds the model.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
        juce::PluginDescription gainType;
        std::shared_ptr<PluginContainer> target, first, second;
        std::shared_ptr<MidiInputDevice> keys;
        std::shared_ptr<MidiOutputDevice> pads;
    };
}

//==============================================================================
TEST (PluginMidiRoutingEditor, APlainChoiceReplacesTheSourcesAndShiftOrSeveralSourcesToggleOne)
{
    MidiPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    // Built with nothing selected, so the checks below see the empty state: disabled, with dashes
    // for both texts.
    PluginMidiRoutingEditor panel (&f.windows, f.model.get(), &f.router(), f.commands);
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_EQ (panel.getInputText(), "--");
    EXPECT_EQ (panel.getChannelText(), "--");

    f.select (*f.target);
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_EQ (panel.getInputText(), "Not Connected");

    const auto keysId = f.keys->getDeviceId();
    const auto firstId = f.first->getProcessorId();
    const auto secondId = f.second->getProcessorId();

    // The choice is a menu item id: the device or processor id of a source, -1 for "Not Connected"
    // or 0 for a menu closed without a choice.
    struct Case
    {
        int heldKeys, choice;
        const char* sources;
        const char* text;
    };

    const Case cases[] = {
        { 0,                                keysId,   "Keys",                "Keys" },
        { 0,                                firstId,  "First",               "First MIDI Out" },   // replaces
        { juce::ModifierKeys::shiftModifier, secondId, "First,Second",        "Summed from 2 sources" },
        { juce::ModifierKeys::shiftModifier, firstId,  "Second",              "Second MIDI Out" },  // ticked: removed
        { juce::ModifierKeys::ctrlModifier,  keysId,   "Keys,Second",         "Summed from 2 sources" },
        { juce::ModifierKeys::shiftModifier, firstId,  "Keys,First,Second",   "Summed from 3 sources" },
        { 0,                                keysId,   "First,Second",        "Summed from 2 sources" },  // several: removed
        { 0,                                0,        "First,Second",        "Summed from 2 sources" },  // dismissed
        { 0,                                -1,       "",                    "Not Connected" },
    };

    // The rows build on each other, so their order matters: each starts with the connections the
    // one before left. The seventh, for example, chooses Keys without a key held while three
    // sources are connected; it removes Keys alone and leaves First and Second, where with a
    // single source it would have replaced it.
    for (const auto& c : cases)
    {
        MidiPanelHeldKeys held (c.heldKeys);
        // The answer has to be queued before the menu is shown, because showInputMenu takes it
        // during the call.
        prompts.expectMenuItem (c.choice);
        panel.showInputMenu();
        f.deliver();
        EXPECT_EQ (f.sourcesOf (*f.target), c.sources) << "choice " << c.choice;
        EXPECT_EQ (panel.getInputText(), c.text) << "choice " << c.choice;
    }

    // The menu offers the devices and the other plug-ins, the connected ones ticked.
    f.router().connectMidi (firstId, f.target->getProcessorId(), true, false);
    // The last case left no sources, so First is the one item that may be ticked below.
    juce::StringArray offered;
    // The callback refers to the local list, and the prompts object is shared, so it is taken off
    // again right after the menu has been seen.
    prompts.onMenu = [&offered] (const juce::PopupMenu& menu)
    {
        // The iterator does not go into submenus unless asked to, so the list holds the top level
        // only. A ticked item gets a star in front of its text.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            offered.add ((it.getItem().isTicked ? "*" : "") + it.getItem().text.trim());
    };
    // Closing the menu without a choice lets the test read the items and leave the connections
    // alone.
    prompts.expectMenuItem (0);
    panel.showInputMenu();
    prompts.onMenu = nullptr;
    // Target is missing from the list: a plug-in is not offered as its own source.
    EXPECT_EQ (offered, juce::StringArray ({ "Not Connected", "Keys", "Other Plugins", "*First MIDI Output", "Second MIDI Output" }));
}

TEST (PluginMidiRoutingEditor, OutputsChannelsMuteAndThruFollowTheShownProcessor)
{
    MidiPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    PluginMidiRoutingEditor panel (&f.windows, f.model.get(), &f.router(), f.commands);
    EXPECT_EQ (panel.getHeight(), 362);
    f.select (*f.target);

    // Outputs: a plain choice replaces, Shift adds, "Not Connected" clears.
    const auto pin = AudioEngine::Router::midiChannelIndex;
    const auto targetId = f.target->getProcessorId();
    prompts.expectMenuItem (f.pads->getDeviceId());
    panel.showOutputMenu();
    f.deliver();
    EXPECT_EQ (panel.getOutputText(), "Pads");

    {
        // The key is needed only while the menu result is handled, which happens inside
        // showOutputMenu, so the guard can end before the router's change is delivered.
        MidiPanelHeldKeys held (juce::ModifierKeys::shiftModifier);
        prompts.expectMenuItem (f.first->getProcessorId());
        panel.showOutputMenu();
    }

    f.deliver();
    EXPECT_EQ (panel.getOutputText(), "Split to 2 targets");
    // Pads is still connected next to First, so Shift added a target and did not swap one for the
    // other.
    EXPECT_TRUE (f.router().isConnected (targetId, pin, f.pads->getDeviceId(), pin));
    prompts.expectMenuItem (-1);
    panel.showOutputMenu();
    f.deliver();
    EXPECT_EQ (panel.getOutputText(), "Not Connected");
    EXPECT_EQ (f.router().getNumDestinations (targetId, pin), 0);

    // Channels: a plain choice is the only channel, Shift adds, five make "Multiple", "All" empties.
    struct ChannelCase
    {
        int heldKeys, choice;
        const char* text;
    };

    const ChannelCase channels[] = {
        { 0, 5, "5" },
        { juce::ModifierKeys::shiftModifier, 7, "5 7 " },
        { juce::ModifierKeys::ctrlModifier, 9, "5 7 9 " },
        { juce::ModifierKeys::shiftModifier, 10, "5 7 9 10 " },
        { juce::ModifierKeys::shiftModifier, 11, "Multiple" },
        { 0, 99, "All" },
        { 0, 0, "All" },
    };

    // These rows build on each other too: 5, then 7, 9 and 10 are collected, and 11 as the fifth
    // turns the text into "Multiple". A lone channel has no trailing space, while a list of two to
    // four has one after each number. Nothing is delivered in between, as the text is right as
    // soon as the menu call returns.
    for (const auto& c : channels)
    {
        MidiPanelHeldKeys held (c.heldKeys);
        prompts.expectMenuItem (c.choice);
        panel.showChannelMenu();
        EXPECT_EQ (panel.getChannelText(), c.text) << "channel " << c.choice;
        EXPECT_EQ (f.target->getMidiChannelsText(), c.text);
    }

    // Mute both ways; with Ctrl the other plug-ins outside chains take the opposite state.
    f.first->setMidiMute (true, false, false);
    // triggerClick only posts the click, so the state changes once the message queue has been
    // pumped.
    panel.getMuteButton().triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (f.target->isMidiMuted());
    EXPECT_TRUE (panel.getMuteButton().getToggleState());
    EXPECT_TRUE (f.first->isMidiMuted()) << "a plain click touches no other";

    {
        // Unlike with the menus, the guard has to live through the pump: the click is handled
        // there, and by then the key must still be down to count.
        MidiPanelHeldKeys held (juce::ModifierKeys::ctrlModifier);
        panel.getMuteButton().triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }

    // Target was muted by the click before, so this one unmutes it and the opposite state for the
    // others is muted. First was muted already.
    EXPECT_FALSE (f.target->isMidiMuted());
    EXPECT_TRUE (f.first->isMidiMuted());
    EXPECT_TRUE (f.second->isMidiMuted());

    // The synchronous notification runs the button's handlers inside this call, so no pump is
    // needed before the check.
    panel.getThruButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (f.target->getMidiProperties().isMidiThru());

    // Another processor shows its own state.
    f.select (*f.second);
    // Second was muted by the Ctrl click above, while thru was switched on for Target only, so the
    // two buttons have to differ between the processors.
    EXPECT_TRUE (panel.getMuteButton().getToggleState());
    EXPECT_FALSE (panel.getThruButton().getToggleState());
    f.select (*f.target);
    EXPECT_FALSE (panel.getMuteButton().getToggleState());
    EXPECT_TRUE (panel.getThruButton().getToggleState());

    // A tab switched off keeps its height in the panel once the change message came.
    f.target->getMidiProperties().getKeyZone().setEnabled (true, 1);
    f.target->getMidiProperties().getModifiers().setEnabled (false, false, 1);
    f.target->getMidiProperties().dispatchPendingMessages();
    EXPECT_EQ (panel.getModifiersTab().getHeight(), 80);
    EXPECT_EQ (panel.getKeyZoneTab().getHeight(), 80);
    EXPECT_EQ (panel.getFilterTab().getHeight(), 66);
    // No limits were set, so the zone covers all notes. With 60 as C4 the octave is the note
    // divided by 12, less one: note 0 is C-1, and 127 is 10 octaves and 7 semitones, which gives
    // G9.
    EXPECT_EQ (panel.getKeyZoneTab().getZoneText(), "C-1 - G9");
    // Compares addresses: the tab works on the processor's own properties, not on a copy.
    EXPECT_EQ (panel.getKeyZoneTab().getMidiProperties(), &f.target->getMidiProperties());

    // With nothing selected the tabs show nothing.
    f.windows.selectProcessor (0);
    f.windows.getSelectionSet().dispatchPendingMessages();
    // The tab has to drop its pointer along with the selection, or it would go on pointing into a
    // processor that is no longer shown.
    EXPECT_EQ (panel.getKeyZoneTab().getMidiProperties(), nullptr);
    EXPECT_EQ (panel.getInputText(), "--");
    EXPECT_FALSE (panel.isEnabled());
}

TEST (PluginMidiRoutingEditor, APlugInInsideAChainHasNoMidiPinsOfItsOwnAndTheLightShowsMidiThatPasses)
{
    MidiPanelFixture f;
    auto chain = velunor::test::makeStereoChain (*f.manager().getChainManager(), "Keys Chain");
    auto member = f.manager().createPlugin (f.gainType, 0, chain.get(), false);
    ASSERT_NE (member, nullptr);
    chain->insertPlugin (member, -1);

    // A second member of the chain, needed to see whom a Ctrl click on Mute reaches.
    auto neighbour = f.manager().createPlugin (f.gainType, 0, chain.get(), false);
    ASSERT_NE (neighbour, nullptr);
    chain->insertPlugin (neighbour, -1);

    PluginMidiRoutingEditor panel (&f.windows, f.model.get(), &f.router(), f.commands);
    f.select (*member);
    EXPECT_EQ (panel.getInputText(), "Not supported");
    EXPECT_FALSE (panel.getInputLabel().isEnabled());
    EXPECT_EQ (panel.getOutputText(), "Not supported");
    EXPECT_FALSE (panel.getOutputLabel().isEnabled());

    // Ctrl on Mute: the other plug-ins of the same chain take the opposite state, none outside it.
    {
        MidiPanelHeldKeys held (juce::ModifierKeys::ctrlModifier);
        panel.getMuteButton().triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }

    EXPECT_TRUE (member->isMidiMuted());
    EXPECT_FALSE (neighbour->isMidiMuted());
    EXPECT_FALSE (f.target->isMidiMuted());

    {
        // The second click is the telling one: it unmutes the member, so the others it reaches
        // become muted. The neighbour does, and Target, outside the chain, stays as it was.
        MidiPanelHeldKeys held (juce::ModifierKeys::ctrlModifier);
        panel.getMuteButton().triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }

    EXPECT_FALSE (member->isMidiMuted());
    EXPECT_TRUE (neighbour->isMidiMuted());
    EXPECT_FALSE (f.target->isMidiMuted());

    f.select (*chain);
    EXPECT_EQ (panel.getInputText(), "Not Connected") << "the chain has the MIDI pins";
    EXPECT_TRUE (panel.getInputLabel().isEnabled());

    // A block with a note through the shown plug-in lights the LED.
    f.select (*f.target);
    auto* instance = f.target->getPlugin();
    ASSERT_NE (instance, nullptr);
    // Prepared for the same 256 samples as the block processed below.
    f.target->prepareToPlay (48000.0, 256);
    // Inputs and outputs share one buffer, so it needs as many channels as the larger of the two.
    // With 1 input and 2 outputs that is 2, which is also the least it gets.
    juce::AudioBuffer<float> audio (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 256);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    auto& led = panel.getLed();
    // The test ticks the light by hand instead of waiting for a timer. This first tick shows it
    // dark before any MIDI has passed, so the lit state after the block can only come from the
    // note.
    led.tick();
    EXPECT_FALSE (led.isActive());
    f.target->processBlock (audio, midi);
    led.tick();
    EXPECT_TRUE (led.isActive());
}

// Checks that both pictures were written, not what they look like. All the state is set before the
// panel exists, so no change messages have to be dispatched for it.
TEST (GuiPluginMidiRoutingEditor, ThePanelWithAProcessorAndItsTabs)
{
    MidiPanelFixture f;
    f.router().connectMidi (f.keys->getDeviceId(), f.target->getProcessorId(), true, false);
    f.target->selectMidiChannel (5, true, false, false);
    auto& props = f.target->getMidiProperties();
    props.getModifiers().setEnabled (true, false, 0);
    props.getModifiers().setTranspose (-12, false, 0);
    props.getKeyZone().setEnabled (true, 0);
    props.getKeyZone().setLowerNote (36, 0);
    props.getFilter().setEnabled (true, 0);
    props.getFilter().addEntry ({ 3, 0, 0, 127, 7 }, 0);

    PluginMidiRoutingEditor panel (&f.windows, f.model.get(), &f.router(), f.commands);
    f.select (*f.target);
    velunor::test::ShownComponent shown (panel, { 100, 100 });
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiPluginMidiRoutingEditor-testGain").existsAsFile());

    // The same window is used again, so the second picture shows the panel after it has lost its
    // processor, not a newly built one.
    f.windows.selectProcessor (0);
    f.windows.getSelectionSet().dispatchPendingMessages();
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiPluginMidiRoutingEditor-empty").existsAsFile());
}

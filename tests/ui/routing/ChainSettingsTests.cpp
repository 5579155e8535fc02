// The "Chain Settings" dialog, its colour palette and the delay and multiple-chains selectors:
// layouts with and without the link, the side-chain bus, Cancel, the record kept when the
// several-chains part is hidden, the layout menus' groups, the delay modes applied at once, and
// new chains made through the dialog's own components on the JACK dummy server.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/ChainSettingsComp.h"
#include "ui/routing/ChainViewRig.h"
#include "ui/routing/ColourPalettePicker.h"
#include "ui/routing/DelayCompSelector.h"

using namespace velunor::test;

namespace
{
    // Depth-first search of all descendants by component name or component id. A match of another
    // type is not returned, but its own children are still searched. The result is null when
    // nothing fits, and the first match in child order wins, so names need to be unique within the
    // dialog.
    template <typename Type>
    Type* chainSettingsChild (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name || child->getComponentID() == name)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

            if (auto* found = chainSettingsChild<Type> (*child, name))
                return found;
        }

        return nullptr;
    }

    /** Runs the action of the combo's menu item with that text, as a pick in the menu would. */
    bool chainSettingsPick (juce::ComboBox& combo, const juce::String& text)
    {
        // `true` makes the iterator enter submenus, so grouped layouts can be picked as well. An
        // entry without an action, such as a submenu's title, is passed over. No menu is opened,
        // and the action has run by the time this returns true; false means no entry had the text.
        for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
        {
            if (it.getItem().text == text && it.getItem().action)
            {
                it.getItem().action();
                return true;
            }
        }

        return false;
    }

    // Builds a record with the given buses and leaves the other fields at their defaults. Input
    // bus 0 is the main one and bus 1 the side chain; either array may be empty, and the tests use
    // that as a case of its own.
    ProcessorChain::ChainSettings chainSettingsRecord (juce::Array<juce::AudioChannelSet> inputs, juce::Array<juce::AudioChannelSet> outputs)
    {
        ProcessorChain::ChainSettings s;
        s.chainName = "Keys";
        s.busesLayout.inputBuses = inputs;
        s.busesLayout.outputBuses = outputs;
        return s;
    }

    // Finds the dialog among the desktop's top-level windows by the type of its content. It
    // returns null when none is open, so callers can wait for the dialog to appear and also for it
    // to close.
    ChainSettingsComp* openChainSettingsDialog()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (auto* content = dynamic_cast<ChainSettingsComp*> (window->getContentComponent()))
                    return content;

        return nullptr;
    }
}

//==============================================================================
TEST (GuiChainSettings, ThePaletteHasTheHueSpacedColoursAndAClickSelectsOne)
{
    // In each colour the largest component is 0xff and the smallest 0x33, so the hue alone
    // changes. It moves by 360 / 17, about 21.2 degrees, starting one step away from red: the
    // first entry has green 0x7b, and (123 - 51) / 204 * 60 = 21.2. The last entry is one step
    // short of red again, so pure red is missing from the palette.
    const juce::uint32 expected[16] = {
        0xffff7b33, 0xffffc333, 0xfff3ff33, 0xffabff33,
        0xff63ff33, 0xff33ff4b, 0xff33ff93, 0xff33ffdb,
        0xff33dbff, 0xff3393ff, 0xff334bff, 0xff6333ff,
        0xffab33ff, 0xfff333ff, 0xffff33c3, 0xffff337b,
    };

    ColourPalettePicker picker (4, 4);
    picker.setSize (300, 300);
    ASSERT_EQ (picker.getNumButtons(), 16);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (picker.getButton (i)->getColour().getARGB(), expected[i]) << "colour " << i;
        // 300 pixels over 4 columns give cells of 75, filled row by row: button 6 is in column 2
        // of row 1, at (150, 75).
        EXPECT_EQ (picker.getButton (i)->getBounds(), juce::Rectangle<int> (75 * (i % 4), 75 * (i / 4), 75, 75)) << "colour " << i;
    }

    // Column and row counts below 1 are raised to 1, so the palette still has a button.
    ColourPalettePicker single (0, -3);
    EXPECT_EQ (single.getNumButtons(), 1);

    int messages = 0;
    // A local class cannot use the function's local variables, so the counter is handed in by
    // reference.
    struct Counter final : juce::ChangeListener
    {
        explicit Counter (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int& count;
    } counter (messages);

    picker.addChangeListener (&counter);
    // The handler is called directly and no messages are pumped before the checks. A notification
    // sent asynchronously would leave the count at 0.
    picker.buttonClicked (picker.getButton (2));
    // `counter` is a local object, so it is unregistered before it can go out of scope.
    picker.removeChangeListener (&counter);
    EXPECT_EQ (picker.getSelectedColour(), juce::Colour (0xfff3ff33));
    EXPECT_EQ (messages, 1) << "told at once";
}

TEST (GuiChainSettings, MainLayoutsFollowTheLinkAndTheSideChainSliderEditsInputBusOne)
{
    using Set = juce::AudioChannelSet;

    {
        SCOPED_TRACE ("Link on: both buses; off: the input only");
        ChainSettingsComp dialog (chainSettingsRecord ({ Set::mono() }, { Set::mono() }), nullptr, false, {});
        auto& input = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainInput");
        auto& output = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainOutput");
        EXPECT_EQ (input.getText(), "Mono");

        // The link is on when the dialog opens, so a pick in the input box also sets the output
        // bus and its box.
        ASSERT_TRUE (chainSettingsPick (input, "Stereo"));
        EXPECT_EQ (dialog.getSettings().busesLayout.inputBuses, juce::Array<Set> (Set::stereo()));
        EXPECT_EQ (dialog.getSettings().busesLayout.outputBuses, juce::Array<Set> (Set::stereo()));
        EXPECT_EQ (input.getText(), "Stereo");
        EXPECT_EQ (output.getText(), "Stereo");

        // The synchronous notification makes the dialog take in the new link state before the next
        // pick.
        chainSettingsChild<juce::ToggleButton> (dialog, "mainBusLink")->setToggleState (false, juce::sendNotificationSync);
        ASSERT_TRUE (chainSettingsPick (input, "Mono"));
        EXPECT_EQ (dialog.getSettings().busesLayout.inputBuses, juce::Array<Set> (Set::mono()));
        // The output keeps the Stereo set while the link was on; switching the link off does not
        // restore its former Mono.
        EXPECT_EQ (dialog.getSettings().busesLayout.outputBuses, juce::Array<Set> (Set::stereo()));
    }

    {
        SCOPED_TRACE ("an empty output array");
        ChainSettingsComp dialog (chainSettingsRecord ({ Set::mono() }, {}), nullptr, false, {});
        auto& output = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainOutput");
        EXPECT_EQ (output.getSelectedId(), 0) << "nothing chosen: the combo shows its text for that";
        EXPECT_EQ (output.getTextWhenNothingSelected(), "Mono");
        ASSERT_TRUE (chainSettingsPick (output, "Stereo"));
        // With no output bus in the record there is none to change, and the pick does not create
        // one.
        EXPECT_TRUE (dialog.getSettings().busesLayout.outputBuses.isEmpty());
    }

    struct Step { const char* name; juce::Array<Set> inputs; int channels; juce::Array<Set> expected; };
    // The main input stays at index 0 and the slider edits index 1. Starting from mono, 2 gives
    // mono plus stereo; 0 takes the second bus away. When the record has no input bus, the new bus
    // lands at index 0, so the result is a single stereo bus.
    const Step steps[] = {
        { "2 adds a stereo side chain",          { Set::mono() },                 2, { Set::mono(), Set::stereo() } },
        { "6 replaces it",                       { Set::mono(), Set::stereo() },  6, { Set::mono(), Set::canonicalChannelSet (6) } },
        { "0 removes it",                        { Set::mono(), Set::stereo() },  0, { Set::mono() } },
        { "without an input bus: the first one", {},                              2, { Set::stereo() } },
    };

    for (const auto& step : steps)
    {
        // A new dialog per step, so no step depends on the one before: the replacing step brings
        // its own stereo side chain.
        ChainSettingsComp dialog (chainSettingsRecord (step.inputs, { Set::mono() }), nullptr, false, {});
        // The name must match the component's own spelling, letter for letter, or the lookup
        // returns null.
        chainSettingsChild<juce::Slider> (dialog, "sideChainSilder")->setValue (step.channels, juce::sendNotificationSync);
        EXPECT_EQ (dialog.getSettings().busesLayout.inputBuses, step.expected) << step.name;
    }
}

TEST (GuiChainSettings, ALayoutChosenWithTheArrowKeysIsSetAsAMenuPickSetsIt)
{
    // The box showed "Stereo" after the Down key while the chain stayed mono.
    using Set = juce::AudioChannelSet;
    ChainSettingsComp dialog (chainSettingsRecord ({ Set::mono() }, { Set::mono() }), nullptr, false, {});
    auto& input = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainInput");
    auto& output = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainOutput");
    // Returns a copy of the current layout on each call, so the waits below see changes as they
    // arrive.
    const auto layouts = [&dialog] { return dialog.getSettings().busesLayout; };

    // Down moves from Mono to the next entry, Stereo. A ComboBox reports such a change
    // asynchronously, so the record is polled rather than read straight away.
    ASSERT_TRUE (input.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (pumpUntil ([&] { return layouts().inputBuses == juce::Array<Set> (Set::stereo()); }));
    EXPECT_EQ (layouts().outputBuses, juce::Array<Set> (Set::stereo())) << "the link";
    EXPECT_EQ (output.getText(), "Stereo");

    // With the link off, the Up key on the output box must leave the input bus alone.
    chainSettingsChild<juce::ToggleButton> (dialog, "mainBusLink")->setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (output.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_TRUE (pumpUntil ([&] { return layouts().outputBuses == juce::Array<Set> (Set::mono()); }));
    // Lets any message still queued arrive first, so a late change to the input would be seen by
    // the checks that it stayed Stereo.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (layouts().inputBuses, juce::Array<Set> (Set::stereo()));
    EXPECT_EQ (input.getText(), "Stereo");
    EXPECT_EQ (output.getText(), "Mono");
}

TEST (GuiChainSettings, TheLayoutMenusAreGroupedByText)
{
    ChainSettingsComp dialog (chainSettingsRecord ({ juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() }), nullptr, false, {});
    auto& input = *chainSettingsChild<juce::ComboBox> (dialog, "comboMainInput");

    juce::StringArray topLevel;
    juce::HashMap<juce::String, juce::String> groupOf;

    // The two levels are walked separately, because a recursive iterator would not tell which
    // submenu an entry came from. `groupOf` maps an entry's text to the title of its submenu.
    for (juce::PopupMenu::MenuItemIterator it (*input.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        topLevel.add (item.text);

        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                groupOf.set (sub.getItem().text, item.text);
    }

    EXPECT_EQ (topLevel[0], "Mono");
    EXPECT_EQ (topLevel[1], "Stereo");
    // The position is looked up rather than fixed, so further plain entries may stand between
    // Stereo and the submenus. `indexOf` gives -1 for a missing text, which the ASSERT catches
    // before it is used as an index.
    const auto submenus = topLevel.indexOf ("Surround");
    ASSERT_GE (submenus, 2);
    EXPECT_EQ (topLevel[submenus + 1], "Ambisonic");
    EXPECT_EQ (topLevel[submenus + 2], "Discreet channels");
    // The three submenus must be the last entries: with Surround at index 2, the menu has 5.
    EXPECT_EQ (topLevel.size(), submenus + 3);

    struct Group { const char* item; const char* group; };
    const Group groups[] = {
        { "5.1 Surround", "Surround" }, { "LCRS", "Surround" }, { "Quadraphonic", "Surround" },
        { "Discrete #9", "Discreet channels" }, { "Discrete #63", "Discreet channels" },
    };

    // A text that is missing from the map yields an empty string, so a missing entry fails here
    // under its own name.
    for (const auto& g : groups)
        EXPECT_EQ (groupOf[g.item], juce::String (g.group)) << g.item;

    // Ambisonic layouts are found by part of their text, and one in the right group is enough.
    bool anyAmbisonic = false;

    for (juce::HashMap<juce::String, juce::String>::Iterator it (groupOf); it.next();)
        anyAmbisonic = anyAmbisonic || (it.getKey().contains ("Ambisonics") && it.getValue() == "Ambisonic");

    EXPECT_TRUE (anyAmbisonic);
    EXPECT_EQ (input.getText(), "Stereo");
}

TEST (GuiChainSettings, OkHandsOnTheRecordCancelCallsNothing)
{
    ProcessorChain::ChainSettings given = chainSettingsRecord ({ juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() });
    // Input and output get different values, nodes 1 and 2 and channels 4 and 6, so swapped fields
    // would show up in the checks.
    given.numberOfChains = 3;
    given.firstInputNodeId = 1;
    given.firstInputChannel = 4;
    given.firstOutputNodeId = 2;
    given.firstOutputChannel = 6;
    given.adcGroup = 4;
    given.delayMode = 2;

    // Both runs make the same edits in a dialog of their own; the button pressed is the
    // difference.
    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok ? "OK" : "Cancel");
        int calls = 0;
        ProcessorChain::ChainSettings received;
        // The record arrives by value and is copied out, so it can be checked after the callback
        // has returned.
        ChainSettingsComp dialog (given, nullptr, false, [&] (ProcessorChain::ChainSettings s) { ++calls; received = s; });
        chainSettingsChild<juce::TextEditor> (dialog, "nameEditor")->setText ("Lead", true);
        chainSettingsChild<juce::ToggleButton> (dialog, "preMuteBtn")->setToggleState (true, juce::sendNotificationSync);
        auto* button = chainSettingsChild<juce::Button> (dialog, ok ? "ok-button" : "cancel-button");
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        // The result is ignored on purpose. For OK this returns once the callback has run. For
        // Cancel it runs through its full 200 ms, which gives an unwanted call time to arrive
        // before the count is checked.
        pumpUntil ([&] { return calls > 0; }, ok ? 5000 : 200);

        EXPECT_EQ (calls, ok ? 1 : 0);

        if (ok)
        {
            EXPECT_EQ (received.chainName, "Lead");
            EXPECT_TRUE (received.muteAffectsInput);
            EXPECT_EQ (received.numberOfChains, 3) << "the hidden several-chains part keeps the record";
            EXPECT_EQ (received.firstInputChannel, 4);
            EXPECT_EQ (received.firstOutputChannel, 6);
            EXPECT_EQ (received.firstInputNodeId, 1);
            EXPECT_EQ (received.firstOutputNodeId, 2);
            EXPECT_EQ (received.adcGroup, 4);
            EXPECT_EQ (received.delayMode, 2);
        }
    }
}

TEST (GuiChainSettings, DelayModesApplyAtOnceAndRefreshKeepsTheMode)
{
    ChainViewRig rig;
    auto chain = rig.addChain ("Keys");
    // Delay and mode are set before the selector is built, because the first checks are about what
    // it reads from the chain on construction.
    chain->setManualDelayMs (12.5f);
    chain->setDelayMode (ProcessorChain::manualDelay);

    DelayCompSelector selector (chain.get());
    EXPECT_EQ (selector.getBounds().getWidth(), 155);
    EXPECT_TRUE (chainSettingsChild<juce::ToggleButton> (selector, "buttonManualDelay")->getToggleState());
    EXPECT_FALSE (chainSettingsChild<juce::ToggleButton> (selector, "buttonNoDelay")->getToggleState());
    auto& manual = *chainSettingsChild<juce::Slider> (selector, "manualDelaySlider");
    EXPECT_DOUBLE_EQ (manual.getValue(), 12.5);
    EXPECT_DOUBLE_EQ (manual.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (manual.getMaximum(), 1000.0);

    struct Click { const char* button; int mode; };
    // Refresh is clicked once after time alignment and once after manual delay, and must leave
    // modes 1 and 2 as they were. The order of the entries therefore matters.
    const Click clicks[] = {
        { "buttonNoDelay", 0 }, { "buttonTimeAlign", 1 }, { "buttonRefresh", 1 }, { "buttonManualDelay", 2 }, { "buttonRefresh", 2 },
    };

    for (const auto& click : clicks)
    {
        auto* button = chainSettingsChild<juce::Button> (selector, click.button);
        ASSERT_NE (button, nullptr) << click.button;
        button->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return chain->getDelayMode() == click.mode; })) << click.button;
    }

    // Synchronous notifications, so the chain can be read straight after both sliders are set.
    chainSettingsChild<juce::Slider> (selector, "groupIdSlider")->setValue (7.0, juce::sendNotificationSync);
    manual.setValue (20.3, juce::sendNotificationSync);
    EXPECT_EQ (chain->getAdcGroup(), 7);
    // The chain returns a float, and 20.3 has no exact binary form, hence the comparison with a
    // tolerance.
    EXPECT_FLOAT_EQ (chain->getManualDelayMs(), 20.3f);

    // A chain removed while the call-out is open is left alone.
    rig.chains().removeChain (chain.get(), false);
    // Gives up the test's own reference too, so it does not keep the removed chain alive. `chain`
    // must not be used after this.
    chain.reset();
    chainSettingsChild<juce::Button> (selector, "buttonNoDelay")->triggerClick();
    ASSERT_TRUE (pumpPostedMessages());   // the click has had its turn: nothing to act on, nothing broken
}

//==============================================================================
TEST (GuiJackChainSettings, NewChainsThroughTheDialogArePatchedSideBySideFromTheFirstInput)
{
    // The dialog is worked with pointer clicks at screen positions, so the test needs a display as
    // well as the audio server.
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    juce::String serverError;
    ASSERT_TRUE (JackServer::ensureRunning (serverError)) << serverError;

    ChainViewRig rig;
    ScriptedPrompts prompts;
    auto& core = *rig.model->getAudioCore();
    // The settings are loaded before the audio is started, and the load is repeated while the
    // server is busy.
    JackServer::retryWhileBusy (core, [&] { core.loadAudioMidiSettings(); });
    core.startAudio();
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
    // The channels may become active some time after the start, so their number is awaited. The
    // patching loop at the end relies on 8 inputs.
    ASSERT_TRUE (pumpUntil ([&] { return core.getNumActiveInputChannels (true) == 8 && core.getNumActiveOutputChannels (true) == 8; }))
        << core.getNumActiveInputChannels (true) << " x " << core.getNumActiveOutputChannels (true);

    auto& router = rig.router();
    // Builds the menu item id for the first hardware input: node index 0 would give 65536. Adding
    // one keeps the id away from 0, which a popup menu uses for "nothing chosen".
    const auto hardwareInputItem = (router.getNodeIndex (AudioEngine::Router::hardwareInputNodeId) + 1) * 65536;

    struct Case { const char* name; juce::Array<int> inputItems; bool connected; };
    // The second case chooses an input before -1, so it shows that an earlier choice is undone,
    // not merely that nothing was ever connected.
    const Case cases[] = {
        { "hardware input 1",                 { hardwareInputItem },      true },
        { "Not Connected after an input",     { hardwareInputItem, -1 },  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the chains of the previous case, as the count below must be exactly 3.
        rig.chains().removeAllChains();
        rig.chains().userAddNewChain();
        // The dialog opens asynchronously, and it has to be showing before screen positions are
        // taken from it.
        ASSERT_TRUE (pumpUntil ([] { return openChainSettingsDialog() != nullptr && openChainSettingsDialog()->isShowing(); }));
        auto& dialog = *openChainSettingsDialog();

        chainSettingsChild<juce::TextEditor> (dialog, "nameEditor")->setText ("Keys", true);
        // Stereo makes each new chain take two neighbouring inputs; three chains need 6 of the 8.
        ASSERT_TRUE (chainSettingsPick (*chainSettingsChild<juce::ComboBox> (dialog, "comboMainInput"), "Stereo"));
        chainSettingsChild<juce::Slider> (dialog, "chain-count-slider")->setValue (3.0, juce::sendNotificationSync);

        auto* inputLabel = chainSettingsChild<juce::Label> (dialog, "labelInput");
        ASSERT_NE (inputLabel, nullptr);

        // The menu answer is queued before the click that opens the menu. Checking after each item
        // that it was used keeps a missed click from shifting the answers.
        for (const auto item : c.inputItems)
        {
            prompts.expectMenuItem (item);
            ASSERT_TRUE (clickPointerAt (inputLabel->getScreenBounds().getCentre()));
            ASSERT_EQ (prompts.numUnanswered(), 0);
        }

        EXPECT_EQ (inputLabel->getText(), c.connected ? core.getInputChannelName (0) : juce::String ("Not Selected"));

        if (c.connected)
        {
            EXPECT_TRUE (VirtualDisplay::saveSnapshot (*dialog.getTopLevelComponent(), "GuiJackChainSettings-dialog").existsAsFile());
        }

        ASSERT_TRUE (clickPointerAt (chainSettingsChild<juce::Button> (dialog, "ok-button")->getScreenBounds().getCentre()));
        // `dialog` refers to the content of this window, so it is not used again once the window
        // has closed.
        ASSERT_TRUE (pumpUntil ([] { return openChainSettingsDialog() == nullptr; }));

        ASSERT_EQ (rig.chains().getNumChains(), 3);

        for (int i = 0; i < 3; ++i)
        {
            auto* chain = rig.chains().getChain (i);
            // The name typed once is numbered from 1: "Keys 1" to "Keys 3".
            EXPECT_EQ (chain->getName(), "Keys " + juce::String (i + 1));
            EXPECT_EQ (chain->getChannelCountOfBus (true, 0), 2);

            // Checks every pin against every input, so extra connections fail as well as missing
            // ones. Chain `i` starts at input 2 * i: the third chain, i = 2, has pin 0 on index 4
            // and pin 1 on index 5, and indices 6 and 7 stay free. In the case without a
            // connection every pair must be unconnected.
            for (int pin = 0; pin < 2; ++pin)
                for (int hardware = 0; hardware < 8; ++hardware)
                    EXPECT_EQ (router.isConnected (AudioEngine::Router::hardwareInputNodeId, hardware, chain->getProcessorId(), pin),
                               c.connected && hardware == 2 * i + pin)
                        << chain->getName() << " pin " << pin << " from hardware input " << hardware + 1;
        }
    }

    rig.chains().removeAllChains();
    core.stopAudio();
}

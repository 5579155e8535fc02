// The MIDI filter, key-zone and modifier tabs and the filter editor, on a MIDI settings block of
// their own (as a cue editor gives them) and on the test MIDI ports.
#include <gtest/gtest.h>

#include <stdexcept>

#include "control/MidiHandler.h"
#include "engine/Router.h"
#include "model/ProcessorMidiProperties.h"
#include "rig/ChangeCounter.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/MidiFilterEditor.h"
#include "ui/plugins/MidiFilterTab.h"
#include "ui/plugins/MidiKeyZoneTab.h"
#include "ui/plugins/MidiModifiersTab.h"

using velunor::test::ChangeCounter;
using velunor::test::ScriptedPrompts;

namespace
{
    // Depth-first search by component name: a child is compared before its own descendants, so the
    // first match in that order wins. The parent itself is not compared, and null means no
    // descendant has the name.
    juce::Component* midiTabsFind (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;

            if (auto* found = midiTabsFind (*child, name))
                return found;
        }

        return nullptr;
    }

    // Throwing instead of returning null lets callers bind a reference and ends the test with the
    // missing name in the message. A child of that name with another type fails the cast and
    // raises the same error.
    template <typename ComponentType>
    ComponentType& midiTabsNamed (juce::Component& parent, const juce::String& name)
    {
        auto* typed = dynamic_cast<ComponentType*> (midiTabsFind (parent, name));

        if (typed == nullptr)
            throw std::runtime_error (("no child named " + name).toStdString());

        return *typed;
    }

    // triggerClick posts a message instead of calling the handler, so the queue has to be pumped
    // before the effect can be checked. JUCE drops the click if the button is disabled when the
    // message arrives.
    void midiTabsClick (juce::Button& button)
    {
        button.triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }

    /** Which of the number controls of the filter editor show. */
    juce::String midiTabsVisibleNumbers (juce::Component& editor)
    {
        // Names are collected in the order of the list below, so expected strings must use that
        // order. isVisible reads the component's own flag, which is why this also works on an
        // editor that is not on screen.
        juce::StringArray shown;

        for (auto* name : { "labelMessageNr", "sliderMessageNr", "labelRange", "sliderFrom", "labelTo", "sliderTo" })
            if (midiTabsNamed<juce::Component> (editor, name).isVisible())
                shown.add (name);

        return shown.joinIntoString (",");
    }

    // Sends one message through the block and returns whether anything is left in the buffer, so
    // false means the filter dropped it.
    bool midiTabsPasses (ProcessorMidiProperties& block, const juce::MidiMessage& message)
    {
        juce::MidiBuffer buffer;
        buffer.ensureSize (1024);
        buffer.addEvent (message, 0);

        {
            // The buffer is allocated before this scope and inspected after it, so that
            // processMidi alone runs under the guard.
            velunor::test::RealtimeGuard guard;
            block.processMidi (buffer);
        }

        return ! buffer.isEmpty();
    }
}

//==============================================================================
TEST (MidiFilterEditor, EditsTheEntriesThroughCopiesAndTheAudioPassSeesTheEdit)
{
    ProcessorMidiProperties block;
    block.prepare();
    block.getFilter().setEnabled (true, 0);
    ChangeCounter changes (block);

    MidiFilterTab tab;
    tab.setMidiProperties (&block);
    EXPECT_EQ (midiTabsNamed<juce::Label> (tab, "filterContent").getText(), "Filter is empty");
    EXPECT_EQ (tab.getHeight(), 80) << "an enabled filter shows its content";

    MidiFilterEditor editor (&block, {});
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 300);

    // Without an entry only adding and closing are possible.
    const auto enabledControls = [&editor]
    {
        // A sample of the editor's controls, joined in list order; the expected strings below
        // depend on that order.
        juce::StringArray enabled;

        for (auto* name : { "toggleNoteOn", "toggleActiveSense", "modeCombo", "sliderMessageNr", "sliderFrom", "sliderTo",
                            "RemoveButton", "AddButton", "okButton" })
            if (midiTabsNamed<juce::Component> (editor, name).isEnabled())
                enabled.add (name);

        return enabled.joinIntoString (",");
    };

    EXPECT_EQ (enabledControls(), "AddButton,okButton");
    // The note-on toggle is already on while there is no entry, although the check above shows it
    // is disabled.
    EXPECT_TRUE (midiTabsNamed<juce::Button> (editor, "toggleNoteOn").getToggleState());

    // Adding also selects the new row, which is what enables the controls checked below.
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "AddButton"));
    EXPECT_EQ (changes.takeDispatched(), 0) << "adding sends no change message";
    ASSERT_EQ (block.getFilter().getNumEntries(), 1);
    EXPECT_EQ (editor.getCurrentEntry(), 0);
    EXPECT_EQ (editor.getListBox().getSelectedRow(), 0);
    EXPECT_EQ (enabledControls(), "toggleNoteOn,toggleActiveSense,modeCombo,sliderMessageNr,sliderFrom,sliderTo,RemoveButton,AddButton,okButton");

    // Adding sent no change message, so the tab has to be refreshed by hand before its label can
    // show the new count.
    tab.refresh();
    EXPECT_EQ (midiTabsNamed<juce::Label> (tab, "filterContent").getText(), "Filter has 1 Items");

    // Each control writes its field; the list shows the entry's description.
    auto& mode = midiTabsNamed<juce::ComboBox> (editor, "modeCombo");

    // The cases run in order on the same entry, and each starts from the state the one before it
    // left.
    struct Case
    {
        std::function<void()> edit;
        juce::String description, visibleNumbers;
    };

    // Mode index 0 uses the single number, 1 the range and 2 neither. The number 60 from the first
    // case must survive the detour through 1 and 2 and return in the seventh. A range of 100 to 20
    // is stored as entered, neither swapped nor clamped. Synchronous notification runs the
    // handlers before the setter returns, so no pumping is needed.
    const Case cases[] = {
        { [&] { midiTabsNamed<juce::Slider> (editor, "sliderMessageNr").setValue (60.0, juce::sendNotificationSync); },
          "Note On Number 60", "labelMessageNr,sliderMessageNr" },
        { [&] { midiTabsNamed<juce::Button> (editor, "toggleController").setToggleState (true, juce::sendNotificationSync); },
          "Controller Number 60", "labelMessageNr,sliderMessageNr" },
        { [&] { mode.setSelectedItemIndex (1, juce::sendNotificationSync); },
          "Controller Message between 0 and 127", "labelRange,sliderFrom,labelTo,sliderTo" },
        { [&] { midiTabsNamed<juce::Slider> (editor, "sliderFrom").setValue (100.0, juce::sendNotificationSync); },
          "Controller Message between 100 and 127", "labelRange,sliderFrom,labelTo,sliderTo" },
        { [&] { midiTabsNamed<juce::Slider> (editor, "sliderTo").setValue (20.0, juce::sendNotificationSync); },
          "Controller Message between 100 and 20", "labelRange,sliderFrom,labelTo,sliderTo" },
        { [&] { mode.setSelectedItemIndex (2, juce::sendNotificationSync); },
          "All Controller messages", "" },
        { [&] { mode.setSelectedItemIndex (0, juce::sendNotificationSync); },
          "Controller Number 60", "labelMessageNr,sliderMessageNr" },
        { [&] { midiTabsNamed<juce::Button> (editor, "toggleNoteOn").setToggleState (true, juce::sendNotificationSync); },
          "Note On Number 60", "labelMessageNr,sliderMessageNr" },
    };

    for (const auto& c : cases)
    {
        c.edit();
        // Shows that an edit replaces the entry rather than adding one, and stops the test before
        // getEntry (0) is dereferenced on an empty filter.
        ASSERT_EQ (block.getFilter().getNumEntries(), 1);
        EXPECT_EQ (block.getFilter().getEntry (0)->getDescription(), c.description);
        EXPECT_EQ (midiTabsVisibleNumbers (editor), c.visibleNumbers) << c.description;
    }

    EXPECT_EQ ((int) midiTabsNamed<juce::Slider> (editor, "sliderMessageNr").getValue(), 60) << "the stored number shows again";
    EXPECT_EQ (changes.takeDispatched(), 0) << "edits send no change message";

    // The edited entry reaches the audio pass.
    EXPECT_FALSE (midiTabsPasses (block, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    // Note 61 passes, so the drop of note 60 comes from the entry's number and not from a filter
    // that blocks all notes.
    EXPECT_TRUE (midiTabsPasses (block, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));

    // Removing with no row selected changes nothing; removing the first row leaves none selected.
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "AddButton"));
    // The filter now holds the edited entry for number 60 in row 0 and a fresh one with number 0
    // in row 1.
    ASSERT_EQ (block.getFilter().getNumEntries(), 2);
    editor.getListBox().deselectAllRows();
    EXPECT_EQ (editor.getCurrentEntry(), -1);
    EXPECT_EQ (enabledControls(), "AddButton,okButton");
    // With no row selected the button is disabled and would swallow the click. Enabling it by hand
    // lets the click reach the editor's removal code, which has to cope with a current entry of
    // -1.
    midiTabsNamed<juce::Button> (editor, "RemoveButton").setEnabled (true);
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "RemoveButton"));
    EXPECT_EQ (block.getFilter().getNumEntries(), 2);

    editor.getListBox().selectRow (0);
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "RemoveButton"));
    ASSERT_EQ (block.getFilter().getNumEntries(), 1);
    // Number 0 belongs to the entry added second, so its presence proves that row 0, number 60,
    // was the one removed.
    EXPECT_EQ (block.getFilter().getEntry (0)->getDescription(), "Note On Number 0") << "the first entry went";
    EXPECT_EQ (editor.getListBox().getSelectedRow(), -1);
    EXPECT_EQ (editor.getCurrentEntry(), -1);
    EXPECT_EQ (enabledControls(), "AddButton,okButton");
    // Since the last count there was an add, a removal without a selection and a real removal; the
    // single message belongs to the last of them.
    EXPECT_EQ (changes.takeDispatched(), 1) << "removing sends a change message";
    // Note 60 passes again because the remaining entry matches number 0.
    EXPECT_TRUE (midiTabsPasses (block, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
}

// The editor and the tab outlive the block they were given as a raw pointer. The block is
// destroyed while an entry is selected, then the controls, painting and closing are exercised to
// show that none of them needs it.
TEST (MidiFilterEditor, ABlockThatWentLeavesNothingToEdit)
{
    auto block = std::make_unique<ProcessorMidiProperties>();
    // The filter needs an entry so that row 0 can be selected and the editor has a current entry
    // at the moment the block goes.
    block->getFilter().addEntry ({ 3, 0, 0, 127, 7 }, 0);
    int closed = 0;

    MidiFilterEditor editor (block.get(), [&closed] { ++closed; });
    MidiFilterTab tab;
    tab.setMidiProperties (block.get());
    editor.getListBox().selectRow (0);
    ASSERT_EQ (editor.getCurrentEntry(), 0);

    block.reset();

    midiTabsNamed<juce::Slider> (editor, "sliderMessageNr").setValue (9.0, juce::sendNotificationSync);
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "AddButton"));
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "RemoveButton"));
    // The list model must report no rows although the filter held one entry, since rows are now
    // without data.
    EXPECT_EQ (editor.getListBox().getModel()->getNumRows(), 0);
    editor.updateControls();
    EXPECT_FALSE (midiTabsNamed<juce::Component> (editor, "modeCombo").isEnabled());

    // Painting into an image of the editor's size runs its paint code without a window.
    juce::Image image (juce::Image::ARGB, 600, 300, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);

    // Closing does not depend on the block: the callback still runs, and exactly once.
    midiTabsClick (midiTabsNamed<juce::Button> (editor, "okButton"));
    EXPECT_EQ (closed, 1);

    // The tab shows and does nothing either.
    tab.refresh();
    // 30 is the title row alone, against 80 for an enabled filter in the test above.
    EXPECT_EQ (tab.getHeight(), 30);
    EXPECT_EQ (tab.getMidiProperties(), nullptr);
    midiTabsClick (tab.getPowerButton());
    EXPECT_EQ (tab.openEditor(), nullptr);
}

//==============================================================================
TEST (MidiModifiersTab, EveryChangeAsksForANoteReleaseAndTheChannelMenuStoresItsChoice)
{
    // Menu answers are scripted: the item to choose has to be set before the menu is opened.
    auto& prompts = ScriptedPrompts::current();
    ProcessorMidiProperties block;
    ChangeCounter changes (block);
    MidiModifiersTab tab;
    EXPECT_EQ (tab.getChannelText(), "-") << "until the first refresh";
    tab.setMidiProperties (&block);
    // Channel 0 stands for no channel change and is shown as "--".
    EXPECT_EQ (tab.getChannelText(), "--");
    EXPECT_EQ (tab.getHeight(), 30) << "switched off: the title row only";

    // Settings accumulate over the cases: the transpose of -12 set in the second stays to the end,
    // even after power off.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool enabled;
        int transpose, channel;
        const char* channelText;
    };

    // The "--" item has the id 99 and stores channel 0. A JUCE menu returns 0 when it is
    // dismissed, so 0 could not serve as the id of a real choice.
    const Case cases[] = {
        { "power on",      [&] { midiTabsClick (tab.getPowerButton()); },                                     true, 0, 0, "--" },
        { "transpose",     [&] { tab.getTransposeSlider().setValue (-12.0, juce::sendNotificationSync); },    true, -12, 0, "--" },
        { "channel 7",     [&] { prompts.expectMenuItem (7); tab.showChannelMenu(); },                        true, -12, 7, "7" },
        { "channel --",    [&] { prompts.expectMenuItem (99); tab.showChannelMenu(); },                       true, -12, 0, "--" },
        { "power off",     [&] { midiTabsClick (tab.getPowerButton()); },                                     false, -12, 0, "--" },
    };

    for (const auto& c : cases)
    {
        // Clears a pending request and the counted messages, so that what is checked after the
        // action was caused by that action.
        block.consumeNoteReleaseRequest();
        changes.takeDispatched();

        c.act();
        EXPECT_EQ (block.getModifiers().isEnabled(), c.enabled) << c.what;
        EXPECT_EQ (block.getModifiers().getTranspose(), c.transpose) << c.what;
        EXPECT_EQ (block.getModifiers().getChannelChange(), c.channel) << c.what;
        EXPECT_TRUE (block.consumeNoteReleaseRequest()) << c.what << " asks for a note release";
        EXPECT_EQ (changes.takeDispatched(), 1) << c.what;
        tab.refresh();
        EXPECT_EQ (tab.getChannelText(), c.channelText) << c.what;
    }

    // The menu ticks the current channel; a dismissed menu changes nothing.
    block.getModifiers().setChannelChange (3, false, 0);
    juce::StringArray ticked;
    // The hook looks at the menu as it is shown and notes which items are ticked.
    prompts.onMenu = [&ticked] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
    };
    prompts.expectMenuItem (0);
    tab.showChannelMenu();
    // The hook holds a reference to the local list, so it is removed as soon as the menu has been
    // seen.
    prompts.onMenu = nullptr;
    EXPECT_EQ (ticked, juce::StringArray ("3"));
    EXPECT_EQ (block.getModifiers().getChannelChange(), 3);
    // Neither the dismissed menu nor the direct setChannelChange call with false asked for a note
    // release.
    EXPECT_FALSE (block.consumeNoteReleaseRequest());
}

//==============================================================================
namespace
{
    // Connects a key-zone tab to a MidiHandler with one test input, "Keys", and no outputs. A
    // played note travels from the port through the handler to the learning tab, which writes the
    // limit into the block.
    struct KeyZoneLearnFixture
    {
        KeyZoneLearnFixture()
        {
            midi.createDefaultDevices();
            tab = std::make_unique<MidiKeyZoneTab>();
            tab->setLearnSource (&midi);
            tab->setMidiProperties (&block);
        }

        void play (int note)
        {
            ASSERT_EQ (ports->send ("Keys", { juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }), 1);
        }

        bool learning() const   { return block.getKeyZone().isLearning(); }

        // The order of the members matters: the handler is built from the ports and the router,
        // and the tab, declared last, is destroyed first, while the handler and the block it
        // points to still exist.
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" },
                                                                                                             juce::StringArray {});
        AudioEngine::Router router;
        MidiHandler midi { router, ports };
        ProcessorMidiProperties block;
        // Held by pointer so that a test can delete the tab while the rest of the fixture lives
        // on.
        std::unique_ptr<MidiKeyZoneTab> tab;
    };
}

TEST (MidiKeyZoneTab, LearnsEachLimitFromTheMidiInputsAndKeepsTheZoneInOrder)
{
    KeyZoneLearnFixture f;
    auto& lower = f.tab->getLowerButton();
    auto& upper = f.tab->getUpperButton();
    // The full zone, notes 0 to 127, in the naming where note 60 is C4.
    EXPECT_EQ (f.tab->getZoneText(), "C-1 - G9");

    struct Case
    {
        juce::TextButton* button;
        int note;
        const char* zone;
    };

    // The zone carries over from case to case. After 60 and 72, a lower limit of 84 lies above the
    // upper one, so both become 84; an upper limit of 48 then lies below 84, so both become 48.
    const Case cases[] = {
        { &lower, 60, "C4 - G9" },
        { &upper, 72, "C4 - C5" },
        { &lower, 84, "C6 - C6" },    // above the upper limit: raises it
        { &upper, 48, "C3 - C3" },    // below the lower limit: lowers it
    };

    for (const auto& c : cases)
    {
        // Saved before the click, because the caption is replaced while the button listens and
        // must come back afterwards.
        const auto text = c.button->getButtonText();
        midiTabsClick (*c.button);
        ASSERT_TRUE (f.learning());
        EXPECT_EQ (c.button->getButtonText(), "Listening..");
        EXPECT_TRUE (c.button->getToggleState());

        f.play (c.note);
        // The note is handled while messages are pumped, so the wait covers both the block's learn
        // flag and the button's toggle before the texts are compared.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! f.learning() && ! c.button->getToggleState(); }));
        EXPECT_EQ (f.tab->getZoneText(), c.zone);
        EXPECT_EQ (c.button->getButtonText(), text);
    }

    // A second click cancels; a click on the other button moves the learn to it.
    midiTabsClick (lower);
    midiTabsClick (lower);
    EXPECT_FALSE (f.learning());
    EXPECT_EQ (lower.getButtonText(), "Set Lower");
    EXPECT_FALSE (lower.getToggleState());

    midiTabsClick (lower);
    midiTabsClick (upper);
    EXPECT_TRUE (f.learning());
    EXPECT_EQ (lower.getButtonText(), "Set Lower");
    EXPECT_FALSE (lower.getToggleState());
    EXPECT_EQ (upper.getButtonText(), "Listening..");
    // The zone is 48 to 48 here. Taken as the upper limit, 50 gives 48 to 50; had the lower button
    // still been learning, the result would have been 50 to 50.
    f.play (50);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! f.learning(); }));
    EXPECT_EQ (f.block.getKeyZone().getLowerNote(), 48);
    EXPECT_EQ (f.block.getKeyZone().getUpperNote(), 50);

    midiTabsClick (midiTabsNamed<juce::Button> (*f.tab, "keyZoneClearButton"));
    f.tab->refresh();
    EXPECT_EQ (f.tab->getZoneText(), "C-1 - G9");
}

TEST (MidiKeyZoneTab, DeletingTheTabWhileItLearnsEndsTheLearn)
{
    KeyZoneLearnFixture f;
    midiTabsClick (f.tab->getLowerButton());
    ASSERT_TRUE (f.learning());

    // Deleting the tab has to end the learn in the block and in the handler's learner sender;
    // otherwise the next note would be handed to a tab that no longer exists.
    f.tab.reset();
    EXPECT_FALSE (f.learning());
    EXPECT_FALSE (f.midi.getMidiLearnerSender().isLearning());

    // The port still delivers the note, and the untouched lower limit of 0 shows that nobody
    // learned from it.
    f.play (30);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.block.getKeyZone().getLowerNote(), 0);
}

//==============================================================================
TEST (GuiMidiSettingsTabs, EditOpensTheFilterEditorWhoseOkRefreshesTheTab)
{
    ProcessorMidiProperties block;
    block.getFilter().setEnabled (true, 0);
    block.getKeyZone().setEnabled (true, 0);
    block.getModifiers().setEnabled (true, false, 0);
    block.getModifiers().setTranspose (5, false, 0);

    // Gives the tabs a filled dark background for the snapshot.
    struct DarkHolder final : public juce::Component
    {
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xff3b3b3b)); }
    } holder;

    MidiModifiersTab modifiers;
    MidiKeyZoneTab keyZone;
    MidiFilterTab filter;
    int y = 0;

    // The height depends on whether the section is enabled, so the block is set before the height
    // is added to the running offset.
    for (auto* tab : std::initializer_list<MidiSettingsTab*> { &modifiers, &keyZone, &filter })
    {
        tab->setMidiProperties (&block);
        tab->setTopLeftPosition (0, y);
        y += tab->getHeight();
        holder.addAndMakeVisible (tab);
    }

    holder.setSize (233, y);
    velunor::test::ShownComponent shown (holder, { 100, 100 });

    midiTabsClick (midiTabsNamed<juce::Button> (keyZone, "keyZoneStartButton"));
    velunor::test::VirtualDisplay::saveSnapshot (holder, "GuiMidiSettingsTabs-learning");
    // A second click on the same button takes back the first before the filter editor is opened.
    midiTabsClick (midiTabsNamed<juce::Button> (keyZone, "keyZoneStartButton"));

    midiTabsClick (midiTabsNamed<juce::Button> (filter, "editFilterButton"));
    // The window may appear after the click has been handled, so the test waits for it; the null
    // check comes first because the pointer stays null until then.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return filter.getEditorWindow() != nullptr && filter.getEditorWindow()->isShowing(); }));
    auto* window = filter.getEditorWindow();
    EXPECT_EQ (window->getName(), "Midi Filter Editor");
    auto* editor = dynamic_cast<MidiFilterEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);

    editor->addNewEntry();
    editor->addNewEntry();
    midiTabsNamed<juce::ComboBox> (*editor, "modeCombo").setSelectedItemIndex (1, juce::sendNotificationSync);
    velunor::test::pumpFor (100);
    velunor::test::VirtualDisplay::saveSnapshot (*window, "GuiMidiSettingsTabs-filterEditor");

    // The two entries are already in the block, but adding sends no change message, so the tab
    // keeps its old text until OK is clicked.
    EXPECT_EQ (midiTabsNamed<juce::Label> (filter, "filterContent").getText(), "Filter is empty") << "no change message yet";
    midiTabsClick (midiTabsNamed<juce::Button> (*editor, "okButton"));
    EXPECT_EQ (midiTabsNamed<juce::Label> (filter, "filterContent").getText(), "Filter has 2 Items");
    // The window is released after the click, not necessarily during it. From here on the window
    // and editor pointers must not be used.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return filter.getEditorWindow() == nullptr; }));
}

// The editor of one cue on a real model: the tab set of every cue kind with the pages' own
// classes, the tab kept by the editor area when the selection changes, the "Cue" page typed
// with keys, and the edited cue deleted while its editor is open.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/CommentCue.h"
#include "cues/CueFactory.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCueEngine.h"
#include "engine/AudioCueTestFiles.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealKeyboard.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/AudioCueLevelsEditor.h"
#include "ui/cues/AudioCueSourceEditor.h"
#include "ui/cues/AudioRouteEditor.h"
#include "ui/cues/CommentCueEditor.h"
#include "ui/cues/ControllerMapCueEditor.h"
#include "ui/cues/CueBasicsEditor.h"
#include "ui/cues/CueControlCueEditor.h"
#include "ui/cues/CueEditorArea.h"
#include "ui/cues/CueEditorBase.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueTriggerEditor.h"
#include "ui/cues/GainCueEditor.h"
#include "ui/cues/GlobalsnapshotCueEditor.h"
#include "ui/cues/MidiMuteCueEditor.h"
#include "ui/cues/MidiRouteEditor.h"
#include "ui/cues/MidiRouteKeyFilter.h"
#include "ui/cues/MidiSendCueEditor.h"
#include "ui/cues/OSCsendCueEditor.h"
#include "ui/cues/PluginSnapshotCueContent.h"
#include "ui/cues/PluginSnapshotFilterEditor.h"
#include "ui/cues/StateChangeEditor.h"
#include "ui/cues/StopAudioCueEditor.h"
#include "ui/cues/TempoCueContent.h"
#include "ui/cues/ViewSetCueEditor.h"
#include "ui/cues/WorkspaceCueEditor.h"

#include <functional>
#include <optional>

using namespace velunor::test;

namespace
{
    using CueEditorPageCheck = bool (*) (juce::Component*);

    // The cast of a null page also gives null, so a tab without content fails the check like a tab
    // with the wrong class. Each instantiation has the same signature, so it fits the plain
    // function pointer in the tab tables.
    template <typename Page>
    bool cueEditorPageIs (juce::Component* page)   { return dynamic_cast<Page*> (page) != nullptr; }

    // The class alone does not tell the two kinds apart: audio and fade cues both show an
    // AudioCueLevelsEditor under the title "Levels". Mode 0 is what the audio cue's page must
    // report.
    bool cueEditorLevelsInPlayMode (juce::Component* page)
    {
        auto* levels = dynamic_cast<AudioCueLevelsEditor*> (page);
        return levels != nullptr && levels->getMode() == 0;
    }

    // The counterpart for the fade cue, whose levels page must report mode 1.
    bool cueEditorLevelsInFadeMode (juce::Component* page)
    {
        auto* levels = dynamic_cast<AudioCueLevelsEditor*> (page);
        return levels != nullptr && levels->getMode() == 1;
    }

    /** A cue list with a group "Intro" (a gain cue, a comment "Lights", a MIDI patch cue and an
        audio cue) and a group "Outro" (a plug-in snapshot cue), shown in a cue-list component
        on the display. */
    struct CueEditorRig
    {
        // The cues are built first and the view gets the list afterwards, so the tree already
        // finds every row when a test makes its first selection.
        CueEditorRig()
        {
            intro = addGroup ("1", "Intro");
            gain = add (*intro, CueTypeIds::gainChange);
            comment = add (*intro, CueTypeIds::comment);
            comment->setName ("Lights");
            midiPatch = add (*intro, CueTypeIds::midiRoute);
            audio = add (*intro, CueTypeIds::audio);
            outro = addGroup ("2", "Outro");
            snapshot = add (*outro, CueTypeIds::pluginSnapshot);

            view.setCueList (list);
            view.setSize (700, 750);
            shown.emplace (view, juce::Point<int> (20, 20), "Cue editor");
        }

        // Closes the window before the view inside it and the model behind the view are destroyed.
        ~CueEditorRig()   { shown.reset(); }

        CueGroup* addGroup (const juce::String& number, const juce::String& name)
        {
            auto* group = new CueGroup();
            group->setCueNumber (number);
            group->setName (name);
            list->insertCue (group, -1, false);
            return group;
        }

        // The factory returns an owning pointer; release() gives the cue up to the group. The rig
        // keeps plain pointers only, so a test that deletes a cue must not use the matching member
        // afterwards.
        static Cue* add (CueGroup& group, int typeId)
        {
            auto* cue = createCueForType (typeId).release();
            group.insertCue (cue, -1, false);
            return cue;
        }

        // Already called by the initialisers of list and view, so model has to stay declared above
        // both of them.
        CueListManager& lists() const   { return *model->getCueListManager(); }
        CueEditorArea& area()           { return view.getEditorArea(); }
        // Null while nothing is selected, so check it before use wherever a selection may have
        // been cleared.
        CueEditorBase* editor()         { return area().getEditor(); }

        /** Selects the cue's row as a click does: the row alone, then the tree tells the area. */
        void select (Cue* cue)
        {
            // A null cue finds no row, so the tree just ends up with nothing selected and the area
            // drops its editor. Selecting the cue that is already shown makes a new editor for it.
            auto& tree = view.getTree();
            tree.clearSelectedItems();

            if (auto* row = tree.findItemForCue (cue))
                row->setSelected (true, true);

            // Tells the listeners now, so callers can read the area's new editor straight after
            // select() without pumping messages.
            tree.notifySelectionListeners();
        }

        // Needs an open editor. The page belongs to that editor, so a reference taken here ends
        // with the next select() and must be fetched again.
        CueBasicsEditor& basics()       { return editor()->getBasicsEditor(); }

        // The declaration order matters from here on: the view takes the commands and the model,
        // and the list comes out of the model. Destruction runs the other way, so the view goes
        // before what it uses.
        juce::ApplicationCommandManager commands;
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        CueList* list = lists().addCueList();
        CueGroup* intro = nullptr;
        CueGroup* outro = nullptr;
        Cue* gain = nullptr;
        Cue* comment = nullptr;
        Cue* midiPatch = nullptr;
        Cue* audio = nullptr;
        Cue* snapshot = nullptr;
        CueListComponent view { &lists(), model.get(), commands };
        std::optional<ShownComponent> shown;
    };

    /** Gives the field the focus and types the text into it, key by key, through the window. */
    void typeIntoCueEditorField (juce::TextEditor& field, const juce::String& text)
    {
        // The focus arrives through the window system, so the keys wait until the field really has
        // it. A failed assertion here leaves only this helper; the calling test runs on.
        field.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return field.hasKeyboardFocus (false); }));

        // The keys go to the window's peer, which passes them to the focused component, so they
        // take the same way as keys from the window. An empty text sends none, which makes the
        // call a plain request for focus.
        for (auto character : text)
            field.getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }

    /** Replaces the field's text by typing: focus, everything selected, then the keys. */
    void retypeCueEditorField (juce::TextEditor& field, const juce::String& text)
    {
        // The first call only moves the focus. Selecting everything comes after it, so the first
        // typed key replaces the old text. With an empty text nothing is deleted; the old text
        // merely stays selected.
        typeIntoCueEditorField (field, {});
        field.selectAll();
        typeIntoCueEditorField (field, text);
    }

    // Takes no focus by itself: the field must still hold it from the typing before. The text
    // character is 0, so the key acts as a command and inserts nothing.
    void pressCueEditorKey (juce::TextEditor& field, int keyCode, juce::ModifierKeys modifiers = {})
    {
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        field.getPeer()->handleKeyPress (juce::KeyPress (keyCode, modifiers, 0));
    }
}

//==============================================================================
TEST (GuiCueEditor, EveryKindShowsItsPagesThenCueThenTriggersForGroups)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    DataModule::Ptr model (new DataModule (TestAppContext::make()));

    // A case lists only the pages particular to its kind. The shared pages are added by the check
    // below, so an empty list means a cue with shared pages alone.
    struct Tab { const char* name; CueEditorPageCheck isRightPage; };
    struct Case { int typeId; std::vector<Tab> kindTabs; };

    const Case cases[] = {
        { CueTypeIds::plainCue,       {} },
        { CueTypeIds::group,          {} },
        { CueTypeIds::pluginSnapshot, { { "Plugin Snapshot Settings", cueEditorPageIs<PluginSnapshotCueContent> },
                                        { "Snapshot Filter", cueEditorPageIs<PluginSnapshotFilterEditor> } } },
        { CueTypeIds::globalSnapshot, { { "Global Snapshot", cueEditorPageIs<GlobalsnapshotCueEditor> } } },
        { CueTypeIds::audioRoute,     { { "Change Routing", cueEditorPageIs<AudioRouteEditor> } } },
        { CueTypeIds::gainChange,     { { "Change Gain", cueEditorPageIs<GainCueEditor> } } },
        { CueTypeIds::pluginState,    { { "Processing States", cueEditorPageIs<StateChangeEditor> } } },
        { CueTypeIds::tempoChange,    { { "Tempo Settings", cueEditorPageIs<TempoCueContent> } } },
        { CueTypeIds::midiSend,       { { "Send Midi Message", cueEditorPageIs<MidiSendCueEditor> } } },
        { CueTypeIds::midiRoute,      { { "Midi Routing", cueEditorPageIs<MidiRouteEditor> },
                                        { "Key Zones & Filter", cueEditorPageIs<MidiRouteKeyFilter> } } },
        { CueTypeIds::midiMute,       { { "Midi Mute", cueEditorPageIs<MidiMuteCueEditor> } } },
        { CueTypeIds::cueControl,     { { "Control Cues", cueEditorPageIs<CueControlCueEditor> } } },
        { CueTypeIds::comment,        { { "Comment", cueEditorPageIs<CommentCueEditor> } } },
        { CueTypeIds::workspace,      { { "Change Workspace", cueEditorPageIs<WorkspaceCueEditor> } } },
        { CueTypeIds::viewSet,        { { "Recall View Set", cueEditorPageIs<ViewSetCueEditor> } } },
        { CueTypeIds::controllerMap,  { { "Controller Map", cueEditorPageIs<ControllerMapCueEditor> } } },
        { CueTypeIds::audio,          { { "Source", cueEditorPageIs<AudioCueSourceEditor> }, { "Levels", cueEditorLevelsInPlayMode } } },
        { CueTypeIds::audioStop,      { { "Stop Audio Cue", cueEditorPageIs<StopAudioCueEditor> } } },
        { CueTypeIds::audioFade,      { { "Levels", cueEditorLevelsInFadeMode } } },
        { CueTypeIds::oscSend,        { { "OSC", cueEditorPageIs<OSCsendCueEditor> } } },
    };

    // Takes the expected tabs by value because it appends the shared ones. An audio cue's list
    // grows to Source, Levels, Cue; a group's empty list grows to Cue, Triggers.
    const auto check = [] (CueEditorBase& editor, Cue& cue, std::vector<Tab> expected)
    {
        expected.push_back ({ "Cue", cueEditorPageIs<CueBasicsEditor> });

        if (cue.isGroup())
            expected.push_back ({ "Triggers", cueEditorPageIs<CueTriggerEditor> });

        juce::StringArray names;

        for (auto& tab : expected)
            names.add (tab.name);

        // Comparing the joined titles checks number, order and wording at once, and a failure
        // prints both rows in full.
        EXPECT_EQ (editor.getTabNames().joinIntoString (" | "), names.joinIntoString (" | "));

        // Stops at the shorter of the two rows. A wrong tab count has already failed above, and
        // the loop must not index past the end of either.
        for (int i = 0; i < juce::jmin (editor.getNumTabs(), (int) expected.size()); ++i)
        {
            EXPECT_TRUE (expected[(size_t) i].isRightPage (editor.getTabContentComponent (i))) << expected[(size_t) i].name;
            EXPECT_EQ (editor.getTabBackgroundColour (i), juce::Colour (0xff3b3b3b)) << expected[(size_t) i].name;
        }

        // The "Cue" tab has to hold the very object that getBasicsEditor() returns, since the
        // other tests reach the page through that getter and not through the tab.
        EXPECT_EQ (editor.getTabContentComponent (names.indexOf ("Cue")), &editor.getBasicsEditor());
        EXPECT_EQ (editor.getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typeId);
        auto cue = createCueForType (c.typeId);
        ASSERT_NE (cue, nullptr);
        // Declared after the cue, so it is destroyed first and never outlives the cue it edits.
        CueEditorBase editor (cue.get(), *model);
        EXPECT_EQ (editor.getCue(), cue.get());
        check (editor, *cue, c.kindTabs);
    }

    // A list itself is a group: "Cue" and "Triggers".
    auto* list = model->getCueListManager()->addCueList();
    CueEditorBase listEditor (list, *model);
    check (listEditor, *list, {});
}

// A new editor opens at the tab index of the one it replaces if it has a tab there, otherwise at
// its first tab. Only the position carries over, not the page's title, and having no editor in
// between forgets it.
TEST (GuiCueEditor, TheAreaKeepsTheTabPositionWhenTheNextCueHasThatManyTabs)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueEditorRig rig;

    // Gives index and title together, such as "2 Cue", so a right position with a wrong page still
    // fails.
    const auto shownTab = [&rig]
    {
        auto* editor = rig.editor();
        return editor == nullptr ? juce::String ("no editor")
                                 : juce::String (editor->getCurrentTabIndex()) + " " + editor->getCurrentTabName();
    };

    // A chooseTab of -1 leaves the tab as the selection set it, so that step checks what was
    // carried over.
    struct Step { const char* what; Cue* select; int chooseTab; const char* expected; };
    // The steps build on each other and cannot be reordered. Index 2 of the MIDI patch cue exists
    // on the snapshot cue too, so it is kept. Index 1 goes from the audio cue's Levels to the
    // group's Triggers. Index 2 is past the comment cue's two tabs, so that editor starts at 0.
    const Step steps[] = {
        { "a MIDI patch cue, its third tab chosen",         rig.midiPatch, 2,  "2 Cue" },
        { "a plug-in snapshot cue has three tabs: kept",    rig.snapshot,  -1, "2 Cue" },
        { "an audio cue, second tab chosen",                rig.audio,     1,  "1 Levels" },
        { "a group has two tabs: kept",                     rig.outro,     -1, "1 Triggers" },
        { "a gain cue, its second tab chosen",              rig.gain,      1,  "1 Cue" },
        { "the same cue selected again: a new editor, kept", rig.gain,     -1, "1 Cue" },
        { "nothing selected: no editor",                    nullptr,       -1, "no editor" },
        { "after no editor the first tab",                  rig.midiPatch, -1, "0 Midi Routing" },
        { "a MIDI patch cue, third tab",                    rig.midiPatch, 2,  "2 Cue" },
        { "a comment cue has two tabs: the first",          rig.comment,   -1, "0 Comment" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        rig.select (step.select);

        // The choice is made after the selection, so it is also the position the following step
        // starts from.
        if (step.chooseTab >= 0 && rig.editor() != nullptr)
            rig.editor()->setCurrentTabIndex (step.chooseTab);

        EXPECT_EQ (shownTab(), step.expected);
        EXPECT_EQ (rig.area().getEditedCue(), step.select);

        if (auto* editor = rig.editor())
        {
            EXPECT_EQ (editor->getBounds(), rig.area().getLocalBounds());
        }
    }

    // A group's editor on the screen, its "Cue" page with the group-mode pair.
    rig.select (rig.intro);
    // Groups have no pages of their own kind in front, so their "Cue" page is at index 0, while a
    // gain or comment cue has it at 1.
    rig.editor()->setCurrentTabIndex (0);
    // Lets the queued messages of the tab change run before the picture is taken.
    ASSERT_TRUE (pumpPostedMessages());
    const auto shot = VirtualDisplay::saveSnapshot (rig.view, "cue-editor-group-cue-page");
    EXPECT_TRUE (shot.existsAsFile());
}

//==============================================================================
TEST (GuiCueBasicsEditor, NumberAndNameFollowEveryKeyAndTheDefaultNameComesBack)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueEditorRig rig;
    // The first key typed below is "1". With the rig's own number "1" that key would leave the row
    // looking the same, and the pixel comparison would have no difference to find.
    rig.intro->setCueNumber ("9");
    rig.select (rig.intro);
    ASSERT_NE (rig.editor(), nullptr);
    rig.editor()->setCurrentTabIndex (0);
    auto& page = rig.basics();

    EXPECT_EQ (page.getNumberField().getText(), "9");
    EXPECT_EQ (page.getNameField().getText(), "Intro");

    // The group's row on the screen, to see it follow each key.
    auto* row = rig.view.getTree().findItemForCue (rig.intro);
    ASSERT_NE (row, nullptr);
    // Worked out anew at each grab, in screen coordinates, because the screen is what gets
    // compared.
    const auto rowArea = [&] { return rig.view.getTree().localAreaToGlobal (row->getItemPosition (true)); };
    ASSERT_TRUE (pumpPostedMessages());

    // The number: select all, then "1.5a" key by key, stored as typed after each key.
    typeIntoCueEditorField (page.getNumberField(), {});
    // Only the first key replaces the old number. The later calls find the field focused already,
    // and their keys go on after the text typed so far.
    page.getNumberField().selectAll();
    juce::String typed;

    for (auto character : juce::String ("1.5a"))
    {
        // Taken before the key is sent; afterwards the row might be repainted already and both
        // pictures would match.
        const auto before = ScreenPixels::grab (rowArea());
        typeIntoCueEditorField (page.getNumberField(), juce::String::charToString (character));
        typed << juce::String::charToString (character);
        EXPECT_TRUE (pumpUntil ([&] { return rig.intro->getCueNumber() == typed; })) << rig.intro->getCueNumber();
        // Waits for the repaint, which follows the change in the model at some later message.
        EXPECT_TRUE (pumpUntil ([&] { return ScreenPixels::countDifferentPixels (before, ScreenPixels::grab (rowArea()), 16) > 0; }))
            << "the row did not follow the key " << typed;
    }

    // The name, the same way.
    typeIntoCueEditorField (page.getNameField(), {});
    page.getNameField().selectAll();
    juce::String name;

    for (auto character : juce::String ("Walk-in"))
    {
        // Same order as for the number: picture, key, model, screen. Here the "W" replaces "Intro"
        // and the other letters are appended.
        const auto before = ScreenPixels::grab (rowArea());
        typeIntoCueEditorField (page.getNameField(), juce::String::charToString (character));
        name << juce::String::charToString (character);
        EXPECT_TRUE (pumpUntil ([&] { return rig.intro->getName() == name; })) << rig.intro->getName();
        EXPECT_TRUE (pumpUntil ([&] { return ScreenPixels::countDifferentPixels (before, ScreenPixels::grab (rowArea()), 16) > 0; }))
            << "the row did not follow the key " << name;
    }

    // Another view of the cue writes too: the page follows its change message.
    rig.intro->setCueNumber ("7");
    // The change message is delivered later, so the field is awaited and not read at once.
    EXPECT_TRUE (pumpUntil ([&] { return page.getNumberField().getText() == "7"; }));

    // A gain cue's name emptied: stored empty, the field shows the default name again.
    rig.gain->setName ("Fade the band");
    rig.select (rig.gain);
    rig.editor()->setCurrentTabIndex (1);
    auto& gainPage = rig.basics();
    ASSERT_EQ (gainPage.getNameField().getText(), "Fade the band");
    typeIntoCueEditorField (gainPage.getNameField(), {});
    gainPage.getNameField().selectAll();
    // With everything selected, one Backspace empties the field.
    pressCueEditorKey (gainPage.getNameField(), juce::KeyPress::backspaceKey);
    // The name read back from the cue is the default of its kind, so an emptied name never reads
    // as an empty text.
    EXPECT_TRUE (pumpUntil ([&] { return rig.gain->getName() == "Change Plugin Gain"; })) << rig.gain->getName();
    EXPECT_TRUE (pumpUntil ([&] { return gainPage.getNameField().getText() == "Change Plugin Gain"; }))
        << gainPage.getNameField().getText();
}

// A time field writes to the cue on Return or when it loses the focus, not with each key as number
// and name do. Stored times are in milliseconds.
TEST (GuiCueBasicsEditor, TimesCommitWhenTheFocusMovesAndKeepTheirHours)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueEditorRig rig;
    // One hour is 3600000 and five minutes are 300000. The text gains a fourth part in front for
    // the hour; shorter times read minutes, seconds, hundredths.
    rig.gain->setPreWait (3900000);    // 1:05:00:00
    rig.select (rig.gain);
    rig.editor()->setCurrentTabIndex (1);
    auto& page = rig.basics();

    EXPECT_EQ (page.getPreWaitField().getText(), "01:05:00:00");

    // Focus in and out of an hour-long time leaves it alone.
    page.getPreWaitField().grabKeyboardFocus();
    // Without waiting for the focus to arrive, the move to the name field might not be a loss of
    // focus for this field at all.
    ASSERT_TRUE (pumpUntil ([&] { return page.getPreWaitField().hasKeyboardFocus (false); }));
    page.getNameField().grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return page.getNameField().hasKeyboardFocus (false); }));
    EXPECT_EQ (rig.gain->getPreWait(), 3900000);
    EXPECT_EQ (page.getPreWaitField().getText(), "01:05:00:00");

    // A time typed without Return, then the focus elsewhere: written.
    retypeCueEditorField (page.getPostWaitField(), "2.5");
    EXPECT_EQ (rig.gain->getPostWait(), 0) << "written only when it commits";
    page.getNameField().grabKeyboardFocus();
    EXPECT_TRUE (pumpUntil ([&] { return rig.gain->getPostWait() == 2500; }));
    EXPECT_TRUE (pumpUntil ([&] { return page.getPostWaitField().getText() == "00:02:50"; })) << page.getPostWaitField().getText();

    // Return commits the fade time of a kind that has one.
    ASSERT_TRUE (page.getFadeTimeField().isEnabled());
    // One minute and thirty seconds, so 90000 is stored. Return writes it within the key press,
    // which is why the check below reads it without pumping.
    retypeCueEditorField (page.getFadeTimeField(), "01:30:00");
    pressCueEditorKey (page.getFadeTimeField(), juce::KeyPress::returnKey);
    EXPECT_EQ (rig.gain->getFadeTime(), 90000);

    // No fade time for a group or an audio cue; a group's field reads 00:00:00.
    struct Case { Cue* cue; bool fadeEnabled; bool groupMode; };
    // The page need not be in front for these checks. Index 1 is kept from the gain cue, so the
    // group shows Triggers and the audio cue Levels, while isVisible() tells each component's own
    // flag.
    for (const auto& c : { Case { rig.intro, false, true }, Case { rig.audio, false, false }, Case { rig.comment, false, false },
                           Case { rig.snapshot, true, false } })
    {
        SCOPED_TRACE (c.cue->getName());
        rig.select (c.cue);
        // Fetched inside the loop because each selection makes a new editor with a new page.
        auto& other = rig.basics();
        EXPECT_EQ (other.getFadeTimeField().isEnabled(), c.fadeEnabled);
        EXPECT_EQ (other.getGroupModeLabel().isVisible(), c.groupMode);
        EXPECT_EQ (other.getFireAllToggle().isVisible(), c.groupMode);
        EXPECT_EQ (other.getStepInToggle().isVisible(), c.groupMode);

        if (c.cue->isGroup())
        {
            EXPECT_EQ (other.getFadeTimeField().getText(), "00:00:00");
        }
    }
}

// The page refreshes itself on each change message of its cue. A time that is typed but not yet
// committed must come through that refresh, or the user would lose the text whenever the cue
// changes elsewhere.
TEST (GuiCueBasicsEditor, ATimeBeingTypedOutlastsTheCuesChangeMessagesUntilReturnOrFocusLossWritesIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueEditorRig rig;
    // Gives the audio cue something to play, for the case in which its player starts.
    const auto tone = makeAudioFile ({ "editorTone", "wav", 48000.0, 2.0, "sine", 440.0, { 0.5 } });
    ASSERT_TRUE (tone.existsAsFile());
    dynamic_cast<AudioCue*> (rig.audio)->setFile (rig.model.get(), tone);
    // The two cases with unusable text need stored times other than 0. Otherwise a text wrongly
    // read as zero could not be told from one that was rejected.
    rig.gain->setPreWait (1200);
    rig.comment->setPostWait (4000);
    auto& list = *rig.list;

    using Field = TimecodeEditor& (CueBasicsEditor::*)() noexcept;

    struct Case
    {
        const char* what;
        Cue* cue;
        Field field;
        const char* typed;                      // after Ctrl+A; empty: the text deleted
        std::function<void()> broadcast;        // a change message of the cue while the text waits
        // Reads the one time the case is about, so the loop can compare it before the typing,
        // during the broadcast and after the commit.
        std::function<juce::int64()> stored;
        juce::int64 before, after;              // stored before and after the commit
        const char* shownAfter;
        const char* commitKey;                  // null: the focus moves to the name field
    };

    // Accepted texts are turned into milliseconds and rewritten: "3" gives 3000 and 00:03:00,
    // "0.5" gives 500 and 00:00:50. The last two are not times, so before equals after and the
    // stored time returns to the field: 1200 as 00:01:20, 4000 as 00:04:00.
    const Case cases[] = {
        { "a group's pre-wait; GO moves the next-cue mark off it", rig.intro, &CueBasicsEditor::getPreWaitField, "2.5",
          [&] { list.setNextCue (rig.intro); list.go(); }, [&] { return rig.intro->getPreWait(); }, 0, 2500, "00:02:50", "Return" },
        { "a post-wait; the next-cue mark set onto the cue", rig.gain, &CueBasicsEditor::getPostWaitField, "01:30:00",
          [&] { list.setNextCue (rig.gain); }, [&] { return rig.gain->getPostWait(); }, 0, 90000, "01:30:00", nullptr },
        { "a fade time; a new name from another view", rig.gain, &CueBasicsEditor::getFadeTimeField, "3",
          [&] { rig.gain->setName ("Swell"); }, [&] { return rig.gain->getFadeTime(); }, 0, 3000, "00:03:00", "Return" },
        { "an audio cue's pre-wait; its player starts", rig.audio, &CueBasicsEditor::getPreWaitField, "0.5",
          [&] { rig.model->getAudioCueEngine()->playCue (*dynamic_cast<AudioCue*> (rig.audio)); },
          [&] { return rig.audio->getPreWait(); }, 0, 500, "00:00:50", nullptr },
        { "no number: the stored time stays and shows again", rig.gain, &CueBasicsEditor::getPreWaitField, "abc",
          [&] { list.setNextCue (rig.gain); }, [&] { return rig.gain->getPreWait(); }, 1200, 1200, "00:01:20", "Return" },
        { "nothing left in the field: the same", rig.comment, &CueBasicsEditor::getPostWaitField, "",
          [&] { rig.comment->setName ("Lights up"); }, [&] { return rig.comment->getPostWait(); }, 4000, 4000, "00:04:00", nullptr },
    };

    // All cases share one rig, so what one stores is still there for the next. The gain cue
    // appears in three of them, each with a different time field.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.select (c.cue);
        auto* editor = rig.editor();
        ASSERT_NE (editor, nullptr);
        // Looked up by title since the position differs: 0 for a group, 1 for the gain and comment
        // cues, 2 for the audio cue.
        editor->setCurrentTabIndex (editor->getTabNames().indexOf ("Cue"));
        auto& page = rig.basics();
        auto& field = (page.*c.field)();
        // Guards the table itself: a start value changed by an earlier case would make the later
        // comparisons meaningless.
        ASSERT_EQ (c.stored(), c.before);

        // Typed with the real keyboard, not committed yet.
        ASSERT_TRUE (focusForRealKeys (field));
        // Selects the stored time so that the typing replaces it. An empty text has no key that
        // could do so, hence the Backspace below.
        ASSERT_TRUE (pressRealKey (field, "ctrl+a"));

        if (juce::String (c.typed).isEmpty())
            ASSERT_TRUE (pressRealKey (field, "BackSpace"));
        else
            ASSERT_TRUE (typeRealKeys (field, c.typed));

        ASSERT_EQ (field.getText(), juce::String (c.typed));

        // The cue broadcasts: the page refreshes, the keys stay and nothing is written.
        {
            // Listening starts before the broadcast so the message cannot be missed, and ends with
            // this block, before the commit causes changes of its own.
            ChangeCounter changes (*c.cue);
            c.broadcast();
            ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));
            // The counter may hear the message before the page does. Running the remaining
            // messages makes sure the page has had its turn to refresh.
            ASSERT_TRUE (pumpPostedMessages());
        }

        // Must stop the test on failure: with another editor in place, the field and page
        // references would point to destroyed components.
        ASSERT_EQ (rig.editor(), editor) << "the editor was made anew";
        EXPECT_EQ (field.getText(), juce::String (c.typed));
        EXPECT_EQ (c.stored(), c.before);

        if (c.cue == rig.intro)
            VirtualDisplay::saveSnapshot (rig.view, "cue-editor-typed-time-after-go");

        // Return, or a click into the name field, writes it; the page then shows what is stored.
        if (c.commitKey != nullptr)
            ASSERT_TRUE (pressRealKey (field, c.commitKey));
        else
            ASSERT_TRUE (clickPointerAt (page.getNameField().getScreenBounds().getCentre()));

        // For the two rejected texts this holds from the start, so for them the text awaited on
        // the next line is what shows that the commit was handled.
        EXPECT_TRUE (pumpUntil ([&] { return c.stored() == c.after; })) << c.stored();
        EXPECT_TRUE (pumpUntil ([&] { return field.getText() == c.shownAfter; })) << field.getText();
    }

    // GO in the first case and the player in the fourth may still be running; they are stopped
    // while the model is alive.
    rig.lists().stopAll();
}

// Group mode false belongs to the fire-all toggle and true to the step-in toggle. Each check looks
// at both, so a pair with two toggles on or none fails.
TEST (GuiCueBasicsEditor, TheGroupModePairSetsTheModeBothWays)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueEditorRig rig;
    rig.select (rig.intro);
    rig.editor()->setCurrentTabIndex (0);
    auto& page = rig.basics();

    EXPECT_FALSE (rig.intro->getGroupMode());
    EXPECT_TRUE (page.getFireAllToggle().getToggleState());
    EXPECT_FALSE (page.getStepInToggle().getToggleState());

    // triggerClick() only posts the click, so its effect on the cue and on the pair has to be
    // awaited.
    page.getStepInToggle().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return rig.intro->getGroupMode(); }));
    EXPECT_TRUE (pumpUntil ([&] { return page.getStepInToggle().getToggleState() && ! page.getFireAllToggle().getToggleState(); }));

    page.getFireAllToggle().triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! rig.intro->getGroupMode(); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! page.getStepInToggle().getToggleState() && page.getFireAllToggle().getToggleState(); }));

    // Set elsewhere: the pair follows.
    rig.intro->setGroupMode (true);
    // Nothing is clicked here: the pair can change only through the cue's change message.
    EXPECT_TRUE (pumpUntil ([&] { return page.getStepInToggle().getToggleState() && ! page.getFireAllToggle().getToggleState(); }));
}

//==============================================================================
TEST (GuiCueEditor, TheEditedCueDeletedWhileItsEditorIsOpenGetsNothingWritten)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    // Deleted from its group in another view of the list (the editor stays until the next
    // selection): a pending time, a key in the name field and the focus leaving write nothing.
    {
        CueEditorRig rig;
        rig.select (rig.comment);
        rig.editor()->setCurrentTabIndex (1);
        auto* editor = rig.editor();
        auto& page = rig.basics();
        // Left uncommitted on purpose: the "9" would be written as soon as the field loses the
        // focus.
        retypeCueEditorField (page.getPreWaitField(), "9");

        // A second view with its own selection, so deleting there leaves the first view's editor
        // open. Declared after the rig, it is destroyed before the model it shows.
        CueListComponent otherView (&rig.lists(), rig.model.get(), rig.commands);
        otherView.setCueList (rig.list);
        otherView.getTree().findItemForCue (rig.comment)->setSelected (true, true);
        // The answer has to be ready before the deletion, which asks for confirmation.
        ScriptedPrompts::current().expectOk();
        otherView.getTree().deleteSelectedCues();
        EXPECT_EQ (rig.intro->getNumCues(), 3);
        // The editor object is still there, but it and its page no longer refer to a cue. From
        // here on rig.comment points to a deleted cue and must not be used.
        EXPECT_EQ (editor->getCue(), nullptr);
        EXPECT_EQ (page.getCue(), nullptr);

        // Moving the focus is what would commit the pending "9"; the key typed next would write a
        // name. Both now meet a page without a cue.
        page.getNameField().grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return page.getNameField().hasKeyboardFocus (false); }));
        typeIntoCueEditorField (page.getNameField(), "x");
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_EQ (rig.intro->getNumCues(), 3);
        // The remaining cues are checked too, so a write that landed on a neighbour would be
        // noticed.
        for (int i = 0; i < rig.intro->getNumCues(); ++i)
            EXPECT_EQ (rig.intro->getCue (i)->getPreWait(), 0);

        // This replaces the old editor, so the editor and page taken above end here. The gain
        // cue's pre-wait of 0 shows that the pending text did not move on to it.
        rig.select (rig.gain);
        EXPECT_EQ (rig.area().getEditedCue(), rig.gain);
        EXPECT_EQ (rig.gain->getPreWait(), 0);
    }

    // A project loaded over the list: the editor goes with the list, a pending time unwritten.
    {
        CueEditorRig rig;
        const auto file = TestEnvironment::getScratchFolder().getChildFile ("Editor open.rack2");
        // Saved before the "4" is typed, so the file holds post-waits of 0 and a pending time
        // written into the loaded cues would show up as 4000.
        ASSERT_TRUE (rig.model->getProjectManager()->saveProjectToFile (file, false, false, false));

        rig.select (rig.gain);
        rig.editor()->setCurrentTabIndex (1);
        retypeCueEditorField (rig.basics().getPostWaitField(), "4");
        // Taken while the cue still exists. After loading, rig.gain itself can no longer be used,
        // but the weak reference turns null and so proves the deletion.
        juce::WeakReference<Cue> oldGain (rig.gain);

        ASSERT_TRUE (rig.model->getProjectManager()->openProjectFile (file, false));
        EXPECT_EQ (oldGain.get(), nullptr);
        // The editor may go only after further messages have run, so this waits, while the view
        // has to have let go of its list by then.
        EXPECT_TRUE (pumpUntil ([&] { return rig.editor() == nullptr; }));
        EXPECT_EQ (rig.view.getCueList(), nullptr);

        // Fetched from the manager again, because the pointers the rig holds belong to the cues
        // that were replaced.
        auto* loaded = rig.lists().getCueList (0);
        ASSERT_NE (loaded, nullptr);
        loaded->forEachNestedCue ([] (Cue& c) { EXPECT_EQ (c.getPostWait(), 0) << c.getName(); });
    }
}

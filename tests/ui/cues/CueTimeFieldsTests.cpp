// The cue time fields: time text to milliseconds and back (with hours from one hour on), a field
// that commits only a changed text, the drop-down editor of a cue row that writes on every
// keystroke and closes on Return, and every time field of the cue pages typed into with the
// display's keyboard.
#include <gtest/gtest.h>

#include "cues/CommentCue.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueTime.h"
#include "model/DataModule.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueBasicsEditor.h"
#include "ui/cues/CueEditorArea.h"
#include "ui/cues/CueEditorBase.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/DropDownTimeEditor.h"
#include "ui/cues/PluginSnapshotCueContent.h"
#include "ui/cues/TempoCueContent.h"
#include "ui/cues/TimecodeEditor.h"

#include <functional>
#include <optional>

using namespace velunor::test;

// Both tables are pure conversion checks, so this test needs neither a display nor a message loop.
// The cases run in both directions, and the second loop also feeds its own output back into the
// parser.
TEST (CueTimeFields, TextToTimeAndTimeToText)
{
    // readCueTime gives nothing where no number is read: a field then keeps its stored time.
    struct TextCase { const char* text; juce::int64 ms; bool holdsANumber = true; };
    // Without a colon the number is seconds, fractions allowed: "2.5" gives 2500. With colons the
    // last part is hundredths, then seconds, minutes and hours to its left: "01:02:03" is 60000 +
    // 2000 + 30 = 62030, and "1:5" is 1000 + 50 = 1050, since a lone 5 means five hundredths. A
    // part may exceed 59, so "00:90:00" is 90 seconds.
    const TextCase parsed[] = {
        { "", 0, false }, { "3", 3000 }, { "0.25", 250 }, { "2.5", 2500 }, { "words", 0, false }, { "0", 0 },
        { "01:30:00", 90000 }, { "2:00:00:00", 7200000 }, { "::5", 50 }, { "01:02:03", 62030 },
        { "1:5", 1050 }, { "00:90:00", 90000 }, { "1:00:00:00", 3600000 }, { "01:05:00:00", 3900000 },
        { ":", 0, false }, { "ab:cd", 0, false }, { "x5", 0, false }, { "-", 0, false }, { ".5", 500 },
    };

    for (const auto& c : parsed)
    {
        // stringToCueTime gives 0 both for "0" and for text without a number; only the optional
        // from readCueTime tells the two apart, which is why the flag is checked separately.
        EXPECT_EQ (stringToCueTime (c.text), c.ms) << c.text;
        EXPECT_EQ (readCueTime (c.text).has_value(), c.holdsANumber) << c.text;
        EXPECT_EQ (readCueTime (c.text).value_or (0), c.ms) << c.text;
    }

    struct TimeCase { juce::int64 ms; const char* shown; };
    // 3599990 is the last hundredth shown without hours, and 3600000 the first time with them.
    // Hours are not cut to two digits: 363600000 / 3600000 = 101.
    const TimeCase shown[] = {
        { 0, "00:00:00" }, { 62030, "01:02:03" }, { 45750, "00:45:75" }, { 3599990, "59:59:99" },
        { 3600000, "01:00:00:00" }, { 3900000, "01:05:00:00" }, { 363600000, "101:00:00:00" },
    };

    for (const auto& c : shown)
    {
        EXPECT_EQ (cueTimeToDisplayString (c.ms), c.shown) << c.ms;
        // The round trip holds because every time in the table is a multiple of 10 ms; the shown
        // text has no place for anything finer than a hundredth.
        EXPECT_EQ (stringToCueTime (cueTimeToDisplayString (c.ms)), c.ms) << "a shown time reads back as itself";
    }
}

TEST (GuiCueTimeFields, AFieldCommitsOnlyChangedTextAndTheDropDownWritesEveryKeystroke)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    // A field showing 1:05:00 of pre-wait: leaving it unchanged writes nothing, a changed text
    // is committed on Return or focus loss.
    TimecodeEditor field ("preWaitField");
    juce::Array<juce::int64> commits;
    // Collecting the values, not just the last one, lets the test count commits and so notice a
    // superfluous one.
    field.onTimeCommitted = [&commits] (juce::int64 ms) { commits.add (ms); };
    field.setTimeMs (3900000);
    EXPECT_EQ (field.getText(), "01:05:00:00");
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (commits.isEmpty());

    // The same time in a different spelling, without the leading zero. It is still committed, so
    // the field compares texts and not milliseconds.
    field.setText ("1:05:00:00", juce::dontSendNotification);
    field.focusLost (juce::Component::focusChangedDirectly);
    ASSERT_EQ (commits.size(), 1);
    EXPECT_EQ (commits[0], 3900000);
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (commits.size(), 1) << "committed text is not committed again";

    // The drop-down editor of a row's pre-wait: every keystroke writes, Return closes.
    CommentCue cue;
    cue.setPreWait (3900000);
    // A raw pointer, because the call-out takes ownership further down while the test goes on
    // using the editor until the box closes.
    auto* editor = new DropDownTimeEditor (&cue, DropDownTimeEditor::preWait);
    EXPECT_EQ (editor->getTimeField().getText(), "01:05:00:00");
    EXPECT_EQ (editor->getTimeLabel().getText(), "Pre Wait Time");
    EXPECT_FALSE (editor->findChildWithID ("editor2")->isVisible());

    // The call-out needs a screen area to point at, so a small label is put on the display for it.
    juce::Label anchor;
    anchor.setSize (40, 20);
    ShownComponent shownAnchor (anchor, { 200, 200 });
    editor->setSize (100, 50);
    auto& box = juce::CallOutBox::launchAsynchronously (std::unique_ptr<juce::Component> (editor), anchor.getScreenBounds(), nullptr);
    // The box deletes itself once dismissed, and the editor goes with it. The safe pointer turns
    // null then, which is how the test sees the closing without touching a deleted object.
    juce::Component::SafePointer<juce::CallOutBox> boxAlive (&box);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));

    auto& time = editor->getTimeField();
    time.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return time.hasKeyboardFocus (false); }));
    // With everything selected the first key replaces 01:05:00:00 instead of being inserted into
    // it.
    time.selectAll();

    // The field's change messages are posted: each keystroke's write is waited for.
    const juce::int64 afterEachKey[] = { 1000, 12000, 12000, 12030 };
    // Traced key by key: "1" is 1 s, "12" is 12 s, "12:" still reads as 12 s, and "12:3" adds
    // three hundredths, giving 12030.
    const char* keys = "12:3";

    for (int i = 0; i < 4; ++i)
    {
        // A fresh counter for each key, created before the key is sent. The colon leaves the time
        // at 12000, yet a change is expected for it too: the write happens even when the value
        // stays the same.
        ChangeCounter changes (cue);
        time.getPeer()->handleKeyPress (juce::KeyPress (keys[i], {}, (juce::juce_wchar) keys[i]));
        EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; })) << "no write after " << keys[i];
        EXPECT_EQ (cue.getPreWait(), afterEachKey[i]) << "after " << keys[i] << ": " << time.getText();
    }

    // After this the editor may be deleted at any moment, so from here on only the cue and the
    // safe pointer are read.
    time.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return boxAlive == nullptr; }));
    EXPECT_EQ (cue.getPreWait(), 12030);

    // The fade time of a cue without one writes nothing.
    CueGroup group;
    DropDownTimeEditor groupFade (&group, DropDownTimeEditor::fadeTime);
    groupFade.getTimeField().setText ("5", true);
    // The change message is posted, so it has to be delivered before the check; otherwise the fade
    // time would be 0 merely because nothing had run yet.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (group.getFadeTime(), 0);
}


//==============================================================================
namespace
{
    /** A cue list with a group holding a plug-in snapshot cue and a tempo cue, shown in a
        cue-list component on the display. */
    struct CueTimeFieldsRig
    {
        CueTimeFieldsRig()
        {
            auto* group = new CueGroup();
            group->setName ("Verse");
            list->insertCue (group, -1, false);

            for (auto typeId : { CueTypeIds::pluginSnapshot, CueTypeIds::tempoChange })
            {
                // The array keeps plain pointers in creation order, the snapshot cue at 0 and the
                // tempo cue at 1. The tests rely on these indices.
                cues.add (createCueForType (typeId).release());
                group->insertCue (cues.getLast(), -1, false);
            }

            view.setCueList (list);
            view.setSize (700, 750);
            shown.emplace (view, juce::Point<int> (20, 20), "Cue times");
        }

        // The window is taken down first, while the view it shows and the model behind that view
        // still exist.
        ~CueTimeFieldsRig()   { shown.reset(); }

        // Selects the cue's row as a user would and lets the posted messages run, so that the
        // editor area has caught up before editor() is called. A cue without a row leaves the
        // selection empty.
        void select (Cue* cue)
        {
            auto& tree = view.getTree();
            tree.clearSelectedItems();

            if (auto* row = tree.findItemForCue (cue))
                row->setSelected (true, true);

            tree.notifySelectionListeners();
            pumpPostedMessages();
        }

        // Needs a selected cue, since the pointer is dereferenced unchecked. Ask for it again
        // after each select() instead of keeping the reference.
        CueEditorBase& editor()   { return *view.getEditorArea().getEditor(); }

        /** The button of the cue's row with that name ("fadeButton", "preWaitButton"). */
        juce::Button* rowButton (Cue* cue, const juce::String& name)
        {
            auto* row = view.getTree().findItemForCue (cue);
            // The row's area in screen coordinates, to be compared with the buttons' screen
            // bounds. Without a row it is an empty rectangle, which contains no point, so the
            // search finds nothing and null is returned.
            const auto rowArea = row != nullptr ? view.getTree().localAreaToGlobal (row->getItemPosition (true)) : juce::Rectangle<int>();
            juce::Button* found = nullptr;

            // A std::function, because the lambda calls itself for each child and needs a name to
            // do so.
            std::function<void (juce::Component&)> search = [&] (juce::Component& c)
            {
                for (auto* child : c.getChildren())
                {
                    // Rows have buttons with the same names, so the name alone is not enough: the
                    // button must be showing and its centre must lie within the row.
                    if (auto* button = dynamic_cast<juce::Button*> (child);
                        button != nullptr && button->getName() == name && button->isShowing()
                        && rowArea.contains (button->getScreenBounds().getCentre()))
                        found = button;

                    search (*child);
                }
            };

            search (view.getTree());
            return found;
        }

        juce::ApplicationCommandManager commands;
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        CueList* list = model->getCueListManager()->addCueList();
        juce::Array<Cue*> cues;
        // Declared after the model it is built from, and therefore destroyed before it.
        CueListComponent view { model->getCueListManager(), model.get(), commands };
        std::optional<ShownComponent> shown;
    };

    /** Clicks into the field, selects its text with Ctrl+A and types the text and Return, all on
        the display's keyboard. */
    bool typeIntoTimeField (juce::TextEditor& field, const juce::String& text, const juce::String& window)
    {
        // Focus arrives some time after the click, through the message loop, and keys sent earlier
        // would go elsewhere.
        if (! clickPointerAt (field.getScreenBounds().getCentre()) || ! pumpUntil ([&] { return field.hasKeyboardFocus (false); }))
            return false;

        if (window.isNotEmpty() && ! waitForKeyboardOn (window))
            return false;

        // The keys take the way through the display server, so the selection is waited for before
        // typing; text typed too early would mix with the old time. Return then commits the field.
        return runXdotool ({ "key", "ctrl+a" })
            && pumpUntil ([&] { return field.getHighlightedRegion().getLength() == field.getTotalNumChars(); })
            && runXdotool ({ "type", "--delay", "40", text })
            && runXdotool ({ "key", "Return" });
    }
}

TEST (GuiCueTimeFields, EveryTimeFieldOfTheCuePagesTakesATimeTypedOnTheKeyboard)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    CueTimeFieldsRig rig;
    auto* snapshot = rig.cues[0];
    auto* tempo = rig.cues[1];

    // One row per field: the cue to select, the tab to open, how to find the field on that page,
    // how to read the stored time, and the text typed with the milliseconds expected from it.
    struct Field
    {
        const char* where;
        Cue* cue;
        const char* tab;
        std::function<juce::TextEditor* (juce::Component&)> find;
        std::function<juce::int64 (Cue&)> read;
        const char* typed;
        juce::int64 expected;
    };

    const auto basics = [] (juce::Component& page) { return dynamic_cast<CueBasicsEditor*> (&page); };
    const auto fadeOf = [] (Cue& c) { return c.getDuration(); };

    // The snapshot cue's fade time is reached from two pages and stored once, in the duration. The
    // texts differ, 2.5 and then 3, so the second write cannot be mistaken for the first.
    const Field fields[] = {
        { "snapshot page, fade", snapshot, "Plugin Snapshot Settings",
          [] (juce::Component& page) -> juce::TextEditor* { auto* p = dynamic_cast<PluginSnapshotCueContent*> (&page); return p != nullptr ? &p->getFadeTimeEditor() : nullptr; },
          fadeOf, "2.5", 2500 },
        { "snapshot cue page, pre-wait", snapshot, "Cue",
          [&] (juce::Component& page) -> juce::TextEditor* { auto* b = basics (page); return b != nullptr ? &b->getPreWaitField() : nullptr; },
          [] (Cue& c) { return c.getPreWait(); }, "1:5", 1050 },
        { "snapshot cue page, post-wait", snapshot, "Cue",
          [&] (juce::Component& page) -> juce::TextEditor* { auto* b = basics (page); return b != nullptr ? &b->getPostWaitField() : nullptr; },
          [] (Cue& c) { return c.getPostWait(); }, "01:30:00", 90000 },
        { "snapshot cue page, fade", snapshot, "Cue",
          [&] (juce::Component& page) -> juce::TextEditor* { auto* b = basics (page); return b != nullptr ? &b->getFadeTimeField() : nullptr; },
          fadeOf, "3", 3000 },
        { "tempo page, fade", tempo, "Tempo Settings",
          [] (juce::Component& page) -> juce::TextEditor* { auto* p = dynamic_cast<TempoCueContent*> (&page); return p != nullptr ? &p->getFadeTimeEditor() : nullptr; },
          fadeOf, "0.25", 250 },
    };

    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.where);
        rig.select (f.cue);

        auto& editor = rig.editor();
        const auto tabs = editor.getTabNames();
        ASSERT_TRUE (tabs.contains (f.tab)) << tabs.joinIntoString (", ");
        editor.setCurrentTabIndex (tabs.indexOf (f.tab));
        pumpPostedMessages();

        auto* page = editor.getPage (f.tab);
        ASSERT_NE (page, nullptr);
        auto* field = f.find (*page);
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (field->isEnabled());

        ASSERT_TRUE (typeIntoTimeField (*field, f.typed, "Cue times"));
        EXPECT_TRUE (pumpUntil ([&] { return f.read (*f.cue) == f.expected; })) << field->getText();
        // After the commit the field rewrites its text in the display form: "1:5" becomes
        // "00:01:05".
        EXPECT_TRUE (pumpUntil ([&] { return field->getText() == cueTimeToDisplayString (f.expected); })) << field->getText();
    }

    VirtualDisplay::saveSnapshot (rig.shown->getWindow(), "GuiCueTimeFields-TempoPageTyped");

    // The row's own time buttons: the drop-down takes the keys at once and writes each one.
    struct RowButton { const char* name; std::function<juce::int64 (Cue&)> read; };
    // The loop above left the snapshot cue with a fade of 3000 and a pre-wait of 1050, so 4000 is
    // new for both buttons.
    for (const auto& b : { RowButton { "fadeButton", fadeOf }, RowButton { "preWaitButton", [] (Cue& c) { return c.getPreWait(); } } })
    {
        SCOPED_TRACE (b.name);
        auto* button = rig.rowButton (snapshot, b.name);
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (clickPointerAt (button->getScreenBounds().getCentre()));
        ASSERT_TRUE (pumpUntil ([] { return ! ShownComponent::openCallOuts().isEmpty(); }));
        auto* dropDown = dynamic_cast<DropDownTimeEditor*> (ShownComponent::openCallOuts().getFirst()->getChildComponent (0));
        ASSERT_NE (dropDown, nullptr);
        // Focus is only waited for, not grabbed: the drop-down has to take it by itself.
        ASSERT_TRUE (pumpUntil ([&] { return dropDown->getTimeField().hasKeyboardFocus (false); }));

        // One digit must give exactly 4 s, which works only if it replaces the whole time shown.
        ASSERT_TRUE (runXdotool ({ "type", "--delay", "40", "4" }));
        EXPECT_TRUE (pumpUntil ([&] { return b.read (*snapshot) == 4000; }));
        ASSERT_TRUE (runXdotool ({ "key", "Return" }));
        // The box has to be gone before the next button is tried, or the next round would pick up
        // this call-out as the first open one.
        EXPECT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().isEmpty(); }));
    }
}

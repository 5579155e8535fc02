// The cue time fields: time text to milliseconds and back (with hours from one hour on), a field
// that commits only a changed text, and the drop-down editor of a cue row that writes on every
// keystroke and closes on Return.
#include <gtest/gtest.h>

#include "cues/CommentCue.h"
#include "cues/CueGroup.h"
#include "cues/CueTime.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/DropDownTimeEditor.h"
#include "ui/cues/TimecodeEditor.h"

using namespace velunor::test;

TEST (CueTimeFields, TextToTimeAndTimeToText)
{
    // readCueTime gives nothing where no number is read: a field then keeps its stored time.
    struct TextCase { const char* text; juce::int64 ms; bool holdsANumber = true; };
    const TextCase parsed[] = {
        { "", 0, false }, { "3", 3000 }, { "0.25", 250 }, { "2.5", 2500 }, { "words", 0, false }, { "0", 0 },
        { "01:30:00", 90000 }, { "2:00:00:00", 7200000 }, { "::5", 50 }, { "01:02:03", 62030 },
        { "1:5", 1050 }, { "00:90:00", 90000 }, { "1:00:00:00", 3600000 }, { "01:05:00:00", 3900000 },
        { ":", 0, false }, { "ab:cd", 0, false }, { "x5", 0, false }, { "-", 0, false }, { ".5", 500 },
    };

    for (const auto& c : parsed)
    {
        EXPECT_EQ (stringToCueTime (c.text), c.ms) << c.text;
        EXPECT_EQ (readCueTime (c.text).has_value(), c.holdsANumber) << c.text;
        EXPECT_EQ (readCueTime (c.text).value_or (0), c.ms) << c.text;
    }

    struct TimeCase { juce::int64 ms; const char* shown; };
    const TimeCase shown[] = {
        { 0, "00:00:00" }, { 62030, "01:02:03" }, { 45750, "00:45:75" }, { 3599990, "59:59:99" },
        { 3600000, "01:00:00:00" }, { 3900000, "01:05:00:00" }, { 363600000, "101:00:00:00" },
    };

    for (const auto& c : shown)
    {
        EXPECT_EQ (cueTimeToDisplayString (c.ms), c.shown) << c.ms;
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
    field.onTimeCommitted = [&commits] (juce::int64 ms) { commits.add (ms); };
    field.setTimeMs (3900000);
    EXPECT_EQ (field.getText(), "01:05:00:00");
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (commits.isEmpty());

    field.setText ("1:05:00:00", juce::dontSendNotification);
    field.focusLost (juce::Component::focusChangedDirectly);
    ASSERT_EQ (commits.size(), 1);
    EXPECT_EQ (commits[0], 3900000);
    field.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (commits.size(), 1) << "committed text is not committed again";

    // The drop-down editor of a row's pre-wait: every keystroke writes, Return closes.
    CommentCue cue;
    cue.setPreWait (3900000);
    auto* editor = new DropDownTimeEditor (&cue, DropDownTimeEditor::preWait);
    EXPECT_EQ (editor->getTimeField().getText(), "01:05:00:00");
    EXPECT_EQ (editor->getTimeLabel().getText(), "Pre Wait Time");
    EXPECT_FALSE (editor->findChildWithID ("editor2")->isVisible());

    juce::Label anchor;
    anchor.setSize (40, 20);
    ShownComponent shownAnchor (anchor, { 200, 200 });
    editor->setSize (100, 50);
    auto& box = juce::CallOutBox::launchAsynchronously (std::unique_ptr<juce::Component> (editor), anchor.getScreenBounds(), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> boxAlive (&box);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));

    auto& time = editor->getTimeField();
    time.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return time.hasKeyboardFocus (false); }));
    time.selectAll();

    // The field's change messages are posted: each keystroke's write is waited for.
    const juce::int64 afterEachKey[] = { 1000, 12000, 12000, 12030 };
    const char* keys = "12:3";

    for (int i = 0; i < 4; ++i)
    {
        ChangeCounter changes (cue);
        time.getPeer()->handleKeyPress (juce::KeyPress (keys[i], {}, (juce::juce_wchar) keys[i]));
        EXPECT_TRUE (pumpUntil ([&] { return changes.count > 0; })) << "no write after " << keys[i];
        EXPECT_EQ (cue.getPreWait(), afterEachKey[i]) << "after " << keys[i] << ": " << time.getText();
    }

    time.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return boxAlive == nullptr; }));
    EXPECT_EQ (cue.getPreWait(), 12030);

    // The fade time of a cue without one writes nothing.
    CueGroup group;
    DropDownTimeEditor groupFade (&group, DropDownTimeEditor::fadeTime);
    groupFade.getTimeField().setText ("5", true);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (group.getFadeTime(), 0);
}


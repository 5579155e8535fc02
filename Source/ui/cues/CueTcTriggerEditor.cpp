/*
 * Shows and edits the timecode trigger of a weakly held cue and displays the frames of the audio
 * core's LTC reader. Frames arrive in timecodeReceived, which updates the current time and, while
 * learning is on, stores one frame as the trigger time. Typed times go through commitTime. Either
 * way refresh then rewrites the field from the trigger.
 */
#include "ui/cues/CueTcTriggerEditor.h"

#include "cues/Cue.h"
#include "control/LTCreader.h"
#include "cues/CueTCTrigger.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/cues/TimecodeText.h"

CueTcTriggerEditor::CueTcTriggerEditor (DataModule& root, Cue* cueToEdit)
    : cue (cueToEdit)
{
    enableToggle.setButtonText (TRANS ("Trigger by LTC Timecode"));
    enableToggle.addListener (this);

    timeField.setMultiLine (false);
    timeField.setReturnKeyStartsNewLine (false);
    timeField.setSelectAllWhenFocused (true);
    timeField.addListener (this);

    timeCaption.setText (TRANS ("Trigger Time:"), juce::dontSendNotification);
    currentTimeLabel.setText (TRANS ("Current: no input signal"), juce::dontSendNotification);

    learnButton.setButtonText (TRANS ("Learn"));
    learnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff99eb3f));
    // The button's lit state mirrors the learning flag, which the code sets itself; a learned
    // frame turns it off without a click.
    learnButton.setClickingTogglesState (false);
    learnButton.addListener (this);

    enableToggle.setComponentID ("tcTriggerEnable");
    timeField.setComponentID ("tcTriggerTime");
    currentTimeLabel.setComponentID ("tcTriggerCurrent");
    learnButton.setComponentID ("tcTriggerLearn");

    for (auto* child : std::initializer_list<juce::Component*> { &enableToggle, &timeField, &timeCaption, &currentTimeLabel, &learnButton })
        addAndMakeVisible (child);

    if (auto* core = root.getAudioCore())
    {
        if (auto shared = core->getLtcReader())
        {
            // Kept as a weak pointer, so an open editor does not prolong the reader's life.
            // Without a core or a reader the trigger can still be edited, and the current time
            // stays at "no input signal".
            reader = shared;
            shared->addListener (this);
        }
    }

    refresh();
}

CueTcTriggerEditor::~CueTcTriggerEditor()
{
    // A reader that is already gone has no listener list left to be removed from.
    if (auto shared = reader.lock())
        shared->removeListener (this);
}

void CueTcTriggerEditor::refresh()
{
    auto* shown = cue.get();

    if (shown == nullptr)
        return;

    auto& trigger = shown->getTcTrigger();
    enableToggle.setToggleState (trigger.isActive(), juce::dontSendNotification);
    // Overwrites text that is still being typed, for example when a frame is learned while the
    // field has the focus.
    timeField.setText (timecodeToString (trigger.getTimecode()), false);
}

void CueTcTriggerEditor::buttonClicked (juce::Button* button)
{
    if (button == &enableToggle)
    {
        if (auto* shown = cue.get())
        {
            shown->setTriggerActive (CueTrigger::timecodeKind, ! shown->getTcTrigger().isActive());
            refresh();
        }
    }
    else if (button == &learnButton)
    {
        // A second click before a frame arrives cancels the learn and leaves the trigger time as
        // it was.
        learning = ! learning;
        learnButton.setToggleState (learning, juce::dontSendNotification);
    }
}

void CueTcTriggerEditor::timecodeReceived (const LtcTimecode& timecode)
{
    // Learning takes a single frame: the flag is cleared with the first one stored, or each later
    // frame would move the trigger time on. If the cue is gone nothing is stored and learning
    // stays on, but the current time below is still updated.
    if (learning)
    {
        if (auto* shown = cue.get())
        {
            shown->getTcTrigger().setTimecode (timecode);
            learning = false;
            learnButton.setToggleState (false, juce::dontSendNotification);
            refresh();
        }
    }

    currentTimeLabel.setText (TRANS ("Current: ") + timecodeToString (timecode), juce::dontSendNotification);
}

void CueTcTriggerEditor::commitTime()
{
    if (auto* shown = cue.get())
    {
        // The text is parsed, stored and formatted again by refresh, so the field shows the time
        // the trigger holds, in the standard form of timecodeToString.
        shown->getTcTrigger().setTimecode (parseTimecodeString (timeField.getText()));
        refresh();
    }
}

void CueTcTriggerEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitTime();
}

void CueTcTriggerEditor::textEditorFocusLost (juce::TextEditor&)
{
    commitTime();
}

void CueTcTriggerEditor::resized()
{
    // Each row is at most 25 pixels high and none takes the rest, so the rows stay together at the
    // top. With the margins of 8 and 16 they need at most 5 * 25 + 24 = 149 pixels.
    const auto item = [] (juce::Component& c) { return juce::FlexItem (c).withFlex (0.5f).withMaxHeight (25.0f); };

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (item (enableToggle));
    column.items.add (item (currentTimeLabel));
    column.items.add (item (timeCaption).withMargin (juce::FlexItem::Margin (8.0f, 0.0f, 0.0f, 0.0f)));
    column.items.add (item (timeField));
    column.items.add (item (learnButton).withMaxWidth (96.0f).withMargin (juce::FlexItem::Margin (16.0f, 0.0f, 0.0f, 0.0f)));
    column.performLayout (getLocalBounds());
}

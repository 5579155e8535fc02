// The shared editor of one MIDI message and the one-line text of a message.
#include <gtest/gtest.h>

#include "rig/MessagePump.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"

// These tests check the text made from a message's raw bytes, and then an editor that works on a
// message owned by its caller. The editor is given a pointer, so the second test changes a control
// and reads the result from its own message variable. Slider and combo changes are sent
// synchronously and can be checked at once, while button clicks are posted and need the message
// queue pumped first. The steps build on each other: number, value and channel carry over from one
// type to the next until a system-exclusive message replaces them.
TEST (MidiMessageDescription, NamesEachKindOfMessage)
{
    // The pair sits on either side of a length limit: five bytes including F0 and F7 still count
    // as no message, six are named "Sysex".
    const std::vector<juce::uint8> shortSysex { 0xf0, 1, 2, 3, 0xf7 }, longSysex { 0xf0, 1, 2, 3, 4, 0xf7 };
    // Channels do not appear in the texts, and numbers are shown as stored, so program 5 reads
    // "5". A Note On with velocity 0 is named Note Off, as MIDI defines it. A default
    // juce::MidiMessage is an empty F0 F7, so it falls under the short system-exclusive case.
    const std::pair<juce::MidiMessage, const char*> cases[] = {
        { juce::MidiMessage::programChange (3, 5),                      "Program Change 5" },
        { juce::MidiMessage::controllerEvent (1, 7, 100),               "Controller 7 - 100" },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1),           "Note On 60 (C)" },
        { juce::MidiMessage::noteOn (1, 63, (juce::uint8) 0),           "Note Off 63 (D#)" },
        { juce::MidiMessage::noteOff (16, 61),                          "Note Off 61 (C#)" },
        { juce::MidiMessage (longSysex.data(), (int) longSysex.size()),   "Sysex" },
        { juce::MidiMessage (shortSysex.data(), (int) shortSysex.size()), "No Message Set" },
        { juce::MidiMessage(),                                          "No Message Set" },
        { juce::MidiMessage::pitchWheel (1, 100),                       "Unknown Midi Message" },
        { juce::MidiMessage::midiClock(),                               "Unknown Midi Message" }
    };

    for (const auto& [message, text] : cases)
        EXPECT_EQ (getMidiMessageDescription (message), text) << juce::String::toHexString (message.getRawData(), message.getRawDataSize());
}

namespace
{
    // The id must belong to a direct child of the given type, because the result of the cast is
    // dereferenced without a check.
    template <typename Type>
    Type& messageEditorChild (MidiMessageEditor& editor, const char* id)
    {
        return *dynamic_cast<Type*> (editor.findChildWithID (id));
    }

    // Joins the ids of all type buttons that are on, so a single id also proves that the other
    // three are off, and an empty text that none is on.
    juce::String messageEditorTypes (MidiMessageEditor& editor)
    {
        juce::StringArray on;
        for (auto* id : { "msgTypeNoteOn", "msgTypeNoteOff", "msgTypeController", "msgTypeProgramChange" })
            if (messageEditorChild<juce::Button> (editor, id).getToggleState())
                on.add (id);
        return on.joinIntoString (",");
    }

    // A ChangeBroadcaster may merge several changes into one callback, so the count is only
    // compared with zero, never with an exact number of edits.
    struct MessageEditorChanges final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    };
}

TEST (GuiMidiMessageEditor, ShowsAndEditsTheAttachedMessageInPlace)
{
    MidiMessageEditor editor;
    MessageEditorChanges changes;
    editor.addChangeListener (&changes);
    auto& number = messageEditorChild<juce::Slider> (editor, "msgNumberSlider");
    auto& value = messageEditorChild<juce::Slider> (editor, "msgValueSlider");

    // Nothing attached: no control changes anything.
    number.setValue (12.0, juce::sendNotificationSync);
    // triggerClick() posts the click, so without the pump the check for no change would run before
    // the click had happened.
    messageEditorChild<juce::Button> (editor, "msgTypeController").triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (changes.count, 0);

    auto message = juce::MidiMessage::noteOn (3, 64, (juce::uint8) 0);
    editor.setMessage (&message);
    // The type buttons follow the status byte, unlike getMidiMessageDescription(), which calls the
    // same message Note Off.
    EXPECT_EQ (messageEditorTypes (editor), "msgTypeNoteOn") << "velocity 0 is still shown as Note On";
    EXPECT_EQ ((int) number.getValue(), 64);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (editor.getChannel(), 3);

    number.setValue (70.0, juce::sendNotificationSync);
    EXPECT_EQ (message.getNoteNumber(), 70);
    EXPECT_EQ (message.getChannel(), 3);
    value.setValue (127.0, juce::sendNotificationSync);
    EXPECT_EQ (message.getVelocity(), 127);

    // The new type takes over both data bytes: note 70 becomes controller 70 and velocity 127
    // becomes value 127.
    messageEditorChild<juce::Button> (editor, "msgTypeController").triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (message.isController());
    EXPECT_EQ (message.getControllerNumber(), 70);
    EXPECT_EQ (message.getControllerValue(), 127);
    EXPECT_EQ (messageEditorTypes (editor), "msgTypeController");

    // The item ids of the channel box are the channel numbers themselves.
    messageEditorChild<juce::ComboBox> (editor, "comboCh").setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (message.getChannel(), 9);

    // A program change has one data byte, so the number 70 survives and the value slider has
    // nothing to show.
    messageEditorChild<juce::Button> (editor, "msgTypeProgramChange").triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (message.isProgramChange());
    EXPECT_EQ (message.getProgramChangeNumber(), 70);
    EXPECT_FALSE (value.isVisible());
    EXPECT_GT (changes.count, 0);

    // A system-exclusive message: zeros, no channel, sliders change nothing; a type button
    // turns it into that type on channel 1.
    const juce::uint8 sysex[] = { 0xf0, 1, 2, 0xf7 };
    message = juce::MidiMessage (sysex, 4);
    // The pointer is the same as before, but the assignment went past the editor, so it has to be
    // told to read the message again.
    editor.setMessage (&message);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (messageEditorTypes (editor), "");
    EXPECT_EQ ((int) number.getValue(), 0);
    number.setValue (5.0, juce::sendNotificationSync);
    EXPECT_TRUE (message.isSysEx());
    messageEditorChild<juce::Button> (editor, "msgTypeNoteOff").triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (message.isNoteOff());
    EXPECT_EQ (message.getChannel(), 1);

    // Hidden value controls stay hidden after every update.
    editor.setValueControlsHidden (true);
    // A controller message has a value, so this would bring the slider back if the hidden setting
    // did not win.
    message = juce::MidiMessage::controllerEvent (1, 1, 1);
    editor.setMessage (&message);
    EXPECT_FALSE (value.isVisible());
    // The message was declared after the editor and is destroyed before it, so the editor lets go
    // of the pointer first.
    editor.setMessage (nullptr);
}

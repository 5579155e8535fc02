/*
 * Shows a MIDI message held elsewhere in a set of controls and writes edits straight back into it.
 * Attaching a message copies its fields into the controls; a click or slider move reads the
 * controls, changes the message, announces it and copies the fields back. That copying is silent
 * for buttons and sliders, so it is not taken for an edit, while the channel box does notify,
 * later, and its callback drops selections that change nothing. The callbacks do nothing while no
 * message is attached.
 */
#include "ui/cues/MidiMessageEditor.h"

namespace
{
    void setUpMidiEditorCaption (juce::Label& label, const juce::String& name, const juce::String& text, juce::Rectangle<int> bounds)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
        label.setBounds (bounds);
    }

    void setUpMidiEditorSlider (juce::Slider& slider, const juce::String& name, juce::Rectangle<int> bounds)
    {
        slider.setName (name);
        slider.setComponentID (name);
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setRange (0.0, 127.0, 1.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
        slider.setBounds (bounds);
    }
}

MidiMessageEditor::MidiMessageEditor()
{
    setUpMidiEditorCaption (typeCaption, "new label", "Message Type", { 0, 0, 150, 24 });
    setUpMidiEditorCaption (numberCaption, "new label", "Message number", { 152, 0, 120, 24 });
    setUpMidiEditorCaption (channelCaption, "new label", "Channel:", { 153, 86, 82, 24 });
    setUpMidiEditorCaption (valueCaption, "valueLabel", "Message Value:", { 152, 43, 114, 24 });

    const struct { juce::ToggleButton& button; const char* name; const char* text; int y; } types[] = {
        { noteOnButton,        "msgTypeNoteOn",        "Note On",        27 },
        { noteOffButton,       "msgTypeNoteOff",       "Note Off",       55 },
        { controllerButton,    "msgTypeController",    "Controller",     83 },
        { programChangeButton, "msgTypeProgramChange", "Program Change", 111 }
    };

    for (const auto& type : types)
    {
        type.button.setName (type.name);
        type.button.setComponentID (type.name);
        type.button.setButtonText (type.text);
        type.button.setBounds (1, type.y, 150, 20);
        type.button.addListener (this);
    }

    setUpMidiEditorSlider (numberSlider, "msgNumberSlider", { 158, 21, 88, 24 });
    setUpMidiEditorSlider (valueSlider, "msgValueSlider", { 158, 65, 88, 24 });
    numberSlider.addListener (this);
    valueSlider.addListener (this);

    channelBox.setName ("comboCh");
    channelBox.setComponentID ("comboCh");
    channelBox.setEditableText (false);
    channelBox.setJustificationType (juce::Justification::centredLeft);
    channelBox.setTextWhenNothingSelected ({});
    channelBox.setTextWhenNoChoicesAvailable ("(no choices)");

    // ComboBox keeps id 0 for no selection, so the ids run from 1. The other methods use the
    // index, which is the channel minus 1.
    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem (juce::String (channel), channel);

    channelBox.setSelectedItemIndex (0, juce::dontSendNotification);
    channelBox.setBounds (158, 108, 83, 24);
    channelBox.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &typeCaption, &noteOnButton, &noteOffButton, &controllerButton,
                                                                 &programChangeButton, &numberSlider, &valueSlider, &numberCaption,
                                                                 &channelCaption, &channelBox, &valueCaption })
        addAndMakeVisible (child);

    setSize (300, 150);
}

MidiMessageEditor::~MidiMessageEditor() = default;

void MidiMessageEditor::setMessage (juce::MidiMessage* newMessage)
{
    message = newMessage;
    updateControls();
}

void MidiMessageEditor::setValueControlsHidden (bool hidden)
{
    // Stored as well as applied, because updateControls shows the slider again for notes and
    // controllers and has to know that it must stay hidden.
    valueControlsHidden = hidden;
    valueCaption.setVisible (! hidden);
    valueSlider.setVisible (! hidden);
}

int MidiMessageEditor::getChannel() const
{
    // With nothing selected the index is -1, which gives 0 and is raised to 1; index 9 gives
    // channel 10.
    return juce::jmax (1, channelBox.getSelectedItemIndex() + 1);
}

int MidiMessageEditor::getValue() const
{
    return juce::roundToInt (valueSlider.getValue());
}

int MidiMessageEditor::getNumber() const
{
    return juce::roundToInt (numberSlider.getValue());
}

// With no message attached the controls keep their last contents, and just the hiding of the value
// slider is applied.
void MidiMessageEditor::updateControls()
{
    if (message != nullptr)
    {
        const auto status = message->getRawDataSize() > 0 ? (int) message->getRawData()[0] : 0;
        // The high four bits hold the type and the low four the channel: 0x93 gives 0x9, a
        // note-on. Since the raw bits are compared, a note-on with velocity 0 still lights Note
        // On.
        const auto kind = status >> 4;

        noteOnButton.setToggleState (kind == 0x9, juce::dontSendNotification);
        noteOffButton.setToggleState (kind == 0x8, juce::dontSendNotification);
        controllerButton.setToggleState (kind == 0xb, juce::dontSendNotification);
        programChangeButton.setToggleState (kind == 0xc, juce::dontSendNotification);

        if (message->isController())
        {
            valueSlider.setVisible (! valueControlsHidden);
            numberSlider.setValue (message->getControllerNumber(), juce::dontSendNotification);
            valueSlider.setValue (message->getControllerValue(), juce::dontSendNotification);
        }
        else if (kind == 0x8 || kind == 0x9)
        {
            valueSlider.setVisible (! valueControlsHidden);
            numberSlider.setValue (message->getNoteNumber(), juce::dontSendNotification);
            valueSlider.setValue (message->getVelocity(), juce::dontSendNotification);
        }
        else if (message->isProgramChange())
        {
            // A program change has one data byte, so there is no value to show. The hidden slider
            // keeps its old value, which a later click on another type picks up again.
            numberSlider.setValue (message->getProgramChangeNumber(), juce::dontSendNotification);
            valueSlider.setVisible (false);
        }
        else if (status == 0xf0)
        {
            numberSlider.setValue (0.0, juce::dontSendNotification);
            valueSlider.setValue (0.0, juce::dontSendNotification);
        }

        // The selection change writes the channel back into the message (comboBoxChanged).
        channelBox.setSelectedItemIndex (message->getChannel() - 1, juce::sendNotificationAsync);
    }

    if (valueControlsHidden)
        valueSlider.setVisible (false);
}

// Needs an attached message. It assigns into the owner's object, so the pointer stays valid, and
// the change message is delivered asynchronously, after the controls have been brought up to date.
void MidiMessageEditor::replaceMessage (const juce::MidiMessage& replacement)
{
    *message = replacement;
    sendChangeMessage();
    updateControls();
}

// Builds a message of the clicked type from the channel, number and value on show: note-on 60 with
// velocity 100 becomes controller 60 with value 100. The toggles are then set from the new status
// byte, which leaves one button lit without a radio group.
void MidiMessageEditor::buttonClicked (juce::Button* button)
{
    if (message == nullptr)
        return;

    const auto channel = juce::jlimit (1, 16, getChannel());
    const auto number = getNumber() & 0x7f;
    // The uint8 type picks the noteOn and noteOff overloads that take a velocity of 0 to 127; the
    // float ones expect 0 to 1.
    const auto value = (juce::uint8) juce::jlimit (0, 127, getValue());

    if (button == &noteOnButton)
        replaceMessage (juce::MidiMessage::noteOn (channel, number, value));
    else if (button == &noteOffButton)
        replaceMessage (juce::MidiMessage::noteOff (channel, number, value));
    else if (button == &controllerButton)
        replaceMessage (juce::MidiMessage::controllerEvent (channel, number, value & 0x7f));
    else if (button == &programChangeButton)
        replaceMessage (juce::MidiMessage::programChange (channel, number));
}

void MidiMessageEditor::sliderValueChanged (juce::Slider* slider)
{
    if (message == nullptr)
        return;

    const auto channel = juce::jlimit (1, 16, getChannel());
    const auto number = getNumber() & 0x7f;
    const auto value = juce::jlimit (0, 127, getValue());

    if (message->isController())
    {
        replaceMessage (juce::MidiMessage::controllerEvent (channel, number, value));
    }
    else if (message->isNoteOnOrOff())
    {
        // A note is changed in place, so its status byte, and with it the type and channel, stays.
        // setVelocity takes 0 to 1: a slider value of 100 is passed as 100 / 127 and stored as 100
        // again.
        if (slider == &numberSlider)
            message->setNoteNumber (number);
        else
            message->setVelocity ((float) value / 127.0f);

        sendChangeMessage();
        updateControls();
    }
    else if (message->isProgramChange())
    {
        replaceMessage (juce::MidiMessage::programChange (channel, number));
    }
}

// Runs for a choice by the user and, some time after updateControls, for the selection made there.
// In the second case the message already has that channel, so it returns below without a change
// message and no loop of updates arises.
void MidiMessageEditor::comboBoxChanged (juce::ComboBox*)
{
    if (message == nullptr || channelBox.getSelectedItemIndex() < 0)
        return;

    const auto channel = getChannel();

    // System messages have no channel: their status byte stays.
    if (message->getChannel() == 0 || message->getChannel() == channel)
        return;

    // Replaces just the low four bits of the status byte: 0x93 set to channel 5 becomes 0x94.
    message->setChannel (channel);
    sendChangeMessage();
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Edits one MIDI message in place: its type (Note On, Note Off, Controller, Program Change),
    its number (note, controller or program), its value (velocity or controller value) and its
    channel. It owns no message: the owner attaches one that it keeps alive while attached, and
    every edit is written straight into it, followed by a change message. Message thread only. */
class MidiMessageEditor final : public juce::Component,
                                public juce::ChangeBroadcaster,
                                private juce::Button::Listener,
                                private juce::Slider::Listener,
                                private juce::ComboBox::Listener
{
public:
    MidiMessageEditor();
    ~MidiMessageEditor() override;

    /** Attaches the message (null detaches) and shows it. */
    void setMessage (juce::MidiMessage* message);
    juce::MidiMessage* getMessage() const noexcept   { return message; }

    /** Hides the value caption and slider (for controls that only need a number). */
    void setValueControlsHidden (bool hidden);

    /** The selected channel, 1 when none is selected. */
    int getChannel() const;

    /** The value slider as an integer. */
    int getValue() const;

    /** Shows the attached message in the controls. */
    void updateControls();

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    int getNumber() const;
    void replaceMessage (const juce::MidiMessage& replacement);

    juce::MidiMessage* message = nullptr;
    bool valueControlsHidden = false;

    juce::Label typeCaption;
    juce::ToggleButton noteOnButton, noteOffButton, controllerButton, programChangeButton;
    juce::Slider numberSlider, valueSlider;
    juce::Label numberCaption, channelCaption;
    juce::ComboBox channelBox;
    juce::Label valueCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageEditor)
};

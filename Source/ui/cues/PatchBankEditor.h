#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class MidiSendCue;

/** The three messages of an instrument patch change of a MIDI send cue: Bank Select MSB (the
    cue's message), Bank Select LSB (extra message 0) and the program change (extra message 1),
    all on the channel of the channel box.

    Programs are shown counted from 1 (the stored program n as n + 1) and written back as the
    slider's value minus 1. Reading the cue sets every control without notification, so binding a
    cue never writes to it; every slider move and channel choice writes all three messages and
    sends a change message. The cue is held weakly: once it is gone nothing is written.
    Message thread only.
*/
class PatchBankEditor final : public juce::Component,
                              public juce::ChangeBroadcaster,
                              private juce::Slider::Listener,
                              private juce::ComboBox::Listener
{
public:
    PatchBankEditor();
    ~PatchBankEditor() override;

    /** Binds the cue (null unbinds) and shows its messages. */
    void setCue (MidiSendCue* cueToEdit);

    /** Shows the bound cue's messages, without notification. */
    void readFromCue();

    /** Writes the three messages from the controls into the bound cue and broadcasts. */
    void writeToCue();

    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    MidiSendCue* getBoundCue() const;

    juce::WeakReference<Cue> cue;

    juce::Slider msbSlider;
    juce::Label msbCaption;
    juce::Slider lsbSlider;
    juce::Label lsbCaption;
    juce::Slider programSlider;
    juce::Label programCaption;
    juce::ComboBox channelBox;
    juce::Label channelCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBankEditor)
};

#pragma once

#include "control/MidiLearnerObject.h"
#include "ui/cues/CueEditorContentBase.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/cues/PatchBankEditor.h"

class MidiHandler;
class MidiSendCue;

/** The "Send Midi Message" page of a MIDI send cue: the message format, the message (the MIDI
    message editor, raw bytes typed as hexadecimal text, or the bank editor of a patch change),
    Learn (the next message from any MIDI input becomes the cue's message) and the output, chosen
    from a menu of the MIDI output devices and the processors that take MIDI.

    The message editor works on a copy of the cue's message, which each edit sets into the cue
    (its change message follows the edit; a refresh that comes first sets the edit into the cue
    instead of replacing it).
    The raw field is taken on Return or when it loses focus, only when its text changed; then it
    shows the bytes the cue holds (a refused text is reported by the cue). Choosing the patch
    change format writes the bank messages the bank editor shows, so the cue sends what the page
    shows. Message thread only.
*/
class MidiSendCueEditor final : public CueEditorContentBase,
                                public MidiLearnerObject,
                                private juce::Button::Listener,
                                private juce::ComboBox::Listener
{
public:
    MidiSendCueEditor (Cue* cueToEdit, DataModule& root);
    ~MidiSendCueEditor() override;

    void refresh() override;

    /** The MIDI handler whose inputs Learn listens to and whose outputs the output menu lists;
        the model's own by default. */
    void setMidiSource (MidiHandler* handler) noexcept   { midiSource = handler; }

    /** The format box's choices and the text of the output label, for its users and tests. */
    const juce::ComboBox& getFormatBox() const noexcept    { return formatBox; }
    juce::String getOutputText() const                     { return outputLabel.getText(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void midiLearned (const juce::MidiMessage& message, int tag) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    MidiSendCue* getSendCue() const;
    MidiHandler* getMidiSource() const;
    void showOutputMenu();

    MidiHandler* midiSource = nullptr;
    juce::MidiMessage editedMessage;    // what the message editor edits; set into the cue after each edit
    juce::MidiMessage loadedMessage;    // the cue's message as the last refresh read it
    juce::String shownHex;              // the raw field's text as the last refresh set it

    MidiMessageEditor messageEditor;
    juce::Label rawCaption;
    juce::TextEditor rawDataField;
    juce::Label outputHeading;
    juce::Label outputLabel;
    juce::TextButton learnButton;
    juce::ToggleButton manualStopButton;
    juce::ComboBox formatBox;
    juce::Label formatHeading;
    PatchBankEditor bankEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSendCueEditor)
};

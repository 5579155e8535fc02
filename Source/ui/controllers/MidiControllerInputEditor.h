#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllerInputEditor.h"
#include "ui/cues/MidiMessageEditor.h"

class MidiControl;

/** The input page of a MIDI control (Mackie Control surfaces too): the MIDI message it reacts to
    (type, number and channel; edits reach the control at once), "Learn MIDI" (the next suitable
    message from the controller's input becomes the control's), the relative-encoder mode of the
    control's transform ("None", "Mode 1 (1/127)", "Mode 2 (65/63)", "Mode 3 (1/65)"; a relative
    mode clears the transform's flags, Reverse among them) and "Don't send while receiving".

    The message editor edits a copy of the control's message, which is written back to the
    control while it exists: the control may go while the page shows it. Disabled while no
    control is bound. 600 x 210. Message thread only.
*/
class MidiControllerInputEditor final : public ControllerInputEditor,
                                        private juce::Button::Listener,
                                        private juce::ComboBox::Listener
{
public:
    MidiControllerInputEditor();
    ~MidiControllerInputEditor() override;

    void updateFromControl() override;

    MidiMessageEditor& getMessageEditor() noexcept   { return messageEditor; }
    juce::Button& getLearnButton() noexcept          { return learnButton; }
    juce::ComboBox& getRelativeModeBox() noexcept    { return relativeCombo; }
    juce::Button& getFeedbackButton() noexcept       { return feedbackButton; }

    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void messageEdited();

    MidiControl* getMidiControl() const;

    /** The message editor's change messages (the page's own ChangeListener base hears its control). */
    struct MessageEdits final : public juce::ChangeListener
    {
        explicit MessageEdits (MidiControllerInputEditor& o) : owner (o) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { owner.messageEdited(); }
        MidiControllerInputEditor& owner;
    };

    juce::MidiMessage editedMessage;
    MidiMessageEditor messageEditor;
    juce::TextButton learnButton { "learnButton" };
    juce::Label headingLabel { "headingLbl", "Input Settings:" };
    juce::ComboBox relativeCombo { "relativeCombo" };
    juce::Label relativeLabel { "new label", "Relative Midi Encoders" };
    juce::ToggleButton feedbackButton { "Don't send while receiving" };
    MessageEdits messageEdits { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControllerInputEditor)
};

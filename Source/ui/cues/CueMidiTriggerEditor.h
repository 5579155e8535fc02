#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/MidiLearnerObject.h"

class Cue;
class CueList;
class DataModule;
class MidiHandler;
class MidiMessageEditor;

/** The MIDI trigger of a cue on its "Triggers" page: on or off, the trigger's message as text,
    Learn (the next message from any MIDI input becomes the trigger), Edit (a MidiMessageEditor
    in a call-out) and the list's MIDI trigger device, which is common to every cue of the list.

    The cue tick reads the trigger's message while the trigger is registered, so the message is
    never written in place: learning and the message editor work on a copy that is written back
    through CueMidiTrigger::setMessage (which takes the list's lock). The cue is held weakly: once
    it is gone nothing is written, and an open Edit call-out is let go of and dismissed when this
    editor goes. The editor re-reads the trigger after its own edits only (it does not listen to
    the cue). Message thread only.
*/
class CueMidiTriggerEditor final : public juce::Component,
                                   public MidiLearnerObject,
                                   private juce::Button::Listener,
                                   private juce::ComboBox::Listener
{
public:
    CueMidiTriggerEditor (DataModule& dataModule, Cue* cue);
    ~CueMidiTriggerEditor() override;

    /** Shows the trigger: the list's device, the enable toggle and the message text. */
    void refresh();

    /** The MIDI handler Learn listens through; the model's own by default. */
    void setLearnSource (MidiHandler* handler) noexcept   { learnSource = handler; }

    /** The message editor of an open Edit call-out; null when none is open. */
    MidiMessageEditor* getMessageEditor() const noexcept;

    /** A message learned for the trigger: a duplicate in the list is warned about and stored
        anyway; nothing without a cue in a list. */
    void midiMessageLearned (const juce::MidiMessage& message, int tag);

    void midiLearned (const juce::MidiMessage& message, int tag) override   { midiMessageLearned (message, tag); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    CueList* getList() const;
    MidiHandler* getLearnSource() const;
    void showMessageEditor();
    void releaseMessageEditor();

    DataModule& dataModule;
    juce::WeakReference<Cue> cue;
    MidiHandler* learnSource = nullptr;

    juce::ToggleButton enableToggle { "Trigger By Midi Message" };
    juce::TextButton learnButton { "Learn" };
    juce::Label messageLabel;
    juce::TextButton editButton { "Edit" };
    juce::ComboBox deviceChooser;
    juce::Label deviceLabel;

    juce::MidiMessage editedMessage;
    juce::Component::SafePointer<MidiMessageEditor> messageEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueMidiTriggerEditor)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/MidiLearnerObject.h"

class DataModule;
class GlobalSnapshot;
class GlobalSnapshotList;
class MidiHandler;
class MidiMessageEditor;

/** The MIDI trigger of one global snapshot, shown in a call-out box from the snapshot's row:
    the trigger message's text, Learn (the next message from any MIDI input becomes the
    trigger), Edit (a MidiMessageEditor in a call-out of its own) and Remove Trigger.

    Edit works on a copy of the trigger's message, written back to the list after each edit
    while the snapshot exists; with the snapshot gone (deleted while the editor is open) the
    editor shows "No Trigger Set" and neither learning nor editing stores anything.
    Message thread only.
*/
class GlobalSnapshotTriggerEditor final : public juce::Component,
                                          public MidiLearnerObject,
                                          private juce::Button::Listener
{
public:
    GlobalSnapshotTriggerEditor (DataModule* dataModule, GlobalSnapshot* snapshot);
    ~GlobalSnapshotTriggerEditor() override;

    /** Shows the snapshot's trigger, or "No Trigger Set" with only Learn. */
    void refresh();

    /** The MIDI handler Learn listens through; the model's own by default. */
    void setLearnSource (MidiHandler* handler) noexcept   { learnSource = handler; }

    /** The message editor of an open Edit call-out; null when none is open. */
    MidiMessageEditor* getMessageEditor() const noexcept;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void midiLearned (const juce::MidiMessage& message, int tag) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    GlobalSnapshotList* getList() const;
    MidiHandler* getLearnSource() const;
    void showMessageEditor();

    juce::WeakReference<GlobalSnapshot> snapshot;
    DataModule* dataModule = nullptr;
    MidiHandler* learnSource = nullptr;
    juce::TextButton learnButton { "Learn" };
    juce::Label messageLabel;
    juce::TextButton editButton { "Edit" };
    juce::TextButton removeButton { "Remove Trigger" };

    juce::MidiMessage editedMessage;
    juce::Component::SafePointer<MidiMessageEditor> messageEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotTriggerEditor)
};

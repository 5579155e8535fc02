/*
 * Sets, edits or removes the MIDI trigger of one snapshot. The trigger itself lives in the
 * snapshot list, which is looked up at each use; here there is only a working copy, editedMessage,
 * for the message editor to change. Change messages from that editor and from MIDI learning both
 * arrive in changeListenerCallback, which tells them apart by their source. After a change the
 * display is read back from the list by refresh.
 */
#include "ui/panels/GlobalSnapshotTriggerEditor.h"

#include "control/MidiHandler.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"

namespace
{
    constexpr int triggerLearnTag = 12;
}

GlobalSnapshotTriggerEditor::GlobalSnapshotTriggerEditor (DataModule* model, GlobalSnapshot* snapshotToEdit)
    : snapshot (snapshotToEdit), dataModule (model)
{
    learnButton.setComponentID ("learnButton");
    editButton.setComponentID ("editButton");
    removeButton.setComponentID ("clearButton");

    messageLabel.setName ("new label");
    messageLabel.setComponentID ("messageLabel");
    messageLabel.setText ("No Message Set", juce::dontSendNotification);
    messageLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    messageLabel.setEditable (false);

    for (auto* button : { &learnButton, &editButton, &removeButton })
    {
        button->setName (button->getComponentID());
        button->addListener (this);
    }

    addAndMakeVisible (learnButton);
    addAndMakeVisible (editButton);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (removeButton);

    // The fixed size fits the layout in resized: the right-hand edges lie at 80 + 68 = 148 and the
    // lowest at 64 + 24 = 88, which leaves a margin of 4.
    setSize (152, 92);
    refresh();
}

GlobalSnapshotTriggerEditor::~GlobalSnapshotTriggerEditor()
{
    stopLearning();

    // The message editor sits in its own call-out box and can outlive this component. It points at
    // editedMessage, a member here, so that pointer has to be cleared before the member goes.
    if (auto* editor = messageEditor.getComponent())
    {
        editor->removeChangeListener (this);
        editor->setMessage (nullptr);
    }
}

GlobalSnapshotList* GlobalSnapshotTriggerEditor::getList() const
{
    return dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
}

MidiHandler* GlobalSnapshotTriggerEditor::getLearnSource() const
{
    // A source set explicitly wins over the audio core's MIDI handler. With neither, the result is
    // null and the learn button does nothing.
    if (learnSource != nullptr)
        return learnSource;

    if (dataModule != nullptr)
        if (auto* core = dataModule->getAudioCore())
            return core->getMidiHandler();

    return nullptr;
}

MidiMessageEditor* GlobalSnapshotTriggerEditor::getMessageEditor() const noexcept
{
    return messageEditor.getComponent();
}

void GlobalSnapshotTriggerEditor::refresh()
{
    auto* list = getList();
    // A missing list or a deleted snapshot counts as having no trigger, which leaves only the
    // learn button and the label visible.
    auto* trigger = (list != nullptr && snapshot != nullptr) ? list->getMidiTrigger (snapshot.get()) : nullptr;

    if (trigger != nullptr)
    {
        messageLabel.setText (getMidiMessageDescription (trigger->getMessage()), juce::dontSendNotification);
        editButton.setVisible (true);
        removeButton.setVisible (true);
    }
    else
    {
        messageLabel.setText ("No Trigger Set", juce::dontSendNotification);
        editButton.setVisible (false);
        removeButton.setVisible (false);
    }

    learnButton.setVisible (true);
    messageLabel.setVisible (true);
}

void GlobalSnapshotTriggerEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void GlobalSnapshotTriggerEditor::resized()
{
    learnButton.setBounds (4, 9, 68, 24);
    editButton.setBounds (80, 9, 68, 24);
    messageLabel.setBounds (4, 37, juce::roundToInt ((float) getWidth() * 0.9818f), 24);
    removeButton.setBounds (4, 64, 144, 24);
}

void GlobalSnapshotTriggerEditor::buttonClicked (juce::Button* button)
{
    if (button == &learnButton)
    {
        if (auto* handler = getLearnSource())
        {
            startLearning (handler->getMidiLearnerSender(), triggerLearnTag, &learnButton);
            handler->addLearnerToAllInputs();
        }
    }
    else if (button == &editButton)
    {
        showMessageEditor();
    }
    else if (button == &removeButton)
    {
        if (auto* list = getList())
            if (snapshot != nullptr)
                list->removeMidiTriggers (snapshot.get());

        // Runs even when nothing could be removed, so the display matches the list either way.
        refresh();
    }
}

void GlobalSnapshotTriggerEditor::showMessageEditor()
{
    auto* list = getList();
    auto* trigger = (list != nullptr && snapshot != nullptr) ? list->getMidiTrigger (snapshot.get()) : nullptr;

    if (trigger == nullptr)
        return;

    // An earlier box may still be open. It shares editedMessage, so it is cut off before the copy
    // is overwritten; otherwise two editors would write to the same message.
    if (auto* previous = messageEditor.getComponent())
    {
        previous->removeChangeListener (this);
        previous->setMessage (nullptr);
    }

    // Editing works on a copy; the stored trigger changes only when changeListenerCallback hands
    // the copy back to the list.
    editedMessage = trigger->getMessage();

    auto editor = std::make_unique<MidiMessageEditor>();
    editor->setComponentID ("triggerMessageEditor");
    editor->setMessage (&editedMessage);
    editor->addChangeListener (this);
    // Must be taken before the move below gives the editor to the call-out box. It turns null by
    // itself when the box deletes the editor.
    messageEditor = editor.get();

    juce::CallOutBox::launchAsynchronously (std::move (editor), editButton.getScreenBounds(), nullptr);
}

void GlobalSnapshotTriggerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* editor = messageEditor.getComponent(); editor != nullptr && source == editor)
    {
        auto* list = getList();

        // Checked again because the trigger can be removed while the box is open; without this
        // test, a late edit would set a trigger that the user had just cleared.
        if (list != nullptr && snapshot != nullptr && list->getMidiTrigger (snapshot.get()) != nullptr)
            list->setMidiTrigger (editedMessage, snapshot.get());
        else
            editor->setMessage (nullptr);   // the trigger is gone: the edits have nowhere to go

        refresh();
        return;
    }

    MidiLearnerObject::changeListenerCallback (source);
}

// Unlike an edit, a learned message needs no existing trigger, so this is how a snapshot gets its
// first one.
void GlobalSnapshotTriggerEditor::midiLearned (const juce::MidiMessage& message, int)
{
    if (auto* list = getList())
        if (snapshot != nullptr)
            list->setMidiTrigger (juce::MidiMessage (message), snapshot.get());

    refresh();
}

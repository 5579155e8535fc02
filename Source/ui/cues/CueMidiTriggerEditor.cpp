/*
 * Connects the controls of the MIDI trigger panel to the trigger of a weakly held cue. A message
 * reaches the trigger in two ways: a learn ends in midiMessageLearned, while the Edit call-out
 * changes the member editedMessage and reports through changeListenerCallback. Both store with
 * setMessage and then call refresh, which reads the trigger back into the controls, so what is
 * shown comes from the model and not from the click. The device box writes to the cue's list
 * instead. Learning and the call-out both refer to this object, so the destructor ends them first.
 */
#include "ui/cues/CueMidiTriggerEditor.h"

#include "control/MidiHandler.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueMidiTrigger.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"

namespace
{
    // Goes along with a learn when it starts. midiMessageLearned does not read the tag it is
    // given, so it treats every learned message alike.
    constexpr int cueTriggerLearnTag = 11;

    void setUpCueMidiTriggerLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight)
    {
        label.setName (name);
        label.setComponentID (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
    }
}

CueMidiTriggerEditor::CueMidiTriggerEditor (DataModule& root, Cue* cueToEdit)
    : dataModule (root), cue (cueToEdit)
{
    enableToggle.setName ("midiTriggerEnable");
    enableToggle.setButtonText (TRANS ("Trigger By Midi Message"));
    learnButton.setName ("learnButton");
    learnButton.setButtonText (TRANS ("Learn"));
    editButton.setName ("editButton");
    editButton.setButtonText (TRANS ("Edit"));

    for (auto* button : std::initializer_list<juce::Button*> { &enableToggle, &learnButton, &editButton })
    {
        button->setComponentID (button->getName());
        button->addListener (this);
    }

    setUpCueMidiTriggerLabel (messageLabel, "messageLabel", TRANS ("No Midi Message Set"), 18.0f);
    setUpCueMidiTriggerLabel (deviceLabel, "deviceLabel", TRANS ("Midi Input Device"), 15.0f);

    deviceChooser.setName ("cmbDevice");
    deviceChooser.setComponentID ("cmbDevice");
    deviceChooser.setTooltip (TRANS ("The input device is common to all cues in the list"));
    deviceChooser.setEditableText (false);
    deviceChooser.setJustificationType (juce::Justification::centredLeft);
    deviceChooser.setTextWhenNothingSelected ({});
    deviceChooser.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    if (auto* handler = dataModule.getMidiHandler())
        handler->getInputDeviceList().fillComboBox (deviceChooser, false);

    deviceChooser.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &enableToggle, &learnButton, &messageLabel, &editButton,
                                                                 &deviceChooser, &deviceLabel })
        addAndMakeVisible (child);

    // Triggers resized(), so it comes after the children have been set up and added.
    setSize (600, 400);
    refresh();
}

CueMidiTriggerEditor::~CueMidiTriggerEditor()
{
    // The call-out is not owned by this component and its editor points at editedMessage, a
    // member, so that link must be cut before the members are destroyed.
    stopLearning();
    releaseMessageEditor();
}

CueList* CueMidiTriggerEditor::getList() const
{
    // Null both when the cue is gone and when it is in no list; callers treat the two alike.
    return cue != nullptr ? cue->getCueList() : nullptr;
}

MidiHandler* CueMidiTriggerEditor::getLearnSource() const
{
    // A handler given through setLearnSource wins over the audio core's. With neither the result
    // is null, and a click on Learn starts nothing.
    if (learnSource != nullptr)
        return learnSource;

    if (auto* core = dataModule.getAudioCore())
        return core->getMidiHandler();

    return nullptr;
}

MidiMessageEditor* CueMidiTriggerEditor::getMessageEditor() const noexcept
{
    return messageEditor.getComponent();
}

void CueMidiTriggerEditor::refresh()
{
    // Set before the cue is checked, so the button still follows the learn state after the cue has
    // gone.
    learnButton.setToggleState (isLearning(), juce::dontSendNotification);

    auto* shown = cue.get();

    if (shown == nullptr)
        return;

    if (auto* list = getList())
    {
        const auto deviceId = list->getMidiTriggerDeviceId();
        // A ComboBox keeps id 0 for "nothing selected", so the list's 0 is shown as id -1, while a
        // device id such as 3 is used unchanged. comboBoxChanged does the reverse. No notification
        // is sent, or showing the device would write it to the list again.
        deviceChooser.setSelectedId (deviceId == 0 ? -1 : deviceId, juce::dontSendNotification);
    }

    auto& trigger = shown->getMidiTrigger();
    enableToggle.setToggleState (trigger.isActive(), juce::dontSendNotification);
    messageLabel.setText (getMidiMessageDescription (trigger.getMessage()), juce::dontSendNotification);
}

void CueMidiTriggerEditor::buttonClicked (juce::Button* button)
{
    if (button == &enableToggle)
    {
        // The toggle's own state is not read: the trigger's flag is the truth.
        if (auto* shown = cue.get(); shown != nullptr && getList() != nullptr)
            shown->setTriggerActive (CueTrigger::midiKind, ! shown->getMidiTrigger().isActive());

        // The click has already flipped the toggle by itself. This puts the trigger's real state
        // back, for instance when the cue is in no list and nothing was changed.
        refresh();
    }
    else if (button == &learnButton)
    {
        if (isLearning())
        {
            stopLearning();
        }
        else if (auto* handler = getLearnSource())
        {
            startLearning (handler->getMidiLearnerSender(), cueTriggerLearnTag, &learnButton);
            handler->addLearnerToAllInputs();
        }

        // Shows what isLearning() says now, so the button stays off when there was no handler to
        // learn from.
        refresh();
    }
    else if (button == &editButton)
    {
        showMessageEditor();
    }
}

void CueMidiTriggerEditor::comboBoxChanged (juce::ComboBox*)
{
    auto* list = getList();

    if (list == nullptr)
        return;

    const auto chosen = deviceChooser.getSelectedId();
    // Turns the box's ids back into the list's: -1 becomes 0 and 3 stays 3. An empty selection, id
    // 0, is stored as 0 too.
    list->setMidiTriggerDevice (chosen < 0 ? 0 : chosen);
}

void CueMidiTriggerEditor::showMessageEditor()
{
    auto* shown = cue.get();

    // Only an active trigger can be edited; otherwise the click does nothing.
    if (shown == nullptr || ! shown->getMidiTrigger().isActive())
        return;

    // An earlier call-out may still be open with its editor pointing at editedMessage, which is
    // overwritten next. Letting go of it first also keeps one call-out at a time.
    releaseMessageEditor();

    // The editor works on a copy: the tick may be matching the trigger's own message.
    editedMessage = shown->getMidiTrigger().getMessage();

    auto editor = std::make_unique<MidiMessageEditor>();
    editor->setComponentID ("triggerMessageEditor");
    // The editor gets a pointer to the member, not a message of its own, so it must be given null
    // before editedMessage goes away.
    editor->setMessage (&editedMessage);
    editor->addChangeListener (this);
    // Taken before the move below hands the editor to the call-out. The safe pointer turns null by
    // itself when the call-out deletes the editor.
    messageEditor = editor.get();

    juce::CallOutBox::launchAsynchronously (std::move (editor), editButton.getScreenBounds(), nullptr);
}

void CueMidiTriggerEditor::releaseMessageEditor()
{
    auto* editor = messageEditor.getComponent();
    messageEditor = nullptr;

    if (editor == nullptr)
        return;

    // dismiss() only posts a message, so the editor lives on for a while after this method
    // returns. The listener and the message pointer are therefore removed first, and no late edit
    // can reach this object.
    editor->removeChangeListener (this);
    editor->setMessage (nullptr);

    if (auto* box = editor->findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void CueMidiTriggerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The editor has already changed editedMessage when it broadcasts, so the whole copy is stored
    // on each change. Any other source is left to the base class.
    if (auto* editor = messageEditor.getComponent(); editor != nullptr && source == editor)
    {
        if (auto* shown = cue.get())
            shown->getMidiTrigger().setMessage (editedMessage);
        else
            editor->setMessage (nullptr);   // the cue is gone: the edits have nowhere to go

        refresh();
        return;
    }

    MidiLearnerObject::changeListenerCallback (source);
}

// The header's midiLearned forwards to this. Without a cue in a list the message is dropped and
// only the controls are refreshed.
void CueMidiTriggerEditor::midiMessageLearned (const juce::MidiMessage& message, int)
{
    auto* shown = cue.get();
    auto* list = getList();

    if (shown != nullptr && list != nullptr)
    {
        list->isMidiTriggerUsed (shown, message);   // warns about a duplicate; stored either way

        // The list may have heard the same message on its trigger device: still waiting for the
        // tick, it would fire the cue with the trigger it has just learned.
        list->discardPendingTriggerMessages();
        shown->getMidiTrigger().setMessage (message);
    }

    refresh();
}

void CueMidiTriggerEditor::resized()
{
    // The outer column refers to this box by pointer, so it must stay alive until performLayout
    // has run.
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    buttons.items.add (juce::FlexItem (learnButton).withFlex (0.5f).withMaxHeight (25.0f).withMargin (4.0f));
    buttons.items.add (juce::FlexItem (editButton).withFlex (0.5f).withMaxHeight (25.0f).withMargin (4.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (enableToggle).withFlex (0.5f).withMinHeight (15.0f).withMaxHeight (25.0f)
                                                  .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 8.0f, 0.0f)));
    column.items.add (juce::FlexItem (deviceLabel).withFlex (0.5f).withMaxHeight (24.0f));
    column.items.add (juce::FlexItem (deviceChooser).withFlex (0.5f).withMaxHeight (24.0f).withMargin (4.0f));
    column.items.add (juce::FlexItem (buttons).withFlex (0.5f).withMinHeight (25.0f).withMaxHeight (48.0f));
    // The one item without a maximum height, so it takes what the others leave. At a height of 400
    // they use 33 + 24 + 32 + 48 = 137 pixels with margins, and the label gets 263.
    column.items.add (juce::FlexItem (messageLabel).withFlex (1.0f));
    column.performLayout (getLocalBounds());
}

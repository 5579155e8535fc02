/*
 * Edits the format, the message and the output of a MIDI send cue. refresh() carries the cue's
 * state to the widgets and shows the editor that fits the format; edits go back through the cue's
 * setters. Change messages from the message editor, the cue and the learning side meet in one
 * callback that sorts them by source. editedMessage is the working copy, while loadedMessage and
 * shownHex remember what was last loaded, which is how a real edit is told from an untouched
 * widget.
 */
#include "ui/cues/MidiSendCueEditor.h"

#include "services/ModalPrompts.h"
#include "control/MidiHandler.h"
#include "control/MidiOutputDeviceList.h"
#include "cues/MidiSendCue.h"
#include "engine/AudioCore.h"
#include "engine/PatchContainer.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"

#include <cstring>

namespace
{
    // Handed to startLearning() with the learn button. midiLearned() ignores the tag it gets back,
    // since the page learns just one thing.
    constexpr int midiSendLearnTag = 10;

    void setUpMidiSendCaption (juce::Label& label, const juce::String& name, const juce::String& text, float height)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (height, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
    }

    // Compares the sizes first, so memcmp never reads past the shorter message. Time stamps play
    // no part: the same bytes at another time count as equal.
    bool midiSendSameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.getRawDataSize() == b.getRawDataSize()
            && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
    }
}

MidiSendCueEditor::MidiSendCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    messageEditor.setBounds (208, 0, 274, 144);
    // The cast picks the change listener of the CueEditorContentBase side, as the page also has a
    // MidiLearnerObject base. The destructor has to remove it through the same cast.
    messageEditor.addChangeListener (static_cast<CueEditorContentBase*> (this));

    setUpMidiSendCaption (rawCaption, "new label", TRANS ("Raw MIDI data: Enter as hexadecimals"), 15.0f);
    rawCaption.setBounds (208, 0, 272, 24);

    rawDataField.setName ("midiDataEditor");
    rawDataField.setComponentID ("midiDataEditor");
    rawDataField.setMultiLine (true, true);
    rawDataField.setReturnKeyStartsNewLine (false);
    rawDataField.setReadOnly (false);
    rawDataField.setScrollbarsShown (true);
    rawDataField.setCaretVisible (true);
    rawDataField.setPopupMenuEnabled (true);
    rawDataField.setTooltip (TRANS ("Enter raw midi data in hexadecimals (ex. F7 02 08 7F) This way you can send any type of data you want"));
    rawDataField.addListener (this);

    setUpMidiSendCaption (outputHeading, "new label", TRANS ("Output Device:"), 16.0f);
    outputHeading.setBounds (0, 57, 176, 24);
    setUpMidiSendCaption (outputLabel, "labelMidiOutput", {}, 15.0f);
    outputLabel.setComponentID ("midi-send-output");
    outputLabel.setBounds (0, 78, 152, 24);
    // A label does not pass its clicks on to the page, so the page listens for them and
    // mouseDown() opens the output menu.
    outputLabel.addMouseListener (this, false);

    learnButton.setName ("learnButton");
    learnButton.setButtonText (TRANS ("Learn"));
    learnButton.setBounds (4, 112, 77, 24);
    learnButton.addListener (this);

    manualStopButton.setName ("btnManualStop");
    manualStopButton.setButtonText (TRANS ("Manual Stop"));
    manualStopButton.setTooltip (TRANS ("If enabled, learn will not stop until the button is clicked again"));
    manualStopButton.setBounds (88, 112, 104, 24);
    manualStopButton.addListener (this);

    formatBox.setName ("comboCommandType");
    formatBox.setComponentID ("comboCommandType");
    formatBox.setEditableText (false);
    formatBox.setJustificationType (juce::Justification::centredLeft);
    formatBox.setTextWhenNothingSelected (TRANS ("Standard Midi Message"));
    formatBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    // The rest of the page works with the item index, not the id: the index is the cue's format
    // number. Raw data has id 2 but index 1, so the order of these items must match the formats of
    // MidiSendCue.
    formatBox.addItem (TRANS ("Standard Midi Message"), 1);
    formatBox.addItem (TRANS ("Raw Midi Data (Sysex)"), 2);
    formatBox.addItem (TRANS ("Instrument Patch/Bank Change"), 3);
    formatBox.setBounds (5, 24, 171, 24);
    formatBox.addListener (this);

    setUpMidiSendCaption (formatHeading, "new label", TRANS ("Message Format:"), 16.0f);
    formatHeading.setBounds (0, 0, 160, 24);

    bankEditor.setBounds (208, 5, 300, 150);

    for (auto* child : std::initializer_list<juce::Component*> { &messageEditor, &rawCaption, &rawDataField, &outputHeading, &outputLabel,
                                                                 &learnButton, &manualStopButton, &formatBox, &formatHeading, &bankEditor })
        addAndMakeVisible (child);

    manualStopButton.setVisible (false);

    setSize (600, 400);
    refresh();
}

MidiSendCueEditor::~MidiSendCueEditor()
{
    // Before the learn button goes: the sender gives it its text back when learning stops.
    stopLearning();
    messageEditor.removeChangeListener (static_cast<CueEditorContentBase*> (this));
    rawDataField.removeListener (this);
}

MidiSendCue* MidiSendCueEditor::getSendCue() const
{
    return dynamic_cast<MidiSendCue*> (cue.get());
}

// A handler given to setMidiSource() wins over the model's own. The result can still be null, so
// callers test it.
MidiHandler* MidiSendCueEditor::getMidiSource() const
{
    return midiSource != nullptr ? midiSource : dataModule.getMidiHandler();
}

void MidiSendCueEditor::refresh()
{
    auto* sendCue = getSendCue();

    if (sendCue == nullptr)
        return;

    const auto format = sendCue->getMessageFormat();
    formatBox.setSelectedItemIndex (format, juce::dontSendNotification);

    // An edit whose change message is still on its way (a change message of the cue, GO's
    // say, came first) is the user's: it goes into the cue, not under what the cue held.
    if (! midiSendSameBytes (editedMessage, loadedMessage) && ! midiSendSameBytes (editedMessage, sendCue->getMidiMessage()))
        sendCue->setMidiMessage (editedMessage);

    // Say the last refresh loaded A. If the editor now holds B, B has just been put into the cue,
    // even if the cue had moved on to C. If the editor still holds A, there is no edit waiting,
    // and C is loaded here.
    editedMessage = sendCue->getMidiMessage();
    loadedMessage = editedMessage;
    // The editor gets the address of the member, not of a temporary, so that copy has to live as
    // long as the editor may use it. It is declared before messageEditor and therefore destroyed
    // after it.
    messageEditor.setMessage (&editedMessage);

    messageEditor.setVisible (format == MidiSendCue::standardMessage);
    rawCaption.setVisible (format == MidiSendCue::rawData);
    rawDataField.setVisible (format == MidiSendCue::rawData);
    bankEditor.setVisible (format == MidiSendCue::patchChange);

    if (format == MidiSendCue::rawData)
    {
        // Kept so that textEditorReturnKeyPressed() can tell typed text from text that was merely
        // shown.
        shownHex = sendCue->getMidiDataAsHex();
        rawDataField.setText (shownHex, juce::dontSendNotification);
    }

    if (format == MidiSendCue::patchChange)
        bankEditor.setCue (sendCue);

    juce::String output = TRANS ("No Device Selected");

    // Id 0 means no output. Any other id is turned into a name by the audio core, and without a
    // core the label says that the device was not found.
    if (const auto outputId = sendCue->getOutputId(); outputId != 0)
    {
        auto* core = dataModule.getAudioCore();
        output = core != nullptr ? core->getNodeName (outputId) : TRANS ("Device Not Found");
    }

    outputLabel.setText (output, juce::dontSendNotification);
}

void MidiSendCueEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &messageEditor)
    {
        // An edit of the message editor: set it into the cue unless it only showed what the cue
        // already holds (choosing the channel box to match the message reports a change too).
        if (auto* sendCue = getSendCue())
            if (! midiSendSameBytes (editedMessage, sendCue->getMidiMessage()))
                sendCue->setMidiMessage (editedMessage);

        return;
    }

    // The cue's own changes go to the base class. Whatever is left belongs to MIDI learning and is
    // passed on at the end.
    if (source == static_cast<juce::ChangeBroadcaster*> (cue.get()))
    {
        CueEditorContentBase::changeListenerCallback (source);
        return;
    }

    MidiLearnerObject::changeListenerCallback (source);
}

void MidiSendCueEditor::midiLearned (const juce::MidiMessage& message, int)
{
    auto* sendCue = getSendCue();

    if (sendCue == nullptr)
        return;

    // Notes, controllers and program changes fit the standard message editor. Anything else, such
    // as a pitch wheel move or a SysEx message, switches the cue to raw data, where its bytes can
    // be shown in full.
    const auto standard = message.isNoteOnOrOff() || message.isController() || message.isProgramChange();
    sendCue->setMessageFormat (standard ? MidiSendCue::standardMessage : MidiSendCue::rawData);
    sendCue->setMidiMessage (message);
}

void MidiSendCueEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* sendCue = getSendCue();

    if (&editor != &rawDataField || sendCue == nullptr || sendCue->getMessageFormat() != MidiSendCue::rawData)
        return;

    // Leaving the field untouched (focus moving to the warning of a refused text among others)
    // takes nothing.
    if (rawDataField.getText() == shownHex)
        return;

    sendCue->setMidiDataFromHex (rawDataField.getText());
    // Accepted or refused, the field ends up with the bytes the cue holds, and shownHex with it,
    // so losing the focus afterwards does not submit the text again.
    refresh();
}

void MidiSendCueEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &outputLabel)
        showOutputMenu();
}

void MidiSendCueEditor::showOutputMenu()
{
    if (getSendCue() == nullptr)
        return;

    juce::PopupMenu menu;

    if (auto* midi = getMidiSource())
        midi->getOutputDeviceList().fillPopupMenu (menu, false);
    else
        menu.addItem (-1, TRANS ("Not Connected"));

    if (auto* core = dataModule.getAudioCore())
    {
        // The cue stores one output id and no patch, so the menu builder is given an empty set of
        // connections.
        const PatchContainer noConnections;
        AudioEngine::RoutingMenus (core->getRouter()).addMidiSourceMenuItems (menu, 0, false, &noConnections);
    }

    // The page is used after the menu: a menu answers nothing once the page went meanwhile.
    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&outputLabel));

    // 0 is a menu closed without a choice and leaves the output as it is. That is why "Not
    // Connected" uses -1, which is turned into the cue's 0 below.
    if (result == 0)
        return;

    // Looked up again because the cue may have gone while the menu was open.
    if (auto* sendCue = getSendCue())
        sendCue->setOutputId (result == -1 ? 0 : result);
}

void MidiSendCueEditor::buttonClicked (juce::Button* button)
{
    if (button != &learnButton)
        return;

    // The button is a toggle: a click during learning ends it, the next one starts it again.
    // Without a MIDI handler a click starts nothing.
    if (isLearning())
    {
        stopLearning();
        return;
    }

    if (auto* midi = getMidiSource())
    {
        startLearning (midi->getMidiLearnerSender(), midiSendLearnTag, &learnButton);
        midi->addLearnerToAllInputs();
    }
}

void MidiSendCueEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* sendCue = getSendCue();

    if (box != &formatBox || sendCue == nullptr)
        return;

    const auto format = formatBox.getSelectedItemIndex();
    sendCue->setMessageFormat (format);

    // The patch change sends the three messages the bank editor shows, not what the cue held
    // in another format.
    if (format == MidiSendCue::patchChange)
    {
        // refresh() hands over the cue only while the format is patch change, so the bank editor
        // may not have it yet. It needs the cue before it can write to it.
        bankEditor.setCue (sendCue);
        bankEditor.writeToCue();
    }
}

void MidiSendCueEditor::paint (juce::Graphics& g)
{
    // The cast selects the overload that takes 0 to 255 instead of a fraction: 0x25 is 37, about
    // 15 percent black. The tinted strip of 200 lies behind the format, output and learn controls;
    // the message editors start at 208.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x25));
    g.fillRect (0, 0, 200, getHeight());
}

void MidiSendCueEditor::resized()
{
    // At a width of 600 the field is 375 wide and ends at 590, a margin of 10.
    rawDataField.setBounds (215, 24, getWidth() - 225, 88);
}

/*
 * Edits the settings of one cue list together with some that reach beyond it: the MIDI Show
 * Control parser of the cue-list manager, the audio core's timecode reader and the global OSC
 * options. The constructor reads all values once, without notification, and only then registers as
 * listener. From then on each callback writes its control's value straight to the owner of the
 * setting, with no OK step. The list, the reader and the OSC call-out can go away while the window
 * is open, so they are looked up again at each use.
 */
#include "ui/cues/CueListSettingsWindow.h"

#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "control/MidiShowControlParser.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/options/GlobalOscControlOptions.h"

namespace
{
    // The name doubles as component ID. An empty name, as the section headers pass, also means
    // that the label keeps its default text colour; a named caption is set to black.
    void setUpSettingsCaption (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight)
    {
        label.setName (name);
        label.setComponentID (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);

        if (name.isNotEmpty())
            label.setColour (juce::Label::textColourId, juce::Colours::black);
    }

    // Single-line field whose name is also its component ID. It sets no listener: the constructor
    // adds that after the initial text is in.
    void setUpSettingsField (juce::TextEditor& editor, const juce::String& name)
    {
        editor.setName (name);
        editor.setComponentID (name);
        editor.setMultiLine (false);
        editor.setReturnKeyStartsNewLine (false);
        editor.setReadOnly (false);
        editor.setScrollbarsShown (true);
        editor.setCaretVisible (true);
        editor.setPopupMenuEnabled (true);
    }

    void setUpSettingsToggle (juce::ToggleButton& toggle, const juce::String& name, const juce::String& text)
    {
        toggle.setName (name);
        toggle.setComponentID (name);
        toggle.setButtonText (text);
    }
}

// Runs in a fixed order: look and texts, initial values, listeners, children, size. Filling the
// controls before listening keeps the opening of the window from writing anything back.
CueListSettingsWindow::CueListSettingsWindow (CueList& listToEdit, DataModule& root)
    : cueList (&listToEdit), dataModule (root), timecodeInputPatch (&root)
{
    setComponentID ("cue-list-settings");
    setUpSettingsCaption (listHeader, {}, TRANS ("Cue List Settings:"), 18.0f);
    setUpSettingsCaption (nameCaption, "new label", TRANS ("List Name:"), 15.0f);
    setUpSettingsCaption (listNumberCaption, "lblListNumber", TRANS ("List Number:"), 15.0f);
    setUpSettingsField (nameEditor, "nameEditor");
    setUpSettingsField (numberEditor, "numberEditor");
    numberEditor.setTooltip (TRANS ("Cue list number is used by Midi Show Control"));
    // A new list has no number: MIDI Show Control and a desk's "/Cue/Recall" name it by this one.
    numberEditor.setTextToShowWhenEmpty (TRANS ("No number"), juce::Colour (0xfffca525));
    setUpSettingsToggle (triggerSetsNextToggle, "triggerSetsNextToggle", TRANS ("Triggers Sets Next Cue"));

    setUpSettingsCaption (midiHeader, {}, TRANS ("Midi Settings:"), 18.0f);
    setUpSettingsCaption (midiDeviceCaption, "midiDeviceLabel", TRANS ("Midi Trigger & MSC Input Device:"), 15.0f);
    midiDeviceCaption.setTooltip (TRANS ("The Midi Device used to midiTrigger cues in this cue list. The same device is used for Midi Show Control"));
    midiDeviceChooser.setEditableText (false);
    midiDeviceChooser.setJustificationType (juce::Justification::centredLeft);
    midiDeviceChooser.setTextWhenNothingSelected ({});
    midiDeviceChooser.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    setUpSettingsToggle (armedToggle, "toggleMidiArm", TRANS ("List must be Armed to be triggered"));

    setUpSettingsCaption (mscHeader, "mscSettingsLabel", TRANS ("Midi Show Control Settings: (For all lists)"), 15.0f);
    setUpSettingsToggle (mscEnableToggle, "mscEnableButton", TRANS ("Enable Midi Show Control"));
    setUpSettingsCaption (mscIdCaption, "MSCidLabel", TRANS ("Midi Show Control ID:"), 15.0f);
    mscIdSlider.setName ("sliderMSCid");
    mscIdSlider.setComponentID ("sliderMSCid");
    // The step of 1 keeps the ID whole, from 0 to 127.
    mscIdSlider.setRange (0.0, 127.0, 1.0);
    mscIdSlider.setSliderStyle (juce::Slider::IncDecButtons);
    mscIdSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 35, 25);

    setUpSettingsCaption (oscHeader, {}, TRANS ("OSC Settings:"), 18.0f);
    oscEnableToggle.setButtonText (TRANS ("Enable OSC Triggers"));
    setUpSettingsCaption (oscNote, {}, TRANS ("Used by custom cue triggers"), 10.0f);
    oscSettingsButton.setButtonText (TRANS ("OSC Control Settings"));

    setUpSettingsCaption (timecodeHeader, {}, TRANS ("Timecode Settings:"), 18.0f);
    timecodeEnableToggle.setButtonText (TRANS ("Enable Timecode Triggers"));
    timecodeEnableToggle.setComponentID ("timecodeEnableToggle");
    timecodeInputPatch.setComponentID ("timecodeInputPatch");

    for (auto& divider : dividers)
    {
        divider.setOrientation (SectionDivider::horizontal);
        divider.setLineColour (juce::Colour (0xffffffff));
    }

    // Initial values, all without notification.
    nameEditor.setText (listToEdit.getName(), false);
    numberEditor.setText (listToEdit.getListNumber(), false);
    armedToggle.setToggleState (listToEdit.getArmedMidi(), juce::dontSendNotification);
    triggerSetsNextToggle.setToggleState (listToEdit.getTriggerSetsNext(), juce::dontSendNotification);
    oscEnableToggle.setToggleState (listToEdit.getOscActive(), juce::dontSendNotification);

    // These two values belong to the manager's parser and not to the list, so the window of
    // another list shows the same ones. Without a manager both controls keep their defaults.
    if (auto* manager = root.getCueListManager())
    {
        auto& parser = manager->getMscParser();
        mscIdSlider.setValue (parser.getDeviceId(), juce::dontSendNotification);
        mscEnableToggle.setToggleState (parser.isEnabled(), juce::dontSendNotification);
    }

    if (auto* core = root.getAudioCore())
    {
        if (auto reader = core->getLtcReader())
        {
            // The member does not keep the reader alive; buttonClicked has to lock it first. With
            // no core or no reader it stays empty, and a click on the timecode toggle then reaches
            // no reader.
            timecodeReader = reader;
            timecodeInputPatch.setProcessor (reader.get(), nullptr);
            timecodeEnableToggle.setToggleState (reader->isEnabled(), juce::dontSendNotification);
        }
    }

    // The items have to be in the chooser before an ID is selected below, since a ComboBox finds
    // the text to show among its items.
    if (auto* handler = root.getMidiHandler())
        handler->getInputDeviceList().fillComboBox (midiDeviceChooser, false);

    // ID 0 stands for no device, which is also what getSelectedId() returns when nothing is
    // chosen. An ID that is not among the items leaves the chooser blank, and the list keeps its
    // stored device.
    if (const auto deviceId = listToEdit.getMidiTriggerDeviceId(); deviceId != 0)
        midiDeviceChooser.setSelectedId (deviceId, juce::dontSendNotification);

    nameEditor.addListener (this);
    numberEditor.addListener (this);
    mscIdSlider.addListener (this);
    midiDeviceChooser.addListener (this);

    for (auto* button : std::initializer_list<juce::Button*> { &triggerSetsNextToggle, &armedToggle, &mscEnableToggle,
                                                               &oscEnableToggle, &oscSettingsButton, &timecodeEnableToggle })
        button->addListener (this);

    // The children are members, so adding them passes no ownership to the component tree.
    for (auto* child : std::initializer_list<juce::Component*> { &listHeader, &nameCaption, &listNumberCaption, &nameEditor,
                                                                 &numberEditor, &triggerSetsNextToggle, &midiHeader, &midiDeviceCaption,
                                                                 &midiDeviceChooser, &armedToggle, &mscHeader, &mscEnableToggle,
                                                                 &mscIdCaption, &mscIdSlider, &oscHeader, &oscEnableToggle, &oscNote,
                                                                 &oscSettingsButton, &timecodeHeader, &timecodeEnableToggle,
                                                                 &timecodeInputPatch })
        addAndMakeVisible (child);

    for (auto& divider : dividers)
        addAndMakeVisible (divider);

    // The change of size calls resized(), which places the children, so it comes after they are
    // set up.
    setSize (350, 600);
}

// The call-out is launched without a parent component, so deleting this window would not close it.
// If the user has closed it already, getComponent() is null and nothing is done.
CueListSettingsWindow::~CueListSettingsWindow()
{
    // The OSC settings call-out points at this window: it goes with it.
    if (auto* options = oscControlOptions.getComponent())
        if (auto* box = options->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

// Null once the list is deleted; the window itself may still be open then.
CueList* CueListSettingsWindow::getCueList() const
{
    return cueList.get();
}

// Null before the first click on the OSC settings button and again after the call-out has deleted
// its content.
GlobalOscControlOptions* CueListSettingsWindow::getOscControlOptions() const noexcept
{
    return oscControlOptions.getComponent();
}

// Follows the typing and does not wait for Return or for the focus to leave: entering "12" can
// store "1" first and then "12". An emptied field stores empty text.
void CueListSettingsWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    auto* list = cueList.get();

    if (list == nullptr)
        return;

    // One listener serves both fields, so the sender's address decides which value is written.
    if (&editor == &nameEditor)
        list->setName (nameEditor.getText());
    else if (&editor == &numberEditor)
        list->setListNumber (numberEditor.getText());
}

// The ID goes to the shared parser, so it is written even when the list is gone. The slider's
// value is a double, hence the rounding to an int.
void CueListSettingsWindow::sliderValueChanged (juce::Slider*)
{
    if (auto* manager = dataModule.getCueListManager())
        manager->getMscParser().setDeviceId (juce::roundToInt (mscIdSlider.getValue()));
}

// The item ID is the device ID, the same number the constructor selects by, so the items' order
// and texts do not matter.
void CueListSettingsWindow::comboBoxChanged (juce::ComboBox*)
{
    if (auto* list = cueList.get())
        list->setMidiTriggerDevice (midiDeviceChooser.getSelectedId());
}

// Handles every button of the window by address. The list is looked up once at the top, but only
// the branches that write to it need it: MIDI Show Control, the OSC options and timecode also work
// after the list is deleted.
void CueListSettingsWindow::buttonClicked (juce::Button* button)
{
    auto* list = cueList.get();

    if (button == &armedToggle)
    {
        // The stored flag is the truth, whatever the toggle shows.
        if (list != nullptr)
            list->setArmedMidi (! list->getArmedMidi());
    }
    else if (button == &triggerSetsNextToggle)
    {
        // JUCE flips a toggle button before it reports the click, so getToggleState() is already
        // the new value.
        if (list != nullptr)
            list->setTriggerSetsNext (triggerSetsNextToggle.getToggleState());
    }
    else if (button == &mscEnableToggle)
    {
        if (auto* manager = dataModule.getCueListManager())
            manager->getMscParser().setEnabled (mscEnableToggle.getToggleState());
    }
    else if (button == &oscEnableToggle)
    {
        if (list != nullptr)
            list->setOscActive (oscEnableToggle.getToggleState());
    }
    else if (button == &oscSettingsButton)
    {
        showOscControlOptions();
    }
    else if (button == &timecodeEnableToggle)
    {
        if (auto reader = timecodeReader.lock())
        {
            // Inverts the reader's own state and then reads it back, so the toggle ends up showing
            // what the reader reports, even if it was changed elsewhere since the window opened.
            reader->setEnabled (! reader->isEnabled());
            timecodeEnableToggle.setToggleState (reader->isEnabled(), juce::dontSendNotification);
        }
    }
}

// Opens the OSC options in a call-out beside this window, or does nothing without a controller. A
// call-out that is still open is dismissed first, so repeated clicks do not pile them up.
void CueListSettingsWindow::showOscControlOptions()
{
    auto* controller = dataModule.getGlobalOscController();

    if (controller == nullptr)
        return;

    if (auto* previous = oscControlOptions.getComponent())
        if (auto* box = previous->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();

    auto options = std::make_unique<GlobalOscControlOptions> (*controller, false);
    options->setSize (300, 400);
    // Taken before the move below, which hands the options to the call-out and leaves the local
    // pointer null. The call-out deletes them when it closes.
    oscControlOptions = options.get();

    // With a null parent the call-out sits on the desktop, so the area it points at must be in
    // screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (options), getScreenBounds(), nullptr);
}

// Lays the window out as one column of fixed rows, with three nested rows for side-by-side
// controls. The fixed heights and top margins add up to 526, so at the constructor's 600 the
// timecode patch gets the remaining 74. A new row takes its height from that patch.
void CueListSettingsWindow::resized()
{
    // Sets only the height; the width is left open, so the column stretches the row to its full
    // width. Margins are given as top, right, bottom, left.
    const auto fixed = [] (juce::Component& c, float height) { return juce::FlexItem (c).withHeight (height); };
    const auto topMargin = [] (float top) { return juce::FlexItem::Margin (top, 0.0f, 0.0f, 0.0f); };

    juce::FlexBox captions;
    captions.flexDirection = juce::FlexBox::Direction::row;
    captions.items.add (juce::FlexItem (nameCaption).withFlex (0.7f).withMargin (juce::FlexItem::Margin (0.0f, 4.0f, 0.0f, 0.0f)));
    captions.items.add (juce::FlexItem (listNumberCaption).withFlex (0.3f));

    // At width 350 the margins take 20 and the rest splits into 231 and 99, which puts the number
    // field at x 247, almost under its caption at 246.2.
    juce::FlexBox fields;
    fields.flexDirection = juce::FlexBox::Direction::row;
    fields.items.add (juce::FlexItem (nameEditor).withFlex (0.7f).withMargin (juce::FlexItem::Margin (0.0f, 4.0f, 0.0f, 4.0f)));
    fields.items.add (juce::FlexItem (numberEditor).withFlex (0.3f).withMargin (juce::FlexItem::Margin (0.0f, 4.0f, 0.0f, 8.0f)));

    juce::FlexBox mscRow;
    mscRow.flexDirection = juce::FlexBox::Direction::row;
    mscRow.items.add (juce::FlexItem (mscIdCaption).withFlex (0.6f));
    mscRow.items.add (juce::FlexItem (mscIdSlider).withFlex (0.4f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (fixed (listHeader, 28.0f));
    column.items.add (fixed (dividers[0], 8.0f));
    // The item only refers to the nested box, so captions, fields and mscRow must stay alive until
    // performLayout has run.
    column.items.add (juce::FlexItem (captions).withHeight (25.0f));
    column.items.add (juce::FlexItem (fields).withHeight (25.0f));
    column.items.add (fixed (triggerSetsNextToggle, 25.0f).withMargin (topMargin (10.0f)));
    column.items.add (fixed (midiHeader, 28.0f).withMargin (topMargin (15.0f)));
    column.items.add (fixed (dividers[1], 8.0f));
    column.items.add (fixed (midiDeviceCaption, 25.0f));
    column.items.add (fixed (midiDeviceChooser, 25.0f).withMargin (juce::FlexItem::Margin (0.0f, 32.0f, 0.0f, 4.0f)));
    column.items.add (fixed (armedToggle, 25.0f));
    column.items.add (fixed (mscHeader, 25.0f).withMargin (topMargin (10.0f)));
    column.items.add (fixed (mscEnableToggle, 25.0f));
    column.items.add (juce::FlexItem (mscRow).withHeight (28.0f));
    column.items.add (fixed (oscHeader, 28.0f).withMargin (topMargin (10.0f)));
    column.items.add (fixed (dividers[2], 8.0f));
    column.items.add (fixed (oscEnableToggle, 28.0f));
    column.items.add (fixed (oscNote, 15.0f));
    column.items.add (fixed (oscSettingsButton, 28.0f));
    column.items.add (fixed (timecodeHeader, 28.0f).withMargin (topMargin (10.0f)));
    column.items.add (fixed (dividers[3], 8.0f));
    column.items.add (fixed (timecodeEnableToggle, 28.0f));
    // The only row that grows; it has no height of its own and takes what the fixed rows leave.
    column.items.add (juce::FlexItem (timecodeInputPatch).withFlex (1.0f));
    column.performLayout (getLocalBounds());
}

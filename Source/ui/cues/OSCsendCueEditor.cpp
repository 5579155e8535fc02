/*
 * Edits the message line and the destination of an OSC send cue and can fire the cue as a test.
 * refresh() fills the field and the chooser from the cue and the sender's destination list,
 * silently, so that showing a value does not store it again. User input goes the other way,
 * through the cue's setters. shownText holds the line as last shown and keeps an untouched field
 * from being submitted.
 */
#include "ui/cues/OSCsendCueEditor.h"

#include "cues/CueListManager.h"
#include "cues/OSCCueSender.h"
#include "cues/OSCsendCue.h"
#include "model/DataModule.h"
#include "ui/cues/OscDestinationEditor.h"

#include <map>

OSCsendCueEditor::OSCsendCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    messageField.setName ("addressEditor");
    messageField.setComponentID ("osc-cue-message");
    messageField.setMultiLine (false);
    messageField.setReturnKeyStartsNewLine (false);
    messageField.setReadOnly (false);
    messageField.setScrollbarsShown (true);
    messageField.setCaretVisible (true);
    messageField.setPopupMenuEnabled (true);
    messageField.addListener (this);
    addAndMakeVisible (messageField);

    addCaption (messageCaption, TRANS ("OSC Address and parameters:"), { 5, 8, 235, 24 });

    // The example and the test button follow the page's width (resized).
    addCaption (exampleLabel, TRANS ("Example: /Path/Command/Start \"text with Space\" number 1 floats 1.0"), {})
        .setFont (juce::Font (12.0f, juce::Font::plain));

    testButton.setName ("testButton");
    testButton.setButtonText (TRANS ("Test"));
    testButton.addListener (this);
    addAndMakeVisible (testButton);

    addChooser (destinationChooser, { 8, 103, 200, 24 }, *this).setComponentID ("osc-cue-destination");
    addCaption (destinationCaption, TRANS ("Destination"), { 4, 82, 235, 24 });

    destinationsButton.setName ("btnDestination");
    destinationsButton.setComponentID ("osc-cue-edit-destinations");
    destinationsButton.setButtonText (TRANS ("Edit Destinations"));
    destinationsButton.setBounds (219, 103, 136, 24);
    destinationsButton.addListener (this);
    addAndMakeVisible (destinationsButton);

    // The chooser lists the sender's destinations, so the page listens to the sender too. Without
    // a cue list manager there is no sender, and the chooser stays empty.
    if (auto* sender = getSender())
        senderChanges.emplace (*sender, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    setSize (600, 400);
    refresh();
}

OSCsendCueEditor::~OSCsendCueEditor()
{
    // A field with the focus gives it away as it goes; nothing is taken then.
    messageField.removeListener (this);
}

OSCsendCue* OSCsendCueEditor::getSendCue() const
{
    return dynamic_cast<OSCsendCue*> (cue.get());
}

// Null when the model has no cue list manager; both users of the result test for it.
OSCCueSender* OSCsendCueEditor::getSender() const
{
    auto* manager = dataModule.getCueListManager();
    return manager != nullptr ? &manager->getOscSender() : nullptr;
}

void OSCsendCueEditor::refresh()
{
    auto* sendCue = getSendCue();

    if (sendCue == nullptr)
        return;

    shownText = sendCue->getMessageText();
    messageField.setText (shownText, juce::dontSendNotification);

    // Emptied without a notification, which would otherwise reach comboBoxChanged() and store 0 as
    // the cue's destination.
    destinationChooser.clear (juce::dontSendNotification);

    if (auto* sender = getSender())
    {
        // A chooser item needs a text and an id other than 0, and each id once; the cue sends to
        // the last destination with its uid, so that is the one listed.
        std::map<int, int> lastIndexOfUid;

        // Later entries overwrite earlier ones. With the uids 5, 7, 5 the map ends as 5 at index 2
        // and 7 at index 1, so the loop below skips index 0 and lists 7, then 5.
        for (int i = 0; i < sender->getNumDestinations(); ++i)
            lastIndexOfUid[sender->getDestination (i)->uid] = i;

        for (int i = 0; i < sender->getNumDestinations(); ++i)
        {
            const auto* destination = sender->getDestination (i);

            if (destination->uid != 0 && destination->name.isNotEmpty() && lastIndexOfUid[destination->uid] == i)
                destinationChooser.addItem (destination->name, destination->uid);
        }
    }

    const auto uid = sendCue->getDestination();

    // A destination that is 0 or not in the list shows as no selection. The cue keeps its stored
    // uid, so the choice shows again if that destination returns.
    if (uid != 0 && destinationChooser.indexOfItemId (uid) >= 0)
        destinationChooser.setSelectedId (uid, juce::dontSendNotification);
    else
        destinationChooser.setSelectedItemIndex (-1, juce::dontSendNotification);
}

void OSCsendCueEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* sendCue = getSendCue();

    // Text equal to what refresh() showed is no edit, so pressing Return in an untouched field
    // leaves the cue alone.
    if (&editor != &messageField || sendCue == nullptr || messageField.getText() == shownText)
        return;

    // The cue's change message shows the line back in its normal form; a refused address keeps
    // the typed text in the field.
    sendCue->setMessageFromText (messageField.getText());
}

void OSCsendCueEditor::buttonClicked (juce::Button* button)
{
    auto* sendCue = getSendCue();

    if (sendCue == nullptr)
        return;

    if (button == &testButton)
    {
        // Runs the cue's own start action. Nothing is passed from the field, so text the cue has
        // not taken is not part of the test.
        sendCue->startAction (&dataModule);
    }
    else if (button == &destinationsButton)
    {
        // The call-out box takes ownership of the editor and deletes it when it closes; this call
        // returns at once. With no parent component the box sits on the desktop, hence the
        // button's bounds in screen coordinates.
        juce::CallOutBox::launchAsynchronously (std::make_unique<OscDestinationEditor> (sendCue),
                                                destinationsButton.getScreenBounds(), nullptr);
    }
}

void OSCsendCueEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &destinationChooser)
        return;

    // The item ids are the destinations' uids, so the selected id can be stored without a lookup.
    if (auto* sendCue = getSendCue())
        sendCue->setDestination (destinationChooser.getSelectedId());
}

void OSCsendCueEditor::resized()
{
    // At a width of 600 the field runs from 5 to 488 and the test button from 504 to 583, so both
    // keep their distance from the right edge as the page grows.
    const auto width = getWidth();
    messageField.setBounds (5, 32, width - 117, 24);
    exampleLabel.setBounds (5, 57, width - 5, 24);
    testButton.setBounds (width - 96, 32, 79, 24);
}

void OSCsendCueEditor::paint (juce::Graphics&)
{
}

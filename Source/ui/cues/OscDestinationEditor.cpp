/*
 * Lets the user list, add, edit and remove the OSC destinations held by the sender of a cue's list
 * manager. Each access starts at the weakly held cue and walks through its list and manager to the
 * sender, so the actions do nothing once a link is missing. Selecting a row remembers a pointer to
 * its destination and fills the three fields; typing in a field then edits that destination, while
 * the add button reads the same fields for a new one.
 */
#include "ui/cues/OscDestinationEditor.h"

#include "services/ModalPrompts.h"
#include "services/ListRowPainting.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/OSCCueSender.h"

namespace
{
    void setUpDestinationField (juce::TextEditor& field, const juce::String& name)
    {
        field.setName (name);
        field.setMultiLine (false);
        field.setReturnKeyStartsNewLine (false);
        field.setReadOnly (false);
        field.setScrollbarsShown (true);
        field.setCaretVisible (true);
        field.setPopupMenuEnabled (true);
    }

    void setUpDestinationCaption (juce::Label& label, const juce::String& name, const juce::String& text)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false);
    }
}

OscDestinationEditor::OscDestinationEditor (Cue* cueOpenedFor)
    : cue (cueOpenedFor)
{
    list.setName ("listBox");
    list.setComponentID ("osc-destination-list");
    list.setModel (this);

    setUpDestinationField (ipField, "ipEditor");
    setUpDestinationField (portField, "portEditor");
    setUpDestinationField (nameField, "nameEditor");
    setUpDestinationCaption (ipCaption, "new label", TRANS ("IP-Address:"));
    setUpDestinationCaption (portCaption, "new label", TRANS ("Port (UDP):"));
    setUpDestinationCaption (nameCaption, "lblName", TRANS ("Name:"));

    ipField.setComponentID ("osc-destination-ip");
    portField.setComponentID ("osc-destination-port");
    nameField.setComponentID ("osc-destination-name");
    addButton.setName ("btnAddNew");
    addButton.setComponentID ("osc-destination-add");
    addButton.setButtonText (TRANS ("Add New Destination"));
    removeButton.setName ("btnRemove");
    removeButton.setButtonText (TRANS ("Remove Destination"));

    for (auto* child : std::initializer_list<juce::Component*> { &list, &ipField, &ipCaption, &portField, &portCaption, &addButton,
                                                                 &removeButton, &nameField, &nameCaption })
        addAndMakeVisible (child);

    addButton.addListener (this);
    removeButton.addListener (this);

    for (auto* field : { &ipField, &portField, &nameField })
        field->addListener (this);

    setSize (380, 300);
    list.updateContent();
}

// The list loses its model here because it is a member and is destroyed after this body: it must
// not ask a half-destroyed editor for rows.
OscDestinationEditor::~OscDestinationEditor()
{
    for (auto* field : { &ipField, &portField, &nameField })
        field->removeListener (this);

    list.setModel (nullptr);
}

// Follows cue, list and manager anew on each call and keeps nothing, so the result must be tested
// each time.
OSCCueSender* OscDestinationEditor::getSender() const
{
    if (auto* c = cue.get())
        if (auto* cueList = c->getCueList())
            if (auto* manager = cueList->getManager())
                return &manager->getOscSender();

    return nullptr;
}

int OscDestinationEditor::parsePort (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Five digits are at most 99999, so getIntValue cannot overflow. " 8000 " is trimmed and
    // taken, "80a" and "-1" fail on their characters, and "70000" passes here but is refused by
    // the range check below.
    if (trimmed.isEmpty() || trimmed.length() > 5 || ! trimmed.containsOnly ("0123456789"))
        return -1;

    const auto port = trimmed.getIntValue();
    return OscDestination::isValidPort (port) ? port : -1;
}

OscDestination* OscDestinationEditor::getSelectedDestination() const
{
    auto* sender = getSender();
    // The remembered pointer is looked up in the sender's list before it is handed out, so an
    // entry removed elsewhere gives null.
    return sender != nullptr && sender->indexOfDestination (selected) >= 0 ? selected : nullptr;
}

int OscDestinationEditor::getNumRows()
{
    auto* sender = getSender();
    return sender != nullptr ? sender->getNumDestinations() : 0;
}

void OscDestinationEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    auto* sender = getSender();

    // A ListBox may ask for a row beyond the current count, for instance after destinations were
    // removed elsewhere.
    if (sender == nullptr || ! juce::isPositiveAndBelow (row, sender->getNumDestinations()))
        return;

    paintListRow (sender->getDestinationText (row), row, g, width, height, isSelected,
                  juce::Colours::transparentBlack, juce::Colours::transparentBlack, 3);
}

void OscDestinationEditor::selectedRowsChanged (int)
{
    auto* sender = getSender();
    const auto row = list.getSelectedRow();

    if (sender == nullptr || row < 0)
    {
        // The fields keep their text when the selection goes, so it can still serve for a new
        // destination.
        selected = nullptr;
        return;
    }

    selected = sender->getDestination (row);
    showSelectedInFields();
}

void OscDestinationEditor::showSelectedInFields()
{
    if (auto* destination = getSelectedDestination())
    {
        // Set without notification: otherwise the new port would run textEditorTextChanged while
        // the other two fields still hold the previous destination's name and address, and write
        // those into this one.
        portField.setText (juce::String (destination->port), juce::dontSendNotification);
        nameField.setText (destination->name, juce::dontSendNotification);
        ipField.setText (destination->ip, juce::dontSendNotification);
    }
}

void OscDestinationEditor::textEditorTextChanged (juce::TextEditor&)
{
    auto* sender = getSender();
    auto* destination = getSelectedDestination();

    if (sender == nullptr || destination == nullptr)
        return;

    // All three values go to the sender at each keystroke. An empty or half-typed port is passed
    // as -1, which stands for no valid port.
    sender->editDestination (*destination, nameField.getText(), ipField.getText(), parsePort (portField.getText()));
    list.repaint();
}

void OscDestinationEditor::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    // A port text that was not taken gives way to the port the destination has.
    if (&field == &portField)
        if (auto* destination = getSelectedDestination())
            if (parsePort (portField.getText()) != destination->port)
                portField.setText (juce::String (destination->port), juce::dontSendNotification);
}

void OscDestinationEditor::textEditorFocusLost (juce::TextEditor& field)
{
    textEditorReturnKeyPressed (field);
}

void OscDestinationEditor::addDestination()
{
    auto* sender = getSender();

    if (sender == nullptr)
        return;

    const auto port = parsePort (portField.getText());

    if (port < 0)
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "OSC Destination",
                                        "\"" + portField.getText() + "\" is not a port: a port is a whole number from 1 to 65535. "
                                        "No destination was added.");
        return;
    }

    // The sender can refuse the entry; rows and selection then stay as they were.
    if (! sender->addDestination (nameField.getText(), ipField.getText(), port))
        return;

    // The rows are updated before the selection, since the list can only select a row it knows.
    // The pointer is also set directly, because selectRow calls back only when the selection
    // changes.
    list.updateContent();
    list.selectRow (sender->getNumDestinations() - 1);
    selected = sender->getDestination (sender->getNumDestinations() - 1);
    list.repaint();
}

void OscDestinationEditor::removeSelectedDestination()
{
    auto* sender = getSender();
    const auto row = list.getSelectedRow();

    if (sender == nullptr || row < 0)
        return;

    sender->removeDestination (row);
    // The pointer is dropped right after the removal, before the list is touched, as deselecting
    // calls back into selectedRowsChanged.
    selected = nullptr;
    list.deselectAllRows();
    list.updateContent();
    list.repaint();
}

void OscDestinationEditor::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
        addDestination();
    else if (button == &removeButton)
        removeSelectedDestination();
}

void OscDestinationEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff343434));
}

void OscDestinationEditor::resized()
{
    const auto w = (float) getWidth();
    const auto h = getHeight();
    // Horizontal places are fractions of the width, vertical ones pixels. At 380 by 300 the
    // address field starts at 135 (0.355 of 380), and the list runs from 80 to 252, 8 pixels above
    // the buttons at 260.
    const auto at = [w] (float fraction) { return juce::roundToInt (w * fraction); };

    list.setBounds (at (0.02f), 80, at (0.96f), h - 128);
    ipField.setBounds (at (0.355f), 40, at (0.33f), 24);
    ipCaption.setBounds (at (0.355f) - 4, 16, 150, 24);
    portField.setBounds (at (0.725f), 40, at (0.25f), 24);
    portCaption.setBounds (at (0.725f) - 4, 16, at (0.33f), 24);
    addButton.setBounds (at (0.02f), h - 40, at (0.46f), 24);
    removeButton.setBounds (at (0.52f), h - 40, at (0.4605f), 24);
    nameField.setBounds (at (0.02f), 40, at (0.30f), 24);
    nameCaption.setBounds (at (0.02f) - 4, 16, 150, 24);
}

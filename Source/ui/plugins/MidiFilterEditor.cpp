/*
 * Builds an editor for a MIDI filter list: type toggles, a mode box and number sliders on the
 * left, the entries in a list box on the right. The list box pulls its rows from this class and
 * reports selections back, which sets currentEntry; updateControls() then loads that entry into
 * the controls without notifying listeners. User edits go the other way, through the listener
 * callbacks into editCurrentEntry(), which copies the entries, alters one and writes the list
 * back. The block is fetched through its weak reference on each use and checked for null, so its
 * loss leaves an empty, disabled editor.
 */
#include "ui/plugins/MidiFilterEditor.h"

#include "services/ListRowPainting.h"
#include "model/ProcessorMidiProperties.h"
#include "ui/plugins/MidiSettingsTab.h"

namespace
{
    // One row of the toggle table. The name becomes the component name and stays untranslated,
    // while text and tooltip pass through juce::translate.
    struct MidiFilterTypeToggle
    {
        const char* text;
        const char* name;
        const char* tooltip;
    };

    // By message type, 0 to 7.
    const MidiFilterTypeToggle midiFilterTypeToggles[] = {
        { "Note On",        "toggleNoteOn",      "Sent when key is pressed" },
        { "Note Off",       "toggleNoteOff",     "Sent when key is released" },
        { "Note On & Off",  "toggleNoteOnOff",   "Sent when key is changed" },
        { "Controller",     "toggleController",  "Sent when a controller is changed" },
        { "Program Change", "toggleProgram",     "Sent to change preset on a device" },
        { "Pitch Wheel",    "togglePitch",       "" },
        { "Aftertouch",     "toggleAfterTouch",  "" },
        { "Active Sense",   "toggleActiveSense", "Some devices send this message to let other devices know that there is still a good MIDI connection between the two" }
    };

    void addMidiFilterEditorLabel (juce::Component& editor, juce::Label& label, const char* name, const char* text,
                                   juce::Rectangle<int> bounds)
    {
        MidiSettingsTab::setUpLabel (label, name, juce::translate (text), 12.0f, juce::Colour (0xfff2f2f2));
        label.setBounds (bounds);
        editor.addAndMakeVisible (label);
    }

    // Sets up a slider for whole numbers from 0 to 127, the span of a MIDI data byte. It attaches
    // no listener; the constructor does that once all three sliders exist.
    void addMidiFilterEditorSlider (juce::Component& editor, juce::Slider& slider, const char* name, juce::Rectangle<int> bounds)
    {
        slider.setName (name);
        slider.setTooltip (juce::translate ("Set the message number to filter"));
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setRange (0.0, 127.0, 1.0);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
        slider.setBounds (bounds);
        editor.addAndMakeVisible (slider);
    }
}

// Creates every control before setMidiProperties() runs as the last step, because that call reads
// and changes nearly all of them.
MidiFilterEditor::MidiFilterEditor (ProcessorMidiProperties* blockToEdit, std::function<void()> onClose)
    : closeCallback (std::move (onClose))
{
    addMidiFilterEditorLabel (*this, labelMsgType, "labelMsgType", "Message Type:", { 0, 0, 150, 24 });

    for (int type = 0; type < (int) std::size (midiFilterTypeToggles); ++type)
    {
        // The loop index is both the message type and the toggle's position in typeToggles, so
        // reordering the table would change what gets stored. Rows are 16 pixels apart: type 3
        // sits at y = 24 + 48 = 72.
        const auto& info = midiFilterTypeToggles[type];
        auto* toggle = typeToggles.add (new juce::ToggleButton (juce::translate (info.text)));
        toggle->setName (info.name);
        toggle->setTooltip (juce::translate (info.tooltip));
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        // A shared group id makes the toggles exclusive: switching one on switches its siblings
        // off.
        toggle->setRadioGroupId (1);
        toggle->setBounds (8, 24 + 16 * type, 150, 20);
        toggle->addListener (this);
        addAndMakeVisible (toggle);
    }

    addMidiFilterEditorLabel (*this, labelMode, "labelMode", "Mode:", { 0, 152, 150, 24 });

    modeCombo.setName ("modeCombo");
    modeCombo.setTooltip (juce::translate ("Change how the message is filtered"));
    modeCombo.setEditableText (false);
    modeCombo.setJustificationType (juce::Justification::centredLeft);
    modeCombo.setTextWhenNothingSelected ({});
    modeCombo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    // Item ids start at 1 because JUCE reserves 0 for "nothing selected". The stored filter mode
    // is the item's index, not its id, so "Range" has id 2 but index 1, and the order of these
    // three lines matters.
    modeCombo.addItem (juce::translate ("Specific"), 1);
    modeCombo.addItem (juce::translate ("Range"), 2);
    modeCombo.addItem (juce::translate ("All"), 3);
    modeCombo.setBounds (8, 176, 112, 24);
    modeCombo.addListener (this);
    addAndMakeVisible (modeCombo);

    addMidiFilterEditorLabel (*this, labelMessageNr, "labelMessageNr", "Message Nr:", { 128, 152, 80, 24 });
    addMidiFilterEditorSlider (*this, sliderMessageNr, "sliderMessageNr", { 136, 176, 64, 24 });
    addMidiFilterEditorLabel (*this, labelRange, "labelRange", "Range:", { 0, 200, 64, 24 });
    addMidiFilterEditorSlider (*this, sliderFrom, "sliderFrom", { 8, 224, 64, 24 });
    addMidiFilterEditorLabel (*this, labelTo, "labelTo", "To", { 80, 224, 24, 24 });
    addMidiFilterEditorSlider (*this, sliderTo, "sliderTo", { 112, 224, 64, 24 });

    for (auto* slider : { &sliderMessageNr, &sliderFrom, &sliderTo })
        slider->addListener (this);

    MidiSettingsTab::addTextButton (*this, addButton, "AddButton", "Add New", "Add a new filter with the current settings", *this);
    addButton.setBounds (192, 21, 77, 24);
    MidiSettingsTab::addTextButton (*this, removeButton, "RemoveButton", "Remove", "Remove selected filter", *this);
    removeButton.setBounds (192, 49, 77, 24);
    MidiSettingsTab::addTextButton (*this, okButton, "okButton", "Ok", "Close filter editor", *this);

    listBox.setName ("listBox");
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    // Setting the size triggers resized(), which gives okButton and listBox their bounds; they get
    // none above.
    setSize (600, 300);
    setMidiProperties (blockToEdit);
}

// Detaches the list from its model first, so the list box cannot call back into an editor that is
// being torn down.
MidiFilterEditor::~MidiFilterEditor()
{
    listBox.setModel (nullptr);
}

// Clears the index before anything is reloaded, since a position in the old block's list means
// nothing in the new one.
void MidiFilterEditor::setMidiProperties (ProcessorMidiProperties* blockToEdit)
{
    block = blockToEdit;
    currentEntry = -1;
    updateControls();
    refreshList();
}

// Gives null once the block has been deleted. Callers fetch it anew each time rather than keep the
// pointer between calls.
ProcessorMidiProperties* MidiFilterEditor::getBlock() const noexcept
{
    return block.get();
}

// OwnedArray returns null for an index outside its range, so an entry with an unexpected type
// yields no toggle instead of a bad access. Callers check for that.
juce::ToggleButton* MidiFilterEditor::getTypeToggle (int messageType) noexcept
{
    return typeToggles[messageType];
}

void MidiFilterEditor::refreshList()
{
    listBox.updateContent();
    listBox.repaint();
}

//==============================================================================
void MidiFilterEditor::updateControls()
{
    auto* b = getBlock();
    // A missing block and a missing entry both end up as null here, so one branch below handles
    // both and resets the index to -1.
    const auto* entry = b != nullptr ? b->getFilter().getEntry (currentEntry) : nullptr;

    if (entry == nullptr)
    {
        currentEntry = -1;
        showNoEntry();
        return;
    }

    setControlsEnabled (true);

    if (auto* toggle = getTypeToggle (entry->messageType))
        toggle->setToggleState (true, juce::dontSendNotification);

    // These setters must stay silent. With notifications, loading an entry would re-enter the
    // listener callbacks and write the values back to the filter while they are still being shown.
    modeCombo.setSelectedItemIndex (entry->filterMode, juce::dontSendNotification);
    sliderMessageNr.setValue (entry->messageNumber, juce::dontSendNotification);
    sliderFrom.setValue (entry->rangeStart, juce::dontSendNotification);
    sliderTo.setValue (entry->rangeEnd, juce::dontSendNotification);

    // Shows the single number, the range pair or neither. The casts give the mixed sliders and
    // labels one common pointer type, which the braced list needs.
    const auto showNumber = [this] (bool number, bool range)
    {
        sliderMessageNr.setVisible (number);
        labelMessageNr.setVisible (number);

        for (juce::Component* c : { (juce::Component*) &sliderFrom, (juce::Component*) &sliderTo,
                                    (juce::Component*) &labelRange, (juce::Component*) &labelTo })
            c->setVisible (range);
    };

    switch (entry->filterMode)
    {
        case ProcessorMidiFilterEntry::equalsNumberMode: showNumber (true, false);  break;
        case ProcessorMidiFilterEntry::withinRangeMode:  showNumber (false, true);  break;
        case ProcessorMidiFilterEntry::allValuesMode:    showNumber (false, false); break;
        default: break;
    }
}

// Puts the toggles back to "Note On" and disables the controls. The sliders and the mode box keep
// their last values, greyed out.
void MidiFilterEditor::showNoEntry()
{
    if (auto* noteOn = getTypeToggle (ProcessorMidiFilterEntry::noteOnType))
        noteOn->setToggleState (true, juce::dontSendNotification);

    setControlsEnabled (false);
}

// Leaves "Add New" and "Ok" alone, so an entry can still be added, or the editor closed, when
// nothing is selected.
void MidiFilterEditor::setControlsEnabled (bool shouldBeEnabled)
{
    for (auto* slider : { &sliderMessageNr, &sliderFrom, &sliderTo })
        slider->setEnabled (shouldBeEnabled);

    for (auto* toggle : typeToggles)
        toggle->setEnabled (shouldBeEnabled);

    modeCombo.setEnabled (shouldBeEnabled);
    removeButton.setEnabled (shouldBeEnabled);
}

// The callback receives references in the order type, mode, range start, range end, number. All
// are int, so a swapped pair would still compile; check the order when adding a caller.
void MidiFilterEditor::editCurrentEntry (const std::function<void (int&, int&, int&, int&, int&)>& change)
{
    auto* b = getBlock();

    if (b == nullptr)
        return;

    auto& filter = b->getFilter();
    // This is a copy, so nothing the callback does reaches the filter until replaceEntries()
    // below.
    auto entries = filter.getEntries();

    // Index -1 fails this test too, so an edit without a current entry is dropped.
    if (! juce::isPositiveAndBelow (currentEntry, (int) entries.size()))
        return;

    auto& e = entries[(size_t) currentEntry];
    change (e.messageType, e.filterMode, e.rangeStart, e.rangeEnd, e.messageNumber);
    filter.replaceEntries (entries, 0);
    refreshList();
}

void MidiFilterEditor::addNewEntry()
{
    auto* b = getBlock();

    if (b == nullptr)
        return;

    auto& filter = b->getFilter();
    filter.addEntry (ProcessorMidiFilterEntry(), 0);
    // The new entry is the last one: with three entries before, the count becomes 4 and the index
    // 3.
    currentEntry = filter.getNumEntries() - 1;
    // The list must learn of the extra row before selectRow() can select it.
    listBox.updateContent();
    updateControls();
    listBox.selectRow (currentEntry);
    listBox.repaint();
}

void MidiFilterEditor::removeSelectedEntry()
{
    auto* b = getBlock();

    if (b == nullptr)
        return;

    // Goes by the list's own selection rather than currentEntry; with no row selected this is -1
    // and the check below returns.
    const auto row = listBox.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, b->getFilter().getNumEntries()))
        return;

    b->getFilter().removeEntry (row, 1);
    // The index is cleared before the list is updated, as it may now point at a different entry.
    // Selecting the row above then sets it again through selectedRowsChanged(): removing row 2
    // makes row 1 current, removing row 0 leaves none.
    currentEntry = -1;
    listBox.updateContent();

    if (row > 0)
        listBox.selectRow (row - 1);
    else
        listBox.deselectAllRows();

    updateControls();
    listBox.repaint();
}

//==============================================================================
int MidiFilterEditor::getNumRows()
{
    auto* b = getBlock();
    return b != nullptr ? b->getFilter().getNumEntries() : 0;
}

void MidiFilterEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* b = getBlock();
    // A row without an entry is painted with empty text.
    const auto* entry = b != nullptr ? b->getFilter().getEntry (row) : nullptr;
    paintListRow (entry != nullptr ? entry->getDescription() : juce::String(), row, g, width, height, selected,
                  juce::Colours::transparentBlack, juce::Colours::transparentBlack, 3);
}

// Takes the selected row as the current entry. Deselecting reports -1, which fails the range check
// and disables the controls.
void MidiFilterEditor::selectedRowsChanged (int lastRowSelected)
{
    auto* b = getBlock();
    currentEntry = (b != nullptr && juce::isPositiveAndBelow (lastRowSelected, b->getFilter().getNumEntries())) ? lastRowSelected : -1;
    updateControls();
}

void MidiFilterEditor::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
    {
        addNewEntry();
        return;
    }

    if (button == &removeButton)
    {
        removeSelectedEntry();
        return;
    }

    if (button == &okButton)
    {
        // The callback runs before the parent is told to leave its modal state, so the opener is
        // updated while the window still exists.
        if (closeCallback)
            closeCallback();

        if (auto* parent = getParentComponent())
            parent->exitModalState (1);

        return;
    }

    // A button that is not a ToggleButton casts to null, which is not in the array, so the index
    // becomes -1 and the click is ignored.
    const auto type = typeToggles.indexOf (dynamic_cast<juce::ToggleButton*> (button));

    // The radio group switches the others off with a click message too: only the one switched on counts.
    if (type >= 0 && button->getToggleState())
        editCurrentEntry ([type] (int& messageType, int&, int&, int&, int&) { messageType = type; });
}

void MidiFilterEditor::comboBoxChanged (juce::ComboBox*)
{
    // The index is -1 when no item is selected, and that must not be stored as a mode.
    const auto mode = modeCombo.getSelectedItemIndex();

    if (mode < 0)
        return;

    editCurrentEntry ([mode] (int&, int& filterMode, int&, int&, int&) { filterMode = mode; });
    // A new mode needs other number controls, so they are reloaded here; the slider and toggle
    // edits do not change which controls are visible.
    updateControls();
}

void MidiFilterEditor::sliderValueChanged (juce::Slider* slider)
{
    // Slider values are doubles, while the entry fields are int.
    const auto value = juce::roundToInt (slider->getValue());

    if (slider == &sliderMessageNr)
        editCurrentEntry ([value] (int&, int&, int&, int&, int& number) { number = value; });
    else if (slider == &sliderFrom)
        editCurrentEntry ([value] (int&, int&, int& start, int&, int&) { start = value; });
    else if (slider == &sliderTo)
        editCurrentEntry ([value] (int&, int&, int&, int& end, int&) { end = value; });
}

//==============================================================================
void MidiFilterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void MidiFilterEditor::resized()
{
    okButton.setBounds (6, getHeight() - 32, 62, 24);
    // The list takes what is right of x = 276: 324 pixels at the initial width of 600, and never a
    // negative width in a narrower window.
    listBox.setBounds (276, 0, juce::jmax (0, getWidth() - 276), getHeight());
}

/*
 * Shows the MIDI input and output patches as two tables, with buttons to add and remove devices
 * and to load or store a default patch. The rows live in the handler's two device lists, which
 * serve as the table models, so the page holds no patch data. Each list is also told which table
 * shows it, and the destructor undoes both directions of that link. A button click changes the
 * handler first and then makes the affected table count its rows again.
 */
#include "ui/options/MidiOptionsComponent.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "control/MidiHandler.h"

namespace
{
    // The text is translated here, so callers pass the English original. Making the label visible
    // is left to the caller.
    void midiOptionsStyleLabel (juce::Label& label, const juce::String& name, const juce::String& text, juce::Rectangle<int> bounds)
    {
        label.setName (name);
        label.setText (TRANS (text), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setBounds (bounds);
    }

    // Picks the plus or the minus images by the add flag. ImageCache keeps the decoded images, so
    // buttons of the same kind can share them.
    void midiOptionsStyleImageButton (juce::ImageButton& button, const juce::String& name, const juce::String& tooltip,
                                      bool add, juce::Point<int> position)
    {
        const auto normal = add ? juce::ImageCache::getFromMemory (BinaryData::AddPlusButtonNormal_png, BinaryData::AddPlusButtonNormal_pngSize)
                                : juce::ImageCache::getFromMemory (BinaryData::RemoveMinusButtonNormal_png, BinaryData::RemoveMinusButtonNormal_pngSize);
        const auto light = add ? juce::ImageCache::getFromMemory (BinaryData::AddPlusButtonLight_png, BinaryData::AddPlusButtonLight_pngSize)
                               : juce::ImageCache::getFromMemory (BinaryData::RemoveMinusButtonLight_png, BinaryData::RemoveMinusButtonLight_pngSize);

        button.setName (name);
        button.setComponentID (name);
        button.setTooltip (TRANS (tooltip));
        // No pressed image: a pressed button shows its hover image.
        button.setImages (true, true, true,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          light, 1.0f, juce::Colours::transparentBlack,
                          juce::Image(), 1.0f, juce::Colours::transparentBlack);
        // Only a position is needed: the first true given to setImages has already resized the
        // button to its normal image.
        button.setTopLeftPosition (position);
    }

    // The numbers 1 to 4 are the column ids the table hands to its model. Columns can be dragged
    // into another order, so a model has to go by these ids and not by the position on screen. A
    // maximum width of -1 means no limit.
    void midiOptionsAddColumns (juce::TableListBox& table, bool withThru)
    {
        auto& header = table.getHeader();
        // Without the header's menu the user cannot hide a column.
        header.setPopupMenuActive (false);

        const auto flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable | juce::TableHeaderComponent::draggable;
        header.addColumn (TRANS ("Use"), 1, 30, 30, -1, flags);
        header.addColumn (TRANS ("User Label"), 2, 155, 60, -1, flags);
        header.addColumn (TRANS ("Hardware Device"), 3, 155, 60, -1, flags);

        // Only the input table gets column 4, so the output list is not asked for cells with that
        // id.
        if (withThru)
            header.addColumn (TRANS ("MIDI Thru / Direct Out"), 4, 155, 60, -1, flags);
    }
}

MidiOptionsComponent::MidiOptionsComponent (MidiHandler& handler)
    : midiHandler (handler)
{
    midiOptionsStyleLabel (midiInputPatchLabel, "midiInputPatchLabel", "MIDI Input Patch", { 4, 3, 150, 24 });
    midiOptionsStyleLabel (midiOutputPatchLabel, "midiOutputPatchLabel", "MIDI Output Patch", { 4, 271, 150, 24 });
    addAndMakeVisible (midiInputPatchLabel);
    addAndMakeVisible (midiOutputPatchLabel);

    inputPatchList.setName ("inputPatchList");
    inputPatchList.setComponentID ("inputPatchList");
    outputPatchList.setName ("outputPatchList");
    outputPatchList.setComponentID ("outputPatchList");
    addAndMakeVisible (inputPatchList);
    addAndMakeVisible (outputPatchList);

    midiOptionsStyleImageButton (buttonAddInputDevice, "buttonAddInputDevice", "Add a new input device", true, { 9, 223 });
    midiOptionsStyleImageButton (buttonRemoveInputDevice, "buttonRemoveInputDevice", "Remove the selected input device", false, { 36, 223 });
    midiOptionsStyleImageButton (buttonAddOutputDevice, "buttonAddOutputDevice", "Add a new output device", true, { 9, 463 });
    midiOptionsStyleImageButton (buttonRemoveOutputDevice, "buttonRemoveOutputDevice", "Remove the selected output device", false, { 37, 463 });

    restoreDefaultButton.setName ("RestoreDefaultButton");
    restoreDefaultButton.setComponentID ("RestoreDefaultButton");
    restoreDefaultButton.setButtonText (TRANS ("Load Default"));
    restoreDefaultButton.setTooltip (TRANS ("Restores the patch to the default settings"));
    restoreDefaultButton.setBounds (4, 506, 109, 24);

    saveDefaultButton.setName ("SaveDefaultButton");
    saveDefaultButton.setComponentID ("SaveDefaultButton");
    saveDefaultButton.setButtonText (TRANS ("Use As Default"));
    saveDefaultButton.setTooltip (TRANS ("Sets the current patch as the default"));
    saveDefaultButton.setBounds (120, 506, 109, 24);

    // The list type is spelled out because image buttons and text buttons have different pointer
    // types, from which no common type would be deduced.
    for (auto* button : std::initializer_list<juce::Button*> { &buttonAddInputDevice, &buttonRemoveInputDevice, &buttonAddOutputDevice,
                                                               &buttonRemoveOutputDevice, &restoreDefaultButton, &saveDefaultButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Links both ways: the table asks the list for its rows, and the list gets a pointer to the
    // table that shows it. A list has room for one table, so a page opened later takes the place
    // of an earlier one.
    inputPatchList.setModel (&midiHandler.getInputDeviceList());
    outputPatchList.setModel (&midiHandler.getOutputDeviceList());
    midiHandler.getInputDeviceList().setTableListBox (&inputPatchList);
    midiHandler.getOutputDeviceList().setTableListBox (&outputPatchList);

    midiOptionsAddColumns (inputPatchList, true);
    midiOptionsAddColumns (outputPatchList, false);
    // Runs once models and columns are both in place, so the first fill sees the complete tables.
    updateTables();

    setSize (555, 400);
}

MidiOptionsComponent::~MidiOptionsComponent()
{
    // The lists outlive the page: they must not repaint tables that are gone.
    if (midiHandler.getInputDeviceList().getTableListBox() == &inputPatchList)
        midiHandler.getInputDeviceList().setTableListBox (nullptr);

    if (midiHandler.getOutputDeviceList().getTableListBox() == &outputPatchList)
        midiHandler.getOutputDeviceList().setTableListBox (nullptr);

    // The models belong to the handler, so the tables let go of them before they are destroyed
    // with the page.
    inputPatchList.setModel (nullptr);
    outputPatchList.setModel (nullptr);
}

// Looks through the direct children only and compares exact component names, such as
// "SaveDefaultButton", not the visible text. Labels and tables are passed over by the cast.
juce::Button* MidiOptionsComponent::findButton (const juce::String& name) const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;

    return nullptr;
}

//==============================================================================
void MidiOptionsComponent::buttonClicked (juce::Button* button)
{
    if (button == &buttonAddInputDevice)
    {
        midiHandler.addNewInputDevice();
        // A table does not notice by itself that its model has gained or lost a row; updateContent
        // makes it ask for the row count again.
        inputPatchList.updateContent();
    }
    else if (button == &buttonRemoveInputDevice)
    {
        // With no row selected, getSelectedRow gives -1, and that value is passed on to the
        // handler as it is.
        midiHandler.removeInputDevice (inputPatchList.getSelectedRow());
        inputPatchList.updateContent();
    }
    else if (button == &buttonAddOutputDevice)
    {
        midiHandler.addNewOutputDevice();
        outputPatchList.updateContent();
    }
    else if (button == &buttonRemoveOutputDevice)
    {
        midiHandler.removeOutputDevice (outputPatchList.getSelectedRow());
        outputPatchList.updateContent();
    }
    else if (button == &restoreDefaultButton)
    {
        loadDefaultSetup();
    }
    else if (button == &saveDefaultButton)
    {
        midiHandler.saveDefaultSetupFile();
    }
}

// Replaces the current patch by the stored default in three steps: check that a default exists,
// ask the user, then load and refresh both tables. Leaving at either of the first two steps keeps
// the patch unchanged.
void MidiOptionsComponent::loadDefaultSetup()
{
    const auto title = TRANS ("Load Default Midi Devices");

    // Without a default there is nothing to load: the patch stays, and the user hears why.
    if (! MidiHandler::getDefaultSetupFile().existsAsFile())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::InfoIcon, title,
                                        TRANS ("There is no default MIDI device setup yet; the patch was not changed.") + "\n"
                                            + TRANS ("\"Use As Default\" stores the current patch as the default."));
        return;
    }

    // Waits for the answer before going on, unlike the message above, which returns at once. The
    // question comes after the check for the file, so nobody is asked to confirm a load that
    // cannot happen.
    if (! ModalPrompts::showOkCancel ({ this }, title,
                                      TRANS ("Loading the default midi devices will clear all midi routing in the current project\n"
                                             "Are you sure you want to reset the patch and load the default devices?")))
        return;

    midiHandler.loadDefaultSetupFile();   // a damaged file is reported by the handler
    updateTables();
}

// Both calls are needed for each table: updateContent picks up a new row count, and repaint
// redraws rows whose text changed while the count stayed the same, such as three devices replaced
// by three others.
void MidiOptionsComponent::updateTables()
{
    inputPatchList.updateContent();
    outputPatchList.updateContent();
    inputPatchList.repaint();
    outputPatchList.repaint();
}

//==============================================================================
void MidiOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff4a4a4a));
}

// Only the widths follow the page; at 555 pixels both tables are 535 wide. The heights are fixed
// to fit the controls the constructor places: the input table ends at 216 above its buttons at
// 223, the output table at 456 above its buttons at 463.
void MidiOptionsComponent::resized()
{
    inputPatchList.setBounds (10, 29, getWidth() - 20, 187);
    outputPatchList.setBounds (9, 296, getWidth() - 20, 160);
}

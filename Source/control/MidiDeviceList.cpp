/*
 * Holds shared pointers to the MIDI devices of one direction and serves as the model of the table
 * that shows them, where a table row is an index into the list. The row functions fetch their
 * device through getDevice and do nothing with it when the row is outside the list. A click in the
 * hardware column runs fillHardwareMenu, showMenuAtCell and applyHardwareMenuResult in that order;
 * the first and last share one coding of menu ids. The template bodies are in this file, so the
 * device types are instantiated at its end.
 */
#include "control/MidiDeviceList.h"

#include "services/ListRowPainting.h"
#include "services/ModalPrompts.h"
#include "services/tableEditLabel.h"
#include "control/MidiInputDevice.h"
#include "control/MidiOutputDevice.h"

template <typename DeviceType>
MidiDeviceList<DeviceType>::~MidiDeviceList() = default;

//==============================================================================
template <typename DeviceType>
void MidiDeviceList<DeviceType>::addDevice (DevicePtr device)
{
    // Null is kept out here because the loops over the list dereference every entry without
    // checking.
    if (device != nullptr)
        devices.add (std::move (device));
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::removeDevice (const DevicePtr& device)
{
    // Compares pointers, not ids. The device itself lives on for as long as someone else still
    // holds a shared pointer to it.
    devices.removeAllInstancesOf (device);
}

template <typename DeviceType>
typename MidiDeviceList<DeviceType>::DevicePtr MidiDeviceList<DeviceType>::getDevice (int index) const
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index) : DevicePtr();
}

template <typename DeviceType>
typename MidiDeviceList<DeviceType>::DevicePtr MidiDeviceList<DeviceType>::getDeviceById (int id) const
{
    // The first match wins, so if two devices shared an id, the later one could not be reached
    // this way.
    for (const auto& device : devices)
        if (device->getDeviceId() == id)
            return device;

    return {};
}

template <typename DeviceType>
bool MidiDeviceList<DeviceType>::isDeviceIdUsed (int id) const
{
    for (const auto& device : devices)
        if (device->getDeviceId() == id)
            return true;

    return false;
}

template <typename DeviceType>
bool MidiDeviceList<DeviceType>::isHardwareIndexUsed (int index, int ownIndex) const
{
    // A device's own port counts as free to it, so its menu still offers the current choice while
    // ports taken by other devices are left out.
    if (index == ownIndex)
        return false;

    for (const auto& device : devices)
        if (device->getHardwareIndex() == index)
            return true;

    return false;
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::fillComboBox (juce::ComboBox& box, bool includeAll) const
{
    box.clear (juce::dontSendNotification);
    // Item ids are the device ids themselves, so a selected id can be used directly. A combo box
    // reserves 0 for no selection, hence -1 for this entry.
    box.addItem (TRANS ("No Device Selected"), -1);

    for (const auto& device : devices)
        if (device->isEnabled())
            box.addItem (device->getLabel(), device->getDeviceId());

    if (includeAll)
        box.addItem (getAllDevicesText(), allDevicesId);
}

//==============================================================================
template <typename DeviceType>
void MidiDeviceList<DeviceType>::fillHardwareMenu (int row, juce::PopupMenu& menu) const
{
    menu.clear();

    const auto device = getDevice (row);

    if (device == nullptr)
        return;

    // A menu returns 0 when it is dismissed, so ids start at 1: 1 stands for no device and port i
    // gets i + 2. Skipped ports leave gaps, and the remaining ids still name the right port.
    menu.addItem (1, TRANS ("No Device"));

    const auto names = device->getPortNames();

    for (int i = 0; i < names.size(); ++i)
        if (! isHardwareIndexUsed (i, device->getHardwareIndex()))
            menu.addItem (i + 2, names[i]);
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::applyHardwareMenuResult (int row, int result)
{
    const auto device = getDevice (row);

    if (device == nullptr || result <= 0)
        return;

    // Undoes the coding of fillHardwareMenu: result 1 becomes index -1, no port, and result 5
    // becomes port 3. A result of 0 has already returned above and leaves the device unchanged.
    device->setHardwareIndex (result - 2);
    repaintTable();
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::toggleEnabled (int row)
{
    if (const auto device = getDevice (row))
    {
        // The flag changes before the message goes out, so listeners that refill a combo box from
        // this list see the new state.
        device->setEnabled (! device->isEnabled());
        repaintTable();
        sendChangeMessage();
    }
}

//==============================================================================
template <typename DeviceType>
void MidiDeviceList<DeviceType>::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    paintListRowBackground (g, row, width, height, selected);
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    const auto device = getDevice (row);

    if (device == nullptr)
        return;

    setListRowTextStyle (g, row, column, width, height, selected);

    if (column == useColumn)
    {
        if (device->isEnabled())
            drawTableCheckMark (g, 6, 5);

        return;
    }

    const auto text = getCellText (*device, column);

    if (text.isEmpty())
        return;

    // Must follow setListRowTextStyle, which would otherwise replace the warning colour. Selected
    // rows get a darker tone than the others.
    if (isWarningCell (*device, column))
        g.setColour (selected ? juce::Colour (0xff8a1c00) : juce::Colour (0xffff9a3c));

    g.drawText (text, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

template <typename DeviceType>
juce::String MidiDeviceList<DeviceType>::getCellText (const DeviceType& device, int column) const
{
    // The other columns need no text from here: paintCell draws the check mark itself, and the
    // label column is covered by an editable label component.
    return column == hardwareColumn ? device.getHardwareText() : juce::String();
}

template <typename DeviceType>
bool MidiDeviceList<DeviceType>::isWarningCell (const DeviceType& device, int column) const
{
    const auto state = device.getPortState();
    return column == hardwareColumn
        && (state == MidiDeviceProcessor::PortState::missing || state == MidiDeviceProcessor::PortState::failed);
}

template <typename DeviceType>
juce::Component* MidiDeviceList<DeviceType>::refreshComponentForCell (int row, int column, bool selected, juce::Component* existing)
{
    if (column != labelColumn)
    {
        // The table hands over ownership of the existing component, so whatever is not returned
        // has to be deleted here; deleting null does nothing.
        delete existing;
        return nullptr;
    }

    auto* label = tableEditLabel::forCell (existing, *this, row, labelColumn, selected);

    // The text is set on every refresh because the component may have served another row before.
    // No notification is sent, so a refresh does not come back through labelTextChanged as if the
    // user had typed.
    if (const auto device = getDevice (row))
        label->setText (device->getLabel(), juce::dontSendNotification);

    return label;
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::cellClicked (int row, int column, const juce::MouseEvent&)
{
    if (getDevice (row) == nullptr)
        return;

    if (column == useColumn)
    {
        toggleEnabled (row);
    }
    else if (column == hardwareColumn)
    {
        juce::PopupMenu menu;
        fillHardwareMenu (row, menu);
        // The call waits until the menu closes. Choosing the third port returns 4, which is stored
        // as index 2.
        applyHardwareMenuResult (row, showMenuAtCell (menu, row, column));
    }
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::labelTextChanged (juce::Label* label)
{
    // The label carries its own row, which leads back to the device; labels of another type and
    // rows no longer in the list are ignored.
    if (auto* cell = dynamic_cast<tableEditLabel*> (label))
        if (const auto device = getDevice (cell->row))
            device->setLabel (cell->getText());
}

//==============================================================================
template <typename DeviceType>
int MidiDeviceList<DeviceType>::showMenuAtCell (const juce::PopupMenu& menu, int row, int column) const
{
    auto options = juce::PopupMenu::Options();

    // The cell position is relative to the table and is converted to screen coordinates, so the
    // menu opens at the clicked cell. Without a table the default placement applies.
    if (table != nullptr)
        options = options.withTargetScreenArea (table->localAreaToGlobal (table->getCellPosition (column, row, true)));

    // The list lives as long as the model; its rows are looked up again with the answer.
    return ModalPrompts::showPopupMenu ({}, menu, options);
}

template <typename DeviceType>
void MidiDeviceList<DeviceType>::repaintTable() const
{
    if (table != nullptr)
        table->repaint();
}

// These lines generate the code for both device types. A list of a further type would need its own
// line here, or its users would fail to link.
template class MidiDeviceList<MidiInputDevice>;
template class MidiDeviceList<MidiOutputDevice>;

/*
 * Adds the thru column to the shared device table and hands every other column to the base class.
 * A click there builds a menu from the output list, and the chosen id becomes the row's thru
 * device.
 */
#include "control/MidiInputDeviceList.h"

#include "control/MidiOutputDeviceList.h"

MidiInputDeviceList::MidiInputDeviceList (const MidiOutputDeviceList* outputDevices)
    : outputDeviceList (outputDevices)
{
}

void MidiInputDeviceList::fillThruMenu (juce::PopupMenu& menu) const
{
    menu.clear();

    if (outputDeviceList != nullptr)
        outputDeviceList->fillPopupMenu (menu, false);
}

void MidiInputDeviceList::applyThruMenuResult (int row, int result)
{
    const auto device = getDevice (row);

    if (device == nullptr || result == 0)
        return;

    // The result is looked up as a device id; -1 finds no device, and the null pointer with
    // missing false gives "Not Connected", not "Device Missing".
    device->setThruDevice (outputDeviceList != nullptr ? outputDeviceList->getDeviceById (result) : nullptr, false);
    repaintTable();
}

void MidiInputDeviceList::cellClicked (int row, int column, const juce::MouseEvent& event)
{
    if (column != thruColumn)
    {
        MidiDeviceList<MidiInputDevice>::cellClicked (row, column, event);
        return;
    }

    if (getDevice (row) == nullptr)
        return;

    juce::PopupMenu menu;
    fillThruMenu (menu);
    // Passes the row, not a device pointer, so the device is looked up again after the menu has
    // closed.
    applyThruMenuResult (row, showMenuAtCell (menu, row, column));
}

juce::String MidiInputDeviceList::getCellText (const MidiInputDevice& device, int column) const
{
    if (column == thruColumn)
        return device.getThruText();

    return MidiDeviceList<MidiInputDevice>::getCellText (device, column);
}

bool MidiInputDeviceList::isWarningCell (const MidiInputDevice& device, int column) const
{
    if (column == thruColumn)
        return device.getThruDeviceId() == -2;

    return MidiDeviceList<MidiInputDevice>::isWarningCell (device, column);
}

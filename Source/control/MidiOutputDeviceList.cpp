/*
 * Offers the output devices in a menu under their own ids and finds them by id, with -1 standing
 * for no connection in both.
 */
#include "control/MidiOutputDeviceList.h"

MidiOutputDeviceList::DevicePtr MidiOutputDeviceList::getDeviceById (int id) const
{
    if (id == -1)
        return {};

    return MidiDeviceList<MidiOutputDevice>::getDeviceById (id);
}

void MidiOutputDeviceList::fillPopupMenu (juce::PopupMenu& menu, bool includeAll) const
{
    // Emptied first, so one menu object can be refilled.
    menu.clear();
    menu.addItem (-1, TRANS ("Not Connected"));

    for (const auto& device : devices)
        if (device->isEnabled())
            menu.addItem (device->getDeviceId(), device->getLabel());

    if (includeAll)
        menu.addItem (allDevicesId, getAllDevicesText());
}

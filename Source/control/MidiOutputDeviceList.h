#pragma once

#include "control/MidiDeviceList.h"
#include "control/MidiOutputDevice.h"

/** The MIDI output devices of MidiHandler, and their table (columns 1 to 3, see MidiDeviceList).
    Message thread only. */
class MidiOutputDeviceList final : public MidiDeviceList<MidiOutputDevice>
{
public:
    MidiOutputDeviceList() = default;

    /** Empty for -1 without searching. */
    DevicePtr getDeviceById (int id) const override;

    /** "Not Connected" (-1), each enabled device's label under its id, then with includeAll
        "All output devices" (10001). */
    void fillPopupMenu (juce::PopupMenu& menu, bool includeAll) const;

protected:
    juce::String getAllDevicesText() const override   { return TRANS ("All output devices"); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputDeviceList)
};

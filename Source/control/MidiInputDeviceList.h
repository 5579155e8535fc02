#pragma once

#include "control/MidiDeviceList.h"
#include "control/MidiInputDevice.h"

class MidiOutputDeviceList;

/** The MIDI input devices of MidiHandler, and their table: columns 1 to 3 (see MidiDeviceList)
    and 4 "MIDI Thru / Direct Out", whose menu offers the enabled output devices of the output
    list. Message thread only. */
class MidiInputDeviceList final : public MidiDeviceList<MidiInputDevice>
{
public:
    explicit MidiInputDeviceList (const MidiOutputDeviceList* outputDevices);

    /** The thru menu of a row: the output list's menu without the all-devices entry. */
    void fillThruMenu (juce::PopupMenu& menu) const;

    /** Applies a choice from that menu: -1 no thru output, an output device's id that device;
        0 (dismissed) does nothing. Repaints. */
    void applyThruMenuResult (int row, int result);

    void cellClicked (int row, int column, const juce::MouseEvent& event) override;

protected:
    juce::String getAllDevicesText() const override   { return TRANS ("All input devices"); }
    juce::String getCellText (const MidiInputDevice& device, int column) const override;
    bool isWarningCell (const MidiInputDevice& device, int column) const override;

private:
    const MidiOutputDeviceList* const outputDeviceList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputDeviceList)
};

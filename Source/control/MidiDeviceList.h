#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What the MIDI input and output device lists share: the devices of one kind in creation order,
    and the table model with which the MIDI options page shows and edits them.

    Table columns: 1 "Use" (a tick while the device is enabled; a click switches it), 2 "User
    Label" (the label, edited in place), 3 "Hardware Device" (the port, chosen from a menu of the
    system's ports that no other device of the list uses, with the reason when the port is
    missing or did not open), and for inputs 4 "MIDI Thru / Direct Out".

    Only switching a device on or off sends a change message (asynchronous), which MidiHandler
    passes on; a new port or thru output repaints the table, a new label renames the device.

    Message thread only.
*/
template <typename DeviceType>
class MidiDeviceList : public juce::TableListBoxModel,
                       public juce::Label::Listener,
                       public juce::ChangeBroadcaster
{
public:
    using DevicePtr = std::shared_ptr<DeviceType>;

    enum ColumnIds
    {
        useColumn = 1,
        labelColumn = 2,
        hardwareColumn = 3,
        thruColumn = 4
    };

    /** The item id of the "all devices" entry of the device choosers. */
    static constexpr int allDevicesId = 10001;

    MidiDeviceList() = default;
    ~MidiDeviceList() override;

    //==============================================================================
    void addDevice (DevicePtr device);

    /** Removes every occurrence of the device. */
    void removeDevice (const DevicePtr& device);

    /** Empty when the index is out of range. */
    DevicePtr getDevice (int index) const;

    /** The first device with that id; empty when none has it. */
    virtual DevicePtr getDeviceById (int id) const;

    int getNumDevices() const noexcept   { return devices.size(); }
    int indexOf (const DevicePtr& device) const   { return devices.indexOf (device); }

    bool isDeviceIdUsed (int id) const;

    /** False when index equals ownIndex; otherwise whether a device of this list has that
        hardware index. */
    bool isHardwareIndexUsed (int index, int ownIndex) const;

    /** "No Device Selected" (-1), then each enabled device's label under its id, then with
        includeAll the all-devices entry (10001). Nothing is selected; no change notification. */
    void fillComboBox (juce::ComboBox& box, bool includeAll) const;

    /** The table the list is shown in (not owned; may be null); repainted after an edit. */
    void setTableListBox (juce::TableListBox* tableToUse) noexcept   { table = tableToUse; }
    juce::TableListBox* getTableListBox() const noexcept              { return table; }

    //==============================================================================
    /** The port menu of a row: "No Device" (1), then each port of the system as its position + 2,
        leaving out the ports the other devices of the list use. */
    void fillHardwareMenu (int row, juce::PopupMenu& menu) const;

    /** Applies a choice from that menu: above 0 sets the device's hardware index to the result
        less 2 ("No Device" closes it), then repaints; 0 (dismissed) does nothing. */
    void applyHardwareMenuResult (int row, int result);

    /** Switches the device of that row on or off, repaints and sends a change message. */
    void toggleEnabled (int row);

    //==============================================================================
    int getNumRows() override   { return getNumDevices(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int column, const juce::MouseEvent& event) override;
    void labelTextChanged (juce::Label* label) override;

protected:
    /** The all-devices entry of the combo box. */
    virtual juce::String getAllDevicesText() const = 0;

    /** The text of a text column (3 and, for inputs, 4). */
    virtual juce::String getCellText (const DeviceType& device, int column) const;

    /** Whether that text is a warning (a missing or failed port). */
    virtual bool isWarningCell (const DeviceType& device, int column) const;

    /** Shows a menu at the cell, through the program's prompts; the chosen item id, 0 when
        dismissed. */
    int showMenuAtCell (const juce::PopupMenu& menu, int row, int column) const;

    void repaintTable() const;

    juce::Array<DevicePtr> devices;
    juce::TableListBox* table = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (MidiDeviceList)
};

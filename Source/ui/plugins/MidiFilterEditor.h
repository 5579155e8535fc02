#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ProcessorMidiProperties;

/** The list of a MIDI settings block's filter entries with the controls of the selected one:
    its message type, its mode ("Specific", "Range", "All") and the numbers the mode uses.

    An edit changes a copy of the entries and writes it back with
    ProcessorMidiFilter::replaceEntries, so the audio pass only ever reads whole lists. Adding an
    entry and changing one send no change message; removing one does.

    The block belongs to a processor or a cue, either of which may go while the editor is open:
    the editor holds it by weak reference and, once it is gone, shows no entries and edits
    nothing.

    Message thread only.
*/
class MidiFilterEditor final : public juce::Component,
                               private juce::ListBoxModel,
                               private juce::Button::Listener,
                               private juce::ComboBox::Listener,
                               private juce::Slider::Listener
{
public:
    /** onClose runs when "Ok" is clicked (may be empty). */
    MidiFilterEditor (ProcessorMidiProperties* block, std::function<void()> onClose);
    ~MidiFilterEditor() override;

    /** Shows another block's filter (null allowed), with no entry current. */
    void setMidiProperties (ProcessorMidiProperties* block);

    /** The index of the entry the controls edit; -1 for none. */
    int getCurrentEntry() const noexcept   { return currentEntry; }

    /** Enables the entry controls and shows those of the current entry's mode, or disables them
        without a current entry. */
    void updateControls();

    /** Appends a default entry (without a change message) and makes it current. */
    void addNewEntry();

    juce::ListBox& getListBox() noexcept   { return listBox; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ProcessorMidiProperties* getBlock() const noexcept;
    juce::ToggleButton* getTypeToggle (int messageType) noexcept;
    void showNoEntry();
    void setControlsEnabled (bool shouldBeEnabled);
    void removeSelectedEntry();
    void refreshList();

    /** Changes the current entry through a copy of the list; no change message. */
    void editCurrentEntry (const std::function<void (int&, int&, int&, int&, int&)>& change);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;

    juce::WeakReference<ProcessorMidiProperties> block;
    std::function<void()> closeCallback;
    int currentEntry = -1;

    juce::Label labelMsgType, labelMode, labelMessageNr, labelRange, labelTo;
    juce::OwnedArray<juce::ToggleButton> typeToggles;
    juce::ComboBox modeCombo;
    juce::Slider sliderMessageNr, sliderFrom, sliderTo;
    juce::TextButton addButton, removeButton, okButton;
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilterEditor)
};

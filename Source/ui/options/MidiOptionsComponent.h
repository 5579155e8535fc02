#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiHandler;

/** The "MIDI Devices" page of the audio and MIDI options window: the MIDI handler's input and
    output device nodes in two tables (the handler's device lists are their models), buttons that
    add a node and remove the selected one, "Use As Default" (writes "DefaultMidiDeviceSetup.xml")
    and "Load Default" (asks first, since it clears the nodes' MIDI routing; without a default
    file it says so and changes nothing). Message thread only.
*/
class MidiOptionsComponent final : public juce::Component,
                                   private juce::Button::Listener
{
public:
    explicit MidiOptionsComponent (MidiHandler& midiHandler);
    ~MidiOptionsComponent() override;

    juce::TableListBox& getInputTable() noexcept    { return inputPatchList; }
    juce::TableListBox& getOutputTable() noexcept   { return outputPatchList; }

    /** The page's button with that component name; null when there is none. */
    juce::Button* findButton (const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void loadDefaultSetup();
    void updateTables();

    MidiHandler& midiHandler;

    juce::Label midiInputPatchLabel, midiOutputPatchLabel;
    juce::TableListBox inputPatchList, outputPatchList;
    juce::ImageButton buttonAddInputDevice, buttonRemoveInputDevice, buttonAddOutputDevice, buttonRemoveOutputDevice;
    juce::TextButton restoreDefaultButton, saveDefaultButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOptionsComponent)
};

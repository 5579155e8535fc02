#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/cues/SectionDivider.h"
#include "ui/plugins/AudioPatchComponent.h"

#include <memory>

class CueList;
class DataModule;
class GlobalOscControlOptions;
class LTCreader;

/** The settings of one cue list and those shared by all lists, shown in a call-out from the
    list's status bar: the list's name and number, whether triggers set the next cue, its MIDI
    trigger device and whether it must be armed; MIDI Show Control on or off and its device id
    (all lists); OSC triggers on or off for the list, with the remote control's settings in a
    call-out of their own; timecode triggers on or off (all lists) and the audio input that feeds
    the timecode reader.

    Every control writes to the model at once; there is no OK. The window reads the model once,
    when it is made. It holds its list weakly (and the reader) and writes nothing once they are
    gone. Message thread only.
*/
class CueListSettingsWindow final : public juce::Component,
                                    private juce::TextEditor::Listener,
                                    private juce::Slider::Listener,
                                    private juce::Button::Listener,
                                    private juce::ComboBox::Listener
{
public:
    CueListSettingsWindow (CueList& listToEdit, DataModule& root);
    ~CueListSettingsWindow() override;

    /** The edited list while it exists, else null. */
    CueList* getCueList() const;

    juce::ComboBox& getMidiDeviceChooser() noexcept       { return midiDeviceChooser; }
    juce::ToggleButton& getOscEnableToggle() noexcept     { return oscEnableToggle; }
    juce::TextButton& getOscSettingsButton() noexcept     { return oscSettingsButton; }
    juce::ToggleButton& getTimecodeEnableToggle() noexcept { return timecodeEnableToggle; }
    AudioPatchComponent& getTimecodeInputPatch() noexcept { return timecodeInputPatch; }

    /** The OSC control settings of an open call-out; null when none is open. */
    GlobalOscControlOptions* getOscControlOptions() const noexcept;

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void showOscControlOptions();

    juce::WeakReference<CueList> cueList;
    DataModule& dataModule;
    std::weak_ptr<LTCreader> timecodeReader;

    juce::Label listHeader;
    juce::Label nameCaption, listNumberCaption;
    juce::TextEditor nameEditor, numberEditor;
    juce::ToggleButton triggerSetsNextToggle;
    juce::Label midiHeader, midiDeviceCaption;
    juce::ComboBox midiDeviceChooser;
    juce::ToggleButton armedToggle;
    juce::Label mscHeader;
    juce::ToggleButton mscEnableToggle;
    juce::Label mscIdCaption;
    juce::Slider mscIdSlider;
    juce::Label oscHeader;
    juce::ToggleButton oscEnableToggle;
    juce::Label oscNote;
    juce::TextButton oscSettingsButton;
    juce::Label timecodeHeader;
    juce::ToggleButton timecodeEnableToggle;
    AudioPatchComponent timecodeInputPatch;
    SectionDivider dividers[4];

    juce::Component::SafePointer<GlobalOscControlOptions> oscControlOptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListSettingsWindow)
};

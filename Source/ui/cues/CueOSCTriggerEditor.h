#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class DataModule;

/** The OSC trigger of a cue on its "Triggers" page: on or off, and the custom address that fires
    the cue (while its list takes OSC triggers). The address is committed on Return and when the
    field loses the focus; the field then shows the address as stored (cleaned of pattern
    characters, or the previous one when the text made no valid address). The cue is held weakly:
    once it is gone nothing is written. Message thread only.
*/
class CueOSCTriggerEditor final : public juce::Component,
                                  private juce::TextEditor::Listener,
                                  private juce::Button::Listener
{
public:
    CueOSCTriggerEditor (DataModule& dataModule, Cue* cue);
    ~CueOSCTriggerEditor() override;

    /** Shows the trigger's on/off state and its address. */
    void refresh();

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void commitAddress();

    juce::WeakReference<Cue> cue;

    juce::ToggleButton enableToggle;
    juce::TextEditor addressEditor;
    juce::Label addressLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueOSCTriggerEditor)
};

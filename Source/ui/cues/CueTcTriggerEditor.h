#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/LtcTimecode.h"

#include <memory>

class Cue;
class DataModule;
class LTCreader;

/** The timecode trigger of a cue on its "Triggers" page: on or off, the trigger time (typed, or
    learned: with Learn on, the next frame the timecode reader delivers becomes the trigger time
    and Learn turns off), and the reader's current time.

    It listens to the model's timecode reader (held weakly) from construction to destruction; the
    learn state lives here only, so closing the editor ends it without storing anything. The cue
    is held weakly: once it is gone nothing is written. Message thread only.
*/
class CueTcTriggerEditor final : public juce::Component,
                                 public LtcTimecode::Listener,
                                 private juce::Button::Listener,
                                 private juce::TextEditor::Listener
{
public:
    CueTcTriggerEditor (DataModule& dataModule, Cue* cue);
    ~CueTcTriggerEditor() override;

    /** Shows the trigger's on/off state and its time. */
    void refresh();

    bool isLearning() const noexcept   { return learning; }

    juce::ToggleButton& getEnableToggle() noexcept    { return enableToggle; }
    juce::TextEditor& getTimeField() noexcept         { return timeField; }
    juce::TextButton& getLearnButton() noexcept       { return learnButton; }
    juce::String getCurrentTimeText() const           { return currentTimeLabel.getText(); }

    /** A frame from the reader, on the message thread. */
    void timecodeReceived (const LtcTimecode& timecode) override;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void commitTime();

    juce::WeakReference<Cue> cue;
    std::weak_ptr<LTCreader> reader;
    bool learning = false;

    juce::ToggleButton enableToggle;
    juce::TextEditor timeField;
    juce::Label timeCaption;
    juce::Label currentTimeLabel;
    juce::TextButton learnButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTcTriggerEditor)
};

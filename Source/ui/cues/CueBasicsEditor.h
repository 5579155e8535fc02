#pragma once

#include "ui/cues/CueEditorContentBase.h"
#include "ui/cues/TimecodeEditor.h"

/** The "Cue" page of every cue's editor: the cue's number and name, its pre-wait, post-wait and
    fade time and, for a group, whether firing it steps into it or fires all its cues.

    Number and name are written on every keystroke; a time is written when its field commits
    (Return or focus loss) a changed text, so a field left as it was never rounds the stored time.
    The fade time is editable only where the kind has one (the field then shows an audio cue's
    play length, read-only). Message thread only. */
class CueBasicsEditor final : public CueEditorContentBase,
                              public juce::Button::Listener
{
public:
    CueBasicsEditor (Cue* cueToEdit, DataModule& root);
    ~CueBasicsEditor() override;

    void refresh() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;

    juce::TextEditor& getNumberField() noexcept     { return numberField; }
    juce::TextEditor& getNameField() noexcept       { return nameField; }
    TimecodeEditor& getPreWaitField() noexcept      { return preWaitField; }
    TimecodeEditor& getPostWaitField() noexcept     { return postWaitField; }
    TimecodeEditor& getFadeTimeField() noexcept     { return fadeTimeField; }
    juce::ToggleButton& getFireAllToggle() noexcept { return fireAllToggle; }
    juce::ToggleButton& getStepInToggle() noexcept  { return stepInToggle; }
    juce::Label& getGroupModeLabel() noexcept       { return groupModeLabel; }

private:
    void writeFadeTime (juce::int64 milliseconds);

    /** Shows the text unless the field holds keys whose write is still on its way (a text
        field tells its change a message later): a refresh then must not put the old text back. */
    static void showUnlessTyping (juce::TextEditor& field, juce::String& lastText, const juce::String& text);

    juce::TextEditor nameField { "editName" };
    juce::Label nameLabel { "nameLabel" };
    juce::TextEditor numberField { "editCueNumber" };
    juce::Label numberLabel { "cueNrLabel" };
    TimecodeEditor preWaitField { "editPreWait" };
    juce::Label preWaitLabel { "labelPreWait" };
    TimecodeEditor postWaitField { "editPostWait" };
    juce::Label postWaitLabel { "labelPostWait" };
    TimecodeEditor fadeTimeField { "editFadeTime" };
    juce::Label fadeTimeLabel { "labelFadeTime" };
    juce::ToggleButton stepInToggle { "groupModeStepIn" };
    juce::ToggleButton fireAllToggle { "groupModeFireAll" };
    juce::Label groupModeLabel { "labelGroupMode" };
    juce::String lastNumberText, lastNameText;   // what each field last showed or wrote

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueBasicsEditor)
};

#pragma once

#include "ui/cues/CueEditorContentBase.h"
#include "ui/cues/TimecodeEditor.h"

class TempoChangeCue;

/** The "Tempo Settings" page of a tempo cue: the tempo, the time signature and the fade time,
    each committed on Return and on focus loss.

    A tempo the cue does not take (below 1 or above 999 beats per minute) changes nothing and the
    field keeps the typed text. The signature takes whole numbers only: a numerator from 1 to 64
    and a denominator of 1, 2, 4, 8, 16 or 32, the signatures the transport and the hot backup
    accept; any other text shows the stored part again. Message thread only. */
class TempoCueContent final : public CueEditorContentBase
{
public:
    TempoCueContent (Cue* cueToEdit, DataModule& root);
    ~TempoCueContent() override;

    void refresh() override;

    /** The numerator from its text: a whole number from 1 to 64, else 0. */
    static int parseNumerator (const juce::String& text);

    /** The denominator from its text: 1, 2, 4, 8, 16 or 32, else 0. */
    static int parseDenominator (const juce::String& text);

    juce::TextEditor& getTempoEditor() noexcept       { return editTempo; }
    juce::TextEditor& getNumeratorEditor() noexcept   { return editTimeSignUpper; }
    juce::TextEditor& getDenominatorEditor() noexcept { return editTimeSignLower; }
    TimecodeEditor& getFadeTimeEditor() noexcept      { return editFadeTime; }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;

private:
    TempoChangeCue* getTempoCue() const;
    void showSignature (const TempoChangeCue&);

    TimecodeEditor editFadeTime { "editFadeTime" };
    juce::Label labelFadeTime;
    juce::TextEditor editTempo { "editTempo" };
    juce::Label labelTempo;
    juce::TextEditor editTimeSignUpper { "editTimeSignUpper" };
    juce::Label labelSignature;
    juce::TextEditor editTimeSignLower { "editTimeSignLower" };
    juce::Label labelTimesignDevider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoCueContent)
};

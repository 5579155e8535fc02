/*
 * Shows a tempo cue's values in text fields and writes edits back to the cue. refresh copies the
 * stored values into the fields without notification. Tempo and signature edits arrive in
 * textEditorReturnKeyPressed, where the signature parts pass through a parser that returns 0 for
 * text it rejects. The fade time takes its own path, through the callback set in the constructor.
 */
#include "ui/cues/TempoCueContent.h"

#include "cues/TempoChangeCue.h"

namespace
{
    constexpr int tempoCueMaxNumerator = 64;

    void setUpTempoCaption (juce::Label& label, const char* name, const juce::String& text, float fontHeight,
                            juce::Rectangle<int> bounds)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setBounds (bounds);
    }

    /** A whole number without sign or other characters, else -1. */
    int tempoCueWholeNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // The length limit is checked after trimming and keeps the number far from integer
        // overflow: " 064 " gives 64, while "0064", "+4" and "4.0" give -1. The empty test is
        // needed because containsOnly accepts an empty string.
        if (trimmed.isEmpty() || trimmed.length() > 3 || ! trimmed.containsOnly ("0123456789"))
            return -1;

        return trimmed.getIntValue();
    }
}

TempoCueContent::TempoCueContent (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    const auto setUpField = [this] (juce::TextEditor& field, const juce::String& text, juce::Rectangle<int> bounds)
    {
        field.setComponentID ("tempo-cue-" + field.getName());
        field.setMultiLine (false);
        field.setReturnKeyStartsNewLine (false);
        field.setText (text, juce::dontSendNotification);
        field.setBounds (bounds);
        field.addListener (this);
        addAndMakeVisible (field);
    };

    // The fade time commits itself, only when its text changed.
    editFadeTime.setBounds (11, 69, 115, 24);
    // A negative time is stored as 0, so -500 becomes 0.
    editFadeTime.onTimeCommitted = [this] (juce::int64 milliseconds)
    {
        if (auto* tempoCue = getTempoCue())
            tempoCue->setFadeTime (juce::jmax ((juce::int64) 0, milliseconds));
    };
    addAndMakeVisible (editFadeTime);

    setUpTempoCaption (labelFadeTime, "labelFadeTime", juce::translate ("Fade Time:"), 15.0f, { 3, 45, 150, 24 });
    addAndMakeVisible (labelFadeTime);

    setUpField (editTempo, "120.0", { 11, 21, 115, 24 });
    setUpTempoCaption (labelTempo, "labelTempo", juce::translate ("New Tempo:"), 15.0f, { 3, -3, 150, 24 });
    addAndMakeVisible (labelTempo);

    setUpField (editTimeSignUpper, "4", { 141, 21, 53, 24 });
    setUpTempoCaption (labelSignature, "labelTempo", juce::translate ("Signature:"), 15.0f, { 133, -3, 150, 24 });
    addAndMakeVisible (labelSignature);

    setUpField (editTimeSignLower, "4", { 210, 21, 53, 24 });
    setUpTempoCaption (labelTimesignDevider, "labelTimesignDevider", "/", 20.0f, { 192, 21, 23, 24 });
    addAndMakeVisible (labelTimesignDevider);

    setSize (600, 400);
    // Replaces the starting texts set above with the cue's values; they remain only when there is
    // no tempo cue.
    refresh();
}

TempoCueContent::~TempoCueContent() = default;

TempoChangeCue* TempoCueContent::getTempoCue() const
{
    return dynamic_cast<TempoChangeCue*> (getCue());
}

int TempoCueContent::parseNumerator (const juce::String& text)
{
    const auto value = tempoCueWholeNumber (text);
    // 0 can stand for rejected text because it is no valid numerator. The helper's -1 fails the
    // same range test: "64" gives 64, "65" and "abc" give 0.
    return value >= 1 && value <= tempoCueMaxNumerator ? value : 0;
}

int TempoCueContent::parseDenominator (const juce::String& text)
{
    const auto value = tempoCueWholeNumber (text);

    // Only these powers of two pass: "08" gives 8, "6" gives 0.
    for (auto allowed : { 1, 2, 4, 8, 16, 32 })
        if (value == allowed)
            return value;

    return 0;
}

void TempoCueContent::refresh()
{
    auto* tempoCue = getTempoCue();

    if (tempoCue == nullptr)
        return;

    // This field keeps typed text that is not committed yet, whereas the tempo and signature
    // fields below are overwritten on every refresh.
    editFadeTime.setTimeMs (tempoCue->getDuration());
    // One decimal is shown, so a tempo of 128 reads "128.0".
    editTempo.setText (juce::String (tempoCue->getTempo(), 1), juce::dontSendNotification);
    showSignature (*tempoCue);
}

void TempoCueContent::showSignature (const TempoChangeCue& tempoCue)
{
    editTimeSignLower.setText (juce::String (tempoCue.getTimeSigLower()), juce::dontSendNotification);
    editTimeSignUpper.setText (juce::String (tempoCue.getTimeSigUpper()), juce::dontSendNotification);
}

void TempoCueContent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* tempoCue = getTempoCue();

    if (tempoCue == nullptr)
        return;

    if (&editor == &editTempo)
    {
        // Text that does not start with a number reads as 0 here.
        tempoCue->setTempo (editTempo.getText().getFloatValue());
    }
    else if (&editor == &editTimeSignLower || &editor == &editTimeSignUpper)
    {
        // Both signature fields share this branch; the flag picks the parser and, further down,
        // the setter.
        const auto upper = &editor == &editTimeSignUpper;
        const auto value = upper ? parseNumerator (editor.getText()) : parseDenominator (editor.getText());

        // Nothing is written for rejected text, and both signature fields go back to the stored
        // values.
        if (value == 0)
            showSignature (*tempoCue);
        else if (upper)
            tempoCue->setTimeSigUpper (value);
        else
            tempoCue->setTimeSigLower (value);
    }
}

void TempoCueContent::paint (juce::Graphics&)
{
}

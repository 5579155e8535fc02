#include "ui/cues/TimecodeEditor.h"

#include "cues/CueTime.h"

TimecodeEditor::TimecodeEditor (const juce::String& editorName)
    : juce::TextEditor (editorName)
{
    setMultiLine (false);
}

TimecodeEditor::~TimecodeEditor() = default;

juce::int64 TimecodeEditor::getTimeMs() const
{
    return stringToCueTime (getText());
}

void TimecodeEditor::setTimeMs (juce::int64 milliseconds)
{
    committedText = cueTimeToDisplayString (milliseconds);
    setText (committedText, juce::dontSendNotification);
}

void TimecodeEditor::focusLost (juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    commitIfChanged();
}

void TimecodeEditor::returnPressed()
{
    juce::TextEditor::returnPressed();
    commitIfChanged();
}

void TimecodeEditor::commitIfChanged()
{
    const auto text = getText();

    if (text == committedText)
        return;

    committedText = text;

    if (onTimeCommitted != nullptr)
        onTimeCommitted (stringToCueTime (text));
}

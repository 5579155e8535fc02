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

std::optional<juce::int64> TimecodeEditor::readTimeMs() const
{
    return readCueTime (getText());
}

void TimecodeEditor::setTimeMs (juce::int64 milliseconds)
{
    lastGivenTime = milliseconds;

    if (! hasUncommittedText())
        showTime (milliseconds);
}

void TimecodeEditor::showTime (juce::int64 milliseconds)
{
    committedText = cueTimeToDisplayString (milliseconds);
    setText (committedText, juce::dontSendNotification);
}

bool TimecodeEditor::hasUncommittedText() const
{
    return getText() != committedText;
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
    const auto time = text != committedText ? readCueTime (text) : std::nullopt;

    if (! time.has_value())
    {
        // Nothing typed, or no number: the field shows the latest time it was given (one held
        // back while the user typed, too), and nothing is written.
        showTime (lastGivenTime);
        return;
    }

    committedText = text;
    lastGivenTime = *time;   // what the field stands for until its owner shows the stored time

    if (onTimeCommitted != nullptr)
        onTimeCommitted (*time);
}

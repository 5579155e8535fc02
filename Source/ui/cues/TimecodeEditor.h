#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** A single-line field for a cue time (stringToCueTime reads it, cueTimeToDisplayString shows
    it). On Return and on focus loss it commits, but only when its text differs from the text
    it last showed or committed: a field left unchanged never writes back (a shown time that
    reads back otherwise stays as it is). Until then typed text is the user's: showing a time
    (a page's refresh on some change message of its cue) leaves it alone. Text without a number
    ("abc", nothing) is not committed: the field shows the last time it was given again.
    Message thread only. */
class TimecodeEditor : public juce::TextEditor
{
public:
    explicit TimecodeEditor (const juce::String& componentName);
    ~TimecodeEditor() override;

    /** The text as milliseconds (no number: 0). */
    juce::int64 getTimeMs() const;

    /** The text as milliseconds; nothing when it holds no number. */
    std::optional<juce::int64> readTimeMs() const;

    /** Shows the time without notification; the shown text counts as committed. Nothing while
        the field holds typed text that is not committed yet: the keys stay until Return or
        focus loss commits them, and the refresh after that shows the stored time. */
    void setTimeMs (juce::int64 milliseconds);

    /** Whether the field holds typed text that is not committed yet. */
    bool hasUncommittedText() const;

    /** Called with the time when a changed text that holds a number is committed (Return,
        focus loss). */
    std::function<void (juce::int64)> onTimeCommitted;

    void focusLost (juce::Component::FocusChangeType) override;

protected:
    void returnPressed() override;

private:
    void commitIfChanged();
    void showTime (juce::int64 milliseconds);

    juce::String committedText;
    juce::int64 lastGivenTime = 0;   // the latest time handed to setTimeMs, shown or not

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimecodeEditor)
};

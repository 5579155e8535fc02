#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A single-line field for a cue time (stringToCueTime reads it, cueTimeToDisplayString shows
    it). On Return and on focus loss it commits, but only when its text differs from the text
    it last showed or committed: a field left unchanged never writes back (a shown time that
    reads back otherwise stays as it is). Message thread only. */
class TimecodeEditor : public juce::TextEditor
{
public:
    explicit TimecodeEditor (const juce::String& componentName);
    ~TimecodeEditor() override;

    /** The text as milliseconds. */
    juce::int64 getTimeMs() const;

    /** Shows the time without notification; the shown text counts as committed. */
    void setTimeMs (juce::int64 milliseconds);

    /** Called with the time when a changed text is committed (Return, focus loss). */
    std::function<void (juce::int64)> onTimeCommitted;

    void focusLost (juce::Component::FocusChangeType) override;

protected:
    void returnPressed() override;

private:
    void commitIfChanged();

    juce::String committedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimecodeEditor)
};

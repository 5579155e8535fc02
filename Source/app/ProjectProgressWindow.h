#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Please wait" panel shown while a project loads: a text, an endless progress bar and
    three coloured dots. */
class ProjectProgressWindow : public juce::Component
{
public:
    ProjectProgressWindow();
    ~ProjectProgressWindow() override;

    /** Replaces the text (without notification). */
    void setText (const juce::String& text)     { label.setText (text, juce::dontSendNotification); }
    juce::String getText() const                { return label.getText(); }

    /** The text the window showed when it was last drawn. */
    const juce::String& getLastPaintedText() const noexcept   { return lastPaintedText; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    double progress = -1.0;
    juce::ProgressBar bar { progress };
    juce::Label label { {}, "Please wait" };
    juce::String lastPaintedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectProgressWindow)
};

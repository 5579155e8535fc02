#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Please wait" panel shown while a project loads: a text, an endless progress bar and
    three coloured dots. */
class ProjectProgressWindow : public juce::Component
{
public:
    ProjectProgressWindow();
    ~ProjectProgressWindow() override;

    /** Replaces the text and repaints. */
    void setText (const juce::String& newText);
    juce::String getText() const                { return text; }

    /** The text the window showed when it was last drawn. */
    const juce::String& getLastPaintedText() const noexcept   { return lastPaintedText; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    double progress = -1.0;
    juce::ProgressBar bar { progress };
    // The window draws its text itself: it is shown while the main content is disabled for a
    // load, and a label there would be drawn greyed as a disabled one.
    juce::String text { "Please wait" };
    juce::Rectangle<int> textArea;
    juce::String lastPaintedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectProgressWindow)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The document window of tool windows (the floating cue-list windows): semi-transparent, off
    the task bar and without the native title bar; with a parent component it is a child window
    of the parent's native window and stays on top. */
class ToolBoxStyleWindow : public juce::DocumentWindow
{
public:
    ToolBoxStyleWindow (const juce::String& title, juce::Colour backgroundColour, int requiredButtons,
                        juce::Component* parent, bool addToDesktop);
    ~ToolBoxStyleWindow() override;

    int getDesktopWindowStyleFlags() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolBoxStyleWindow)
};

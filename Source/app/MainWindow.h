#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The document-window frame of the main window: the menu bar lives inside the 23-pixel
    title bar instead of below it. Message thread only. */
class MainWindow : public juce::DocumentWindow
{
public:
    /** Forwards to juce::DocumentWindow, then sets the title-bar height and the background
        colour 0xff151515 (in place of the one passed in). */
    MainWindow (const juce::String& name, juce::Colour backgroundColour, int buttonsNeeded, bool addToDesktop);
    ~MainWindow() override;

    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() override;

    static constexpr int titleBarHeight = 23;

protected:
    int menuBarHeight = 20;
    int menuBarX = 40;
    int menuBarY = 2;
    int menuBarWidth = 390;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

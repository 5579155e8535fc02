#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base look-and-feel of every view: a dark colour scheme on JUCE's V3 look, "Arial" as
    the default sans-serif typeface, and a palette of nine tint colours for plug-ins and chains.

    Its colour scheme and palette are here; the drawing of the program's own widgets arrives
    with them. Message thread only.
*/
class MarvessaLookAndFeel : public juce::LookAndFeel_V3
{
public:
    MarvessaLookAndFeel();
    ~MarvessaLookAndFeel() override;

    /** The palette colour at index modulo nine; transparent black for a negative remainder. */
    juce::Colour getPaletteColour (int index) const;

    //==============================================================================
    // The menu bar lives in the main window's title bar: it draws no background of its own.
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    int getMenuBarItemWidth (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Font getPopupMenuFont() override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

protected:
    /** Fills and lines a title bar as every window of the program has it. */
    static void fillTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h);

private:
    juce::Array<juce::Colour> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvessaLookAndFeel)
};

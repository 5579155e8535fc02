#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base look-and-feel of every view: a dark colour scheme on JUCE's V3 look, "Arial" as
    the default sans-serif typeface, and a palette of nine tint colours for plug-ins and chains.

    It draws buttons, tick boxes, combo boxes, scroll bars, menus and the menu bar, vertical
    faders, progress bars, level meters, table headers, alert windows and window title bars in
    the program's own way. Message thread only.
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
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& textToShow) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;

    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    /** JUCE's layout; the captions beside the file dialog's fields take the colour that stands
        out from the dialog's light background (the program's labels are white). */
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

protected:
    /** Fills and lines a title bar as every window of the program has it. */
    static void fillTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h);

    /** The typeface the look asks for; where it is not installed, the platform's sans-serif
        stands in for it. */
    static constexpr const char* preferredTypefaceName = "Arial";

private:
    juce::Array<juce::Colour> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarvessaLookAndFeel)
};

#pragma once

#include "app/widgets/MarvessaLookAndFeel.h"

class MainWindow;

/** The application's default look-and-feel: MarvessaLookAndFeel with the main window's own
    title bar, which carries the menu bar and three coloured dots instead of the title. */
class VelunorLook final : public MarvessaLookAndFeel
{
public:
    VelunorLook();
    ~VelunorLook() override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    /** The main window's title bar after the common fill: the three dots, no title. */
    virtual void drawMainWindowTitleBar (MainWindow&, juce::Graphics&, int w, int h,
                                         int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorLook)
};

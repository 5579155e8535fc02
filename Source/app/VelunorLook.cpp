/*
 * Paints document window title bars. A MainWindow gets the shared fill and then three coloured
 * dots, with no title text; other document windows go to the inherited drawing unchanged.
 */
#include "app/VelunorLook.h"

#include "app/MainWindow.h"

VelunorLook::VelunorLook() = default;
VelunorLook::~VelunorLook() = default;

void VelunorLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft)
{
    if (auto* mainWindow = dynamic_cast<MainWindow*> (&window))
    {
        fillTitleBar (window, g, w, h);
        drawMainWindowTitleBar (*mainWindow, g, w, h, titleSpaceX, titleSpaceW, icon, drawTitleTextOnLeft);
        return;
    }

    MarvessaLookAndFeel::drawDocumentWindowTitleBar (window, g, w, h, titleSpaceX, titleSpaceW, icon, drawTitleTextOnLeft);
}

void VelunorLook::drawMainWindowTitleBar (MainWindow&, juce::Graphics& g, int, int, int, int, const juce::Image*, bool)
{
    const juce::Colour dots[] { juce::Colour (0xFF29AAE1), juce::Colour (0xFFF300FF), juce::Colour (0xFF99EB3F) };

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (dots[i]);
        // Left edges fall at x = 4, 14 and 24, so the 10-pixel dots touch. Position and size are
        // fixed and do not follow the bar's height.
        g.fillEllipse (4.0f + 10.0f * (float) i, 7.0f, 10.0f, 10.0f);
    }
}

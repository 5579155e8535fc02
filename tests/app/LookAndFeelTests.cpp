// The look-and-feels by pixel probes on painted images: the palette, tick boxes, toggle
// buttons, level meters, progress bars, combo boxes and title bars.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

#include "services/ListRowPainting.h"
#include "app/MainWindow.h"
#include "app/widgets/SpecialLooks.h"
#include "app/VelunorLook.h"

namespace
{
    // The canvas is cleared on creation and then filled with one colour. The temporary Graphics
    // ends with its own statement, so nothing is still drawing into the image when it is returned.
    juce::Image lookCanvas (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics (image).fillAll (fill);
        return image;
    }

    // Plain ARGB numbers compare directly with the 0xFF... literals below. A point outside the
    // image reads as 0 rather than failing, so a probe has to lie within the canvas to mean
    // anything.
    juce::uint32 lookPixel (const juce::Image& image, int x, int y)   { return image.getPixelAt (x, y).getARGB(); }

    // Right and bottom edges are exclusive: an area { 21, 0, 179, 30 } compares columns 21 to 199
    // and rows 0 to 29. An empty area counts as equal.
    bool lookImagesEqual (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST (LookAndFeel, ThePaletteWrapsAroundNineColoursAndANegativeIndexIsTransparent)
{
    VelunorLook look;
    // Indices 9 and 10 come round to the colours of 0 and 1. Of the negative ones, -9 gives the
    // first colour and only -1 is transparent, which fits the C++ remainder: -9 % 9 is 0, but -1 %
    // 9 stays -1.
    const struct { int index; juce::uint32 colour; } cases[] {
        { 0, 0xFF4FC4F6 }, { 8, 0xFF8DBF67 }, { 9, 0xFF4FC4F6 }, { 10, 0xFFFCB150 }, { 2, 0xFFE36176 },
        { -1, 0x00000000 }, { -9, 0xFF4FC4F6 } };

    for (auto& c : cases)
        EXPECT_EQ (look.getPaletteColour (c.index).getARGB(), c.colour) << "index " << c.index;
}

TEST (LookAndFeel, TickBoxesShowTheirStateInColourWithoutATickMark)
{
    VelunorLook look;
    juce::ToggleButton button;
    const juce::Colour green (0xFF99EB3F), grey (0xFF646464);

    // The last case fixes the order of the two changes: the fill is darkened for the disabled
    // state first and brightened for the highlight afterwards.
    const struct { const char* what; bool ticked, enabled, highlighted; juce::Colour fill; } cases[] {
        { "ticked",              true,  true,  false, green },
        { "not ticked",          false, true,  false, grey },
        { "ticked, disabled",    true,  false, false, green.darker (0.5f) },
        { "not ticked, over",    false, true,  true,  grey.brighter (0.4f) },
        { "disabled and over",   true,  false, true,  green.darker (0.5f).brighter (0.4f) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto image = lookCanvas (20, 20, juce::Colours::white);
        {
            juce::Graphics g (image);
            look.drawTickBox (g, button, 0, 0, 20, 20, c.ticked, c.enabled, c.highlighted, false);
        }
        EXPECT_EQ (lookPixel (image, 10, 10), c.fill.getARGB());      // no tick mark in the middle
        // The 20 by 20 box at (0, 0) is drawn at x 0 + 1 and y 0 + 2 with sides of 20 - 3 = 17.
        // Column 1 and row 2 are therefore its first outlined ones, and the probes one pixel
        // further out still have to find the white canvas.
        EXPECT_EQ (lookPixel (image, 1, 10), 0xFF000000u);             // outline of (1, 2, 17, 17)
        EXPECT_EQ (lookPixel (image, 10, 2), 0xFF000000u);
        EXPECT_EQ (lookPixel (image, 0, 10), 0xFFFFFFFFu);             // nothing left of x 1
        EXPECT_EQ (lookPixel (image, 10, 1), 0xFFFFFFFFu);             // nothing above y 2
    }
}

TEST (LookAndFeel, AToggleButtonOfHeight30Uses15PixelTextAndA16AndAHalfPixelBoxAtX4)
{
    VelunorLook look;
    juce::ToggleButton button ("Listen");
    button.setLookAndFeel (&look);
    button.setSize (200, 30);
    button.setToggleState (true, juce::dontSendNotification);

    auto image = lookCanvas (200, 30, juce::Colours::white);
    {
        juce::Graphics g (image);
        look.drawToggleButton (g, button, false, false);
    }

    // The box: 16.5 square at x 4, y 6.75; its fill (x + 1, y + 2, w - 3, h - 3) = (5, 8.75, 13.5, 13.5).
    EXPECT_EQ (lookPixel (image, 4, 15), 0xFFFFFFFFu);
    // The box is centred: (30 - 16.5) / 2 = 6.75, and 2 more gives the top edge at 8.75. The left
    // edge falls on a whole pixel, so its outline is pure black. Top and bottom, at 8.75 and
    // 22.25, cut through pixels and blend, so rows 7, 12 and 23 are probed instead of the edge
    // rows. The right edge is at 5 + 13.5 = 18.5, which leaves column 19 white.
    EXPECT_EQ (lookPixel (image, 5, 15), 0xFF000000u);
    EXPECT_EQ (lookPixel (image, 11, 15), 0xFF99EB3Fu);
    EXPECT_EQ (lookPixel (image, 11, 7), 0xFFFFFFFFu);
    EXPECT_EQ (lookPixel (image, 11, 12), 0xFF99EB3Fu);
    EXPECT_EQ (lookPixel (image, 11, 23), 0xFFFFFFFFu);
    EXPECT_EQ (lookPixel (image, 19, 15), 0xFFFFFFFFu);

    // The text: exactly as a 15-pixel font fitted into (int (16.5) + 5, 0, 200 - 23, 30).
    auto reference = lookCanvas (200, 30, juce::Colours::white);
    {
        juce::Graphics g (reference);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawFittedText ("Listen", 21, 0, 177, 30, juce::Justification::centredLeft, 10);
    }
    EXPECT_TRUE (lookImagesEqual (image, reference, { 21, 0, 179, 30 }));

    // A 14-pixel font would draw something else: the probe does see the font.
    auto smaller = lookCanvas (200, 30, juce::Colours::black);
    auto drawn = lookCanvas (200, 30, juce::Colours::black);
    {
        juce::Graphics g (smaller);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawFittedText ("Listen", 21, 0, 177, 30, juce::Justification::centredLeft, 10);
        juce::Graphics d (drawn);
        look.drawToggleButton (d, button, false, false);
    }
    // The area begins at x 21, beyond the box's right edge at 18.5, so the box, which only one of
    // the two images has, cannot be what makes them differ.
    EXPECT_FALSE (lookImagesEqual (drawn, smaller, { 21, 0, 179, 30 }));
    // The look is declared before the button and so outlives it; the button lets go of it here
    // while both still exist.
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ALevelMeterLightsSegmentsByLevelTheLastOfSevenPink)
{
    VelunorLook look;
    const int width = 100, height = 20;
    // Three pixels stay free at either end, so the seven segments share 94 pixels, about 13.43
    // each. The centres then run from round (3 + 6.71) = 10 for segment 0 to round (3 + 80.57 +
    // 6.71) = 90 for segment 6.
    const auto sw = (width - 6) / 7.0f;
    const auto centreOf = [sw] (int i) { return juce::roundToInt (3.0f + (float) i * sw + 0.5f * sw); };
    const juce::uint32 green = 0xFF99EB3F, pink = 0xFFFF097A;

    // The number lit is the level times seven, rounded to nearest: 0.5 gives 3.5 and so 4, 0.93
    // gives 6.51 and so 7, 0.92 gives 6.44 and so 6. The last two sit on either side of the step
    // that lights the pink segment.
    const struct { float level; int lit; } cases[] { { 1.0f, 7 }, { 0.5f, 4 }, { 0.0f, 0 }, { 0.93f, 7 }, { 0.92f, 6 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        auto image = lookCanvas (width, height);
        {
            juce::Graphics g (image);
            look.drawLevelMeter (g, width, height, c.level);
        }

        for (int i = 0; i < 7; ++i)
        {
            const auto pixel = lookPixel (image, centreOf (i), height / 2);
            // Pink belongs to the position and not to the topmost lit segment: with six lit, all
            // six are green. Unlit segments may have any colour but these two.
            if (i < c.lit)
                EXPECT_EQ (pixel, i == 6 ? pink : green) << "segment " << i;
            else
                EXPECT_TRUE (pixel != pink && pixel != green) << "segment " << i;
        }
    }
}

TEST (LookAndFeel, AProgressBarFillsToItsValueAndShowsMovingStripesWhenCompleteOrEndless)
{
    VelunorLook look;
    // The bar keeps a reference to this variable, so it is declared first and outlives the bar. It
    // stays 0, as the progress to draw is passed to drawProgressBar directly.
    double value = 0.0;
    juce::ProgressBar bar (value);
    bar.setLookAndFeel (&look);
    const juce::Colour foreground (0xFF00C0FF);
    bar.setColour (juce::ProgressBar::foregroundColourId, foreground);

    // A juce::Image is a handle to shared pixels, so the returned one shows what was drawn through
    // g.
    const auto paintAt = [&] (double progress)
    {
        auto image = lookCanvas (200, 20);
        juce::Graphics g (image);
        look.drawProgressBar (g, bar, 200, 20, progress, {});
        return image;
    };

    const auto half = paintAt (0.5);
    EXPECT_EQ (lookPixel (half, 50, 10), foreground.getARGB());
    EXPECT_EQ (lookPixel (half, 150, 10), 0xFF202020u);
    // Column 1 still has the ground colour at half progress: the fill starts further in and leaves
    // a margin at the edge.
    EXPECT_EQ (lookPixel (half, 1, 10), 0xFF202020u);

    // 1.0 stands for a finished job and a negative value for one of unknown length; both must give
    // the striped picture.
    for (auto progress : { 1.0, -1.0 })
    {
        SCOPED_TRACE (progress);
        const auto full = paintAt (progress);
        // The stripes move, so no single point has a predictable colour. The row's distinct
        // colours are collected instead, without the two outermost columns on each side.
        std::set<juce::uint32> colours;
        for (int x = 2; x < 198; ++x)
            colours.insert (lookPixel (full, x, 10));

        // The dark ground and the stripes over it: not one full bar.
        EXPECT_TRUE (colours.count (foreground.darker (0.4f).getARGB()) == 1);
        EXPECT_GE (colours.size(), 3u);
        EXPECT_EQ (colours.count (foreground.getARGB()), 0u);
    }

    bar.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, AComboBoxShowsItsArrowsOnlyWhileEnabled)
{
    VelunorLook look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (100, 24);

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        box.setEnabled (enabled);
        auto image = lookCanvas (100, 24);
        {
            juce::Graphics g (image);
            look.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
        }

        // The button area starts at x 76 and is 24 wide, so its centre column is 88. Rows 8 and 16
        // lie equally far above and below the middle row 12, one in each arrow.
        const auto upArrow = lookPixel (image, 88, 8), downArrow = lookPixel (image, 88, 16);
        // On a disabled box both points must show the same background as the probe at x 40, so the
        // arrows are left out and not merely dimmed.
        EXPECT_EQ (upArrow, enabled ? 0xFFB2B2B2u : 0xFF212125u);
        EXPECT_EQ (downArrow, enabled ? 0xFFB2B2B2u : 0xFF212125u);
        EXPECT_EQ (lookPixel (image, 40, 12), 0xFF212125u);
        EXPECT_EQ (lookPixel (image, 0, 12), 0xFF000000u);
    }

    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, TheMainWindowTitleBarShowsThreeDotsAndOtherWindowsTheirTitleInGrey)
{
    VelunorLook look;
    const int w = 300, h = 23;
    // Neither window is shown or activated in this test, so the bar is expected in its inactive
    // shade.
    const auto inactiveBar = juce::Colour (0xFF464646).brighter (0.1f);

    MainWindow main ("Velunor 2", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    juce::DocumentWindow options ("Options", juce::Colours::black, juce::DocumentWindow::closeButton, false);

    const auto paintBar = [&] (juce::DocumentWindow& window)
    {
        auto image = lookCanvas (w, h);
        juce::Graphics g (image);
        look.drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, false);
        return image;
    };

    const auto mainBar = paintBar (main);
    // The dots are probed ten pixels apart, at x 9, 19 and 29. The bar's bottom row has a colour
    // of its own, which is why the brightness search further down stops before row h - 1.
    EXPECT_EQ (lookPixel (mainBar, 9, 12), 0xFF29AAE1u);
    EXPECT_EQ (lookPixel (mainBar, 19, 12), 0xFFF300FFu);
    EXPECT_EQ (lookPixel (mainBar, 29, 12), 0xFF99EB3Fu);
    EXPECT_EQ (lookPixel (mainBar, 0, h - 1), 0xFF323232u);

    // No title: everything right of the dots is the plain bar.
    for (int x = 40; x < w; ++x)
        ASSERT_EQ (lookPixel (mainBar, x, 12), inactiveBar.getARGB()) << "x " << x;

    const auto optionsBar = paintBar (options);
    const auto titleColour = juce::Colours::white.darker (0.4f);   // 0xFFB6B6B6
    // Smoothed glyph edges mix the text colour with the darker bar, so only fully covered pixels
    // have the pure colour, and those are the brightest. White darkened by 0.4 is 255 / 1.4 = 182,
    // or 0xB6, in each channel.
    juce::uint32 brightest = 0;
    float brightness = 0.0f;
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w; ++x)
            if (auto c = optionsBar.getPixelAt (x, y); c.getBrightness() > brightness)
            {
                brightness = c.getBrightness();
                brightest = c.getARGB();
            }

    EXPECT_EQ (brightest, titleColour.getARGB());
    EXPECT_EQ (lookPixel (optionsBar, 9, 12), inactiveBar.getARGB());   // no dots
}

TEST (LookAndFeel, ListRowsAndFlatButtonBackgrounds)
{
    juce::Component button;
    button.setSize (40, 20);
    const juce::Colour base (0xFF3C3C3C);

    // Pressed wins over highlighted: with the button down the fill is brightened by 0.2 whether or
    // not the mouse is over it.
    const struct { bool highlighted, down; juce::Colour fill; } flat[] {
        { false, false, base }, { true, false, base.brighter (0.03f) }, { true, true, base.brighter (0.2f) }, { false, true, base.brighter (0.2f) } };

    for (auto& c : flat)
    {
        auto image = lookCanvas (40, 20);
        {
            juce::Graphics g (image);
            paintFlatButtonBackground (g, button, base, c.highlighted, c.down);
        }
        EXPECT_EQ (lookPixel (image, 20, 10), c.fill.getARGB());
        EXPECT_EQ (lookPixel (image, 0, 0), 0xFF000000u);
    }

    // A selected row over a row colour is the selection colour at half alpha; without one it is solid.
    const struct { juce::Colour rowColour; juce::uint32 fill; } rows[] {
        { juce::Colour(), 0xFFA9B3C2 },
        { juce::Colour (0xFF379BC0), juce::Colour (0xFF379BC0).overlaidWith (juce::Colour (0xFFA9B3C2).withAlpha (0.5f)).getARGB() } };

    for (auto& c : rows)
    {
        auto image = lookCanvas (100, 20);
        {
            juce::Graphics g (image);
            paintListRow ({}, 0, g, 100, 20, true, c.rowColour, {}, 3);
        }
        // Red tells the outcomes apart: 169 for the solid selection, about 112 for the mix, 55 for
        // the row colour alone. Blue hardly moves, from 192 to 194. One step of tolerance allows
        // for rounding in the blend.
        EXPECT_NEAR ((int) image.getPixelAt (50, 10).getRed(), (int) juce::Colour (c.fill).getRed(), 1);
        EXPECT_NEAR ((int) image.getPixelAt (50, 10).getBlue(), (int) juce::Colour (c.fill).getBlue(), 1);
    }
}

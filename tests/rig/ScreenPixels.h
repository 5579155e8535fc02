#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velunor::test
{
    /** What the X server of the test's display shows, read as a screenshot tool reads it:
        through a connection of its own, so only what the program has really put on the screen
        is seen (not what a component would paint into an image). */
    struct ScreenPixels
    {
        /** The pixels of that screen area (RGB); a null image when the display or the area
            cannot be read. */
        static juce::Image grab (juce::Rectangle<int> screenArea);

        /** How many pixels of two images of the same size differ by more than the tolerance in
            some colour channel; -1 when the sizes differ. */
        static int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance);

        /** How many pixels of that screen area differ in brightness (0 to 1) from the given one
            by more than the margin: the size of a picture seen on a plain background of that
            brightness; -1 when the area cannot be read. */
        static int countPixelsApartInBrightness (juce::Rectangle<int> screenArea, float brightness, float margin);

        /** The size of the picture a button shows on the screen: the pixels of its face (a
            5-pixel edge left out) that differ in brightness from its background by more than
            0.4. For buttons that tell their background colour (IconButton). */
        template <typename ButtonType>
        static int countPicturePixels (ButtonType& button)
        {
            return countPixelsApartInBrightness (button.getScreenBounds().reduced (5), button.getBackgroundColour().getBrightness(), 0.4f);
        }
    };
}

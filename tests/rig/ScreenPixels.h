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
    };
}

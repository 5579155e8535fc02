/*
 * Reads the root window of the X display through a short-lived connection and turns the result
 * into JUCE images that tests can compare. The counting functions work on such images and keep
 * "could not read" (-1) apart from "no pixel differs" (0). Display and XImage are held by
 * unique_ptr, so each early return releases them.
 */
#include "rig/ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace velunor::test
{
    juce::Image ScreenPixels::grab (juce::Rectangle<int> screenArea)
    {
        if (screenArea.isEmpty())
            return {};

        const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display.get());
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display.get(), root, &attributes) == 0)
            return {};

        const auto area = screenArea.getIntersection ({ attributes.width, attributes.height });

        // The area is read whole or not at all: XGetImage fails with BadMatch when a rectangle
        // leaves the root window, and a clipped image would shift the counts made from it.
        if (area != screenArea)
            return {};

        // XDestroyImage is a macro: it cannot be the deleter itself.
        const auto destroy = [] (XImage* image) { XDestroyImage (image); };
        const std::unique_ptr<XImage, decltype (destroy)> pixels (XGetImage (display.get(), root, area.getX(), area.getY(),
                                                                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(),
                                                                             AllPlanes, ZPixmap),
                                                                   destroy);

        if (pixels == nullptr)
            return {};

        // Left uncleared because the loop below writes each pixel.
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        // A TrueColor visual: each channel sits where its mask says.
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            // Moves the mask down to bit 0 and counts the steps, then scales the channel to
            // 0..255. Mask 0xf800 gives shift 11 and mask 31, so a channel value of 31 becomes 255
            // and 16 becomes 131. An empty mask skips the loop, and jmax keeps the division from
            // being by zero.
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
            return (juce::uint8) (((pixel >> shift) & mask) * 255 / juce::jmax (1ul, mask));
        };

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (pixels.get(), x, y);
                data.setPixelColour (x, y, juce::Colour (channel (pixel, pixels->red_mask),
                                                         channel (pixel, pixels->green_mask),
                                                         channel (pixel, pixels->blue_mask)));
            }
        }

        return image;
    }

    int ScreenPixels::countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        if (a.getBounds() != b.getBounds())
            return -1;

        int different = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                // A pixel counts once however many channels differ, and a difference equal to the
                // tolerance still passes. Alpha is not compared.
                if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                    || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                    ++different;
            }
        }

        return different;
    }

    int ScreenPixels::countPixelsApartInBrightness (juce::Rectangle<int> screenArea, float brightness, float margin)
    {
        const auto image = grab (screenArea);

        // A failed read must not look like a plain background, which would give 0.
        if (! image.isValid())
            return -1;

        int apart = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - brightness) > margin)
                    ++apart;

        return apart;
    }
}

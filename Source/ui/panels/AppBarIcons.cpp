/*
 * Draws the icons as vector paths on a 100 by 100 grid, in the colour the caller passes. The
 * functions describe a shape and leave it to one shared helper to fill or stroke it, and the
 * caller owns the drawable that comes back.
 */
#include "ui/panels/AppBarIcons.h"

namespace
{
    std::unique_ptr<juce::Drawable> appBarIconFrom (const juce::Path& path, juce::Colour colour, bool filled)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        juce::Path framed (path);
        // A transparent frame keeps every icon on the same 100 x 100 box.
        framed.addRectangle (0.0f, 0.0f, 0.01f, 0.01f);
        framed.addRectangle (99.99f, 99.99f, 0.01f, 0.01f);
        drawable->setPath (framed);

        if (filled)
        {
            drawable->setFill (colour);
        }
        else
        {
            // A DrawablePath fills with black by default, so outline icons have to clear the fill.
            drawable->setFill (juce::Colours::transparentBlack);
            drawable->setStrokeFill (colour);
            // Half the stroke lies outside the path and the ends are rounded, so a line from 20 to
            // 80 covers 15.5 to 84.5.
            drawable->setStrokeType (juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        return drawable;
    }
}

namespace AppBarIcons
{
    std::unique_ptr<juce::Drawable> fader (juce::Colour colour)
    {
        juce::Path p;
        for (auto x : { 25.0f, 50.0f, 75.0f })
        {
            p.startNewSubPath (x, 15.0f);
            p.lineTo (x, 85.0f);
        }
        // The handles are 16 wide and centred on their tracks, such as 17 to 33 around 25, at
        // three different heights.
        p.startNewSubPath (17.0f, 35.0f);  p.lineTo (33.0f, 35.0f);
        p.startNewSubPath (42.0f, 65.0f);  p.lineTo (58.0f, 65.0f);
        p.startNewSubPath (67.0f, 45.0f);  p.lineTo (83.0f, 45.0f);
        return appBarIconFrom (p, colour, false);
    }

    std::unique_ptr<juce::Drawable> quickAssign (juce::Colour colour)
    {
        juce::Path p;
        // One closed zigzag outline, filled as a lightning bolt.
        p.startNewSubPath (58.0f, 10.0f);
        p.lineTo (25.0f, 55.0f);
        p.lineTo (48.0f, 55.0f);
        p.lineTo (40.0f, 90.0f);
        p.lineTo (75.0f, 42.0f);
        p.lineTo (52.0f, 42.0f);
        p.closeSubPath();
        return appBarIconFrom (p, colour, true);
    }

    std::unique_ptr<juce::Drawable> tap (juce::Colour colour)
    {
        juce::Path p;
        p.addEllipse (30.0f, 30.0f, 40.0f, 40.0f);
        p.addEllipse (15.0f, 15.0f, 70.0f, 70.0f);
        // Even-odd filling leaves the inner circle open, giving a ring from radius 20 to 35; with
        // non-zero winding the two circles would merge into a solid disc.
        p.setUsingNonZeroWinding (false);
        return appBarIconFrom (p, colour, true);
    }

    std::unique_ptr<juce::Drawable> plus (juce::Colour colour)
    {
        juce::Path p;
        p.startNewSubPath (50.0f, 20.0f);  p.lineTo (50.0f, 80.0f);
        p.startNewSubPath (20.0f, 50.0f);  p.lineTo (80.0f, 50.0f);
        return appBarIconFrom (p, colour, false);
    }

    std::unique_ptr<juce::Drawable> circularArrows (juce::Colour colour)
    {
        juce::Path p;
        // Angles are radians clockwise from the top. The second arc is the first turned by half a
        // circle (0.3 + pi is about 3.44), and the final true starts a new sub-path, so no line
        // joins the arcs.
        p.addCentredArc (50.0f, 50.0f, 30.0f, 30.0f, 0.0f, 0.3f, 2.8f, true);
        p.addCentredArc (50.0f, 50.0f, 30.0f, 30.0f, 0.0f, 3.44f, 5.94f, true);
        // The second arrowhead mirrors the first through the centre: 66, 80 becomes 34, 20.
        p.startNewSubPath (66.0f, 80.0f);  p.lineTo (80.0f, 78.0f);  p.lineTo (78.0f, 64.0f);
        p.startNewSubPath (34.0f, 20.0f);  p.lineTo (20.0f, 22.0f);  p.lineTo (22.0f, 36.0f);
        return appBarIconFrom (p, colour, false);
    }

    std::unique_ptr<juce::Drawable> eye (juce::Colour colour)
    {
        juce::Path p;
        p.startNewSubPath (10.0f, 50.0f);
        // A quadratic curve goes only halfway to its control point: the lids peak at 27.5 and
        // 72.5, not at 5 and 95.
        p.quadraticTo (50.0f, 5.0f, 90.0f, 50.0f);
        p.quadraticTo (50.0f, 95.0f, 10.0f, 50.0f);
        p.closeSubPath();
        p.addEllipse (38.0f, 38.0f, 24.0f, 24.0f);
        return appBarIconFrom (p, colour, false);
    }

    std::unique_ptr<juce::Drawable> doubleChevronDown (juce::Colour colour)
    {
        juce::Path p;
        p.startNewSubPath (25.0f, 25.0f);  p.lineTo (50.0f, 48.0f);  p.lineTo (75.0f, 25.0f);
        // The same chevron, 27 units lower.
        p.startNewSubPath (25.0f, 52.0f);  p.lineTo (50.0f, 75.0f);  p.lineTo (75.0f, 52.0f);
        return appBarIconFrom (p, colour, false);
    }
}

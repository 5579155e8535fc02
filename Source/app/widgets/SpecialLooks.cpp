/*
 * Draws the tabs of a tabbed button bar as rounded shapes that flare towards the content on three
 * sides of the bar and are plain rectangles on the left. drawTabButton sets the order: it builds
 * the outline at the origin, moves it into place, then paints shadow, fill and text. Only the
 * front tab gets the full colours; hovering and pressing change nothing.
 */
#include "app/widgets/SpecialLooks.h"

SpecialLooks::SpecialLooks() = default;
SpecialLooks::~SpecialLooks() = default;

void SpecialLooks::createTabButtonShape (juce::TabBarButton& button, juce::Path& p, bool, bool)
{
    const auto area = button.getActiveArea();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    // How far the flared edge reaches beyond the active area, both towards the content and to
    // either side.
    constexpr float overhang = 4.0f;

    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            p.addRectangle (0.0f, 0.0f, w - 2.0f, h);
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            // For a 100 by 30 tab the content edge runs from (-4, -4) to (-4, 34), while the outer
            // edge stays at x = 100 from 0 to 30.
            p.startNewSubPath (w, 0.0f);
            p.lineTo (0.0f, 0.0f);
            p.lineTo (-overhang, -overhang);
            p.lineTo (-overhang, h + overhang);
            p.lineTo (0.0f, h);
            p.lineTo (w, h);
            p.closeSubPath();
            break;

        case juce::TabbedButtonBar::TabsAtBottom:
            p.startNewSubPath (0.0f, h);
            p.lineTo (0.0f, 0.0f);
            p.lineTo (-overhang, -overhang);
            p.lineTo (w + overhang, -overhang);
            p.lineTo (w, 0.0f);
            p.lineTo (w, h);
            p.closeSubPath();
            break;

        case juce::TabbedButtonBar::TabsAtTop:
        default:
            p.startNewSubPath (0.0f, 0.0f);
            p.lineTo (0.0f, h);
            p.lineTo (-overhang, h + overhang);
            p.lineTo (w + overhang, h + overhang);
            p.lineTo (w, h);
            p.lineTo (w, 0.0f);
            p.closeSubPath();
            break;
    }

    // Rounding comes last so that it applies to whichever outline was chosen, the plain rectangle
    // included.
    p = p.createPathWithRoundedCorners (3.0f);
}

void SpecialLooks::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);
    // The outline starts at (0, 0), so it has to be shifted by the active area's position before
    // anything is drawn with it.
    shape.applyTransform (juce::AffineTransform::translation ((float) button.getActiveArea().getX(),
                                                              (float) button.getActiveArea().getY()));

    // The shadow goes down first, because drawn later it would darken the fill and the text.
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 2, { 0, 1 }).drawForPath (g, shape);
    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void SpecialLooks::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& shape, bool, bool)
{
    const juce::Colour tab (0xFF3B3B3B);
    // Back tabs keep 30 percent of the opacity, so the shadow and the background show through
    // them.
    g.setColour (button.isFrontTab() ? tab : tab.withMultipliedAlpha (0.3f));
    g.fillPath (shape);
    g.setColour (juce::Colours::black);
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

void SpecialLooks::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto area = button.getTextArea();
    g.setFont (15.0f);
    g.setColour (button.isFrontTab() ? juce::Colours::white : juce::Colours::white.darker (0.1f));
    // Text may wrap to two lines and be squeezed to 90 percent of its width; the box sits two
    // pixels lower than the top.
    g.drawFittedText (button.getButtonText(), 0, 2, area.getWidth(), area.getHeight(), juce::Justification::centred, 2, 0.9f);
}

/*
 * Paints list and table rows in one shared font. A row can be drawn in two steps,
 * paintListRowBackground and then setListRowTextStyle before the caller's own text, or in one call
 * to paintListRow. No state is kept here, so the colour and font they set stay on the Graphics for
 * whatever is drawn next.
 */
#include "app/ListRowPainting.h"

juce::Font getListFont()
{
    return juce::Font (13.0f, juce::Font::plain);
}

void paintListRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    g.fillAll (juce::Colour (selected ? listRowSelectedFill : 0xff212125));
    g.setColour (juce::Colours::black);
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
    g.setColour (juce::Colours::white);
}

void setListRowTextStyle (juce::Graphics& g, int, int, int, int, bool selected)
{
    g.setFont (getListFont());
    g.setColour (selected ? juce::Colours::black : juce::Colours::white);
}

void drawTableCheckMark (juce::Graphics& g, int x, int y)
{
    juce::Path tick;
    tick.startNewSubPath (1.5f, 7.0f);
    tick.lineTo (5.0f, 10.5f);
    tick.lineTo (11.5f, 2.5f);

    // The 2.2-pixel stroke reaches 1.1 pixels past the points, so x runs from 0.4 to 12.6 and y
    // from 1.4 to 11.6, inside the 13-pixel square.
    g.strokePath (tick, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation ((float) x, (float) y));
}

void paintListRow (const juce::String& text, int, juce::Graphics& g, int width, int height, bool selected,
                   juce::Colour rowColour, juce::Colour textColour, int indent)
{
    if (! rowColour.isTransparent())
        g.fillAll (rowColour);

    // Selection is filled after rowColour so that it covers it, and it ignores textColour.
    if (selected)
    {
        g.fillAll (juce::Colour (listRowSelectedFill));
        g.setColour (juce::Colour (listRowSelectedText));
    }
    else if (textColour.isTransparent())
    {
        g.setColour (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::textColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    g.setFont (getListFont());
    // An indent wider than the row gives a text width of 0, not a negative one.
    g.drawText (text, indent, 0, juce::jmax (0, width - indent), height, juce::Justification::centredLeft, true);
}

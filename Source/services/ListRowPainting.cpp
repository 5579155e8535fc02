/*
 * Draws rows, ticks and flat buttons with plain functions that keep no state of their own. What
 * they share is the Graphics context: the row background leaves a colour set for what is drawn
 * next, and the tick uses whatever colour is current, so the order of calls matters.
 */
#include "services/ListRowPainting.h"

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
    // The stroke is 2.2 wide and reaches 1.1 beyond these points: from 0.4 to 12.6 across, inside
    // the 13-pixel box.
    tick.startNewSubPath (1.5f, 7.0f);
    tick.lineTo (5.0f, 10.5f);
    tick.lineTo (11.5f, 2.5f);

    g.strokePath (tick, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation ((float) x, (float) y));
}

void paintListRow (const juce::String& text, int, juce::Graphics& g, int width, int height, bool selected,
                   juce::Colour rowColour, juce::Colour textColour, int indent)
{
    const bool hasRowColour = ! rowColour.isTransparent();

    if (hasRowColour)
        g.fillAll (rowColour);

    if (selected)
    {
        // Half alpha lets the row colour filled above show through.
        g.fillAll (juce::Colour (listRowSelectedFill).withAlpha (hasRowColour ? 0.5f : 1.0f));
        g.setColour (juce::Colour (listRowSelectedText));
    }
    else
    {
        g.setColour (textColour.isTransparent() ? juce::Colours::white : textColour);
    }

    g.setFont (15.0f);
    // At width 200 and indent 10 the text area is 187 wide and ends at 197.
    g.drawFittedText (text, indent, 0, width - indent - 3, height, juce::Justification::centredLeft, 1, 0.8f);
}

void paintFlatButtonBackground (juce::Graphics& g, juce::Component& component, juce::Colour colour, bool highlighted, bool down)
{
    // Down wins when both flags are set.
    g.setColour (down ? colour.brighter (0.2f) : highlighted ? colour.brighter (0.03f) : colour);
    g.fillRect (component.getLocalBounds());
    g.setColour (juce::Colours::black);
    g.drawRect (component.getLocalBounds(), 1);
}

/*
 * Paints a titled frame and turns a press anywhere on it into a callback. The callback carries the
 * section's own pointer, so one listener can serve several sections and tell them apart by
 * address.
 */
#include "ui/panels/AppBarSection.h"

AppBarSection::AppBarSection (const juce::String& titleToShow, const juce::String& tooltip)
    : title (titleToShow)
{
    setTooltip (tooltip);
}

AppBarSection::~AppBarSection() = default;

juce::Rectangle<int> AppBarSection::getContentBounds() const
{
    // The outline takes one pixel at the left, right and bottom, and y = 15 is the 14-pixel strip
    // plus the outline's top row. A 100 × 50 section gives { 1, 15, 98, 34 }.
    return { 1, 15, getWidth() - 2, getHeight() - 16 };
}

void AppBarSection::addListener (Listener* listener)
{
    if (listener != nullptr && ! listeners.contains (listener))
        listeners.add (listener);
}

void AppBarSection::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void AppBarSection::mouseDown (const juce::MouseEvent&)
{
    listeners.call ([this] (Listener& l) { l.appBarSectionClicked (this); });
}

void AppBarSection::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colour (10, 10, 10));
    g.fillRect (0, 0, w, titleHeight);

    g.setGradientFill (juce::ColourGradient (juce::Colour (18, 18, 18), 0.0f, (float) titleHeight,
                                             juce::Colour (42, 42, 42), 0.0f, (float) h * 0.8f, false));
    g.fillRect (0, titleHeight, w, h - titleHeight);

    g.setColour (juce::Colour (220, 220, 220));
    g.setFont (11.0f);
    // A title wider than a narrow section ends in an ellipsis rather than in half a letter.
    g.drawText (title, 3, 3, juce::jmax (0, w - 5), 8, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff000000));
    g.drawRect (0, titleHeight, w, h - titleHeight, 1);
}

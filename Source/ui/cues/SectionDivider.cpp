/*
 * Paints a one-pixel line through the middle of its bounds and lets mouse clicks pass to the
 * components behind it.
 */
#include "ui/cues/SectionDivider.h"

SectionDivider::SectionDivider()
{
    setInterceptsMouseClicks (false, false);
}

SectionDivider::~SectionDivider() = default;

void SectionDivider::paint (juce::Graphics& g)
{
    g.setColour (lineColour);

    if (orientation == horizontal)
        g.fillRect (0, getHeight() / 2, getWidth(), 1);
    else if (orientation == vertical)
        g.fillRect (getWidth() / 2, 0, 1, getHeight());
}

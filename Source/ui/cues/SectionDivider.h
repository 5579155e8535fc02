#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A one-pixel line between the sections of a panel: across the whole width at half the height
    (horizontal), or down the whole height at half the width (vertical). Draws nothing until it
    is given an orientation. Message thread only. */
class SectionDivider final : public juce::Component
{
public:
    enum Orientation
    {
        vertical = 0,
        horizontal = 1,
        none = -1
    };

    SectionDivider();
    ~SectionDivider() override;

    void setOrientation (int newOrientation)   { orientation = newOrientation; repaint(); }
    void setLineColour (juce::Colour colour)   { lineColour = colour; repaint(); }

    void paint (juce::Graphics&) override;

private:
    juce::Colour lineColour;
    int orientation = none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionDivider)
};

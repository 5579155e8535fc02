/*
 * Blinks a button's background by flipping a phase between 0 and 1 on each timer tick; stopping
 * the timer keeps the current phase and its colour.
 */
#include "app/widgets/FlashingIconButton.h"

FlashingIconButton::FlashingIconButton (const juce::String& name, const juce::String& tooltip)
    : IconButton (name, tooltip)
{
}

FlashingIconButton::~FlashingIconButton()
{
    stopTimer();
}

juce::Colour FlashingIconButton::getBackgroundColour()
{
    const juce::Colour base (0xFF3B3B3B);
    return phase == 0 ? base : base.darker (0.4f);
}

void FlashingIconButton::timerCallback()
{
    phase = 1 - phase;
    repaint();
}

#pragma once

#include "app/widgets/IconButton.h"

/** An IconButton whose background blinks between 0xFF3B3B3B and that colour darkened by 0.4,
    switching every half period (the tempo bar gives it one beat). Stop it with stopTimer(). */
class FlashingIconButton final : public IconButton,
                                 public juce::Timer
{
public:
    FlashingIconButton (const juce::String& name, const juce::String& tooltip);
    ~FlashingIconButton() override;

    /** Blinks once per period: the background switches every half period. */
    void startFlashing (int periodMs)   { startTimer (juce::jmax (1, periodMs / 2)); }

    int getBlinkPhase() const noexcept  { return phase; }

    juce::Colour getBackgroundColour() override;
    void timerCallback() override;

private:
    int phase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashingIconButton)
};

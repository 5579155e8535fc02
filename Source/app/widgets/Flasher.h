#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A patch of colour that flashes once: flash() lays the flash colour over the base colour and
    fades it out over 29 steps at 20 Hz (about 1.5 seconds). It takes no mouse clicks. */
class Flasher final : public juce::Component,
                      public juce::Timer
{
public:
    Flasher();
    ~Flasher() override;

    void setFlashColour (juce::Colour c)  { flashColour = c; }
    void setBaseColour (juce::Colour c)   { baseColour = c; }

    /** Starts a flash, or starts a running one again from its first step. */
    void flash();

    int getStep() const noexcept          { return step; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    int step = 0;
    juce::Colour flashColour, baseColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flasher)
};

/*
 * Fades a colour out over a base colour by counting steps on a timer; steps 0 and 30 both show the
 * base alone.
 */
#include "app/widgets/Flasher.h"

Flasher::Flasher()
{
    setInterceptsMouseClicks (false, false);
}

Flasher::~Flasher()
{
    stopTimer();
}

void Flasher::flash()
{
    step = 1;
    startTimerHz (20);
}

void Flasher::paint (juce::Graphics& g)
{
    g.fillAll (baseColour);

    // Step 1 gives an alpha of about 0.97, step 15 gives 0.5 and step 29 about 0.03.
    if (step >= 1 && step <= 29)
        g.fillAll (flashColour.withAlpha (1.0f - (float) step / 30.0f));
}

void Flasher::timerCallback()
{
    // repaint() only marks the component, so paint() runs later and sees the step already raised
    // below; the last tick therefore paints step 30, without any flash colour.
    repaint();

    if (++step >= 30)
    {
        step = 30;
        stopTimer();
    }
}

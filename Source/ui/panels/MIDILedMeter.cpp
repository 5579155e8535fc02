/*
 * Polls a source's MIDI activity on a timer and draws an LED from two images. Each tick sets the
 * active flag and refills or counts down fadeCounter, and paint picks the images and opacity from
 * those two values.
 */
#include "ui/panels/MIDILedMeter.h"

MIDILedMeter::MIDILedMeter (const juce::Drawable* onImage, const juce::Drawable* offImage)
    : DrawableMeter (onImage, offImage)
{
    startTimer (100);
}

MIDILedMeter::~MIDILedMeter()
{
    stopTimer();
}

void MIDILedMeter::timerCallback()
{
    if (auto* s = source.get())
    {
        active = s->getMidiActivity() > 0.0f;

        if (active)
            fadeCounter = holdTicks;
        else if (fadeCounter > 0)
            --fadeCounter;
    }

    repaintIfChanged();
}

void MIDILedMeter::repaintIfChanged()
{
    // The counter test also covers the step from 2 to 1, which paints the final unlit image; at 0
    // nothing more is repainted.
    if (active != lastPaintedActive || fadeCounter > 0)
        repaint (getLedBounds());
}

float MIDILedMeter::getOnImageOpacity() const noexcept
{
    if (fadeCounter < 2)
        return active ? 1.0f : 0.0f;

    return (float) fadeCounter / (float) holdTicks;
}

void MIDILedMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.1f));

    const auto placement = juce::RectanglePlacement::fillDestination;

    if (fadeCounter < 2)
    {
        if (auto* image = active ? onDrawable.get() : offDrawable.get())
            image->drawWithin (g, ledArea, placement, 1.0f);
    }
    else
    {
        if (offDrawable != nullptr)
            offDrawable->drawWithin (g, ledArea, placement, 1.0f);

        if (onDrawable != nullptr)
            onDrawable->drawWithin (g, ledArea, placement, getOnImageOpacity());
    }

    // Recorded here rather than in the tick, so a change counts as pending until it has really
    // been drawn.
    lastPaintedActive = active;
}

void MIDILedMeter::resized()
{
    ledArea = getLocalBounds().toFloat();
    ledBounds = getLocalBounds();
}

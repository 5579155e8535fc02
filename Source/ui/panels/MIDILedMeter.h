#pragma once

#include "model/MeterSource.h"
#include "ui/panels/DrawableMeter.h"

/** An LED that lights while MIDI flows through a MeterSource and fades out over ten ticks of
    its own 10 Hz clock once the activity stops.

    While the source reports MIDI activity the lit image shows at full strength; afterwards the
    lit image fades over the unlit one from 0.9 to 0.2, and from the ninth tick only the unlit
    image shows. The LED repaints only while its state changes or it fades.

    Message thread only; the source's MIDI activity is an atomic the audio thread writes, read
    once per tick.
*/
class MIDILedMeter : public DrawableMeter,
                     private juce::Timer
{
public:
    /** Starts the 100 ms clock at once, with no source. */
    MIDILedMeter (const juce::Drawable* onImage, const juce::Drawable* offImage);
    ~MIDILedMeter() override;

    /** Repaints the LED when the activity changed since the last paint or while it fades. */
    virtual void repaintIfChanged();

    /** The LED area in whole pixels. */
    virtual juce::Rectangle<int> getLedBounds() const   { return ledBounds; }

    /** Runs one tick of the clock now. */
    virtual void tick()                                 { timerCallback(); }

    /** Shows the source's MIDI activity (null allowed). */
    void setSource (MeterSource* newSource)             { source = newSource; }

    bool isActive() const noexcept                      { return active; }
    int getFadeCounter() const noexcept                 { return fadeCounter; }

    /** How strongly the lit image shows over the unlit one at the next paint (0 to 1). */
    float getOnImageOpacity() const noexcept;

    static constexpr int holdTicks = 10;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    int fadeCounter = 0;
    bool active = false;
    bool lastPaintedActive = true;
    juce::Rectangle<float> ledArea;
    juce::Rectangle<int> ledBounds;
    juce::WeakReference<MeterSource> source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDILedMeter)
};

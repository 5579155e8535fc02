// The level meters, their clock and the MIDI LED against a real MeterSource whose levels are
// set by pushing blocks, as the audio thread does.
#include <gtest/gtest.h>

#include "model/MeterSource.h"
#include "rig/MessagePump.h"
#include "ui/panels/LevelMeter.h"
#include "ui/panels/MIDILedMeter.h"
#include "ui/panels/MeterUpdater.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    /** A block with every channel at the given constant level. */
    void pushMeterLevel (MeterSource& source, int numChannels, float level, bool input = false)
    {
        // A constant signal has the same peak and RMS, so the level a test pushes is the level it
        // can expect to read back, however the source measures a block.
        juce::AudioBuffer<float> block (numChannels, 64);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), level, 64);

        if (input)
            source.pushInputLevels (block);
        else
            source.pushOutputLevels (block);
    }

    /** Lets the source's own held level fall to practically nothing. */
    void silenceMeterSource (MeterSource& source, int numChannels)
    {
        // The source holds its level and lets it fall block by block, so one silent block would
        // not do. After 300 the rest is tiny but still above zero, which the fall test relies on.
        for (int i = 0; i < 300; ++i)
            pushMeterLevel (source, numChannels, 0.0f);
    }

    juce::Colour meterPixel (LevelMeter& meter, int x, int y)
    {
        // The scale of 1 makes image pixels equal component pixels, so x and y can be read
        // straight from the meter's layout.
        return meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }

    std::unique_ptr<juce::Drawable> makeLedImage (juce::Colour colour)
    {
        auto image = std::make_unique<juce::DrawableRectangle>();
        // The square has the size the LED gets in its test, so the middle pixel of a snapshot lies
        // inside the fill.
        image->setRectangle (juce::Parallelogram<float> ({ 0.0f, 0.0f, 10.0f, 10.0f }));
        image->setFill (colour);
        return image;
    }
}

//==============================================================================
TEST (LevelMeter, LevelToYFollowsTheFourthRootOfTheLevelOverTheSegments)
{
    MeterSource source;
    source.setNumChannels (0, 2);
    MeterUpdater updater (12);
    LevelMeter meter (false, updater);
    meter.setSource (&source);
    meter.setSize (20, 180);   // 18 segments of 10 pixels

    // The lit count is the fourth root of the level times the number of segments, rounded, and y
    // is the height less the lit segments. For 0.0001 the root is 0.1, times 18 gives 1.8, so 2
    // segments light and y is 180 - 20 = 160. The last case gives about 0.49 and rounds to 0.
    const struct { float level; int y; } cases[] {
        { 0.0f,       180 },
        { -0.5f,      180 },   // never below silence
        { 1.0f,       0 },
        { 4.0f,       0 },     // above full scale lights all segments, no more
        { 0.0001f,    160 },   // -80 dB lights 2 of 18
        { 0.5f,       30 },    // 0.8409 x 18 = 15.1 -> 15 segments
        { std::pow (1.0f / 36.0f, 4.0f) * 0.9f, 180 },   // below half a segment lights none
    };

    for (const auto& c : cases)
        EXPECT_EQ (meter.levelToY (c.level), c.y) << c.level;

    // A request for 2 segments ends at 4. Over 41 pixels that would be 10.25 each, but the height
    // is cut to whole pixels, so full scale lights 40 pixels and leaves the odd one at the top: y
    // is 1, not 0.
    meter.setNumSegments (2);
    EXPECT_EQ (meter.getNumSegments(), 4);
    meter.setSize (20, 41);
    EXPECT_FLOAT_EQ (meter.getSegmentHeight(), 10.0f);
    EXPECT_EQ (meter.levelToY (1.0f), 1);

    // A hundred segments over 50 pixels would leave half a pixel each; the height stops at one
    // instead.
    meter.setNumSegments (100);
    meter.setSize (20, 50);
    EXPECT_FLOAT_EQ (meter.getSegmentHeight(), 1.0f) << "never below one pixel";
}

// The source has a fall of its own, so the test first empties it and then watches the meter's fall
// alone, tick by tick.
TEST (LevelMeter, BarsRiseAtOnceFallBy15PercentPerTickAndSnapToSilence)
{
    MeterSource source;
    source.setNumChannels (0, 2);
    MeterUpdater updater (12);
    LevelMeter meter (false, updater);
    meter.setSource (&source);
    meter.setSize (20, 180);

    pushMeterLevel (source, 2, 0.5f);
    // The updater's clock is not running here, so each direct call is exactly one tick and the
    // levels can be computed in advance.
    updater.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShownLevel (0), 0.5f);
    EXPECT_FLOAT_EQ (meter.getShownLevel (1), 0.5f);

    silenceMeterSource (source, 2);
    // The remainder must be above zero, or the exact 0 further down would not show that the meter
    // itself snaps to silence.
    ASSERT_GT (source.getLevel (0, false), 0.0f);

    updater.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShownLevel (0), 0.5f * 0.85f);
    updater.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShownLevel (0), 0.5f * 0.85f * 0.85f);

    // 0.5 x 0.85^n falls below 0.0001 at n = 53: the bar becomes exactly 0 and stays there,
    // although the source still holds a tiny level.
    for (int i = 2; i < 53; ++i)
        updater.timerCallback();

    // Two ticks came before the loop and 51 in it, 53 together. One tick earlier the bar would
    // still stand at about 0.000107, just above the limit.
    EXPECT_EQ (meter.getShownLevel (0), 0.0f);
    updater.timerCallback();
    EXPECT_EQ (meter.getShownLevel (0), 0.0f);

    // The bar starts from exact silence here, so this also shows that a snapped bar can rise
    // again.
    pushMeterLevel (source, 2, 0.25f);
    updater.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShownLevel (1), 0.25f) << "a rising level is followed at once";
}

// The two directions get different channel counts and different levels, so a meter that read the
// wrong side would fail on both.
TEST (LevelMeter, ShowsItsOwnDirectionAndAtMost16Channels)
{
    MeterSource source;
    source.setNumChannels (2, 20);
    MeterUpdater updater (12);
    LevelMeter inputs (true, updater), outputs (false, updater);
    inputs.setSource (&source);
    outputs.setSource (&source);
    outputs.setSize (160, 100);

    EXPECT_EQ (inputs.getNumChannels(), 2);
    EXPECT_EQ (outputs.getNumChannels(), 20);
    // The width is divided by the 16 channels shown, not the 20 reported: 160 / 16 = 10, where 20
    // would give 8.
    EXPECT_FLOAT_EQ (outputs.getChannelWidth(), 10.0f) << "16 channels share the width";
    EXPECT_EQ (inputs.getBarColour(), juce::Colour (0xff25a7fc));
    EXPECT_EQ (outputs.getBarColour(), juce::Colour (0xfffca525));

    pushMeterLevel (source, 20, 0.7f);
    pushMeterLevel (source, 2, 0.3f, true);
    updater.timerCallback();

    // Indices start at 0, so 15 is the last channel that is updated and 16 the first that keeps
    // its initial 0.
    EXPECT_FLOAT_EQ (outputs.getShownLevel (15), 0.7f);
    EXPECT_EQ (outputs.getShownLevel (16), 0.0f) << "channels from the seventeenth are not updated";
    EXPECT_FLOAT_EQ (inputs.getShownLevel (0), 0.3f);
}

TEST (LevelMeter, FollowsTheChannelCountAndHidesWithoutChannelsOrSource)
{
    // The source sits on the heap so that it can be destroyed while both meters still exist.
    auto source = std::make_unique<MeterSource>();
    source->setNumChannels (0, 2);
    MeterUpdater updater (12);
    LevelMeter inputs (true, updater), outputs (false, updater);

    EXPECT_FALSE (outputs.isVisible()) << "nothing shows before a source is set";
    inputs.setSource (source.get());
    outputs.setSource (source.get());
    EXPECT_FALSE (inputs.isVisible());
    EXPECT_TRUE (outputs.isVisible());

    source->setNumChannels (4, 0);
    EXPECT_EQ (inputs.getNumChannels(), 0) << "old arrays until the change message arrives";
    // The new channel count reaches the meters through a message, so the message loop has to run
    // before they resize their arrays and change visibility.
    velunor::test::pumpUntil ([&] { return inputs.getNumChannels() == 4; });
    EXPECT_TRUE (inputs.isVisible());
    EXPECT_FALSE (outputs.isVisible());

    pushMeterLevel (*source, 4, 0.6f, true);
    updater.timerCallback();
    source.reset();

    // From here the source no longer exists. A tick and a click must both cope with that and leave
    // the shown level alone; the meter hides only when its channels are updated again.
    updater.timerCallback();
    EXPECT_FLOAT_EQ (inputs.getShownLevel (0), 0.6f) << "a meter whose source is gone freezes";
    inputs.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &inputs, &inputs, juce::Time(), {}, juce::Time(), 1, false));
    inputs.updateChannels();
    EXPECT_FALSE (inputs.isVisible());
}

TEST (LevelMeter, AClickClearsTheClipFlagsOfBothDirections)
{
    MeterSource source;
    source.setNumChannels (2, 2);
    MeterUpdater updater (12);
    LevelMeter inputs (true, updater), outputs (false, updater);
    inputs.setSource (&source);
    outputs.setSource (&source);
    inputs.setSize (20, 180);
    outputs.setSize (20, 180);

    // Full scale, 1.0, is enough to set the clip flag; the painting test stays at 0.9 to avoid it.
    pushMeterLevel (source, 2, 1.0f);
    pushMeterLevel (source, 2, 1.0f, true);
    // A meter paints from its own copy of the levels and flags, which the tick takes from the
    // source. Without this tick neither meter would know of the clipping.
    updater.timerCallback();
    ASSERT_TRUE (outputs.getClipFlag (0));
    ASSERT_TRUE (inputs.getClipFlag (1));
    // Two channels share 20 pixels, so x = 5 is the middle of channel 0. Row 0 hits the outline of
    // the mark and row 5 its fill.
    EXPECT_EQ (meterPixel (outputs, 5, 0), juce::Colour (0xffff097a).darker (0.4f)) << "the clip mark's outline";
    EXPECT_EQ (meterPixel (outputs, 5, 5), juce::Colour (0xffff097a));

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &outputs, &outputs, juce::Time(), {}, juce::Time(), 1, false);
    outputs.mouseUp (click);
    EXPECT_FALSE (source.getClip (0, false));
    EXPECT_FALSE (source.getClip (1, true)) << "the input flags are cleared too";

    EXPECT_TRUE (inputs.getClipFlag (1)) << "the other meter keeps its copy until its next tick";
    // The click cleared the flags in the source, and this tick brings the cleared state to both
    // meters.
    updater.timerCallback();
    EXPECT_FALSE (inputs.getClipFlag (1));
    EXPECT_FALSE (outputs.getClipFlag (0));
}

TEST (LevelMeter, PaintsTheLitPartFromTheSegmentImage)
{
    MeterSource source;
    source.setNumChannels (0, 2);
    MeterUpdater updater (12);
    LevelMeter meter (false, updater);
    meter.setSource (&source);
    meter.setSize (20, 180);
    const juce::Colour bar (0xfffca525), clip (0xffff097a);

    // The block has one channel although the source has two, so channel 1 stays silent and a
    // single snapshot shows a lit bar beside an unlit one.
    pushMeterLevel (source, 1, 0.9f);   // channel 0 only, below the clip threshold
    updater.timerCallback();
    ASSERT_FALSE (meter.getClipFlag (0));

    // 0.9 lights all 18 segments: the lit part starts two rows below the top, its first rows
    // in the clip colour (the meter's height is a multiple of the segments).
    EXPECT_EQ (meterPixel (meter, 5, 1), juce::Colour (0xff1f1f1f));
    EXPECT_EQ (meterPixel (meter, 5, 5), clip);
    EXPECT_EQ (meterPixel (meter, 5, 100), bar);
    EXPECT_EQ (meterPixel (meter, 0, 100), juce::Colours::black) << "a one-pixel black frame per bar";
    // x = 15 is the middle of channel 1, whose bar covers the columns from 10 to 19.
    EXPECT_EQ (meterPixel (meter, 15, 179), juce::Colours::black) << "silence: the bottom row comes from the segment image";
    EXPECT_EQ (meterPixel (meter, 15, 105), juce::Colour (0xff1f1f1f));
}

//==============================================================================
TEST (MeterUpdater, RateRegistrationAndDeadMeters)
{
    MeterUpdater updater (12);
    // The interval is 1000 ms divided by the rate, cut to a whole number: 1000 / 12 gives 83, and
    // 1000 / 25 gives 40.
    EXPECT_EQ (updater.getIntervalMs(), 83);
    EXPECT_FALSE (updater.isActive()) << "the clock waits for setActive";

    updater.setActive (true);
    // A new rate must not stop a clock that is already running.
    updater.setUpdateRate (25);
    EXPECT_EQ (updater.getIntervalMs(), 40);
    EXPECT_TRUE (updater.isActive());
    updater.setActive (false);
    EXPECT_FALSE (updater.isActive());

    MeterSource source;
    source.setNumChannels (0, 1);
    LevelMeter kept (false, updater);
    kept.setSource (&source);
    kept.setSize (10, 180);

    {
        // The inner scope destroys this meter while the updater lives on, so the tick below would
        // reach a dead object if the meter stayed registered.
        LevelMeter gone (false, updater);
        gone.setSource (&source);
        EXPECT_EQ (updater.getNumMeters(), 2);
        // The count was already 2 without an explicit call, so this is a second registration of
        // the same meter.
        updater.addMeter (&gone);
        EXPECT_EQ (updater.getNumMeters(), 2) << "a meter is registered once";
    }

    EXPECT_EQ (updater.getNumMeters(), 1) << "a meter leaves the clock when it goes";

    pushMeterLevel (source, 1, 0.4f);
    updater.timerCallback();
    EXPECT_FLOAT_EQ (kept.getShownLevel (0), 0.4f);
}

//==============================================================================
TEST (MIDILedMeter, LightsAtTheNextTickAndFadesOverEightTicks)
{
    const auto on = makeLedImage (juce::Colours::lime), off = makeLedImage (juce::Colours::darkgrey);
    MeterSource source;
    MIDILedMeter led (on.get(), off.get());
    led.setSize (10, 10);

    led.tick();
    EXPECT_FALSE (led.isActive()) << "no source, no light";

    led.setSource (&source);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    source.pushMidiActivity (midi);
    // The activity only reaches the LED on a tick. It then lights fully, whatever the note's
    // velocity, here 0.8.
    led.tick();
    EXPECT_TRUE (led.isActive());
    EXPECT_FLOAT_EQ (led.getOnImageOpacity(), 1.0f);

    // The source's activity falls to 0 over 100 blocks without MIDI; the LED stays fully lit
    // until then.
    const juce::MidiBuffer none;
    // One block short of the 100 the activity is nearly gone but not yet zero, which still counts
    // as lit.
    for (int i = 0; i < 99; ++i)
        source.pushMidiActivity (none);

    led.tick();
    EXPECT_FLOAT_EQ (led.getOnImageOpacity(), 1.0f);
    source.pushMidiActivity (none);
    ASSERT_EQ (source.getMidiActivity(), 0.0f);

    // Eight ticks dim the image by a tenth each, from 0.9 to 0.2. The ninth goes straight to 0
    // without showing 0.1, and the tenth proves that the fade stays at its end.
    const float fade[] { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.0f, 0.0f };

    for (auto expected : fade)
    {
        led.tick();
        EXPECT_FALSE (led.isActive());
        EXPECT_FLOAT_EQ (led.getOnImageOpacity(), expected);
    }

    EXPECT_EQ (led.getFadeCounter(), 0);

    const auto shot = led.createComponentSnapshot (led.getLocalBounds(), true, 1.0f);
    // Lime is full green and dark grey far less, so the green value alone tells which image was
    // drawn.
    EXPECT_EQ (shot.getPixelAt (5, 5).getGreen(), juce::Colours::darkgrey.getGreen()) << "the off image after the fade";
}

//==============================================================================
TEST (LevelMeterConcurrency, TheClockAndClicksReadAndClearWhileTheAudioThreadPushes)
{
    MeterSource source;
    source.setNumChannels (2, 2);
    MeterUpdater updater (12);
    LevelMeter inputs (true, updater), outputs (false, updater);
    inputs.setSource (&source);
    outputs.setSource (&source);
    inputs.setSize (20, 90);
    outputs.setSize (20, 90);

    std::atomic<bool> running { true };
    // The thread uses the source and the flag by reference, so it has to be joined before either
    // goes out of scope.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        int n = 0;

        while (running.load())
        {
            // The level cycles from 0 to 1.2 in steps of 0.2, so some blocks clip and others do
            // not while the clicks clear the flags.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), (float) (n % 7) * 0.2f, 64);

            source.pushInputLevels (block);
            source.pushOutputLevels (block);
            source.pushMidiActivity (midi);
            ++n;
        }
    });

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &outputs, &outputs, juce::Time(), {}, juce::Time(), 1, false);

    // Ticks and clicks run on the test's thread with no pause, which gives 2000 reads and 200
    // clears against a steady stream of pushes.
    for (int i = 0; i < 2000; ++i)
    {
        updater.timerCallback();

        if (i % 10 == 0)
            outputs.mouseUp (click);
    }

    running.store (false);
    audio.join();

    // How the threads interleave is open, so no exact level can be expected, only that none
    // exceeds the loudest block pushed.
    for (int c = 0; c < 2; ++c)
        EXPECT_LE (outputs.getShownLevel (c), 1.2f);
}

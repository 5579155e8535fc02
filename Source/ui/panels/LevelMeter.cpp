/*
 * Draws a bar per channel from levels polled on a shared clock. Each tick runs updateLevels, which
 * takes the higher of the decayed and the fresh level, converts it to a pixel position and
 * requests a repaint if that position moved. A change message from the source leads to
 * updateChannels, which resizes the per-channel arrays and redoes the layout. Layout prepares two
 * images, and paint only copies from them, so ticks stay cheap.
 */
#include "ui/panels/LevelMeter.h"

#include "ui/panels/MeterUpdater.h"

#include <cmath>

LevelMeter::LevelMeter (bool inputs, MeterUpdater& meterUpdater)
    : showInputs (inputs),
      barColour (inputs ? juce::Colour (0xff25a7fc) : juce::Colour (0xfffca525)),
      updater (meterUpdater)
{
    updater.addMeter (this);

    setOpaque (true);
    setVisible (false);
}

LevelMeter::~LevelMeter()
{
    // Must come before the weak references are cleared: the updater finds the entry by comparing
    // its weak pointer with this address.
    updater.removeMeter (this);

    sourceEvents.reset();
    masterReference.clear();
}

int LevelMeter::levelToY (float level) const
{
    const auto l = juce::jlimit (0.0f, 1.0f, level);
    // The fourth root spreads out low levels. With 18 segments of 10 pixels in a height of 180,
    // level 0.0625 has the root 0.5, lights 9 segments and gives y = 90.
    const auto lit = std::round (std::pow (l, 0.25f) * (float) numSegments);
    // Segments are at least one pixel high, so on a very short meter they can add up to more than
    // its height; the lower limit keeps y from going negative.
    return juce::jmax (juce::roundToInt ((float) meterHeight - lit * segmentHeight), 0);
}

void LevelMeter::setSource (MeterSource* newSource)
{
    // Ends the old subscription before the new one is made, so the meter follows one source at a
    // time.
    sourceEvents.reset();
    source = newSource;

    if (newSource != nullptr)
        sourceEvents.emplace (*newSource, static_cast<juce::ChangeListener&> (*this), &MeterSource::addChangeListener,
                              &MeterSource::removeChangeListener);

    updateChannels();
}

void LevelMeter::setNumSegments (int newNumSegments)
{
    numSegments = juce::jmax (4, newNumSegments);
}

void LevelMeter::updateChannels()
{
    auto* s = source.get();

    if (s == nullptr)
    {
        setVisible (false);
        return;
    }

    const auto numChannels = s->getNumChannels (showInputs);
    shownLevels.resize (numChannels);
    barTops.resize (numChannels);
    clipFlags.resize (numChannels);

    setVisible (numChannels > 0);
    // Called directly because a new channel count changes the bar width even when the component's
    // bounds stay the same.
    resized();
}

void LevelMeter::updateLevels()
{
    auto* s = source.get();

    if (s == nullptr || shownLevels.isEmpty())
        return;

    bool changed = false;
    const auto numUpdated = juce::jmin (shownLevels.size(), maxChannels);

    for (int i = 0; i < numUpdated; ++i)
    {
        // Rises at once and falls gradually: after a peak of 1.0 followed by silence the bar shows
        // 0.85, then 0.7225. The floor below ends the decay at exactly 0, after 57 ticks in this
        // case.
        auto shown = juce::jmax (shownLevels.getUnchecked (i) * decayPerTick, s->getLevel (i, showInputs));

        if (shown > 0.0f && shown < silenceFloor)
            shown = 0.0f;

        shownLevels.setUnchecked (i, shown);
        clipFlags.setUnchecked (i, s->getClip (i, showInputs));

        const auto y = levelToY (shown);

        if (y != barTops.getUnchecked (i))
        {
            barTops.setUnchecked (i, y);
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void LevelMeter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateChannels();
    resized();
}

void LevelMeter::mouseUp (const juce::MouseEvent&)
{
    if (auto* s = source.get())
        s->resetClipFlags();

    repaint();
}

void LevelMeter::resized()
{
    meterHeight = getHeight();
    const auto channelsShown = juce::jmin (shownLevels.size(), maxChannels);
    // Whole-pixel division: 3 channels in 100 pixels get 33 each, and one column on the right
    // stays background.
    channelWidth = (float) juce::jmax (1, getWidth() / juce::jmax (1, channelsShown));
    segmentHeight = (float) (getHeight() / numSegments);

    if (segmentHeight < 1.0f)
        segmentHeight = 1.0f;

    rebuildImages();
}

void LevelMeter::rebuildImages()
{
    if (channelWidth <= 0.0f || meterHeight <= 0 || getWidth() <= 0)
        return;

    backgroundImage = juce::Image (juce::Image::RGB, getWidth(), meterHeight, false);
    {
        juce::Graphics g (backgroundImage);
        g.fillAll (backgroundColour);
        g.setColour (backgroundColour.darker (0.4f));

        // The step is cast to int, so the loop relies on resized() keeping segmentHeight at 1 or
        // more; a step of 0 would never end.
        for (int y = 0; y < meterHeight; y += (int) segmentHeight)
            g.drawHorizontalLine (y, 0.0f, (float) getWidth());
    }

    const auto width = (int) channelWidth;
    // A fully lit bar with the clip colour across its top segment, shared by all channels.
    // paintChannel uncovers as much of it as the level calls for.
    segmentImage = juce::Image (juce::Image::RGB, width, meterHeight, true);
    {
        juce::Graphics g (segmentImage);
        g.fillAll (juce::Colours::black);
        g.setColour (barColour);

        if (channelWidth <= 2.0f)
            g.fillRect (0.0f, 1.0f, channelWidth, (float) meterHeight - 2.0f);
        else
            g.fillRect (1.0f, 1.0f, channelWidth - 2.0f, (float) meterHeight - 2.0f);

        g.setColour (clipColour());
        g.fillRect (0.0f, 0.0f, channelWidth, segmentHeight + 1.0f);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    else
        g.fillAll (backgroundColour);

    for (int i = 0; i < shownLevels.size(); ++i)
        paintChannel (g, i);
}

void LevelMeter::paintChannel (juce::Graphics& g, int channel)
{
    const auto x = (int) ((float) channel * channelWidth);

    if (segmentImage.isValid())
    {
        const auto top = levelToY (juce::jmin (shownLevels.getUnchecked (channel), 1.0f));
        const auto y0 = top + 2 < meterHeight ? top + 2 : meterHeight - 1;
        const auto h = juce::jmax (meterHeight - y0, 0);
        const auto width = (int) channelWidth;

        // Source and target use the same y, so each colour stays at its fixed height and the clip
        // colour appears only when the bar reaches the top.
        if (h > 0)
            g.drawImage (segmentImage, x, y0, width, h, 0, y0, width, h);
    }

    if (clipFlags.getUnchecked (channel))
    {
        const juce::Rectangle<int> area (x, 0, (int) channelWidth, (int) (segmentHeight + 1.0f));
        g.setColour (clipColour());
        g.fillRect (area);
        g.setColour (clipColour().darker (0.4f));
        g.drawRect (area, 1);
    }
}

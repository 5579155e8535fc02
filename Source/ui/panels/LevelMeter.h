#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/MeterSource.h"
#include "services/ScopedListener.h"

#include <optional>

class MeterUpdater;

/** A peak meter of one direction of a MeterSource (its inputs or its outputs): one vertical
    segmented bar per channel, at most 16, each with a clip indicator at the top.

    The meter registers with a MeterUpdater for its whole life; every tick of that clock it reads
    the source's levels and clip flags, lets its bars fall by 15 % per tick and repaints only
    when a bar moved by a segment. A click clears the clip flags of the source (inputs and
    outputs). The meter is hidden while it has no live source or the source has no channel in
    its direction.

    Message thread only. The source's levels and clip flags are atomics the audio thread writes:
    the meter only reads them, one value at a time, and takes no lock the audio thread uses.
*/
class LevelMeter : public juce::Component,
                   private juce::ChangeListener
{
public:
    /** An input meter (showInputs) or an output meter, registered with the updater (the
        program's one meter clock, which outlives it) for its whole life. */
    LevelMeter (bool showInputs, MeterUpdater& updater);
    ~LevelMeter() override;

    /** Converts a level (linear, 1.0 = full scale) to the y of the top of the lit segments. */
    virtual int levelToY (float level) const;

    /** Shows the source (null allowed): stops listening to the previous one if it is alive,
        listens to the new one and takes its channel count. */
    void setSource (MeterSource* newSource);
    MeterSource* getSource() const noexcept        { return source.get(); }

    /** The number of segments, at least 4; takes effect at the next layout. */
    void setNumSegments (int numSegments);
    int getNumSegments() const noexcept             { return numSegments; }

    /** Takes the source's channel count in this meter's direction; shows the meter exactly when
        that is above 0. */
    void updateChannels();

    /** One tick of the meter clock; called by the MeterUpdater. */
    void updateLevels();

    int getNumChannels() const noexcept             { return shownLevels.size(); }
    float getShownLevel (int channel) const         { return shownLevels[channel]; }
    bool getClipFlag (int channel) const            { return clipFlags[channel]; }
    float getSegmentHeight() const noexcept         { return segmentHeight; }
    float getChannelWidth() const noexcept          { return channelWidth; }
    juce::Colour getBarColour() const noexcept      { return barColour; }

    /** The most channels a meter updates and lays out. */
    static constexpr int maxChannels = 16;
    static constexpr float decayPerTick = 0.85f;
    static constexpr float silenceFloor = 0.0001f;

    static juce::Colour clipColour()                { return juce::Colour (0xffff097a); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void rebuildImages();
    void paintChannel (juce::Graphics&, int channel);

    const bool showInputs;
    juce::WeakReference<MeterSource> source;
    juce::Array<float> shownLevels;
    juce::Array<int> barTops;
    juce::Array<bool> clipFlags;
    float segmentHeight = 1.0f;
    int meterHeight = 0;
    float channelWidth = 0.0f;
    int numSegments = 18;
    juce::Colour barColour;
    juce::Colour backgroundColour { 0xff1f1f1f };
    juce::Image backgroundImage, segmentImage;
    MeterUpdater& updater;
    std::optional<ScopedListener<MeterSource, juce::ChangeListener, juce::WeakReference<MeterSource>>> sourceEvents;   // follows the source

    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

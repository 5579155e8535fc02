#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class DataModule;
class AudioCueLevelMatrix;

/** One fader strip of the levels page: the master (channel 100) or one output pair (its first
    channel, 0, 2 … 14). Its fader is the linear gain itself (0 to 2, skewed so that the low
    gains get most of the travel; Alt and a double click return it to 1.0). Moving it writes the
    level matrix of the strip's cue: an audio cue's own levels, an audio fade cue's target
    levels; a pair strip writes both channels of its pair.

    The strip reaches its cue through a weak reference checked before every write: a cue deleted
    elsewhere (by a load, a sync, the tree) while the page is open is never written to.

    Message thread only. */
class AudioCueLevelChannel final : public juce::Component,
                                   private juce::Slider::Listener
{
public:
    static constexpr int masterChannel = 100;

    AudioCueLevelChannel (int channelNumber, Cue* cueToEdit, DataModule& root);
    ~AudioCueLevelChannel() override;

    /** Moves the fader to the gain without notification and shows its text. */
    void setLevel (double gain);

    /** The pair's name as caption ("3/4"), "Output " and the name as the fader's tooltip. */
    void setChannelName (const juce::String& pairName);

    int getChannel() const noexcept              { return channel; }
    juce::Slider& getFader() noexcept            { return fader; }
    juce::Label& getValueLabel() noexcept        { return valueLabel; }
    juce::Label& getCaption() noexcept           { return channelLabel; }

    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;

    /** The matrix the strip writes, or null (cue gone, or of another kind). */
    AudioCueLevelMatrix* findLevelMatrix() const;

    const int channel;
    DataModule& dataModule;
    juce::WeakReference<Cue> cue;

    juce::Slider fader;
    juce::Label valueLabel, channelLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelChannel)
};

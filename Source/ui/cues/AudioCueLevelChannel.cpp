/*
 * Binds a vertical fader to one gain, or one pair of gains, in a cue's level matrix. A gain comes
 * in through setLevel, which moves the fader silently, and goes out through sliderValueChanged,
 * which looks the cue up again before it writes. Because the inward path sends no notification,
 * showing a stored level does not write it back.
 */
#include "ui/cues/AudioCueLevelChannel.h"

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "ui/cues/CueGainText.h"

AudioCueLevelChannel::AudioCueLevelChannel (int channelNumber, Cue* cueToEdit, DataModule& root)
    : channel (channelNumber), dataModule (root), cue (cueToEdit),
      fader ("masterFader"), valueLabel ("valueLabel", "-12.0"), channelLabel ("channelLabel", juce::translate ("Master"))
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The interval 0.0 makes the fader continuous. With the skew of 0.3, mid-travel gives 2 *
    // 0.5^(1/0.3), about 0.2, and gain 1.0 sits at about 81 % of the travel.
    fader.setRange (0.0, 2.0, 0.0);
    fader.setSkewFactor (0.3);
    fader.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    fader.setTooltip (juce::translate ("Master Volume"));
    fader.addListener (this);
    addAndMakeVisible (fader);

    for (auto* label : { &valueLabel, &channelLabel })
    {
        label->setFont (juce::Font (13.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        addAndMakeVisible (*label);
    }

    channelLabel.setTooltip (juce::translate ("Volume"));
}

AudioCueLevelChannel::~AudioCueLevelChannel()
{
    fader.removeListener (this);
}

void AudioCueLevelChannel::setLevel (double gain)
{
    fader.setValue (gain, juce::dontSendNotification);
    // The text is made from the fader's value, not from the argument, so it shows the gain after
    // the range was applied: 3.0 reads as 2.0.
    valueLabel.setText (gainToText (fader.getValue(), true), juce::dontSendNotification);
}

void AudioCueLevelChannel::setChannelName (const juce::String& pairName)
{
    channelLabel.setText (pairName, juce::dontSendNotification);
    fader.setTooltip (juce::translate ("Output ") + pairName);
}

void AudioCueLevelChannel::resized()
{
    const auto width = getWidth();
    fader.setBounds (juce::roundToInt (0.1955f * (float) width), 13, juce::roundToInt (0.6068f * (float) width), getHeight() - 40);
    valueLabel.setBounds (0, getHeight() - 16, width, 16);
    channelLabel.setBounds (0, 0, width, 10);
}

AudioCueLevelMatrix* AudioCueLevelChannel::findLevelMatrix() const
{
    auto* edited = cue.get();

    if (auto* audio = dynamic_cast<AudioCue*> (edited))
        return &audio->getLevelMatrix();

    if (auto* fade = dynamic_cast<AudioFadeCue*> (edited))
        return &fade->getLevelMatrix();

    return nullptr;
}

void AudioCueLevelChannel::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &fader)
        return;

    const auto value = fader.getValue();

    if (auto* levels = findLevelMatrix())
    {
        if (channel == masterChannel)
        {
            levels->setMasterLevel (value, true);
        }
        else
        {
            // A pair strip holds its first channel, so strip 2 writes channels 2 and 3; the last
            // argument is true on the second write only.
            levels->setChannelLevel (channel, (float) value, false);
            levels->setChannelLevel (channel + 1, (float) value, true);
        }
    }

    valueLabel.setText (gainToText (value, true), juce::dontSendNotification);
}

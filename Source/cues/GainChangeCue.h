#pragma once

#include "cues/PluginCueAction.h"

/** Ramps a processor's linear input and output gains to stored targets over the fade time and
    sets its audio mute when the ramp ends (type id 20). Each step spreads what is left over the
    remaining steps, so a second gain cue on the same processor does not make the ramp overshoot.
    Message thread only. */
class GainChangeCue final : public PluginCueAction
{
public:
    GainChangeCue();
    ~GainChangeCue() override;

    void setInputGain (float gain, bool notify);
    void setOutputGain (float gain, bool notify);
    void setAudioMute (bool shouldMute, bool notify);

    float getInputGain() const noexcept         { return inputGain; }
    float getOutputGain() const noexcept        { return outputGain; }
    bool getAudioMute() const noexcept          { return audioMute; }

    bool hasDuration() override                 { return true; }
    bool isDurationEditable() override          { return true; }
    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** Missing gains read as 1.0, a missing mute as off. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** One ramp step while the elapsed time is below the fade time; then the exact targets and
        the mute, done. Nothing on a missing or isolated target. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

    /** The increments from the target's current gains. */
    void resetAction() override;

private:
    float inputGain = 0.0f, outputGain = 0.0f;
    bool audioMute = false;
    float inputIncrement = 0.0f, outputIncrement = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainChangeCue)
};

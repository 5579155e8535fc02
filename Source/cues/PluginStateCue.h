#pragma once

#include "cues/PluginCueAction.h"

/** Sets a processor's four processing switches (type id 21): processing enabled, bypass, audio
    mute and MIDI mute, in one action step. Message thread only. */
class PluginStateCue final : public PluginCueAction
{
public:
    PluginStateCue();
    ~PluginStateCue() override;

    void setEnableProcessing (bool value, bool notify);
    void setBypass (bool value, bool notify);
    void setAudioMute (bool value, bool notify);
    void setMidiMute (bool value, bool notify);

    bool getEnableProcessing() const noexcept   { return enableProcessing; }
    bool getBypass() const noexcept             { return bypass; }
    bool getAudioMute() const noexcept          { return audioMute; }
    bool getMidiMute() const noexcept           { return midiMute; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** A missing switch reads as on. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Sets the switches on a target that exists and is not isolated; always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    void setFlag (bool& flag, bool value, bool notify);

    bool enableProcessing = true, bypass = false, audioMute = false, midiMute = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginStateCue)
};

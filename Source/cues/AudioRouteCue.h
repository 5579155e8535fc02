#pragma once

#include "cues/PluginCueAction.h"
#include "engine/PatchContainer.h"

/** Replaces every connection of one processor's graph node with a stored patch and sets its
    audio mute (type id 19). The cue answers every change of its patch with a change of its own,
    so views of the cue refresh while the patch is edited. Message thread only. */
class AudioRouteCue final : public PluginCueAction,
                            private juce::ChangeListener
{
public:
    AudioRouteCue();
    ~AudioRouteCue() override;

    /** The patch the routing editor edits in place. */
    PatchContainer& getAudioPatch() noexcept    { return audioPatch; }

    void setAudioMute (bool shouldMute, bool notify);
    bool getAudioMute() const noexcept          { return audioMute; }

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** A stored patch is added to what the cue's patch holds. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf) override;

    /** On a target that exists and is not isolated: its connections replaced by the patch
        through the router, then its audio mute set. Always done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    void updateDefaultName() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { sendChangeMessage(); }

    bool audioMute = false;
    PatchContainer audioPatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRouteCue)
};

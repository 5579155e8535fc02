#pragma once

#include "cues/CueAction.h"

/** Stops an audio cue, or every audio cue inside a group (type id 32), in one action step.

    Stored as "TargetCue", the uid of the audio cue or group. Message thread only.
*/
class AudioStopCue final : public CueAction
{
public:
    AudioStopCue();
    ~AudioStopCue() override;

    int getTargetCueId() const noexcept             { return targetCueId; }

    /** Stores the uid, updates the default name, broadcasts a change. */
    void setTargetCueId (int cueUid);

    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** "TargetCue" (0 when missing). */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** The cue with the target uid anywhere in this cue's list: an audio cue's player stops; a
        group's audio cues stop through their stop, descending into nested groups (which keep
        running), then the group itself stops. Anything else, or nothing found: no effect. Done
        after one step. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    /** "Stop " + the target's name when the cue is in a list that holds the target, else
        "Stop Audio Cue". */
    void updateDefaultName() override;

private:
    int targetCueId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStopCue)
};

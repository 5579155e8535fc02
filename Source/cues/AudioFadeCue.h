#pragma once

#include "cues/AudioCueLevelMatrix.h"
#include "cues/CueAction.h"

class AudioCue;
class AudioCuePlayer;

/** A cue that fades the output levels of a playing audio cue to its own set of levels, and
    optionally stops it at the end (type id 33).

    It holds the target levels, the fade time and fade-and-stop; its start finds the target by its
    uid in the cue's list, and its action step drives the target's player on the 5 ms cue tick.

    Everything runs on the message thread.
*/
class AudioFadeCue final : public CueAction
{
public:
    static constexpr int audioFadeCueTypeId = CueTypeIds::audioFade;

    /** The step length of the cue tick, in ms. */
    static constexpr int tickMs = 5;

    AudioFadeCue();
    ~AudioFadeCue() override;

    int getTargetCueId() const noexcept             { return targetCueId; }

    /** Stores the uid, updates the default name, and when an audio cue of this cue's list has
        that uid, takes its levels as the levels to fade to; a change follows. */
    void setTargetCueId (int cueUid);

    bool getFadeAndStop() const noexcept            { return fadeAndStop; }
    void setFadeAndStop (bool shouldStop);

    /** A negative time counts as 0. */
    void setFadeTime (juce::int64 milliseconds) override;

    bool hasDuration() override                     { return true; }
    bool isDurationEditable() override              { return true; }
    std::unique_ptr<Cue> clone() const override;

    /** The levels the fade goes to. */
    AudioCueLevelMatrix& getLevelMatrix() noexcept  { return *levels; }

    /** "TargetCue", "FadeAndStop" and the levels in the cue's own tree. */
    void save (juce::ValueTree& tree) const override;

    /** "TargetCue" (0) and "FadeAndStop" (off) when missing; the levels from the cue's tree. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** "Fade Audio Cue". */
    void updateDefaultName() override;

    /** Nothing to prepare: the fade starts from the levels the player has at its first step. */
    void resetAction() override                     {}

    /** The cue's run begins on the audio cue with the target id in the same list (none when
        there is no such cue). */
    void start (DataModule* dataModule) override;

    /** Begins a run on the given target (null when there is none or it is not an audio cue):
        no time has elapsed yet. */
    void startOnTarget (AudioCue* target);

    /** One action step; true when the action is complete.
        - First step: the target's player starts a fade to the levels, progress 0.
        - Each step while the elapsed time is below the fade time: 5 ms more, progress =
          elapsed / fade time (the last step can pass 1).
        - Then: with fade-and-stop the target's player stops; done.
        A fade time of 0 goes to the levels at once (and stops with fade-and-stop). Without a
        target, or once it is gone, the step is done at once. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

private:
    /** The target's player while it holds the target; else null. */
    AudioCuePlayer* getTargetPlayer() const;

    int targetCueId = 0;
    bool fadeAndStop = false;
    juce::WeakReference<Cue> target;
    AudioCueLevelMatrix::Ptr levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFadeCue)
};

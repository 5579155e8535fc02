#pragma once

#include "cues/Cue.h"

/** The base of the cue kinds with a timed action: the action lasts the fade time, and the kinds
    that ramp one value keep its per-step increment here. */
class CueAction : public Cue
{
public:
    explicit CueAction (int typeId);
    ~CueAction() override;

    /** The fade time. */
    juce::int64 getDuration() override;

    /** The cue's run begins, then resetAction. */
    void start (DataModule* dataModule) override;

    void updateDefaultName() override;

    /** Stores the fade time in ms, then a change message. */
    virtual void setFadeTime (juce::int64 milliseconds);

    /** Sets the ramp step to 0. Kinds that ramp compute their increments from their target's
        current state here; it runs inside start. */
    virtual void resetAction();

    /** The increment per 5 ms step that moves a value from current to target over the fade
        time: 0 when they are equal; the target itself when the fade time is 0 (callers then set
        the target directly); else (target - current) / (fade time / 5, whole steps), in single
        precision. A fade time of 1 to 4 ms gives one step that reaches the target. */
    double getRampStep (double target, double currentValue) const noexcept;

protected:
    double rampStep = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueAction)
};

/** current + step, never past the target: from above the larger of the two, from below the
    smaller. */
float rampTowards (float current, float target, float step) noexcept;

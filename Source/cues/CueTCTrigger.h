#pragma once

#include "control/LtcTimecode.h"
#include "cues/CueTrigger.h"

/** The timecode trigger of a cue: a time of the linear timecode read from an audio input that
    fires the cue when a received frame lies within four frames from it.

    A hold-off of four received frames after each firing keeps the trigger from firing again on
    the next three frames. Stored as "tc_hours", "tc_min", "tc_sec", "tc_frames" and
    "tc_framerate". Message thread.
*/
class CueTCTrigger final : public CueTrigger
{
public:
    CueTCTrigger (int cueId, Cue* cue);
    ~CueTCTrigger() override;

    const LtcTimecode& getTimecode() const noexcept   { return timecode; }
    void setTimecode (const LtcTimecode& newTimecode) noexcept   { timecode = newTimecode; }

    bool isHeldOff() const noexcept                 { return holdOff > 0; }
    void countDownHoldOff() noexcept                { if (holdOff > 0) --holdOff; }
    void setHoldOff (int frames) noexcept           { holdOff = frames; }

    void save (juce::ValueTree& tree) const override;

    /** Hours, minutes, seconds and frames default to 0, the frame rate to 30. */
    void load (const juce::ValueTree& tree) override;

private:
    int holdOff = 0;
    LtcTimecode timecode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTCTrigger)
};

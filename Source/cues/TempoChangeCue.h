#pragma once

#include "cues/CueAction.h"

/** Sets the transport tempo and time signature (type id 22), optionally ramping the tempo over
    the fade time; the time signature is written on every step. The step is fixed when the cue is
    fired. Message thread only. */
class TempoChangeCue final : public CueAction
{
public:
    TempoChangeCue();
    ~TempoChangeCue() override;

    /** A tempo outside TempoRange is ignored. */
    void setTempo (float bpm);

    /** 0 and below are ignored. */
    void setTimeSigUpper (int numerator);
    void setTimeSigLower (int denominator);

    float getTempo() const noexcept             { return tempo; }
    int getTimeSigUpper() const noexcept        { return timeSigUpper; }
    int getTimeSigLower() const noexcept        { return timeSigLower; }

    bool hasDuration() override                 { return true; }
    bool isDurationEditable() override          { return true; }
    std::unique_ptr<Cue> clone() const override;
    void save (juce::ValueTree& tree) const override;

    /** Missing values keep the current ones; a time-signature part below 1 keeps the current
        one too, so the transport never gets a signature of 0. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Starts from the graph processor's tempo at fire time. */
    void start (DataModule* dataModule) override;

    /** The step from the tempo at fire time to the target tempo. */
    void resetAction() override;

    /** Fade time 0: tempo and signature at once, done. Else one step toward the tempo while the
        elapsed time is below the fade time, then done. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

private:
    float tempo = 120.0f;
    int timeSigUpper = 4, timeSigLower = 4;
    DataModule* model = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoChangeCue)
};

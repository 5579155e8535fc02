#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cues/CueListListener.h"

/** The active and the next cue in the application bar, renewed when a cue fires or the next
    cue changes. Message thread only. */
class CueListApplicationBar final : public juce::Component,
                                    private CueListListener
{
public:
    CueListApplicationBar();
    ~CueListApplicationBar() override;

    juce::Label& getActiveCueLabel() noexcept   { return activeCueLabel; }
    juce::Label& getNextCueLabel() noexcept     { return nextCueLabel; }

    void resized() override;

private:
    void cueListChanged (int changeCode, int uid) override;

    juce::Label activeCueLabel { "active-cue-label" };
    juce::Label nextCueLabel { "next-cue-label" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListApplicationBar)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cues/CueListListener.h"
#include "services/ScopedListener.h"

class Cue;
class CueListManager;

/** The active and the next cue in the application bar, renewed when a cue fires or the next
    cue changes. Message thread only. */
class CueListApplicationBar final : public juce::Component,
                                    private CueListListener
{
public:
    /** cuesToShow: the model's cue lists, which outlive the application bar. */
    explicit CueListApplicationBar (CueListManager& cuesToShow);
    ~CueListApplicationBar() override;

    juce::Label& getActiveCueLabel() noexcept   { return activeCueLabel; }
    juce::Label& getNextCueLabel() noexcept     { return nextCueLabel; }

    void resized() override;

private:
    void cueListChanged (int changeCode, int uid) override;

    /** A cue's number, or its name when it has none; empty for no cue. */
    static juce::String labelOf (const Cue* cue);

    CueListManager& cues;
    juce::Label activeCueLabel { "active-cue-label" };
    juce::Label nextCueLabel { "next-cue-label" };
    ScopedListener<CueListManager, CueListListener> cueEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListApplicationBar)
};

#pragma once

#include <juce_events/juce_events.h>

class DataModule;

/** Owns the project's cue lists and runs the cue tick.

    This is its first form: it can be emptied, and tells its change listeners when it was. Cue
    lists, triggers and the cue tick arrive with the cue work.

    Message thread only.
*/
class CueListManager final : public juce::ChangeBroadcaster
{
public:
    explicit CueListManager (DataModule* dataModule);
    ~CueListManager() override;

    /** Deletes every cue list and broadcasts a change. */
    void clear();

private:
    DataModule* dataModule = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListManager)
};

#pragma once

#include <juce_core/juce_core.h>

class DataModule;

/** The player of audio cues (node 159 of the router).

    This is its first form, a plain object that the audio core shares: it has no players yet, so
    stopping every cue has nothing to stop. It becomes a processor of the audio graph, with its
    players and streaming thread, with the audio-engine work.

    Message thread only.
*/
class AudioCueEngine final
{
public:
    /** The engine's fixed processor id. */
    static constexpr int processorId = 159;

    explicit AudioCueEngine (DataModule* dataModule);
    ~AudioCueEngine();

    /** Stops every playing audio cue. */
    void stopAllCues();

private:
    DataModule* dataModule = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueEngine)
};

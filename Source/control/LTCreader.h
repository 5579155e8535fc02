#pragma once

#include <juce_core/juce_core.h>

class DataModule;

/** The timecode reader (node 160 of the router).

    This is its first form, a plain object that the audio core shares: it keeps whether timecode
    reading is on. It becomes a processor of the audio graph, reading timecode from its audio
    input, with the audio-engine work.

    Message thread only.
*/
class LTCreader final
{
public:
    /** The reader's fixed processor id. */
    static constexpr int processorId = 160;

    explicit LTCreader (DataModule* dataModule);
    ~LTCreader();

    /** Off stops timecode reading. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept   { return enabled; }

private:
    DataModule* dataModule = nullptr;
    bool enabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LTCreader)
};

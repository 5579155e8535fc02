#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProcessingTimeTracker;

/** The processing load of the last 500 seconds as a filled graph, the newest second at the right
    edge; a load of 1.0 (processing takes the whole block time) reaches the top.

    A 1 s clock takes one sample of the tracker's processing load into a ring of 500;
    the ring's write index is the slot the next sample goes to. Message thread only.
*/
class PerformanceGraph final : public juce::Component,
                               private juce::Timer
{
public:
    /** trackerToRead: the audio core's load monitor, which outlives the graph. */
    explicit PerformanceGraph (ProcessingTimeTracker& trackerToRead);
    ~PerformanceGraph() override;

    /** Every sample becomes 0. */
    void reset();

    /** Takes one sample now, as the 1 s clock does. */
    void timerCallback() override;

    static constexpr int historySize = 500;

    int getWriteIndex() const noexcept                      { return writeIndex; }
    const juce::Array<double>& getHistory() const noexcept  { return history; }

    void paint (juce::Graphics&) override;

private:
    ProcessingTimeTracker& tracker;
    int writeIndex = 0;
    juce::Array<double> history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceGraph)
};

#pragma once

#include "ui/panels/PerformanceGraph.h"

/** The load graph with its title, the count of device dropouts (read every 3 s) and a Reset
    button that empties the graph and starts the load peak and the dropout count again.
    Message thread only. */
class AudioPerformanceOverview final : public juce::Component,
                                       private juce::Button::Listener,
                                       private juce::Timer
{
public:
    /** trackerToRead: the audio core's load monitor, which outlives the overview. */
    explicit AudioPerformanceOverview (ProcessingTimeTracker& trackerToRead);
    ~AudioPerformanceOverview() override;

    PerformanceGraph& getGraph() noexcept           { return graph; }
    juce::Label& getDropoutLabel() noexcept         { return dropoutLabel; }
    juce::TextButton& getResetButton() noexcept     { return resetButton; }

    /** Reads the dropout count now, as the 3 s clock does. */
    void timerCallback() override;

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    ProcessingTimeTracker& tracker;
    PerformanceGraph graph;
    juce::Label titleLabel { "titleLabel", "Processing time in relation to buffer size:" };
    juce::Label dropoutLabel { "dropoutLabel", "Dropouts detected: 0" };
    juce::TextButton resetButton { "Reset" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPerformanceOverview)
};

/*
 * Samples the tracker once a second into a ring and draws the ring as a filled outline, built in a
 * unit square and then scaled to the component.
 */
#include "ui/panels/PerformanceGraph.h"

#include "engine/ProcessingTimeTracker.h"

PerformanceGraph::PerformanceGraph (ProcessingTimeTracker& trackerToRead)
    : tracker (trackerToRead)
{
    setComponentID ("performance-graph");
    reset();
    startTimer (1000);
}

PerformanceGraph::~PerformanceGraph()
{
    stopTimer();
}

void PerformanceGraph::reset()
{
    history.resize (historySize);
    history.fill (0.0);
    repaint();
}

void PerformanceGraph::timerCallback()
{
    history.set (writeIndex, tracker.getCpuUsage());
    writeIndex = (writeIndex + 1) % historySize;
    repaint();
}

void PerformanceGraph::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x18bababa));

    juce::Path path;
    path.startNewSubPath (0.0f, 1.0f);
    path.lineTo (1.0f, 1.0f);

    auto index = writeIndex;

    // Walks back from the newest sample, which gets x = 1, to the oldest at 1/500. Adding
    // historySize - 1 steps back without going negative: a write index of 0 leads to 499.
    for (int i = historySize; i >= 1; --i)
    {
        index = (index + historySize - 1) % historySize;
        const auto sample = (float) juce::jlimit (0.0, 1.0, history[index]);
        path.lineTo ((float) i / (float) historySize, 1.0f - sample);
    }

    path.lineTo (0.0f, 1.0f);
    path.applyTransform (juce::AffineTransform::scale ((float) getWidth(), (float) getHeight() - 2.0f));

    g.setColour (juce::Colour (0xffa3e963));
    g.fillPath (path);
    g.setColour (juce::Colours::black);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

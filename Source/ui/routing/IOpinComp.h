#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GraphView;

/** One pin of a wire-view node: an audio channel or the MIDI pin (channel 4096) on the input
    (left) or output (right) edge. Pressing it starts a new wire whose other end follows the
    pointer; the drag and the drop go to the graph. A pin holds its node's id, never the node.

    Message thread only.
*/
class IOpinComp final : public juce::Component
{
public:
    IOpinComp (GraphView& graph, int nodeId, int channel, bool isInput);

    int getNodeId() const noexcept    { return nodeId; }
    int getChannel() const noexcept   { return channel; }
    bool isInput() const noexcept     { return input; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    GraphView& graph;
    const int nodeId;
    const int channel;
    const bool input;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOpinComp)
};

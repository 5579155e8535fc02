#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/routing/IOpinComp.h"

class GraphView;
class VnProcessorBase;
namespace AudioEngine { class Router; }

/** The box of one router node in the wire view's graph: the processor's name and a title, one
    pin per audio channel plus the MIDI pin on the left (inputs) and right (outputs) edges with a
    column of pin numbers, a brighter body while selected. A press selects the node (alone, unless
    it is selected already) and drags it with the other selected nodes; a right click offers
    "Arrange Vertical" and "Layout outputs" for the selected nodes.

    The node keeps its router node's id only and asks the router for the processor at each use,
    so a router node removed behind the graph's back leaves an empty box, never a dangling
    pointer. Such a box keeps no pins and the size 180 x 180.

    Message thread only.
*/
class NodeBase : public juce::Component
{
public:
    NodeBase (int nodeId, AudioEngine::Router& router, GraphView& graph);
    ~NodeBase() override;

    static constexpr int pinSize = 26;
    static constexpr int pinTop = 17;
    static constexpr int bottomMargin = 24;
    static constexpr int nodeWidth = 180;
    static constexpr float labelFactor = 1.4f;
    static constexpr float pinSpacing = 0.65f;

    /** The width of a pin-number column (36). */
    static int getLabelWidth() noexcept   { return juce::roundToInt (pinSize * labelFactor); }

    /** The top of pin i. */
    static int getPinY (int index) noexcept   { return juce::roundToInt ((float) index * (float) pinSize * pinSpacing) + pinTop; }

    /** Re-checks the node's processor (the graph calls it whenever it re-checks its nodes). */
    virtual void findProcessor();

    /** Adds this node's items to its menu; handleMenuResult is given the choice. */
    virtual void addMenuItems (juce::PopupMenu&);
    virtual void handleMenuResult (int result);

    /** Rebuilds the pins from the processor and sets the height; nothing without a processor. */
    void updatePins();

    /** The number of audio pins on either side. */
    int getNumInputPins() const;
    int getNumOutputPins() const;

    /** The centre of the pin of that side and channel, in graph coordinates; x and y are left
        as they are when there is no such pin. */
    void getPinPos (int channel, bool isInput, float& x, float& y) const;

    /** The pin of that side and channel, or null. */
    IOpinComp* getPin (int channel, bool isInput) const;
    int getNumPins (bool isInput) const noexcept   { return (isInput ? inputPins : outputPins).size(); }

    int getNodeId() const noexcept                  { return nodeId; }
    const juce::String& getTitle() const noexcept   { return title; }
    void setTitle (const juce::String& newTitle);
    bool isNodeSelected() const noexcept            { return selected; }
    void setSelected (bool shouldBeSelected);

    /** "M" for the MIDI pin, else the channel number from 1. */
    static juce::String getPinLabel (int channel);

    /** The router node's processor, looked up now; null when the router has no such node. */
    juce::AudioProcessor* getProcessor() const noexcept;

    /** The same processor as a processor of the model; null for MIDI devices and the hardware. */
    VnProcessorBase* getModelProcessor() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

protected:
    AudioEngine::Router& router;
    GraphView& graph;

private:
    void updateNodeSize();

    const int nodeId;
    juce::OwnedArray<IOpinComp> inputPins, outputPins;
    juce::ComponentDragger dragger;
    juce::Point<int> lastPosition;
    juce::String title;
    bool hasInputs = true, hasOutputs = true;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeBase)
};

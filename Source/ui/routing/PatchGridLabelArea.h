#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/routing/PatchGridNode.h"

class DataModule;
class PatchGirdHWProcessorNode;
class VnProcessorBase;

/** One label strip of the patch grid: the source strip (rows, at the left of the matrix; each
    node lists its output channels, stacked top to bottom) or the destination strip (columns,
    below the matrix; each node lists its input channels, stacked left to right).

    The strip holds one PatchGridNode per routing node, sorted: the fixed nodes (hardware, cue
    player, listen bus, timecode reader) first in the order they came, then the chains in chain
    order, then the stand-alone plug-ins in the order they came. Hidden nodes take no space, so
    the cells of the nodes after them move up. Cell i of the strip is 25 pixels long and starts
    25 × i pixels from the strip's start; the matrix maps its rows and columns through the strip.

    As a change listener of the crosspoint matrix it highlights the hovered row or column.

    Message thread only.
*/
class PatchGridLabelArea final : public juce::Component,
                                 public juce::ChangeListener
{
public:
    /** outputs: 1 the source strip, 0 the destination strip. */
    PatchGridLabelArea (int outputs, DataModule* dataModule);
    ~PatchGridLabelArea() override;

    bool isSourceStrip() const noexcept   { return outputs != 0; }

    /** Adds the hardware node (1 on the source strip, 2 on the destination strip) in front,
        shown as the stored setting says. */
    void addHardwareNode();

    /** Adds a node for the processor, shown unless a setting hides its group (chains on either
        strip, the audio-cue player on the source strip). */
    void addProcessorNode (VnProcessorBase* processor);

    /** Removes and deletes the processor's node; without one, only sorts. */
    void removeProcessorNode (VnProcessorBase* processor);

    void sortNodes();
    void sortAndLayout();

    void setHardwareVisible (bool shouldBeVisible);
    void setChainsVisible (bool shouldBeVisible);
    void setAudioCueVisible (bool shouldBeVisible);

    /** The node with that id, or null. */
    PatchGridNode* findNode (int nodeId) const;

    /** The node id under a cell, writing the node's channel there; 0 when no node is there. */
    int getNodeForIndex (int cellIndex, int& channel) const;

    /** The cell of a channel of the first visible node with that id; -1 when the node is not
        shown or has no such channel on this side. */
    int findIndexForChannel (int nodeId, int channel) const;

    /** The node under the cell, or null. */
    PatchGridNode* getNodeAtIndex (int cellIndex) const;

    /** Makes the hardware node read its processor's bus layout again, then lays out. */
    void refreshHardwareLayout();

    int getNumNodes() const noexcept               { return nodes.size(); }
    PatchGridNode* getNode (int index) const       { return nodes[index]; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void setNodeVisible (int nodeId, bool shouldBeVisible);
    int positionAlongAxis (const juce::Component&) const;

    const int outputs;
    DataModule* const dataModule;
    PatchGirdHWProcessorNode* hardwareNode = nullptr;
    juce::OwnedArray<PatchGridNode> nodes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGridLabelArea)
};

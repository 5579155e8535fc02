#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "model/vnProcessorListener.h"

class AudioCore;

/** One routing node in a label strip of the patch grid: a labelled cell of 25 × 25 pixels for
    each of its audio channels on the strip's side (its outputs on the source strip, its inputs
    on the destination strip), stacked along the strip's axis. A node without a channel on that
    side still takes one cell.

    The node paints from a copy of its processor's bus layout, taken when it is made and again
    by refreshLayout; the subclasses say where the processor, its channel names, its colour and
    its channel count come from.

    Message thread only.
*/
class PatchGridNode : public juce::Component,
                      public vnProcessorListener
{
public:
    /** The length of one channel cell, in pixels. */
    static constexpr int cellSize = 25;

    /** outputs is 1 on the source strip (the node lists its output channels), 0 on the
        destination strip (its input channels). */
    PatchGridNode (int nodeId, int outputs, AudioCore* audioCore);
    ~PatchGridNode() override;

    int getNodeId() const noexcept          { return nodeId; }
    bool listsOutputs() const noexcept      { return outputs != 0; }

    /** The processor behind the node, or null. */
    virtual juce::AudioProcessor* getProcessor() const   { return nullptr; }

    /** The label of channel `channel` of bus `bus` (input buses when `isInput`). */
    virtual juce::String getChannelName (int channel, int bus, bool isInput) const = 0;

    /** The colour of the node's edge band. */
    virtual juce::Colour getColour() const = 0;

    /** The number of channels on the strip's side. */
    virtual int getNumChannels() const = 0;

    /** Marks the cell at that index of the strip as hovered, or none when it is not inside this
        node. The mark holds until the next call. */
    void setHighlight (int cellIndex);
    void clearHighlight() noexcept          { highlightOffset = -1; }

    /** The offset along the strip's axis of the hovered cell inside the node; -1 when none. */
    int getHighlightOffset() const noexcept { return highlightOffset; }

    /** The node's length along the strip's axis: one cell per channel, one cell without any. */
    int getExtent() const;

    /** Copies the processor's current bus layout for painting. */
    void refreshLayout();

    const juce::AudioProcessor::BusesLayout& getLayoutCopy() const noexcept   { return layout; }

    void paint (juce::Graphics&) override;

    // vnProcessorListener
    void processorChanged (VnProcessorBase*) override {}
    void processorLayoutChanged (VnProcessorBase*) override;
    void processorNameChanged (VnProcessorBase*) override;

protected:
    /** refreshLayout, then lays the parent strip out again. */
    void layoutChanged();

    /** Names the node for the test port: "patch-grid-source-" or "patch-grid-destination-"
        followed by the name. */
    void setComponentIdFromName (const juce::String& name);

    AudioCore* const audioCore;

private:
    void paintAsSource (juce::Graphics&);
    void paintAsDestination (juce::Graphics&);

    const int nodeId;
    const int outputs;
    int highlightOffset = -1;
    juce::AudioProcessor::BusesLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGridNode)
};

#pragma once

#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"
#include "ui/routing/PatchGridNode.h"

#include <optional>

/** A patch-grid node of a chain, a stand-alone plug-in or a built-in processor (listen bus,
    audio-cue player, timecode reader): the processor whose id is the node id, held by weak
    reference. Its channels are named after the processor and its buses ("Vocals L",
    "Delay 03", "Reverb Side Chain R").

    When the processor is gone before the node is removed, the node has no channels, an empty
    name and no colour, and still takes one cell while visible.

    Message thread only.
*/
class PatchGirdProcessorNode final : public PatchGridNode
{
public:
    /** Looks the node id up in the router of the audio core. */
    PatchGirdProcessorNode (int nodeId, int outputs, AudioCore* audioCore);
    ~PatchGirdProcessorNode() override;

    juce::AudioProcessor* getProcessor() const override;
    juce::String getChannelName (int channel, int bus, bool isInput) const override;
    juce::Colour getColour() const override;
    int getNumChannels() const override;

    /** The name of one channel of a processor, as the patch grid labels it: the processor's
        name, then the bus name for any bus after the first, then " L" / " R" on a stereo bus
        (left out when the text already ends so) or the channel number "01", "02" ... on a bus
        of more than two channels. A mono bus adds nothing. */
    static juce::String makeChannelName (const juce::AudioProcessor& processor, int channel, int bus, bool isInput);

    /** Renames the node's component id after the processor ("patch-grid-source-Band"). */
    void processorNameChanged (VnProcessorBase*) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    juce::WeakReference<VnProcessorBase> processor;
    std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> processorEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGirdProcessorNode)
};

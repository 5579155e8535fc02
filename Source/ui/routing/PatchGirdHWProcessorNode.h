#pragma once

#include "services/ScopedListener.h"
#include "ui/routing/PatchGridNode.h"

#include <optional>

namespace AudioEngine { class AudioHardwareProcessor; }

/** The patch-grid node of the audio interface: node 1 (the device's inputs, on the source strip)
    or node 2 (its outputs, on the destination strip). Its channels carry the labels of the
    device's channels, and it follows the channel counts of the hardware processor, which
    broadcasts whenever a layout was applied.

    The hardware processors belong to the router, which outlives every view.

    Message thread only.
*/
class PatchGirdHWProcessorNode final : public PatchGridNode,
                                       private juce::ChangeListener
{
public:
    PatchGirdHWProcessorNode (int nodeId, int outputs, AudioCore* audioCore);
    ~PatchGirdHWProcessorNode() override;

    juce::AudioProcessor* getProcessor() const override;
    juce::String getChannelName (int channel, int bus, bool isInput) const override;
    juce::Colour getColour() const override;
    int getNumChannels() const override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    AudioEngine::AudioHardwareProcessor* hardware = nullptr;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> hardwareEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchGirdHWProcessorNode)
};

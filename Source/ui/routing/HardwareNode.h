#pragma once

#include "ui/routing/NodeBase.h"

#include <memory>

namespace AudioEngine { class AudioHardwareProcessor; }

/** The wire-view box of a fixed engine node (hardware input and output, timecode reader,
    audio-cue player, listen bus) or of a MIDI device. The hardware input and output boxes
    rebuild their pins whenever the device's channel count changes; the hardware processor is
    held weakly, so a box that outlives it leaves no listener behind.

    Message thread only.
*/
class HardwareNode final : public NodeBase,
                           private juce::ChangeListener
{
public:
    HardwareNode (int nodeId, AudioEngine::Router& router, GraphView& graph);
    ~HardwareNode() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::weak_ptr<AudioEngine::AudioHardwareProcessor> hardware;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareNode)
};

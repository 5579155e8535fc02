#pragma once

#include <juce_core/juce_core.h>

/** One connection between two pins: from a node's output channel to a node's input channel.
    Channel 4096 is a node's MIDI pin on either side.

    The live routing compares connections by their four ids only. isMidi belongs to stored
    patches: it records how the entry was made and is written with the patch, and only the
    patch's tree writer and its duplicate test on reading look at it.
*/
struct RoutingConnection
{
    RoutingConnection() = default;

    RoutingConnection (int outputNode, int outputChannel, int inputNode, int inputChannel, bool midi = false) noexcept
        : outputNodeId (outputNode), outputChannelId (outputChannel),
          inputNodeId (inputNode), inputChannelId (inputChannel), isMidi (midi)
    {
    }

    /** True when the four ids are equal (isMidi is not compared). */
    bool hasSameRoute (const RoutingConnection& other) const noexcept
    {
        return outputNodeId == other.outputNodeId && outputChannelId == other.outputChannelId
            && inputNodeId == other.inputNodeId && inputChannelId == other.inputChannelId;
    }

    bool hasSameRoute (int outputNode, int outputChannel, int inputNode, int inputChannel) const noexcept
    {
        return outputNodeId == outputNode && outputChannelId == outputChannel
            && inputNodeId == inputNode && inputChannelId == inputChannel;
    }

    bool startsAt (int nodeId, int channelId) const noexcept   { return outputNodeId == nodeId && outputChannelId == channelId; }
    bool endsAt (int nodeId, int channelId) const noexcept     { return inputNodeId == nodeId && inputChannelId == channelId; }

    int outputNodeId = 0;
    int outputChannelId = 0;
    int inputNodeId = 0;
    int inputChannelId = 0;
    bool isMidi = false;

    JUCE_LEAK_DETECTOR (RoutingConnection)
};

#pragma once

#include <cstddef>

namespace graph
{
    /** What a node tells the player about itself while a graph is prepared. */
    struct NodeProperties
    {
        bool hasAudio = false;
        bool hasMidi = false;
        int numberOfChannels = 0;      // the channels of the node's audio output
        int latencyNumSamples = 0;     // how late the node's output is against its sources' input
        std::size_t nodeID = 0;
    };
}

#pragma once

namespace AudioEngine
{
    /** Told on the message thread, some time after the routing changed, that the router's nodes
        or connections are no longer what they were. Several changes in a row give one call.
        The processing graph rebuilds itself from the router when it hears it. */
    class GraphStructureListener
    {
    public:
        virtual void graphStructureChanged() = 0;
        virtual ~GraphStructureListener() = default;
    };
}

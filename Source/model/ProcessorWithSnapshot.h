#pragma once

class SnapshotListBase;

/** A processor that keeps a snapshot list (plug-in containers and chains): the one way any code
    reaches the list of a processor, found with dynamic_cast from VnProcessorBase. */
class ProcessorWithSnapshot
{
public:
    virtual ~ProcessorWithSnapshot() = default;

    /** The processor's list, created with the processor and owned by it; never null. */
    virtual SnapshotListBase* getSnapshotList() = 0;
};

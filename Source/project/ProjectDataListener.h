#pragma once

#include <juce_core/juce_core.h>

/** Hears about changes of the project's data: processors and chains coming and going, the
    routing graph, global snapshots. Register with ProjectManager::addProjectDataListener; calls
    arrive on the message thread, last registered listener first. */
class ProjectDataListener
{
public:
    virtual ~ProjectDataListener() = default;

    /** A plug-in container or chain was added. */
    virtual void processorAdded (juce::uint32 /*processorId*/) {}

    /** A plug-in container or chain is being removed. */
    virtual void processorRemoved (juce::uint32 /*processorId*/) {}

    /** The router's graph structure changed. */
    virtual void routingChanged() {}

    /** A global snapshot was changed or stored again. */
    virtual void globalSnapshotsChanged() {}

    /** A global snapshot was recalled. */
    virtual void globalSnapshotRecalled (juce::uint32 /*snapshotId*/) {}
};

/*
 * Gives each snapshot an id at construction and nulls the weak references to it at destruction.
 */
#include "model/SnapshotBase.h"

#include "model/DataModule.h"

SnapshotBase::SnapshotBase()
    : snapshotId (newProcessorId())
{
}

SnapshotBase::~SnapshotBase()
{
    masterReference.clear();
}

void SnapshotBase::setName (const juce::String& newName, bool notify)
{
    name = newName;

    if (notify)
        sendChangeMessage();
}

#include "ui/plugins/ProcessorSelectionSet.h"

void ProcessorSelectionSet::addListener (ProcessorSelectionListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ProcessorSelectionSet::removeListener (ProcessorSelectionListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ProcessorSelectionSet::itemSelected (unsigned int processorId)
{
    callListeners ([processorId] (ProcessorSelectionListener& l) { l.processorSelected (processorId); });
}

void ProcessorSelectionSet::itemDeselected (unsigned int processorId)
{
    callListeners ([processorId] (ProcessorSelectionListener& l) { l.processorDeselected (processorId); });
}

/*
 * Passes the itemSelected and itemDeselected hooks, which juce::SelectedItemSet calls as ids enter
 * and leave the selection, straight on to the registered listeners; null listeners are dropped
 * before they reach the list.
 */
#include "ui/plugins/ProcessorSelectionSet.h"

void ProcessorSelectionSet::addListener (ProcessorSelectionListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ProcessorSelectionSet::removeListener (ProcessorSelectionListener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void ProcessorSelectionSet::itemSelected (unsigned int processorId)
{
    listeners.call ([processorId] (ProcessorSelectionListener& l) { l.processorSelected (processorId); });
}

void ProcessorSelectionSet::itemDeselected (unsigned int processorId)
{
    listeners.call ([processorId] (ProcessorSelectionListener& l) { l.processorDeselected (processorId); });
}

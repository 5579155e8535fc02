#pragma once

/** Told when a processor is selected or deselected in the user interface's selection set.
    Calls arrive on the message thread. */
class ProcessorSelectionListener
{
public:
    virtual ~ProcessorSelectionListener() = default;

    virtual void processorSelected (unsigned int /*processorId*/) {}
    virtual void processorDeselected (unsigned int /*processorId*/) {}
    virtual void selectionChanged() {}
};

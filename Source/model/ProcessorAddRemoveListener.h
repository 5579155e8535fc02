#pragma once

#include <memory>

class VnProcessorBase;

/** Observes the set of processors: plug-ins and chains being added or removed.

    Register with ProcessorManager::addProcessorListener or ChainManager::addListener. Every call
    arrives synchronously on the message thread, last registered listener first; a listener may
    remove itself during a call.
*/
class ProcessorAddRemoveListener
{
public:
    virtual ~ProcessorAddRemoveListener() = default;

    /** A plug-in was created or loaded and joined the router, or a chain was added. */
    virtual void processorAdded (std::shared_ptr<VnProcessorBase> processor) = 0;

    /** A plug-in or chain is being removed; it is still alive during the call. */
    virtual void processorRemoved (VnProcessorBase*) {}

    /** The user created a plug-in (not one loaded from a project); sent after it was resumed
        and before processorAdded. */
    virtual void newProcessorCreated (unsigned int /*processorId*/) {}

    /** A chain was created from the dialog that adds chains. */
    virtual void newChainCreated (unsigned int /*chainId*/) {}
};

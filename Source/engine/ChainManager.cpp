#include "engine/ChainManager.h"

ChainManager::ChainManager (DataModule* root)
    : dataModule (root)
{
}

ChainManager::~ChainManager()
{
    addRemoveListeners.clear();
    chainList.clear();
}

void ChainManager::addListener (ProcessorAddRemoveListener* listener)
{
    if (listener != nullptr)
        addRemoveListeners.add (listener);
}

void ChainManager::removeListener (ProcessorAddRemoveListener* listener)
{
    addRemoveListeners.remove (listener);
}

ProcessorChain* ChainManager::getChain (int index) const
{
    return chainList[index].get();
}

std::shared_ptr<ProcessorChain> ChainManager::getChainPtr (int index) const
{
    return chainList[index];
}

std::shared_ptr<ProcessorChain> ChainManager::getChainForNodeId (int) const
{
    // Chains are created with the chain work; until then the list is always empty.
    jassert (chainList.isEmpty());
    return {};
}

int ChainManager::getNextChainId (int processorId) const
{
    if (chainList.size() < 2)
        return processorId;

    return 0;
}

int ChainManager::getPreviousChainId (int processorId) const
{
    if (chainList.size() < 2)
        return processorId;

    return 0;
}

void ChainManager::removeAllChains()
{
    // Chains are created with the chain work; until then the list is always empty.
    jassert (chainList.isEmpty());
    chainList.clear();
    sendChangeMessage();
}

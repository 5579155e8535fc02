#include "engine/ChainManager.h"

#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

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

std::shared_ptr<ProcessorChain> ChainManager::getChainForNodeId (int processorId) const
{
    for (auto& chain : chainList)
        if (chain->getProcessorId() == processorId)
            return chain;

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

void ChainManager::alignAdcGroup (int group)
{
    int longest = 0;

    for (auto& chain : chainList)
        if (chain->getAdcGroup() == group && chain->getDelayMode() == ProcessorChain::timeAlignGroup)
            longest = juce::jmax (longest, chain->getPluginLatencySum());

    for (auto& chain : chainList)
        if (chain->getAdcGroup() == group && chain->getDelayMode() == ProcessorChain::timeAlignGroup)
            chain->setAdcDelaySamples (longest - chain->getPluginLatencySum());
}

void ChainManager::addChain (std::shared_ptr<ProcessorChain> chain)
{
    if (chain == nullptr || chainList.contains (chain))
        return;

    chainList.add (chain);
    std::shared_ptr<VnProcessorBase> processor = chain;
    addRemoveListeners.call ([&processor] (ProcessorAddRemoveListener& l) { l.processorAdded (processor); });
    sendChangeMessage();
}

void ChainManager::removeAllChains()
{
    while (! chainList.isEmpty())
    {
        auto chain = chainList.getLast();

        // Its plug-ins leave through the processor manager, last first.
        chain->removeAllPlugins();

        addRemoveListeners.call ([&chain] (ProcessorAddRemoveListener& l) { l.processorRemoved (chain.get()); });
        chainList.removeAllInstancesOf (chain);
    }

    sendChangeMessage();
}

#include "model/ProcessorManager.h"

#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

namespace
{
    AudioEngine::Router* routerOf (DataModule* dataModule)
    {
        if (dataModule != nullptr)
            if (auto* core = dataModule->getAudioCore())
                return &core->getRouter();

        return nullptr;
    }
}

ProcessorManager::ProcessorManager (DataModule* root)
    : dataModule (root),
      chainManager (std::make_unique<ChainManager> (root))
{
    chainManager->addListener (this);
}

ProcessorManager::~ProcessorManager()
{
    chainManager->removeListener (this);
    listeners.clear();
    plugins.clear();
    processors.clear();
    chainManager.reset();
}

//==============================================================================
void ProcessorManager::addPlugin (std::shared_ptr<VnProcessorBase> plugin)
{
    if (plugin == nullptr || processors.contains (plugin))
        return;

    plugins.add (plugin);
    processors.add (plugin);

    if (! plugin->isPartOfChain())
        if (auto* router = routerOf (dataModule))
            router->addNode (plugin, plugin->getProcessorId());

    listeners.call ([&plugin] (ProcessorAddRemoveListener& l) { l.processorAdded (plugin); });
}

void ProcessorManager::removePlugin (std::shared_ptr<VnProcessorBase> plugin)
{
    if (plugin == nullptr)
        return;

    listeners.call ([&plugin] (ProcessorAddRemoveListener& l) { l.processorRemoved (plugin.get()); });

    const auto id = plugin->getProcessorId();
    processors.removeAllInstancesOf (plugin);
    plugins.removeIf ([id] (const std::shared_ptr<VnProcessorBase>& p) { return p->getProcessorId() == id; });

    // A plug-in inside a chain leaves its chain with the chain work.
    if (! plugin->isPartOfChain())
        if (auto* router = routerOf (dataModule))
            router->removeNode (id);
}

void ProcessorManager::removePluginById (int processorId)
{
    removePlugin (getPluginById (processorId));
}

void ProcessorManager::removeAllPlugins()
{
    while (! plugins.isEmpty())
        removePlugin (plugins.getLast());
}

//==============================================================================
std::shared_ptr<VnProcessorBase> ProcessorManager::getPluginById (int processorId) const
{
    for (auto& p : plugins)
        if (p->getProcessorId() == processorId)
            return p;

    return {};
}

std::shared_ptr<VnProcessorBase> ProcessorManager::getProcessorById (int processorId) const
{
    for (auto& p : processors)
        if (p->getProcessorId() == processorId)
            return p;

    return {};
}

bool ProcessorManager::isProcessorIdUsed (int processorId) const
{
    return getProcessorById (processorId) != nullptr;
}

int ProcessorManager::getNextProcessorId (int processorId) const      { return getAdjacentProcessorId (processorId, 1); }
int ProcessorManager::getPreviousProcessorId (int processorId) const  { return getAdjacentProcessorId (processorId, -1); }

int ProcessorManager::getAdjacentProcessorId (int processorId, int step) const
{
    auto processor = getProcessorById (processorId);

    if (processor == nullptr)
        return 0;

    switch (processor->getProcessorType())
    {
        case VnProcessorBase::chain:
            return step > 0 ? chainManager->getNextChainId (processorId)
                            : chainManager->getPreviousChainId (processorId);

        case VnProcessorBase::hostedPlugin:
        {
            int position = 0;

            for (int i = plugins.size(); --i >= 0;)
            {
                if (plugins.getReference (i)->getProcessorId() == processorId)
                {
                    position = i;
                    break;
                }
            }

            const auto neighbour = plugins[position + step];
            return neighbour != nullptr ? neighbour->getProcessorId() : 0;
        }

        default:
            return 0;
    }
}

//==============================================================================
void ProcessorManager::setListenExclusive (int processorId, bool on)
{
    const auto all = processors;

    for (auto& p : all)
        p->setListenState (on && p->getProcessorId() == processorId);
}

void ProcessorManager::setMidiMuteOfOthers (int processorId, bool mute)
{
    auto processor = getProcessorById (processorId);

    if (processor == nullptr)
        return;

    if (processor->isPartOfChain())
    {
        const auto chainId = processor->getParentChainId();
        const auto all = plugins;

        for (auto& p : all)
            if (p != processor && p->isPartOfChain() && p->getParentChainId() == chainId)
                p->setMidiMute (mute, true, false);

        return;
    }

    const auto all = processors;

    for (auto& p : all)
        if (p != processor && ! p->isPartOfChain())
            p->setMidiMute (mute, true, false);
}

//==============================================================================
void ProcessorManager::addProcessorListener (ProcessorAddRemoveListener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ProcessorManager::removeProcessorListener (ProcessorAddRemoveListener* listener)
{
    listeners.remove (listener);
}

void ProcessorManager::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor != nullptr)
        processors.add (processor);
}

void ProcessorManager::processorRemoved (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    const auto id = processor->getProcessorId();
    processors.removeIf ([id] (const std::shared_ptr<VnProcessorBase>& p) { return p->getProcessorId() == id; });
}

/*
 * Holds the ordered plug-in containers of one chain and carries out the edits on them: inserting,
 * removing, reordering, moving to another chain and refitting to a bus layout. Inserting, removing
 * and reordering change the list under the chain's lock, refit the layouts, then let the chain
 * update its channel count or latency and tell its listeners. Position matters throughout: the
 * first container gets the chain's own input layout, while later ones get the chain's main output
 * as their main input. New plug-ins and copies come from the ProcessorManager reached through the
 * chain's DataModule.
 */
#include "engine/ChainPluginList.h"

#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginChooser.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

namespace
{
    // Null when the chain has no data module, so callers test the result before use.
    ProcessorManager* processorManagerOf (const ProcessorChain& chain)
    {
        auto* model = chain.getDataModule();
        return model != nullptr ? model->getProcessorManager() : nullptr;
    }
}

//==============================================================================
ChainPluginList::ChainPluginList (ProcessorChain& owner) noexcept
    : chain (owner)
{
}

ChainPluginList::~ChainPluginList() = default;

// Cuts the links in both directions, listener and parent, before the list lets go of its shares.
// Nothing is refitted and no listener is told.
void ChainPluginList::detachAll()
{
    for (auto& container : containers)
    {
        container->removeProcessorListener (&chain);

        // A container that outlives its chain must not call back into it.
        if (container->getParentChain() == &chain)
            container->setParentChain (false, nullptr);
    }

    containers.clear();
}

//==============================================================================
std::shared_ptr<PluginContainer> ChainPluginList::getPluginById (int id) const
{
    // The result shares ownership, so the container stays alive for the caller even if it leaves
    // the chain meanwhile.
    for (auto& container : containers)
        if (container->getProcessorId() == id)
            return container;

    return {};
}

int ChainPluginList::indexOfPlugin (const PluginContainer* container) const
{
    // Null gives -1 like a container of another chain, so callers can use the index as their
    // membership test.
    if (container != nullptr)
        for (int i = 0; i < containers.size(); ++i)
            if (containers.getReference (i).get() == container)
                return i;

    return -1;
}

int ChainPluginList::indexOfPluginId (int id) const
{
    for (int i = 0; i < containers.size(); ++i)
        if (containers.getReference (i)->getProcessorId() == id)
            return i;

    return -1;
}

// Wraps at the end: with ids 5, 8 and 9, the one after 9 is 5. Id 0 asks for the first plug-in,
// and an empty chain answers 0.
int ChainPluginList::getNextPluginId (int id) const
{
    const auto count = containers.size();

    if (count == 0)
        return 0;

    if (id == 0)
        return containers.getFirst()->getProcessorId();

    // An unknown id (-1) counts as position 0, so with 5, 8 and 9 it yields 8.
    const auto index = juce::jmax (0, indexOfPluginId (id));
    return containers.getReference ((index + 1) % count)->getProcessorId();
}

// Does not wrap, unlike getNextPluginId: with ids 5, 8 and 9, the one before 9 is 8, but before 5
// comes 0. An unknown id also gives 0, and id 0 asks for the last plug-in.
int ChainPluginList::getPreviousPluginId (int id) const
{
    if (containers.isEmpty())
        return 0;

    if (id == 0)
        return containers.getLast()->getProcessorId();

    const auto index = juce::jmax (0, indexOfPluginId (id));
    return index > 0 ? containers.getReference (index - 1)->getProcessorId() : 0;
}

//==============================================================================
void ChainPluginList::insertPlugin (std::shared_ptr<PluginContainer> container, int index)
{
    // A container already in this list is left where it is; inserting it again neither moves nor
    // doubles it.
    if (container == nullptr || indexOfPlugin (container.get()) >= 0)
        return;

    const juce::ScopedLock sl (chain.getChainLock());

    // Suspended from here until its parent, rate, layout and channel count are set, so it takes
    // part in processing only when fully set up.
    container->setSuspended (true);
    container->releaseResources();

    // An index outside the list means append: with three containers, 1 stays 1, while -1, 3 and 7
    // become 3.
    if (! juce::isPositiveAndBelow (index, containers.size()))
        index = containers.size();

    containers.insert (index, container);
    container->setParentChain (true, &chain);
    container->setRateAndBufferSizeDetails (chain.getSampleRate(), chain.getBlockSize());

    // The whole list is refitted, not just the newcomer: an insertion at 0 pushes the old first
    // container to position 1, where its main input becomes the chain's main output.
    fitPluginLayouts();

    // Without a sample rate there is nothing to prepare for yet, so preparation is skipped.
    if (chain.getSampleRate() > 0.0)
        container->prepareToPlay (chain.getSampleRate(), chain.getBlockSize());

    container->setPlayHead (chain.getPlayHead());
    container->addProcessorListener (&chain);

    chain.updateChannelCount();
    container->setSuspended (false);

    chain.updatePluginLatency();
    chain.notifyProcessorChanged();
    chain.notifyStructureChanged (vnProcessorListener::pluginInsertedOrMoved);
}

// The pointer is taken by value, so the container survives leaving the list and can still be
// detached from its parent below.
void ChainPluginList::removePlugin (std::shared_ptr<PluginContainer> container)
{
    if (container == nullptr)
        return;

    // The audio block skips while removalLock is held. The edits take chainLock first wherever
    // they take both, so the two are always taken in one order.
    const juce::ScopedLock chainSl (chain.getChainLock());
    const juce::ScopedLock sl (chain.removalLock);

    container->setFeedbackOff (true);
    container->resetFeedbackQueue();
    container->removeProcessorListener (&chain);
    container->releaseResources();

    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = containers.size(); --i >= 0;)
        if (containers.getReference (i) == container)
            containers.remove (i);

    // It is no part of this chain any more: a container that outlives the chain must not call
    // back into it. Whoever keeps it gives it a new home.
    if (container->getParentChain() == &chain)
        container->setParentChain (false, nullptr);

    // A former second container may now be first and must then read the chain's own input.
    fitPluginLayouts();

    // Measured after the removal: if the container that left was the only one with 8 channels in
    // an otherwise stereo chain, the maximum falls from 8 to 2 and the chain follows.
    const auto channels = getMaxChannelCount();

    if (channels != chain.getMaxChannels())
        chain.followChannelCount (channels);

    chain.updatePluginLatency();
    chain.notifyProcessorChanged();
}

void ChainPluginList::removeAllPlugins()
{
    auto* processors = processorManagerOf (chain);

    while (! containers.isEmpty())
    {
        // Each pass has to shrink the list or the loop would not end; the count shows whether the
        // manager's removal has already done so.
        const auto count = containers.size();
        auto last = containers.getLast();

        if (processors != nullptr)
            processors->removePlugin (last);

        // A container the manager does not hold still leaves the chain.
        if (containers.size() == count)
            removePlugin (last);
    }
}

void ChainPluginList::movePlugin (int newIndex, PluginContainer* container, bool copy)
{
    // Null or a container of another chain gives -1 and ends the call before anything is changed
    // or announced.
    const auto currentIndex = indexOfPlugin (container);

    if (currentIndex < 0)
        return;

    if (copy)
    {
        // The manager creates the copy (outside the chain's lock) and appends it to this chain.
        auto* processors = processorManagerOf (chain);
        auto duplicate = processors != nullptr ? processors->duplicatePlugin (container->getProcessorId(), chain.getProcessorId())
                                               : std::shared_ptr<PluginContainer>();

        if (duplicate == nullptr)
            return;

        chain.updatePluginLatency();
        duplicate->notifyLayoutChanged();
    }

    const juce::ScopedLock sl (chain.getChainLock());

    // The new index is the place the container ends up at: in A B C D, moving 0 to 2 gives B C A
    // D. An index out of range becomes -1, which juce::Array::move takes as the end.
    if (! copy && newIndex != currentIndex)
        containers.move (currentIndex, juce::isPositiveAndBelow (newIndex, containers.size()) ? newIndex : -1);

    // Reordering can change which container is first, and with it the main input layout of
    // several.
    fitPluginLayouts();

    if (getMaxChannelCount() != chain.getMaxChannels())
        chain.updateChannelCount();

    chain.notifyStructureChanged (vnProcessorListener::pluginInsertedOrMoved);
    chain.notifyProcessorChanged();
}

void ChainPluginList::movePluginToChain (PluginContainer* container, ProcessorChain* target, bool copy, int index)
{
    if (container == nullptr || target == nullptr)
        return;

    // This share keeps a moved container alive between leaving this list and entering the
    // target's.
    std::shared_ptr<PluginContainer> moving;

    for (int i = containers.size(); --i >= 0;)
        if (containers.getReference (i).get() == container)
        {
            moving = containers.getReference (i);
            break;
        }

    if (moving == nullptr)
        return;

    // For a copy, the pointer switches to the duplicate and the original stays in this chain
    // untouched.
    if (copy)
    {
        // Created outside the chain's lock; the duplication appends it to the target.
        auto* processors = processorManagerOf (chain);
        moving = processors != nullptr ? processors->duplicatePlugin (container->getProcessorId(), target->getProcessorId())
                                       : std::shared_ptr<PluginContainer>();

        if (moving == nullptr)
            return;
    }

    // Each chain takes its own locks: the source's are let go before the target's are taken, so
    // no two chains' locks are ever held together.
    if (! copy)
        removePlugin (moving);

    target->insertPlugin (moving, index);

    // The removal closed its controller feedback; it lives on in the target.
    moving->setFeedbackOff (false);

    target->notifyStructureChanged (vnProcessorListener::pluginReceivedFromChain);
    chain.updatePluginLatency();
    chain.notifyProcessorChanged();
    moving->notifyLayoutChanged();
}

// Brings a container already in the chain up to the chain's current rate, block size, layout and
// play head. Null or a container of another chain is ignored.
void ChainPluginList::preparePlugin (PluginContainer* container)
{
    const auto index = indexOfPlugin (container);

    if (index < 0)
        return;

    const juce::ScopedLock sl (chain.getChainLock());

    // Remembered so that a container that came in suspended is still suspended afterwards.
    const bool wasSuspended = container->isSuspended();

    if (! wasSuspended)
    {
        container->setSuspended (true);
        container->releaseResources();
    }

    container->setParentChain (true, &chain);
    container->setRateAndBufferSizeDetails (chain.getSampleRate(), chain.getBlockSize());
    fitPluginLayouts();

    if (chain.getSampleRate() > 0.0)
        container->prepareToPlay (chain.getSampleRate(), chain.getBlockSize());

    container->setPlayHead (chain.getPlayHead());

    if (! wasSuspended)
    {
        container->setSuspended (false);

        if (chain.getSampleRate() > 0.0)
            container->prepareToPlay (chain.getSampleRate(), chain.getBlockSize());
    }

    chain.updateChannelCount();
    chain.updatePluginLatency();
    chain.notifyProcessorChanged();
}

//==============================================================================
juce::AudioProcessor::BusesLayout ChainPluginList::getFittedLayout (int pluginIndex) const
{
    // Starts from a copy of the chain's layout, of which only the main input may change. With a
    // mono input and stereo output, the container at 0 gets mono in and stereo out, the one at 1
    // stereo in and stereo out.
    auto layout = chain.getBusesLayout();

    // Every plug-in after the first reads what the one before it wrote: the chain's main output.
    if (containers.size() >= 2 && pluginIndex != 0)
    {
        const auto mainOutput = chain.getBusCount (false) > 0 ? chain.getChannelLayoutOfBus (false, 0)
                                                              : juce::AudioChannelSet::disabled();

        // A chain without input buses still gives its later plug-ins a main input; existing
        // further input buses are kept.
        if (layout.inputBuses.isEmpty())
            layout.inputBuses.add (mainOutput);
        else
            layout.inputBuses.set (0, mainOutput);
    }

    return layout;
}

void ChainPluginList::fitPluginLayouts()
{
    // Callers may already hold this lock; a JUCE critical section can be entered again by the same
    // thread.
    const juce::ScopedLock sl (chain.getChainLock());

    for (auto& container : containers)
        fitPluginLayout (container.get());
}

void ChainPluginList::fitPluginLayout (PluginContainer* container)
{
    if (container == nullptr)
        return;

    const juce::ScopedLock sl (chain.getChainLock());

    // Only a suspension made here is lifted at the end, so a container that arrives suspended
    // stays so while its caller finishes the setup.
    const bool suspendedHere = ! container->isSuspended();

    if (suspendedHere)
        container->suspendProcessing (true);

    auto layout = getFittedLayout (indexOfPlugin (container));
    const bool hasInstance = container->getPluginInstance() != nullptr;

    // Released before the layout changes and prepared again after it, so that preparation sees the
    // new layout. Without an instance only the layout is set.
    if (hasInstance)
        container->releaseResources();

    container->setIoLayout (layout);

    if (hasInstance && chain.getSampleRate() > 0.0)
        container->prepareToPlay (chain.getSampleRate(), chain.getBlockSize());

    if (suspendedHere)
        container->suspendProcessing (false);
}

// The widest of the chain, its containers and their plug-in instances, and at least 1. A stereo
// chain whose container is stereo but whose instance has 4 inputs gives 4.
int ChainPluginList::getMaxChannelCount() const
{
    auto channels = juce::jmax (1, chain.getTotalNumInputChannels(), chain.getTotalNumOutputChannels());

    for (auto& container : containers)
    {
        channels = juce::jmax (channels, container->getTotalNumInputChannels(), container->getTotalNumOutputChannels());

        if (auto* instance = container->getPluginInstance())
            channels = juce::jmax (channels, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    }

    return channels;
}

// False without an instance. The layout already in use is accepted without asking the plug-in.
bool ChainPluginList::canHost (const PluginContainer& container, const juce::AudioProcessor::BusesLayout& layout)
{
    auto* instance = container.getPluginInstance();
    return instance != nullptr && (layout == instance->getBusesLayout() || instance->checkBusesLayoutSupported (layout));
}

// Unlike fitPluginLayout, asks each plug-in before setting a layout. One that refuses keeps its
// previous layout, is marked unsupported, and the loop goes on to the next.
void ChainPluginList::applyChainBusLayout()
{
    const auto rate = chain.getSampleRate();
    const auto samplesPerBlock = chain.getBlockSize();

    for (int i = 0; i < containers.size(); ++i)
    {
        auto& container = *containers.getReference (i);
        container.suspendProcessing (true);
        container.releaseResources();

        // Each plug-in is asked for the layout of its place in the chain: after the first one,
        // its main input carries the chain's main output.
        auto fitted = getFittedLayout (i);

        // Either form will do, the fitted layout or the container's own version of it, but it is
        // the fitted one that is set.
        if (canHost (container, fitted) || canHost (container, container.getPluginBusesLayout (fitted)))
        {
            container.setIoLayout (fitted);
            container.setBusLayoutUnsupported (false);
        }
        else
        {
            container.setBusLayoutUnsupported (true);
        }

        if (rate > 0.0)
            container.prepareToPlay (rate, samplesPerBlock);

        container.setRateAndBufferSizeDetails (rate, samplesPerBlock);
        container.suspendProcessing (false);
    }
}

//==============================================================================
void ChainPluginList::showAddPluginMenu (int index, juce::Component* anchor)
{
    if (anchor == nullptr)
        return;

    // A negative index means the end as it is now: the place is fixed when the menu opens, not
    // when the plug-in is chosen.
    if (index < 0)
        index = containers.size();

    showAddPluginMenu (anchor->getScreenBounds(), [index] (const ProcessorChain&) { return index; });
}

void ChainPluginList::showAddPluginMenuAfter (int pluginId, juce::Rectangle<int> screenArea)
{
    // The place is found when the plug-in is chosen: the chain may have changed meanwhile.
    showAddPluginMenu (screenArea, [pluginId] (const ProcessorChain& target)
    {
        // Directly behind the given plug-in, so position 2 gives 3; at the end when that plug-in
        // has left the chain.
        const auto index = target.indexOfPluginId (pluginId);
        return index >= 0 ? index + 1 : target.getNumPlugins();
    });
}

void ChainPluginList::showAddPluginMenu (juce::Rectangle<int> screenArea, std::function<int (const ProcessorChain&)> placeFor)
{
    auto* model = chain.getDataModule();

    if (model == nullptr)
        return;

    // The choice arrives later, when the chain may be gone, so the callback holds only a weak
    // reference.
    juce::WeakReference<VnProcessorBase> weakChain (&chain);

    PluginChooser::show (model->getPluginTypeManager(), screenArea, [weakChain, placeFor] (juce::PluginDescription description)
    {
        // A deleted chain gives null here, and the null passes down to the one check below.
        auto* target = dynamic_cast<ProcessorChain*> (weakChain.get());
        auto* root = target != nullptr ? target->getDataModule() : nullptr;
        auto* processors = root != nullptr ? root->getProcessorManager() : nullptr;

        if (processors == nullptr)
            return;

        // The place is worked out only after the plug-in has been created, against the list as it
        // is then. An empty result shows the load error and leaves the chain unchanged.
        if (auto container = processors->createPlugin (description, 0, target, false))
            target->insertPlugin (container, placeFor (*target));
        else
            processors->showLoadError (description);
    });
}

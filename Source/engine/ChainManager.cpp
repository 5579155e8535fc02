/*
 * Holds the project's signal chains and keeps what depends on them in step: order numbers, router
 * nodes, add/remove listeners and change messages. New, loaded and duplicated chains are made by
 * makeChain and join through enterChain; removal takes them out of the list and the router again.
 * A chain is looked up by its processor id, which is also its router node id, so the id must be
 * settled before the chain enters. Order numbers run from 0 without gaps and are separate from the
 * position in the list.
 */
#include "engine/ChainManager.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "engine/StoredChainCheck.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "project/ProjectLoadLogger.h"

ChainManager::ChainManager (DataModule* root)
    : dataModule (root)
{
    // The router's change messages need no answer: no registration.
}

ChainManager::~ChainManager()
{
    // Listeners go first, so that nothing that happens while the chains are released reaches them.
    // A chain that someone else still holds outlives the list.
    addRemoveListeners.clear();
    chainList.clear();
}

void ChainManager::setSettingsDialog (SettingsDialog dialog)
{
    settingsDialog = std::move (dialog);
}

AudioEngine::Router* ChainManager::getRouter() const
{
    if (dataModule != nullptr)
        if (auto* core = dataModule->getAudioCore())
            return &core->getRouter();

    return nullptr;
}

//==============================================================================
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
    // The array returns an empty pointer for an index out of range, so a bad index gives null. The
    // caller gets no ownership.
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

std::shared_ptr<ProcessorChain> ChainManager::getChainByName (const juce::String& name) const
{
    // Names need not be unique; the first match in the list wins.
    for (auto& chain : chainList)
        if (chain->getStoredName() == name)
            return chain;

    return {};
}

std::shared_ptr<ProcessorChain> ChainManager::getChainAtOrder (int order) const
{
    for (auto& chain : chainList)
        if (chain->getChainOrder() == order)
            return chain;

    return {};
}

int ChainManager::getNextChainId (int processorId) const
{
    // With no chain to move on to, the id comes back as it was given, without a check that it
    // exists.
    if (chainList.size() < 2)
        return processorId;

    auto current = getChainForNodeId (processorId);

    if (current == nullptr)
        return 0;

    // With orders 0, 1 and 2, the chain at 2 looks for 3, finds none and wraps to the first chain
    // in the list.
    if (auto next = getChainAtOrder (current->getChainOrder() + 1))
        return next->getProcessorId();

    return chainList.getFirst()->getProcessorId();
}

int ChainManager::getPreviousChainId (int processorId) const
{
    if (chainList.size() < 2)
        return processorId;

    auto current = getChainForNodeId (processorId);

    if (current == nullptr)
        return 0;

    // The chain at order 0 looks for -1, finds none and wraps to the last chain in the list.
    if (auto previous = getChainAtOrder (current->getChainOrder() - 1))
        return previous->getProcessorId();

    return chainList.getLast()->getProcessorId();
}

void ChainManager::alignAdcGroup (int group)
{
    int longest = 0;

    // The longest plug-in latency has to be known before any delay is handed out, hence two
    // passes. Sums of 100, 40 and 0 samples give delays of 0, 60 and 100, so that each chain ends
    // up at 100. No delay can be negative, and an empty group changes nothing.
    for (auto& chain : chainList)
        if (chain->getAdcGroup() == group && chain->getDelayMode() == ProcessorChain::timeAlignGroup)
            longest = juce::jmax (longest, chain->getPluginLatencySum());

    for (auto& chain : chainList)
        if (chain->getAdcGroup() == group && chain->getDelayMode() == ProcessorChain::timeAlignGroup)
            chain->setAdcDelaySamples (longest - chain->getPluginLatencySum());
}

//==============================================================================
std::shared_ptr<ProcessorChain> ChainManager::makeChain (const juce::String& name)
{
    // Fallback values for a manager without a model or audio core, or a core that reports no
    // usable rate or block size yet.
    double rate = 48000.0;
    int block = 512;

    if (dataModule != nullptr)
    {
        if (auto* core = dataModule->getAudioCore())
        {
            if (core->getSampleRate() > 0.0)
                rate = core->getSampleRate();

            if (core->getBufferSize() > 0)
                block = core->getBufferSize();
        }
    }

    auto chain = std::make_shared<ProcessorChain> (dataModule, rate, block);
    chain->setName (name, false);
    return chain;
}

void ChainManager::enterChain (std::shared_ptr<ProcessorChain> chain)
{
    chainList.add (chain);
    // Last place in the order: the third chain to enter gets 2.
    chain->setChainOrder (chainList.size() - 1);

    // The node exists before the listeners hear of the chain, so a listener can already connect
    // it.
    if (auto* router = getRouter())
        router->addNode (chain, chain->getProcessorId());

    sendChangeMessage();

    std::shared_ptr<VnProcessorBase> processor = chain;
    addRemoveListeners.call ([&processor] (ProcessorAddRemoveListener& l) { l.processorAdded (processor); });
}

std::shared_ptr<ProcessorChain> ChainManager::createChain (const juce::String& name, bool restoreState,
                                                          const juce::ValueTree& tree, bool keepStoredId,
                                                          ProjectLoadLogger* log)
{
    // The chain is made with a fresh id; it takes the stored one only when that is a positive
    // 32-bit id that no processor, chain or router node has. Otherwise it keeps the fresh id and
    // the change is noted, so that what refers to the stored id can follow.
    auto chain = makeChain (name);

    if (keepStoredId && restoreState)
    {
        // Kept at 64 bits until the range is checked: cast to int straight away, 4294967297 would
        // turn into 1 and could pass as a valid id.
        const auto storedId = ProcessorChain::getStoredChainId (tree);
        const bool isFree = storedId > 0 && storedId <= std::numeric_limits<int>::max()
                             && ! (dataModule != nullptr ? dataModule->isProcessorIdUsed ((int) storedId)
                                                         : getChainForNodeId ((int) storedId) != nullptr);

        if (isFree)
        {
            chain->setProcessorId ((int) storedId);
        }
        else if (storedId != 0)
        {
            // If two stored chains both carry the id 7, the first takes it and the second is noted
            // here as 7 with its fresh id. A number outside the int range cannot be a key and is
            // only logged; 0 means that no id was stored and is passed over.
            if (storedId > 0 && storedId <= std::numeric_limits<int>::max())
                restoredIdChanges.set ((int) storedId, chain->getProcessorId());

            juce::Logger::writeToLog ("ChainManager: the stored chain id " + juce::String (storedId)
                                      + (storedId > 0 && storedId <= std::numeric_limits<int>::max() ? " is taken"
                                                                                                      : " is not a usable id")
                                      + "; the chain has the id " + juce::String (chain->getProcessorId()));
        }
    }

    // Comes after the id is settled, since the router files the node under it. Listeners hear of
    // the chain while it is still empty; its state follows.
    enterChain (chain);

    if (restoreState)
    {
        chain->restoreFromValueTree (tree, keepStoredId, log);

        // The stored order may name a place another chain already has: the order stays dense.
        if (getChainAtOrder (chain->getChainOrder()).get() != chain.get() || chain->getChainOrder() < 0)
            chain->setChainOrder (chainList.size() - 1);
    }

    return chain;
}

void ChainManager::userAddNewChain()
{
    ProcessorChain::ChainSettings settings;
    const auto n = juce::Random::getSystemRandom().nextInt();
    // The random number may be negative, so the remainder runs from -14 to 14. A remainder of 6
    // gives a hue of 7/17; a negative hue wraps round the colour circle.
    const auto hue = (float) ((n % 15) + 1) / 17.0f;
    settings.chainColour = juce::Colour::fromHSV (hue, 0.8f, 1.0f, 1.0f);
    settings.busesLayout.inputBuses.add (juce::AudioChannelSet::mono());
    settings.busesLayout.outputBuses.add (juce::AudioChannelSet::mono());
    settings.chainName = "Chain";

    if (auto& dialog = settingsDialog)
    {
        auto* self = this;
        // Nothing is created until the dialog calls back with the edited settings. The callback
        // holds a plain pointer, so the manager has to outlive the dialog.
        dialog (settings, 1, [self] (ProcessorChain::ChainSettings edited) { self->addChainsFromSettings (edited); });
    }
}

void ChainManager::addChainsFromSettings (ProcessorChain::ChainSettings s)
{
    // Kept apart because the loop overwrites the name in the settings with each numbered one.
    const auto base = s.chainName;
    auto in = s.firstInputChannel;
    auto out = s.firstOutputChannel;
    const auto& layout = s.busesLayout;
    // Consecutive chains take consecutive device channels, by the width of their first bus: two
    // stereo chains starting at input 0 get channels 0 and 1, then 2 and 3.
    const int inStep = layout.inputBuses.isEmpty() ? 0 : layout.inputBuses[0].size();
    const int outStep = layout.outputBuses.isEmpty() ? 0 : layout.outputBuses[0].size();

    for (int i = 1; i <= s.numberOfChains; ++i)
    {
        s.chainName = s.numberOfChains > 1 ? base + " " + juce::String (i) : base;

        auto chain = createChain (s.chainName, false, {}, false, nullptr);
        // The settings bring the bus layout, and the patching below reads its channel counts, so
        // they have to be applied first.
        chain->applySettings (s, false, false);
        patchChainIo (chain.get(), s.firstInputNodeId, s.firstOutputNodeId, in, out);

        const auto id = (unsigned int) chain->getProcessorId();
        // Sent on top of the processorAdded call from enterChain, which came before the chain had
        // its settings and connections.
        addRemoveListeners.call ([id] (ProcessorAddRemoveListener& l) { l.newChainCreated (id); });

        // -1 stands for no connection and must stay -1; adding a stereo step would make it channel
        // 1 for the next chain.
        if (in != -1)
            in += inStep;

        if (out != -1)
            out += outStep;
    }

    sendChangeMessage();
}

void ChainManager::patchChainIo (ProcessorChain* chain, int src, int dst, int firstIn, int firstOut)
{
    auto* router = getRouter();

    if (chain == nullptr || router == nullptr)
        return;

    const auto id = chain->getProcessorId();

    // Only the first bus is patched. With firstIn at 4 and a stereo bus, source channels 4 and 5
    // go to the chain's channels 0 and 1.
    if (firstIn != -1 && chain->getBusCount (true) > 0)
        for (int i = 0; i < chain->getChannelCountOfBus (true, 0); ++i)
            router->addConnection (src, id, firstIn + i, i, false);

    if (firstOut != -1 && chain->getBusCount (false) > 0)
        for (int i = 0; i < chain->getChannelCountOfBus (false, 0); ++i)
            router->addConnection (id, dst, i, firstOut + i, false);
}

void ChainManager::showChainSettings (int chainId)
{
    auto chain = getChainForNodeId (chainId);

    if (chain == nullptr)
        return;

    ProcessorChain::ChainSettings settings;
    chain->getSettings (settings);

    // The callback captures the shared pointer, so the chain stays alive as long as the dialog
    // keeps the callback, even if it is removed from the project meanwhile.
    if (auto& dialog = settingsDialog)
        dialog (settings, 0, [chain] (ProcessorChain::ChainSettings edited)
        {
            chain->applySettings (edited, true, true);
            chain->notifyProcessorChanged();
        });
}

void ChainManager::showChainMenu (ProcessorChain* chain, juce::Component* anchor)
{
    if (chain == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, juce::translate ("Settings"));
    menu.addItem (6, juce::translate ("Rename Chain"));
    menu.addItem (2, juce::translate ("Remove Chain"));
    menu.addItem (3, juce::translate ("Duplicate Chain"));

    // The plug-in menu opens at this component, so the entry is offered only when there is one.
    if (anchor != nullptr)
        menu.addItem (100, juce::translate ("Add new plugin to chain"));

    menu.addItem (4, juce::translate ("Save Chain To File"));
    menu.addItem (5, juce::translate ("Load From File"));

    // The chain is held while the menu is open (the manager lives as long as the model), but it
    // may leave the list meanwhile: then the choice is dropped.
    const auto held = getChainForNodeId (chain->getProcessorId());
    const auto choice = ModalPrompts::showPopupMenu ({}, menu);

    // Compares the pointer as well as the id, so another chain that now answers to the same id
    // does not count as this one.
    if (held == nullptr || getChainForNodeId (held->getProcessorId()) != held)
        return;

    switch (choice)
    {
        case 1:   showChainSettings (chain->getProcessorId()); break;
        case 6:   chain->showRenameDialog(); break;
        case 2:   removeChain (chain, true); break;
        case 3:   duplicateChain (chain); break;
        case 100: chain->showAddPluginMenu (-1, anchor); break;
        case 4:   chain->saveChainToFile(); break;
        case 5:   chain->loadChainFromFile(); break;
        default:  break;
    }
}

//==============================================================================
void ChainManager::removeChain (ProcessorChain* chain, bool ask)
{
    // This shared pointer keeps the chain alive to the end of the method, after the list has let
    // go of it. A chain that is not in the list is left alone.
    auto held = chain != nullptr ? getChainForNodeId (chain->getProcessorId()) : nullptr;

    if (held == nullptr || held.get() != chain)
        return;

    const auto name = chain->getStoredName();

    if (ask)
    {
        // The chain is held while the question is open, but it may leave the list meanwhile.
        if (! ModalPrompts::showOkCancel ({}, juce::translate ("Remove the signal chain ") + name + "?",
                                          juce::translate ("Do you want to remove ") + name + juce::translate (" from the project?"),
                                          juce::translate ("Yes"), juce::translate ("No")))
            return;

        if (getChainForNodeId (held->getProcessorId()) != held)
            return;
    }

    if (dataModule != nullptr)
        dataModule->deselectProcessor (chain);

    // Read while the chain still has its place; the renumbering at the end closes the gap from it.
    const auto order = chain->getChainOrder();

   #if JUCE_MODAL_LOOPS_PERMITTED
    // Lets messages that are already waiting, such as repaints, be handled while the plug-ins
    // still exist. Other code may run here too, so the chain's list position is looked up only
    // afterwards.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (50);
   #endif

    chain->removeAllPlugins();
    // The listeners are told while the chain is still in the list and the router, so they can look
    // it up one last time.
    addRemoveListeners.call ([chain] (ProcessorAddRemoveListener& l) { l.processorRemoved (chain); });

    for (int i = 0; i < chainList.size(); ++i)
    {
        if (chainList.getReference (i)->getProcessorId() == held->getProcessorId())
        {
            chainList.remove (i);
            break;
        }
    }

    if (auto* router = getRouter())
        router->removeNode (held->getProcessorId());

    // Closes the gap: when order 1 of 0, 1 and 2 goes, the chain at 2 moves to 1.
    for (auto& other : chainList)
        if (other->getChainOrder() > order)
            other->setChainOrder (other->getChainOrder() - 1);

    sendChangeMessage();
}

void ChainManager::removeAllChains()
{
    while (! chainList.isEmpty())
    {
        // Each pass takes the first entry afresh instead of iterating, because the list shrinks
        // inside the loop. The local copy keeps the chain alive until the pass ends. No
        // renumbering is needed, as no chain remains.
        auto chain = chainList.getFirst();

        addRemoveListeners.call ([&chain] (ProcessorAddRemoveListener& l) { l.processorRemoved (chain.get()); });

        if (auto* router = getRouter())
            router->removeNode (chain->getProcessorId());

        chain->removeAllPlugins();
        chainList.removeAllInstancesOf (chain);
    }

    sendChangeMessage();
}

std::shared_ptr<ProcessorChain> ChainManager::duplicateChain (ProcessorChain* chain)
{
    // Only a chain in this list is copied; null or a foreign chain gives an empty pointer.
    if (chain == nullptr || getChainForNodeId (chain->getProcessorId()).get() != chain)
        return {};

    juce::ValueTree buffer ("Buffer");
    chain->writeToValueTree (buffer);

    // The copy is built outside the list and the router, with the audio running: instantiating
    // its plug-ins may take long. It enters the model once it is complete.
    auto copy = makeChain (chain->getStoredName() + juce::translate ("Copy"));
    // The stored identity belongs to the source chain, which stays in the project, so the copy
    // must not take it over.
    copy->restoreFromValueTree (buffer, false, nullptr);
    enterChain (copy);

    // Group alignment sees only chains in the list. A copy restored in the time-align mode was
    // passed over until now, so the latency is worked out once it has entered.
    copy->updateLatency();
    copy->updateHostDisplay();
    sendChangeMessage();
    return copy;
}

//==============================================================================
void ChainManager::storeChains (juce::ValueTree& tree)
{
    // Storing into the same tree again would otherwise add a second set of chains.
    tree.removeAllChildren (nullptr);

    for (auto& chain : chainList)
    {
        juce::ValueTree child ("Chain");
        chain->writeToValueTree (child);
        tree.appendChild (child, nullptr);
    }
}

void ChainManager::restoreChains (const juce::ValueTree& tree, ProjectLoadLogger* log)
{
    // Both records describe a single load, so they are emptied even when the tree turns out to be
    // invalid.
    restoredIdChanges.clear();
    lastLoadCuts.clear();
    juce::StringArray changes;

    if (tree.isValid())
    {
        const auto numStored = tree.getNumChildren();
        // Chains already present use up room, since loading adds to the list. With a limit of 10,
        // 8 chains present and 5 stored, 2 are made and 3 left out; the lower bound of 0 covers a
        // list already over the limit.
        const auto numToMake = juce::jmin (numStored, juce::jmax (0, maxChainsPerProject - chainList.size()));

        if (numToMake < numStored)
        {
            lastLoadCuts.add (juce::String (numStored - numToMake) + " signal chains beyond the limit of "
                              + juce::String (maxChainsPerProject) + " per project were left out");
            juce::Logger::writeToLog ("ChainManager: " + lastLoadCuts[0]);
        }

        for (int i = 0; i < numToMake; ++i)
        {
            const auto child = tree.getChild (i);
            // Checked before the model sees it: channels beyond what the audio core supports.
            auto checked = child.createCopy();

            // Works on a deep copy: a plain ValueTree copy shares its data, and a change here
            // would reach the caller's tree.
            for (auto& change : StoredChainCheck::limitChannels (checked, AudioCore::maxChannels))
                changes.add (change);

            if (createChain ("tmp", true, checked, true, log) == nullptr)
                changes.add ("A stored chain could not be made and is missing.");
        }
    }

    if (! changes.isEmpty())
    {
        juce::Logger::writeToLog ("ChainManager: the stored chains were loaded with changes: " + changes.joinIntoString ("; "));

        // Either the logger or the user setting can silence the message box; the log entry above
        // is written in both cases. Chains cut by the limit are kept in lastLoadCuts and do not
        // appear in this message.
        const bool silentLoad = (log != nullptr && log->isSilentLoad())
                                || (dataModule != nullptr && dataModule->getSettings() != nullptr
                                    && dataModule->getSettings()->getBoolValue ("silentProjectLoad", false));

        if (! silentLoad)
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("Signal chains"),
                                            juce::translate ("The signal chains were loaded with these changes:") + "\n"
                                                + changes.joinIntoString ("\n"));
    }

    sendChangeMessage();
}

//==============================================================================
void ChainManager::addChain (std::shared_ptr<ProcessorChain> chain)
{
    // Takes a finished chain and ignores null or one already listed. Unlike enterChain it sets no
    // order number and adds no router node, so both stay as the caller left them.
    if (chain == nullptr || chainList.contains (chain))
        return;

    chainList.add (chain);
    std::shared_ptr<VnProcessorBase> processor = chain;
    addRemoveListeners.call ([&processor] (ProcessorAddRemoveListener& l) { l.processorAdded (processor); });
    sendChangeMessage();
}

/*
 * Creates, loads, replaces and removes the plug-ins of a project and finds processors by id. Two
 * lists are shared by the methods: one of plug-ins, and one of processors that chains join as
 * well, through the chain manager's listener calls. A plug-in from the menu or a project is
 * wrapped in a container, put into both lists and then registered, which gives it its id and its
 * chain or router node and tells the listeners. Loading adds settings and bus layout after that.
 * Removal tells the listeners first, then clears the lists, then the chain or router.
 */
#include "model/ProcessorManager.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/PatchContainer.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/DummyPlugin.h"
#include "model/MainContent.h"
#include "model/PluginChooser.h"
#include "model/PluginContainer.h"
#include "model/PluginInstanceDisposal.h"
#include "model/PluginSettingsClipboard.h"
#include "model/PluginSettingsContainer.h"
#include "model/PluginSettingsFile.h"
#include "model/PluginSnapshot.h"
#include "model/PluginTreeIds.h"
#include "model/PluginTypeManager.h"
#include "model/VnProcessorBase.h"
#include "model/processorSettingsContainer.h"
#include "project/ProjectLoadLogger.h"
#include "storage/StoredNumber.h"

namespace
{
    // Null without a model or an audio core. Callers then leave out the routing and carry on, so
    // plug-ins can be managed with no engine present.
    AudioEngine::Router* routerOf (DataModule* dataModule)
    {
        if (dataModule != nullptr)
            if (auto* core = dataModule->getAudioCore())
                return &core->getRouter();

        return nullptr;
    }

    PluginTypeManager* catalogueOf (DataModule* dataModule)
    {
        return dataModule != nullptr ? dataModule->getPluginTypeManager() : nullptr;
    }

    /** The description of a stored type that the catalogue does not know: names from the stored
        type name, the stored identifier as file or identifier, the format from the identifier up
        to its first "-". It only describes the placeholder; it is never loaded. */
    juce::PluginDescription describeUnknownType (const juce::String& typeId, const juce::String& typeName)
    {
        juce::PluginDescription description;
        description.name = typeName;
        description.descriptiveName = typeName;
        description.fileOrIdentifier = typeId;
        // For "VST3-Synth-1a2b3c4d-5f6e7d8c" the format is "VST3" and the unique id below becomes
        // 0x5f6e7d8c. An identifier without "-" is taken as the format name as a whole.
        description.pluginFormatName = typeId.containsChar ('-') ? typeId.upToFirstOccurrenceOf ("-", false, false) : typeId;

        // An identifier ends in "-<hash of the file>-<unique id>", both hexadecimal: the unique id
        // tells the same plug-in found at another place (its stored state is its own).
        const auto parts = juce::StringArray::fromTokens (typeId, "-", {});
        // With an empty identifier there are no parts and the index is -1, for which
        // juce::StringArray returns an empty string.
        const auto uid = parts[parts.size() - 1];

        // Four parts are the least a full identifier has; a name that itself contains "-" gives
        // more, and the last part is still the unique id. Eight hexadecimal digits are what fits
        // into 32 bits. If a test fails, the unique id keeps its default of 0.
        if (parts.size() >= 4 && uid.isNotEmpty() && uid.length() <= 8 && uid.containsOnly ("0123456789abcdefABCDEF"))
            description.uniqueId = uid.getHexValue32();

        return description;
    }

    /** A stored processor id that may be used again: a positive 32-bit value that no processor,
        chain or router node of the model has. 0 otherwise. */
    int usableStoredId (const juce::var& stored, const DataModule* model)
    {
        // Read as 64 bits so that the range test sees the whole number: 4294967297 is refused
        // here, whereas a direct conversion to int could turn it into 1 and hand out a wrong id.
        const auto value = (juce::int64) stored;

        if (value <= 0 || value > std::numeric_limits<int>::max())
            return 0;

        const auto id = (int) value;
        // Without a model there is nothing to collide with, and a value in range is taken as it
        // is.
        return model != nullptr && model->isProcessorIdUsed (id) ? 0 : id;
    }
}

//==============================================================================
ProcessorManager::ProcessorManager (DataModule* root)
    : dataModule (root),
      chainManager (std::make_unique<ChainManager> (root)),
      settingsClipboard (std::make_unique<PluginSettingsClipboard>())
{
    // From here on, chains that the chain manager adds or removes reach the processor list through
    // processorAdded and processorRemoved.
    chainManager->addListener (this);
}

ProcessorManager::~ProcessorManager()
{
    // Comes first so that the chain manager no longer calls into this object while its lists are
    // being emptied. The chain manager itself goes last: containers were given a plain pointer to
    // their chain, and the chains' owner is still there when the lists let go of them.
    chainManager->removeListener (this);
    settingsClipboard->clear();
    listeners.clear();
    plugins.clear();
    processors.clear();
    chainManager.reset();
}

//==============================================================================
double ProcessorManager::getDeviceSampleRate() const
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    const auto rate = core != nullptr ? core->getSampleRate() : 0.0;
    // Also covers a core that reports 0, as with no device open: a plug-in needs a usable rate
    // when it is created. The block size below falls back to 512 in the same way.
    return rate > 0.0 ? rate : 48000.0;
}

int ProcessorManager::getDeviceBlockSize() const
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    const auto size = core != nullptr ? core->getBufferSize() : 0;
    return size > 0 ? size : 512;
}

// Leaves the lists, the id and the listeners alone, so a caller can try a plug-in and drop it
// again without a trace; replacePlugin depends on that. No instance comes about when loading is
// not wanted, when there is no catalogue or when the catalogue fails, and each case leaves its
// reason in error. The result is null only if no placeholder was allowed.
std::shared_ptr<PluginContainer> ProcessorManager::makeContainer (const juce::PluginDescription& description,
                                                                  double sampleRate, int blockSize, juce::String& error,
                                                                  bool allowPlaceholder, bool tryLoading)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    if (! tryLoading)
        error = juce::translate ("The plugin is not in the list of scanned plugins") + ": "
              + description.name + " (" + description.pluginFormatName + ", " + description.fileOrIdentifier + ")";
    else if (auto* catalogue = catalogueOf (dataModule))
        instance = catalogue->createPluginInstance (description, sampleRate, blockSize, error);
    else
        error = juce::translate ("There is no plugin catalogue");

    bool isPlaceholder = false;

    if (instance == nullptr && allowPlaceholder)
    {
        instance = std::make_unique<DummyPlugin> (description);
        // The text stays set although a container is returned. Success is told by the returned
        // pointer, and a placeholder by its flag, not by an empty error.
        error = juce::translate ("Plugin could not be loaded: ") + error;
        isPlaceholder = true;
    }

    if (instance == nullptr)
        return {};

    auto container = std::make_shared<PluginContainer> (std::move (instance), dataModule);
    container->setPlaceholder (isPlaceholder ? 1 : 0);
    return container;
}

// Stops halfway compared with createPluginResolved: the container joins both lists but gets no id,
// chain or router node here, and no listener hears of it.
std::shared_ptr<PluginContainer> ProcessorManager::createPluginContainer (const juce::PluginDescription& description,
                                                                          double sampleRate, int blockSize,
                                                                          juce::String& error, bool allowPlaceholder)
{
    auto container = makeContainer (description, sampleRate, blockSize, error, allowPlaceholder, true);

    if (container != nullptr)
    {
        plugins.add (container);
        processors.add (container);
    }

    return container;
}

// Expects a container that is already in both lists, so that listeners can look it up by its id.
// Id 0 means that the user created the plug-in: it gets a new id, is resumed and is announced
// through newProcessorCreated. With any other id, a plug-in outside a chain stays suspended when
// this returns, and the caller resumes it once its settings are in place.
void ProcessorManager::registerNewPlugin (const std::shared_ptr<PluginContainer>& container,
                                          unsigned int processorId, ProcessorChain* chain)
{
    // A placeholder stands for a plug-in that could not be created: it is no recent plug-in.
    if (! container->isPlaceholder())
        if (auto* catalogue = catalogueOf (dataModule))
            catalogue->addToRecentPlugins (container->getPluginDescription());

    const bool isNew = processorId == 0;

    if (isNew)
        processorId = (unsigned int) newProcessorId (dataModule);

    const auto id = (int) processorId;
    // Set ahead of the chain, router and listener steps, which all identify the plug-in by this
    // id.
    container->setProcessorId (id);

    if (chain != nullptr)
    {
        // The caller inserts it into the chain.
        container->setParentChain (true, chain);
        container->setParentChainId (chain->getProcessorId());
    }
    else
    {
        // Keeps the plug-in from processing while its buses change and its node joins the router.
        container->setSuspended (true);

        if (auto* instance = container->getPlugin())
        {
            // The plug-in may refuse some buses, so the container takes over the layout read back
            // from it, not the one asked for. This happens before addNode, so the router meets a
            // container that matches its plug-in.
            instance->enableAllBuses();
            container->setBusesLayout (instance->getBusesLayout());
        }

        if (auto* router = routerOf (dataModule))
            router->addNode (container, id);
    }

    if (isNew)
    {
        container->setSuspended (false);
        listeners.call ([processorId] (ProcessorAddRemoveListener& l) { l.newProcessorCreated (processorId); });
    }

    std::shared_ptr<VnProcessorBase> processor = container;
    listeners.call ([&processor] (ProcessorAddRemoveListener& l) { l.processorAdded (processor); });
}

std::shared_ptr<PluginContainer> ProcessorManager::createPluginResolved (const juce::PluginDescription& description,
                                                                         unsigned int processorId, ProcessorChain* chain,
                                                                         bool allowPlaceholder, bool tryLoading)
{
    // lastError belongs to the latest attempt only; showLoadError reads it, so it has to be called
    // before another plug-in is created.
    lastError.clear();
    auto container = makeContainer (description, getDeviceSampleRate(), getDeviceBlockSize(), lastError,
                                    allowPlaceholder, tryLoading);

    if (container == nullptr)
        return {};

    // Both lists are filled before the registration, because listeners called from there may ask
    // for the plug-in by id.
    plugins.add (container);
    processors.add (container);
    registerNewPlugin (container, processorId, chain);
    return container;
}

std::shared_ptr<PluginContainer> ProcessorManager::createPlugin (const juce::PluginDescription& description,
                                                                 unsigned int processorId,
                                                                 ProcessorChain* chain,
                                                                 bool allowPlaceholder)
{
    return createPluginResolved (description, processorId, chain, allowPlaceholder, true);
}

//==============================================================================
void ProcessorManager::showLoadError (const juce::PluginDescription& description) const
{
    auto message = juce::translate ("The plugin ") + description.descriptiveName + juce::translate (" could not be loaded.") + "\n"
                 + lastError + "\n" + juce::translate ("Filename:") + description.fileOrIdentifier;

    // A VST3 plug-in can be a bundle folder: anything at the path counts as present.
    const auto& path = description.fileOrIdentifier;

    // The test for an absolute path comes first because juce::File expects one, while a
    // description can also hold an identifier that is no path. Such an identifier is reported as
    // missing too.
    if (! (juce::File::isAbsolutePath (path) && juce::File (path).exists()))
        message << "\n" << juce::translate ("The file is missing");

    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("Error loading plugin"), message);
}

void ProcessorManager::showAddPluginMenu (juce::Rectangle<int> screenArea)
{
    PluginChooser::show (catalogueOf (dataModule), screenArea,
                         [this] (juce::PluginDescription chosen) { addPluginFromMenu (chosen); });
}

// Id 0 asks for a new id and the announcement to the listeners. No placeholder is allowed here: a
// plug-in that fails to load is reported to the user and leaves nothing in the project, unlike one
// that a project file names.
std::shared_ptr<PluginContainer> ProcessorManager::addPluginFromMenu (const juce::PluginDescription& description)
{
    auto container = createPlugin (description, 0, nullptr, false);

    if (container == nullptr)
        showLoadError (description);

    return container;
}

//==============================================================================
void ProcessorManager::savePluginsAndChains (juce::ValueTree& root)
{
    juce::ValueTree standalone ("Plugins");

    for (auto& container : plugins)
    {
        // Plug-ins inside a chain are left to storeChains below; written here as well, they would
        // be stored as standalone plug-ins too. Both branches are appended even when they are
        // empty.
        if (container == nullptr || container->isPartOfChain())
            continue;

        juce::ValueTree tree ("Plugin");
        container->writeToValueTree (tree);
        standalone.appendChild (tree, nullptr);
    }

    root.appendChild (standalone, nullptr);

    juce::ValueTree chains ("Chains");
    chainManager->storeChains (chains);
    root.appendChild (chains, nullptr);
}

//==============================================================================
std::shared_ptr<PluginContainer> ProcessorManager::loadPlugin (const juce::ValueTree& tree, bool restoreBusLayout,
                                                               bool keepStoredId, ProcessorChain* chain,
                                                               ProjectLoadLogger* log)
{
    // Works from the stored id to the type, the container, its settings and at last its buses. The
    // result is null if the log says to skip this plug-in; a type that is unknown or fails to load
    // gives a placeholder. Outside a chain the plug-in has been suspended by registerNewPlugin,
    // and this method does not resume it itself: duplicatePlugin, for one, does so afterwards.
    const auto typeId = tree[PluginTree::pluginTypeId].toString();
    const auto typeName = tree[PluginTree::pluginTypeName].toString();

    // A stored id that is damaged or already taken would give two processors one id: such a
    // plug-in gets a new one. A valid id that was taken is noted, so that whatever the project
    // names the plug-in by can follow it.
    auto id = keepStoredId ? usableStoredId (tree[PluginTree::pluginUid], dataModule) : 0;
    // If the file says 7 and another processor already has 7, id is 0 at this point and 7 is
    // remembered here. The plug-in then gets a new id, say 12, and 7 -> 12 is recorded further
    // down. A copy, loaded without keeping its id, records nothing.
    const auto takenStoredId = keepStoredId && id == 0
                                 ? (int) StoredNumber::readId (tree[PluginTree::pluginUid], 1, std::numeric_limits<int>::max(), 0)
                                 : 0;

    // The new id is drawn here and not left to registerNewPlugin: passing 0 on would make the
    // loaded plug-in count as created by the user and send newProcessorCreated.
    if (id == 0)
        id = newProcessorId (dataModule);

    auto* catalogue = catalogueOf (dataModule);
    const auto knownType = catalogue != nullptr ? catalogue->getTypeForIdentifier (typeId) : nullptr;

    if (log != nullptr)
    {
        // Stands before the creation, so a plug-in that is to be skipped is never loaded; neither
        // a container nor a placeholder comes about for it.
        const auto step = "plugin " + typeName;
        log->logAction (step);

        if (log->shouldSkip (step))
            return {};
    }

    // Only a type of the known list is ever loaded; an unknown one gets the placeholder directly.
    const auto description = knownType != nullptr ? *knownType : describeUnknownType (typeId, typeName);
    // Tells two kinds of missing plug-in apart in the log entry: 0 for a type that the catalogue
    // does not know, 1 for a known type whose instance could not be created.
    const int typeFound = knownType != nullptr ? 1 : 0;

    // The last argument keeps an unknown type away from the catalogue altogether. Since a
    // placeholder is allowed, both kinds of failure still give a container that holds the
    // plug-in's place in the project.
    auto container = createPluginResolved (description, (unsigned int) id, chain, true, knownType != nullptr);

    if (container == nullptr)
        return {};

    if (takenStoredId > 0)
    {
        // Recorded once the plug-in exists, so a skipped one leaves no entry that points to an id
        // nobody has.
        restoredPluginIds.set (takenStoredId, id);
        juce::Logger::writeToLog ("ProcessorManager: the stored plug-in id " + juce::String (takenStoredId)
                                  + " is taken; the plug-in has the id " + juce::String (id));
    }

    if (container->isPlaceholder())
    {
        // Saved again, the placeholder names the plug-in the file named, with its state.
        container->setStoredPluginIdentifier (typeId);
        container->keepStoredPluginState (PluginSettingsContainer::findStoredSnapshot (tree));

        if (log != nullptr)
            log->addMissingPlugin ({ description, chain != nullptr ? chain->getName() : juce::String(), typeFound, id });
    }

    PluginSettingsContainer settings;
    settings.readPluginFromValueTree (tree);
    settings.applyTo (container.get(), keepStoredId);

    // The settings carry their own copy of the id: the container keeps the one it is known by.
    if (container->getProcessorId() != id)
        container->setProcessorId (id);

    // Follows the settings, so the stored layout has the last word on the buses. A tree without a
    // layout takes the second branch. If the caller passes false, the buses stay as they are by
    // now; duplicatePlugin does so for a plug-in that comes from a chain.
    if (restoreBusLayout)
    {
        const auto layout = tree.getChildWithName (PluginTree::bussesLayout);

        if (layout.isValid())
            container->readBusLayout (layout);
        else
            container->setMaximumChannelCounts();
    }

    return container;
}

// The recorded changes hold for one load. Left in place, an entry such as 7 -> 12 would also
// redirect an id 7 of the next project, where it may be right as stored.
void ProcessorManager::clearRestoredIdChanges()
{
    restoredPluginIds.clear();
    chainManager->clearRestoredIdChanges();
}

int ProcessorManager::findRestoredProcessorId (int storedId) const
{
    // Asked with contains first, because the map gives 0 for a key it lacks, and 0 is no processor
    // id. With 7 -> 12 recorded, 7 gives 12, while an id without an entry in either map comes back
    // unchanged.
    if (restoredPluginIds.contains (storedId))
        return restoredPluginIds[storedId];

    if (const auto& chainIds = chainManager->getRestoredIdChanges(); chainIds.contains (storedId))
        return chainIds[storedId];

    return storedId;
}

bool ProcessorManager::hasRestoredIdChanges() const
{
    return restoredPluginIds.size() > 0 || chainManager->getRestoredIdChanges().size() > 0;
}

// Copies by way of the stored form: the source is written to a tree and loaded from it, so the
// copy carries what a saved project would carry. The stored id is not kept, which gives the copy
// an id of its own.
std::shared_ptr<PluginContainer> ProcessorManager::duplicatePlugin (int processorId, int chainId)
{
    auto source = getPluginById (processorId);

    if (source == nullptr)
        return {};

    juce::ValueTree tree (PluginTree::pluginCopy);
    source->writeToValueTree (tree);

    // Chain id 0 means the chain that the source is in. If no chain is found, the copy stands
    // alone.
    if (chainId == 0)
        chainId = source->getParentChainId();

    auto targetChain = chainId != 0 ? chainManager->getChainForNodeId (chainId) : nullptr;
    auto copy = loadPlugin (tree, ! source->isPartOfChain(), false, targetChain.get(), nullptr);

    if (copy == nullptr)
        return {};

    // registerNewPlugin has told the copy its chain but leaves the insertion to the caller. A copy
    // outside a chain is still suspended, because loadPlugin registered it with an id other than
    // 0.
    if (targetChain != nullptr)
        targetChain->insertPlugin (copy, -1);
    else
        copy->setSuspended (false);

    return copy;
}

void ProcessorManager::showReplacePluginMenu (int processorId, juce::Rectangle<int> screenArea)
{
    // The callback keeps the id and not the plug-in, so a plug-in that goes while the menu is open
    // is not held alive; replacePlugin then finds nothing and returns null.
    PluginChooser::show (catalogueOf (dataModule), screenArea,
                         [this, processorId] (juce::PluginDescription chosen) { replacePlugin (processorId, chosen); });
}

// Puts a new container in the place of the old one under the same id, so whatever refers to the
// processor by id stays valid. Listeners see a removal followed by an addition. What the old
// plug-in knows (settings, place in the chain, connections) has to be gathered before
// removePlugin, since it is lost with it.
std::shared_ptr<PluginContainer> ProcessorManager::replacePlugin (int processorId, const juce::PluginDescription& description)
{
    // Remembered because the window is closed right below. True also means that there is a model,
    // which is why the code that depends on it uses dataModule without a check.
    const bool windowWasOpen = dataModule != nullptr && dataModule->isPluginWindowOpen (processorId);

    if (windowWasOpen)
    {
        dataModule->setPluginWindowVisible (processorId, false);

        // Lets the window close before its plug-in goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    const auto reopenWindow = [this, windowWasOpen, processorId]
    {
        if (windowWasOpen)
            dataModule->setPluginWindowVisible (processorId, true);
    };

    // Looked up after the message loop has run and not before: a message handled there may have
    // removed the plug-in.
    auto old = getPluginById (processorId);

    if (old == nullptr)
        return {};

    processorSettingsContainer captured;
    captured.captureFrom (old.get());

    // The new instance comes first: when it cannot be created, the old plug-in stays with its
    // routing and its place in the chain.
    lastError.clear();
    auto replacement = makeContainer (description, getDeviceSampleRate(), getDeviceBlockSize(), lastError, false, true);

    if (replacement == nullptr)
    {
        showLoadError (description);
        reopenWindow();
        return {};
    }

    auto* chain = old->isPartOfChain() ? old->getParentChain() : nullptr;
    // The place has to be read while the old plug-in is still in the chain. Inserting the new one
    // at the same index then keeps the order of processing.
    const auto chainIndex = chain != nullptr ? chain->indexOfPlugin (old.get()) : 0;
    auto* router = routerOf (dataModule);
    PatchContainer connections;

    if (chain == nullptr && router != nullptr)
    {
        // Read while the node still exists; removePlugin takes the node out of the router.
        router->getConnectionsOfNode (processorId, connections);
        router->getMidiConnectionsOfNode (processorId, connections);
    }

    // Has to come before the replacement gets the id: the removal drops the entries of plugins by
    // id, and with both under one id it would take the new plug-in out as well.
    removePlugin (old);
    // Gives up this method's own hold, so the old plug-in can go before the new one joins, unless
    // someone else still keeps it.
    old.reset();

    plugins.add (replacement);
    processors.add (replacement);
    // The id is not 0, so this counts as no new plug-in for the listeners, and outside a chain the
    // replacement stays suspended until its connections and settings are back.
    registerNewPlugin (replacement, (unsigned int) processorId, chain);

    // Needs the registration above: the connections can only be put back once the router has a
    // node with this id again.
    if (chain != nullptr)
        chain->insertPlugin (replacement, chainIndex);
    else if (router != nullptr)
        router->applyConnections (connections, nullptr, true, true, true);

    reopenWindow();

    // Asks for the holder of the id afresh. If a listener has removed the replacement in the
    // meantime, nothing is applied.
    if (auto now = getProcessorById (processorId))
        captured.applyTo (now.get(), true);

    if (chain == nullptr)
        replacement->setSuspended (false);

    return replacement;
}

// Unlike replacePlugin, this keeps the container and changes only the instance inside it, so id,
// chain place and router node stay and no listener is called. It goes through the placeholders
// that match the entry and reports each one replaced. When an instance cannot be created, that
// placeholder stays and onReplaced is not called for it.
void ProcessorManager::replacePluginInstances (const FailedPluginEntry& entry, const juce::PluginDescription& newDescription,
                                               std::function<void (int)> onReplaced)
{
    auto* catalogue = catalogueOf (dataModule);

    if (catalogue == nullptr)
        return;

    // A copy of the list, because onReplaced and the message handling of windows may add or remove
    // plug-ins during the loop; it also keeps each container alive until its turn is over.
    const auto candidates = plugins;

    for (auto& container : candidates)
    {
        if (! container->isPlaceholder())
            continue;

        const auto description = container->getPluginDescription();

        // File and descriptive name must both agree. Several placeholders can match one entry, for
        // instance when a project uses the same missing plug-in twice, and each of them is
        // replaced.
        if (description.fileOrIdentifier != entry.description.fileOrIdentifier
             || description.descriptiveName != entry.description.descriptiveName)
            continue;

        const auto id = container->getProcessorId();
        // The model needs no check here: a catalogue was found above, and it is reached through
        // the model.
        auto* windows = dataModule->getMainContent();
        const bool windowWasOpen = windows != nullptr && windows->isPluginWindowOpen (id);

        if (windowWasOpen)
            windows->hidePluginWindow (id);

        juce::MemoryBlock state;
        // Taken while the container still is a placeholder, whose kept state is given up just
        // before the swap.
        container->getStateInformation (state);

        // The container's own values come first, then the device's, then 48000 and 512. A
        // container that was never prepared and reports 0 thus still gives usable values.
        const auto rate = container->getSampleRate() > 0.0 ? container->getSampleRate() : getDeviceSampleRate();
        const auto blockSize = container->getBlockSize() > 0 ? container->getBlockSize() : getDeviceBlockSize();
        juce::String error;
        auto instance = catalogue->createPluginInstance (newDescription, rate, blockSize, error);

        if (instance != nullptr)
        {
            // No longer a placeholder before the swap, so that the new instance is checked
            // against the snapshots under its own identifier.
            container->setPlaceholder (0);
            container->setStoredPluginIdentifier ({});
            container->keepStoredPluginState ({});
            container->swapPluginInstance (instance);
            PluginInstanceDisposal::release (std::move (instance));

            // Stored state goes only to the same plug-in: another one starts from its defaults.
            const bool samePlugin = newDescription.pluginFormatName == description.pluginFormatName
                                     && newDescription.uniqueId == description.uniqueId;

            // Format and unique id decide, not the file: the same plug-in found in another folder
            // gets its state back. For an unknown type the unique id comes from
            // describeUnknownType; if the identifier had none, it is 0 and only a plug-in with
            // unique id 0 matches.
            if (samePlugin && state.getSize() > 0)
                container->setStateInformation (state.getData(), (int) state.getSize());

            if (! container->isPartOfChain())
                container->refreshChannels();

            if (onReplaced)
                onReplaced (id);
        }

        // Runs after a failure as well, so a window that was open comes back in either case. The
        // main content is fetched anew because onReplaced may have changed what is there.
        if (windowWasOpen)
            if (auto* stillThere = dataModule->getMainContent())
                stillThere->showPluginWindow (id);

        // instance now holds the placeholder, which goes here.
        instance.reset();
    }
}

//==============================================================================
void ProcessorManager::removePlugin (std::shared_ptr<PluginContainer> container)
{
    // The parameter is a shared pointer of its own, so the plug-in lives to the end of this method
    // even after the lists and the chain have dropped theirs.
    if (container == nullptr)
        return;

    container->setFeedbackOff (true);
    container->resetFeedbackQueue();

    // Called while the plug-in is still in the lists and in its chain or router, so a listener can
    // look it up by id and read its surroundings.
    listeners.call ([&container] (ProcessorAddRemoveListener& l) { l.processorRemoved (container.get()); });

    const auto id = container->getProcessorId();
    processors.removeAllInstancesOf (container);
    plugins.removeIf ([id] (const std::shared_ptr<PluginContainer>& p) { return p->getProcessorId() == id; });

    // A plug-in in a chain got no router node from registerNewPlugin, so it is taken out of its
    // chain and the router is left alone.
    if (container->isPartOfChain())
    {
        if (auto* chain = container->getParentChain())
            chain->removePlugin (container);
    }
    else if (auto* router = routerOf (dataModule))
    {
        router->removeNode (id);
    }
}

void ProcessorManager::removePluginById (int processorId)
{
    // An id that no plug-in has gives null, which removePlugin ignores.
    removePlugin (getPluginById (processorId));
}

void ProcessorManager::removeProcessorWithConfirmation (int processorId)
{
    juce::String name;

    // Only the name is carried over the question: the pointer ends with this statement, so the
    // open dialog does not keep the plug-in alive.
    if (auto plugin = getPluginById (processorId))
        name = plugin->getName();
    else
        return;

    // The manager lives as long as the model; the plug-in is looked up again by its id.
    const auto confirmed = ModalPrompts::showOkCancel ({}, juce::translate ("Remove plugin?"),
                                                       juce::translate ("Do you want to remove ") + name + juce::translate (" from the project?"),
                                                       "Yes", "No");

    // Looked up again: the plug-in may have gone while the question was open.
    if (confirmed)
        removePluginById (processorId);
}

void ProcessorManager::removeAllPlugins()
{
    while (! plugins.isEmpty())
    {
        // With three plug-ins, two should be left after a pass. If a listener put one back there
        // are three again, and the loop ends instead of running for ever.
        const auto before = plugins.size();
        removePlugin (plugins.getLast());

        // A listener that re-added it must not keep this loop going.
        if (plugins.size() >= before)
            break;
    }
}

//==============================================================================
void ProcessorManager::exportPluginSettings (int processorId)
{
    if (auto plugin = getPluginById (processorId))
        PluginSettingsFile::exportSettings (*plugin);
}

bool ProcessorManager::writePluginSettingsFile (int processorId, const juce::File& file)
{
    auto plugin = getPluginById (processorId);
    // False stands for an unknown id as well as for a file that could not be written.
    return plugin != nullptr && PluginSettingsFile::write (*plugin, file);
}

void ProcessorManager::importPluginSettings (int processorId)
{
    if (auto plugin = getPluginById (processorId))
        PluginSettingsFile::importSettings (*plugin);
}

bool ProcessorManager::readPluginSettingsFile (int processorId, const juce::File& file)
{
    auto plugin = getPluginById (processorId);
    return plugin != nullptr && PluginSettingsFile::read (*plugin, file);
}

void ProcessorManager::copyPluginSettings (int processorId)
{
    if (auto plugin = getPluginById (processorId))
        settingsClipboard->copy (*plugin);
}

bool ProcessorManager::hasCopiedSettings() const noexcept
{
    return settingsClipboard->hasSettings();
}

void ProcessorManager::pastePluginSettings (int processorId)
{
    if (! settingsClipboard->hasSettings())
        return;

    if (auto plugin = getPluginById (processorId))
        settingsClipboard->paste (*plugin);
}

//==============================================================================
std::shared_ptr<PluginContainer> ProcessorManager::getPluginById (int processorId) const
{
    // Entries are used without a null test, here and in most loops over the lists, so nothing null
    // may be added to them. The returned shared pointer keeps the plug-in alive for the caller
    // even if it is removed meanwhile.
    for (auto& p : plugins)
        if (p->getProcessorId() == processorId)
            return p;

    return {};
}

std::shared_ptr<VnProcessorBase> ProcessorManager::getProcessorById (int processorId) const
{
    // Finds chains as well as plug-ins, because this list also receives what the chain manager
    // adds.
    for (auto& p : processors)
        if (p->getProcessorId() == processorId)
            return p;

    return {};
}

bool ProcessorManager::isProcessorIdUsed (int processorId) const
{
    return getProcessorById (processorId) != nullptr;
}

bool ProcessorManager::isProcessorIsolated (int processorId) const
{
    auto processor = getProcessorById (processorId);
    return processor != nullptr && processor->isIsolated();
}

juce::Array<PluginContainer*> ProcessorManager::getPluginsByControllableType (const juce::String& type) const
{
    // The pointers own nothing: they hold only as long as the plug-ins stay in the project, so
    // they should not be kept beyond the current call.
    juce::Array<PluginContainer*> result;

    for (auto& p : plugins)
        if (p->getControllableType() == type)
            result.add (p.get());

    return result;
}

int ProcessorManager::getNextProcessorId (int processorId) const      { return getAdjacentProcessorId (processorId, 1); }
int ProcessorManager::getPreviousProcessorId (int processorId) const  { return getAdjacentProcessorId (processorId, -1); }

// Stays among processors of one kind: the neighbour of a chain is a chain, that of a plug-in a
// plug-in. It returns 0 for an unknown id, for other kinds and past either end; there is no
// wrap-around.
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

            // For plug-ins with the ids 4, 9 and 6 in this order, the one after 9 is 6. After 6
            // the index is 3 and before 4 it is -1; juce::Array answers both with a null pointer,
            // which becomes 0.
            const auto neighbour = plugins[position + step];
            return neighbour != nullptr ? neighbour->getProcessorId() : 0;
        }

        default:
            return 0;
    }
}

//==============================================================================
void ProcessorManager::releaseAllHeldNotes()
{
    for (auto& p : plugins)
        p->requestNoteRelease();
}

void ProcessorManager::resetAllMeters()
{
    for (auto& p : processors)
        p->resetClipFlags();
}

void ProcessorManager::setListenExclusive (int processorId, bool on)
{
    // Works on a copy, so a listen change that alters the list cannot disturb the loop. One pass
    // sets the chosen processor and clears the others; with on false it clears them all, the
    // chosen one included.
    const auto all = processors;

    for (auto& p : all)
        p->setListenState (on && p->getProcessorId() == processorId);
}

void ProcessorManager::setMidiMuteOfOthers (int processorId, bool mute)
{
    auto processor = getProcessorById (processorId);

    if (processor == nullptr)
        return;

    // The others are those on the same level. For a plug-in in a chain they are its companions in
    // that chain; for a processor outside chains they are the standalone plug-ins and the chains
    // themselves, not the plug-ins inside those.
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

void ProcessorManager::setProcessorParameter (int processorId, int parameterId, const juce::var& value, bool toggle, bool feedback)
{
    auto processor = getProcessorById (processorId);

    if (processor == nullptr)
        return;

    // With toggle set, value is not looked at: a bypassed processor becomes active whatever was
    // sent. Without it, value is read as on or off. Gains and selection do not go through here, so
    // toggle has no effect on them.
    const auto switchState = [&] (bool current) { return toggle ? ! current : (bool) value; };

    switch (parameterId)
    {
        case VnProcessorBase::enableProcessingId:
            processor->setProcessingEnabled (switchState (processor->isProcessingEnabled()), feedback);
            break;

        case VnProcessorBase::bypassProcessingId:
            processor->setBypassed (switchState (processor->isBypassed()), feedback);
            break;

        case VnProcessorBase::audioMuteId:
            processor->setAudioMute (switchState (processor->isAudioMuted()), feedback);
            break;

        case VnProcessorBase::midiMuteId:
            processor->setMidiMute (switchState (processor->isMidiMuted()), feedback, false);
            break;

        case VnProcessorBase::inputGainId:
            processor->setInputGain ((float) value, feedback);
            break;

        case VnProcessorBase::outputGainId:
            processor->setOutputGain ((float) value, feedback);
            break;

        case VnProcessorBase::isolateId:
            processor->setIsolated (switchState (processor->isIsolated()), feedback);
            break;

        // Selects whatever value says; there is no deselecting through this parameter.
        case VnProcessorBase::selectId:
            if (dataModule != nullptr)
                dataModule->selectProcessor (processor.get());
            break;

        case VnProcessorBase::listenId:
            processor->setListen (switchState (processor->isListenActive()), feedback);
            break;

        // The window belongs to the model and not to the processor, so it is addressed by id, and
        // feedback is not passed on.
        case PluginContainer::pluginWindowId:
            if (dataModule != nullptr)
                dataModule->setPluginWindowVisible (processorId, switchState (dataModule->isPluginWindowOpen (processorId)));
            break;

        default:
            break;
    }
}

//==============================================================================
void ProcessorManager::addProcessorListener (ProcessorAddRemoveListener* listener)
{
    // juce::ListenerList takes a listener only once, so registering it again does not double its
    // calls.
    if (listener != nullptr)
        listeners.add (listener);
}

void ProcessorManager::removeProcessorListener (ProcessorAddRemoveListener* listener)
{
    listeners.remove (listener);
}

// Reached from the chain manager, for chains. Plug-ins are put into the list by the methods that
// create them and would stand in it twice if they came through here too. The call is not passed on
// to this object's own listeners.
void ProcessorManager::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor != nullptr)
        processors.add (processor);
}

void ProcessorManager::processorRemoved (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Copied first, because the list may hold the last reference and the processor could go while
    // its entry is being removed.
    const auto id = processor->getProcessorId();
    processors.removeIf ([id] (const std::shared_ptr<VnProcessorBase>& p) { return p->getProcessorId() == id; });
}

void ProcessorManager::processorSelected (unsigned int processorId)
{
    // The conversion loses nothing for ids of this program, which are positive ints. An id whose
    // processor has gone is ignored.
    if (auto processor = getProcessorById ((int) processorId))
        processor->setSelected (true);
}

void ProcessorManager::processorDeselected (unsigned int processorId)
{
    if (auto processor = getProcessorById ((int) processorId))
        processor->setSelected (false);
}

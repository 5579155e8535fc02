#include "ui/plugins/PluginWindowManager.h"

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginPictureStore.h"
#include "model/ProcessorManager.h"
#include "model/SnapshotListBase.h"
#include "storage/StoredFileReader.h"
#include "ui/panels/PluginNavigator.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"

namespace
{
    const juce::Identifier windowManagerTreeType ("WindowManager");
    const juce::Identifier windowManagerViewSetType ("ViewSet");
    const juce::Identifier storedViewSetIdKey ("storedViewSetId");
    const juce::Identifier navigatorOpennessProperty ("navigatorOpenness");

    /** The model's settings store, else the program's. */
    auto* windowManagerSettings (const DataModule* model)
    {
        return model != nullptr && model->getContext().settings != nullptr ? model->getContext().settings : appProperties;
    }

    bool readWindowManagerSetting (const DataModule* model, const juce::Identifier& key, bool defaultValue)
    {
        auto* settings = windowManagerSettings (model);
        return settings != nullptr ? settings->getBoolValue (key, defaultValue) : defaultValue;
    }
}

//==============================================================================
PluginWindowManager::PluginWindowManager (DataModule* root)
    : dataModule (root),
      thumbnails (std::make_unique<PluginThumbnailGenerator> (windowManagerSettings (root)))
{
    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
    {
        selection.addListener (processors);
        processorEvents.emplace (*processors, *this, &ProcessorManager::addProcessorListener,
                                 &ProcessorManager::removeProcessorListener);
    }
}

PluginWindowManager::~PluginWindowManager()
{
    detachFromModel();
    stopTimer();
    currentViewSet = nullptr;
    viewSets.clear();
}

void PluginWindowManager::detachFromModel()
{
    if (! processorEvents.has_value())
        return;

    if (auto* processors = processorEvents->getBroadcaster())
        selection.removeListener (processors);

    processorEvents.reset();
}

//==============================================================================
void PluginWindowManager::selectProcessor (unsigned int processorId)
{
    if (processorId == 0)
        selection.deselectAll();
    else
        selection.selectOnly (processorId);
}

bool PluginWindowManager::selectFirstWhenNothingSelected()
{
    if (getSelectedProcessorId() != 0)
        return false;

    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    if (processors != nullptr && ! processors->getProcessors().isEmpty())
        selectProcessor ((unsigned int) processors->getProcessors().getFirst()->getProcessorId());

    return true;
}

void PluginWindowManager::selectNextChain()       { stepChain (true); }
void PluginWindowManager::selectPreviousChain()   { stepChain (false); }

void PluginWindowManager::stepChain (bool forwards)
{
    if (selectFirstWhenNothingSelected())
        return;

    auto* processors = dataModule->getProcessorManager();
    const auto id = (int) getSelectedProcessorId();
    auto processor = processors->getProcessorById (id);

    if (processor == nullptr)
        return;

    if (processor->getProcessorType() == VnProcessorBase::chain)
    {
        auto* chains = processors->getChainManager();
        selectProcessor ((unsigned int) (forwards ? chains->getNextChainId (id) : chains->getPreviousChainId (id)));
    }
    else if (processor->isPartOfChain())
    {
        selectProcessor ((unsigned int) processor->getParentChainId());
    }
}

void PluginWindowManager::selectNextPlugin()       { stepPlugin (true); }
void PluginWindowManager::selectPreviousPlugin()   { stepPlugin (false); }

void PluginWindowManager::stepPlugin (bool forwards)
{
    if (selectFirstWhenNothingSelected())
        return;

    auto* processors = dataModule->getProcessorManager();
    auto* chains = processors->getChainManager();
    const auto id = (int) getSelectedProcessorId();
    auto processor = processors->getProcessorById (id);

    if (processor == nullptr)
        return;

    // From a chain both steps go to its first plug-in.
    if (processor->getProcessorType() == VnProcessorBase::chain)
    {
        auto chain = chains->getChainForNodeId (id);
        selectProcessor (chain != nullptr ? (unsigned int) chain->getNextPluginId (0) : 0u);
        return;
    }

    if (processor->isPartOfChain())
    {
        auto chain = chains->getChainForNodeId (processor->getParentChainId());

        if (chain == nullptr)
            return;

        if (forwards)
        {
            selectProcessor ((unsigned int) chain->getNextPluginId (id));
        }
        else
        {
            const auto previous = chain->getPreviousPluginId (id);
            selectProcessor ((unsigned int) (previous != 0 ? previous : chain->getProcessorId()));
        }

        return;
    }

    selectProcessor ((unsigned int) (forwards ? processors->getNextProcessorId (id)
                                              : processors->getPreviousProcessorId (id)));
}

//==============================================================================
ViewSet* PluginWindowManager::getOrMakeCurrentViewSet()
{
    if (currentViewSet == nullptr)
    {
        if (viewSets.isEmpty())
            viewSets.add (new ViewSet ("View Set 1", this))->setId (1);

        currentViewSet = viewSets.getFirst();
    }

    return currentViewSet;
}

bool PluginWindowManager::isWindowOpen (int processorId) const
{
    return currentViewSet != nullptr && currentViewSet->isWindowOpen ((unsigned int) processorId);
}

void PluginWindowManager::showWindow (int processorId, bool select)
{
    windowsHidden = false;
    getOrMakeCurrentViewSet()->showWindow ((unsigned int) processorId);

    if (select)
        selection.selectOnly ((unsigned int) processorId);

    sendChangeMessage();
}

void PluginWindowManager::hideWindow (int processorId)
{
    getOrMakeCurrentViewSet()->setWindowVisible ((unsigned int) processorId, false);
    sendChangeMessage();
}

void PluginWindowManager::toggleWindow (int processorId)
{
    if (processorId == 0)
        return;

    getOrMakeCurrentViewSet()->setWindowVisible ((unsigned int) processorId, ! isWindowOpen (processorId));
    sendChangeMessage();
}

void PluginWindowManager::showAllWindows()
{
    windowsHidden = false;
    getOrMakeCurrentViewSet()->showAllWindows();
    sendChangeMessage();
}

void PluginWindowManager::hideAllWindows()
{
    windowsHidden = true;
    getOrMakeCurrentViewSet()->closeAllWindows();
    sendChangeMessage();
}

void PluginWindowManager::toggleAllWindows()
{
    if (windowsHidden)
        showAllWindows();
    else
        hideAllWindows();
}

void PluginWindowManager::centreWindow (int processorId)
{
    auto* set = getOrMakeCurrentViewSet();
    set->setWindowVisible ((unsigned int) processorId, true);
    set->centreWindow ((unsigned int) processorId);
}

PluginHeaderWindow* PluginWindowManager::getWindow (int processorId) const
{
    return currentViewSet != nullptr ? currentViewSet->getWindow ((unsigned int) processorId) : nullptr;
}

void PluginWindowManager::sendAllToBack()
{
    if (currentViewSet != nullptr)
        currentViewSet->sendAllToBack();

    if (auto* mainWindow = getMainWindow())
        mainWindow->toFront (true);
}

void PluginWindowManager::bringAllToFront()
{
    if (currentViewSet != nullptr)
        currentViewSet->bringAllToFront();
}

juce::Component* PluginWindowManager::getMainWindow() const
{
    auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr;
    return ui != nullptr ? ui->getTopLevelComponent() : nullptr;
}

bool PluginWindowManager::canHaveWindow (unsigned int processorId) const
{
    if (processorId == 0 || dataModule == nullptr)
        return false;

    auto* manager = dataModule->getProcessorManager();

    if (manager != nullptr && manager->getPluginById ((int) processorId) != nullptr)
        return true;

    if (manager != nullptr && manager->getChainManager()->getChainForNodeId ((int) processorId) != nullptr)
        return false;

    return dataModule->getAudioCore() == nullptr || ! dataModule->getAudioCore()->getRouter().hasNode ((int) processorId);
}

bool PluginWindowManager::findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const
{
    for (auto* set : viewSets)
        if (set->findStoredBounds (processorId, position, size))
            return true;

    return false;
}

juce::Point<int> PluginWindowManager::getMainWindowCentre() const
{
    auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr;

    if (ui == nullptr)
        return {};

    const auto bounds = ui->getScreenBounds();
    return { bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2 };
}

void PluginWindowManager::showProcessorMenu (int processorId, juce::Component* target)
{
    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
    auto processor = processors != nullptr ? processors->getProcessorById (processorId) : nullptr;

    if (processor == nullptr)
        return;

    if (processor->getProcessorType() == VnProcessorBase::chain)
        processors->getChainManager()->showChainSettings (processorId);
    else if (auto* plugin = dynamic_cast<PluginContainer*> (processor.get()))
        plugin->showContextMenu (target);
}

juce::Image PluginWindowManager::loadThumbnailImage (const juce::PluginDescription& description)
{
    return PluginPictureStore::readCached (description);
}

void PluginWindowManager::updateThumbnail (int processorId)
{
    requestThumbnail (processorId, true);
}

void PluginWindowManager::requestThumbnail (int processorId, bool force)
{
    auto* header = getWindow (processorId);

    if (header == nullptr)
        return;

    // The picture is of the plug-in's editor, without the bar.
    auto* window = header->getUIWindow() != nullptr ? static_cast<juce::Component*> (header->getUIWindow())
                                                    : static_cast<juce::Component*> (header);
    thumbnails->requestThumbnail (window, header->getPluginDescription(), force);
}

//==============================================================================
void PluginWindowManager::drawUnusedViewSetId (ViewSet& set) const
{
    // Ids are random: one that another set has already is drawn again, so that a recall by id
    // (view-set cues, workspaces) never finds two sets.
    const auto isTaken = [this, &set]
    {
        for (auto* other : viewSets)
            if (other != &set && other->getId() == set.getId())
                return true;

        return false;
    };

    while (isTaken())
        set.setId (newProcessorId());
}

ViewSet* PluginWindowManager::addViewSet (bool recall)
{
    auto* set = viewSets.add (new ViewSet ({}, this));
    drawUnusedViewSetId (*set);

    if (recall)
        recallViewSetById (set->getId());

    set->setName ("View Set " + juce::String (viewSets.size()));
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    return set;
}

ViewSet* PluginWindowManager::addViewSet (const juce::String& name)
{
    auto* set = viewSets.add (new ViewSet (name, this));
    drawUnusedViewSetId (*set);
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    return set;
}

ViewSet* PluginWindowManager::duplicateViewSet (ViewSet* source)
{
    if (source == nullptr || ! viewSets.contains (source))
        return nullptr;

    auto* copy = addViewSet (false);

    juce::ValueTree stored ("storedViewSet");
    source->saveToValueTree (stored);
    copy->restoreFromValueTree (stored, false, false);
    copy->setName (source->getName() + " Copy");

    sendChangeMessage();
    recallViewSetById (copy->getId());
    return copy;
}

void PluginWindowManager::recallViewSet (int index)
{
    if (index == -1)
        index = 0;
    else if (index == viewSets.size())
        index = viewSets.size() - 1;

    auto* next = viewSets[index];

    if (next == nullptr || next == currentViewSet)
        return;

    if (auto* previous = currentViewSet)
    {
        const auto selected = selection.getFirstSelectedId();
        previous->setSelectedProcessorId (selected);

        if (selected != 0)
            selection.deselectAll();

        next->takeOverWindows (*previous);
        previous->closeAllWindows();
    }

    currentViewSet = next;

    if (next->getSelectedProcessorId() != 0)
        selection.selectOnly (next->getSelectedProcessorId());

    next->showAllWindows();

    sendChangeMessage();
    sendActionMessage ("ViewSetRecalled");
    windowsHidden = false;
}

void PluginWindowManager::recallViewSetById (int viewSetId)
{
    for (int i = 0; i < viewSets.size(); ++i)
        if (viewSets.getUnchecked (i)->getId() == viewSetId)
            recallViewSet (i);
}

ViewSet* PluginWindowManager::recallStoredViewSet (int viewSetId, const juce::ValueTree& stored)
{
    if (! stored.isValid() || ! stored.hasProperty (storedViewSetIdKey))
        return nullptr;

    for (auto* set : viewSets)
    {
        if (set->getId() == viewSetId)
        {
            recallViewSetById (viewSetId);
            set->restoreFromValueTree (stored, true, true);
            sendChangeMessage();
            return set;
        }
    }

    auto* rebuilt = viewSets.add (new ViewSet ({}, this));
    rebuilt->restoreFromValueTree (stored, false, true);
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    recallViewSet (viewSets.size() - 1);
    return rebuilt;
}

void PluginWindowManager::removeViewSet (ViewSet* set)
{
    const auto index = viewSets.indexOf (set);

    if (index >= 0)
    {
        if (set == currentViewSet)
            recallViewSet (index > 0 ? index - 1 : index + 1);

        if (viewSets.size() > 1)
        {
            if (set == currentViewSet)
                currentViewSet = nullptr;

            viewSets.removeObject (set);
        }
    }

    sendChangeMessage();
    sendActionMessage ("ViewSetRemoved");
}

void PluginWindowManager::renameViewSet (ViewSet* set, const juce::String& newName)
{
    if (set == nullptr || ! viewSets.contains (set))
        return;

    set->setName (newName);
    sendChangeMessage();
    sendActionMessage ("ViewSetRename");
}

void PluginWindowManager::moveViewSet (ViewSet* set, int newIndex)
{
    const auto index = viewSets.indexOf (set);

    if (! juce::isPositiveAndBelow (newIndex, viewSets.size()))
        newIndex = viewSets.size() - 1;

    if (index >= 0 && index != newIndex)
        viewSets.move (index, newIndex);

    sendChangeMessage();
}

void PluginWindowManager::clearViewSets (bool notify)
{
    currentViewSet = nullptr;
    viewSets.clear();

    addViewSet (false);
    recallViewSet (0);

    if (notify)
    {
        sendChangeMessage();
        sendActionMessage ("ViewSetsClear");
    }
}

//==============================================================================
void PluginWindowManager::saveToValueTree (juce::ValueTree& tree) const
{
    for (auto* set : viewSets)
    {
        juce::ValueTree entry (windowManagerViewSetType);
        set->saveToValueTree (entry);
        tree.appendChild (entry, nullptr);
    }

    saveNavigatorOpenness (tree);
}

void PluginWindowManager::restoreFromValueTree (const juce::ValueTree& storedTree)
{
    if (! storedTree.hasType (windowManagerTreeType))
        return;

    auto tree = storedTree;

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
        processors != nullptr && processors->hasRestoredIdChanges())
    {
        tree = storedTree.createCopy();
        ViewSet::remapStoredProcessorIds (tree, [processors] (int id) { return processors->findRestoredProcessorId (id); });
    }

    int index = 0;

    for (const auto& entry : tree)
    {
        if (! entry.hasType (windowManagerViewSetType))
            continue;

        auto* set = index < viewSets.size() ? viewSets.getUnchecked (index)
                                            : viewSets.add (new ViewSet ({}, this));
        set->restoreFromValueTree (entry, false, true);
        ++index;
    }

    // The stored sets are all there is: sets beyond them belong to no stored state.
    if (index > 0)
    {
        if (viewSets.indexOf (currentViewSet) >= index)
            recallViewSet (0);

        for (int i = viewSets.size(); --i >= index;)
        {
            viewSets.getUnchecked (i)->closeAllWindows();
            viewSets.remove (i);
        }
    }

    restoreNavigatorOpenness (tree);

    sendChangeMessage();
}

void PluginWindowManager::setPluginNavigator (PluginNavigator* navigator)
{
    pluginNavigator = navigator;

    if (pluginNavigator != nullptr)
        if (auto state = readNavigatorOpenness (false))
            pluginNavigator->getList().restoreOpennessStateLater (std::move (state));
}

std::unique_ptr<juce::XmlElement> PluginWindowManager::readNavigatorOpenness (bool reportRefusal) const
{
    if (navigatorOpenness.isEmpty())
        return {};

    // The text comes from a project file or a peer: it is read as the program's plain XML only,
    // so a document type, entities or deep nesting in it cannot hang or crash the load.
    PlainXmlParser::Limits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    juce::String error;
    auto state = StoredFileReader::parseXmlText (navigatorOpenness, error, limits);

    if (state == nullptr && reportRefusal)
        juce::Logger::writeToLog ("The navigator's open folders stored in the project were not used: " + error);

    return state;
}

void PluginWindowManager::saveNavigatorOpenness (juce::ValueTree& tree) const
{
    auto text = navigatorOpenness;

    if (pluginNavigator != nullptr)
    {
        const auto state = pluginNavigator->getList().saveOpennessState();
        text = state != nullptr ? state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }

    tree.setProperty (navigatorOpennessProperty, text, nullptr);
}

void PluginWindowManager::restoreNavigatorOpenness (const juce::ValueTree& tree)
{
    navigatorOpenness = tree.getProperty (navigatorOpennessProperty).toString();

    auto state = readNavigatorOpenness (true);

    if (pluginNavigator != nullptr && state != nullptr)
        pluginNavigator->getList().restoreOpennessStateLater (std::move (state));
}

juce::ValueTree PluginWindowManager::getViewSetsStructure() const
{
    juce::ValueTree structure ("ViewSetsStructure");

    for (int i = 0; i < viewSets.size(); ++i)
    {
        juce::ValueTree entry (windowManagerViewSetType);
        entry.setProperty ("name", viewSets.getUnchecked (i)->getName(), nullptr);
        entry.setProperty ("id", (juce::int64) viewSets.getUnchecked (i)->getId(), nullptr);
        entry.setProperty ("index", i, nullptr);
        structure.appendChild (entry, nullptr);
    }

    return structure;
}

//==============================================================================
void PluginWindowManager::processorRemoved (VnProcessorBase* processor)
{
    // Chains are deselected by the model itself.
    if (dynamic_cast<PluginContainer*> (processor) == nullptr)
        return;

    selection.deselectAll();

    // A plug-in removed before its new window opened gets none.
    if (pendingProcessorId == (unsigned int) processor->getProcessorId())
    {
        stopTimer();
        pendingProcessorId = 0;
    }

    for (auto* set : viewSets)
        set->removeProcessor (processor);

    selection.deselectAll();

    // The panels drop the plug-in before it is destroyed.
    selection.sendSynchronousChangeMessage();
}

void PluginWindowManager::newProcessorCreated (unsigned int processorId)
{
    if (! readWindowManagerSetting (dataModule, SettingsKeys::openPluginWindowWhenAdding, true))
        return;

    pendingProcessorId = processorId;
    startTimer (500);
}

void PluginWindowManager::timerCallback()
{
    if (pendingProcessorId == 0)
    {
        stopTimer();
        return;
    }

    // A window opened now would stand above a modal dialog (or menu) the user has opened
    // meanwhile and cover it: X11 without a window manager, or with one that maps new windows
    // on top, never raises the dialog again. The window waits until nothing is modal.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        startTimer (100);
        return;
    }

    stopTimer();

    showWindow ((int) pendingProcessorId, false);

    if (readWindowManagerSetting (dataModule, SettingsKeys::createPluginImages, false))
        requestThumbnail ((int) pendingProcessorId, false);
}

//==============================================================================
void PluginWindowManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ toggleSelectedWindowCommand,
                         toggleProcessingCommand, toggleBypassCommand, toggleAudioMuteCommand, toggleMidiMuteCommand, toggleIsolateCommand,
                         updateActiveSnapshotCommand, createSnapshotCommand, renameActiveSnapshotCommand,
                         addViewSetCommand, toggleWindowsCommand, sendAllToBackCommand, bringAllToFrontCommand,
                         selectNextChainCommand, selectPreviousChainCommand, selectNextPluginCommand, selectPreviousPluginCommand });

    for (int n = 0; n < 10; ++n)
        commands.add (firstRecallCommand + n);
}

void PluginWindowManager::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    struct Entry { juce::CommandID id; const char* name; const char* description; const char* category; int key; int modifiers; };

    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    constexpr auto windowsCategory = "Plugin Windows";
    constexpr auto selectedCategory = "Selected Plugin";

    static const Entry entries[] = {
        { toggleSelectedWindowCommand, "Show/Hide selected plugin", "Show/Hide selected plugin's editor", windowsCategory, 'e', ctrl },
        { toggleWindowsCommand, "Toggle Plugin Windows", "Show or hide all the plugin windows in the current View Set", windowsCategory, 't', ctrl },
        { sendAllToBackCommand, "Send all to back", "Make all the plugin windows go behind other windows", windowsCategory, 0, 0 },
        { bringAllToFrontCommand, "Send all to front", "Bring all the plugin windows to the foreground", windowsCategory, 0, 0 },
        { updateActiveSnapshotCommand, "Update Active Snapshot", "Update the active snapshot of the selected plugin", selectedCategory, 'u', ctrl },
        { renameActiveSnapshotCommand, "Rename Active Snapshot", "Rename the active snapshot of the selected plugin", selectedCategory, 0, 0 },
        { createSnapshotCommand, "Create New Plugin Snapshot", "Create a new plugin snapshot with the current settings of the selected plugin", selectedCategory, 'm', ctrlShift },
        { selectNextChainCommand, "Select Next Chain", "Select the next chain", windowsCategory, juce::KeyPress::downKey, ctrl },
        { selectPreviousChainCommand, "Select Previous Chain", "Select the chain above", windowsCategory, juce::KeyPress::upKey, ctrl },
        { selectNextPluginCommand, "Select Next Plugin", "Select Next Plugin", windowsCategory, juce::KeyPress::rightKey, ctrl },
        { selectPreviousPluginCommand, "Select Previous Plugin", "Select Previous Plugin", windowsCategory, juce::KeyPress::leftKey, ctrl },
        { toggleProcessingCommand, "Enable Processing on selected plugin", "Enable/Disable processing on selected plugin", selectedCategory, 0, 0 },
        { toggleBypassCommand, "Enable Bypass on selected plugin", "Enable/Disable bypass on selected plugin", selectedCategory, 0, 0 },
        { toggleAudioMuteCommand, "Enable Audio Mute on selected plugin", "Enable/Disable Audio Mute on selected plugin", selectedCategory, 0, 0 },
        { toggleMidiMuteCommand, "Enable MIDI Mute on selected plugin", "Enable/Disable MIDI Mute on selected plugin", selectedCategory, 0, 0 },
        { toggleIsolateCommand, "Enable ISO-Mode on selected plugin", "Enable/Disable ISO-Mode on selected plugin", selectedCategory, 0, 0 },
        { addViewSetCommand, "Add a new ViewSet", "Create a new ViewSet. A ViewSet can save and recall the position and visibility of plugin windows", selectedCategory, 'm', ctrlShift },
    };

    for (const auto& entry : entries)
    {
        if (entry.id != commandId)
            continue;

        info.setInfo (entry.name, entry.description, entry.category, 0);

        if (entry.key != 0)
            info.addDefaultKeypress (entry.key, entry.modifiers);

        return;
    }

    if (commandId >= firstRecallCommand && commandId < firstRecallCommand + 10)
    {
        const auto n = (int) (commandId - firstRecallCommand) + 1;
        info.setInfo ("Recall View Set " + juce::String (n), "Recall The Settings Of View Set #" + juce::String (n), "View Sets", 0);
        info.addDefaultKeypress ('0' + (n % 10), ctrl);
    }
}

bool PluginWindowManager::perform (const InvocationInfo& info)
{
    const auto commandId = info.commandID;

    if (commandId >= firstRecallCommand && commandId < firstRecallCommand + 10)
    {
        const auto index = (int) (commandId - firstRecallCommand);

        if (index < viewSets.size())
            recallViewSet (index);

        return true;
    }

    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
    const auto selectedId = (int) getSelectedProcessorId();

    // The snapshot commands act on a selected plug-in only; a chain or nothing is no error.
    const auto withSnapshots = [processors, selectedId] (auto&& action)
    {
        if (auto plugin = processors != nullptr ? processors->getPluginById (selectedId) : nullptr)
            if (auto* snapshots = plugin->getSnapshotList())
                action (*snapshots);
    };

    const auto toggleFlag = [processors, selectedId] (int parameterId)
    {
        if (processors != nullptr && selectedId != 0)
            processors->setProcessorParameter (selectedId, parameterId, false, true, true);
    };

    switch (commandId)
    {
        case toggleSelectedWindowCommand:  toggleSelectedWindow(); return true;
        case toggleWindowsCommand:         toggleAllWindows();     return true;
        case sendAllToBackCommand:         sendAllToBack();        return true;
        case bringAllToFrontCommand:       bringAllToFront();      return true;
        case addViewSetCommand:            addViewSet (true);      return true;

        case updateActiveSnapshotCommand:  withSnapshots ([] (SnapshotListBase& list) { list.updateActiveSnapshot(); });   return true;
        case renameActiveSnapshotCommand:  withSnapshots ([] (SnapshotListBase& list) { list.renameActiveSnapshot(); });   return true;
        case createSnapshotCommand:        withSnapshots ([] (SnapshotListBase& list) { list.addNewSnapshot ({}); });      return true;

        case selectNextChainCommand:       selectNextChain();      return true;
        case selectPreviousChainCommand:   selectPreviousChain();  return true;
        case selectNextPluginCommand:      selectNextPlugin();     return true;
        case selectPreviousPluginCommand:  selectPreviousPlugin(); return true;

        case toggleProcessingCommand:      toggleFlag (VnProcessorBase::enableProcessingId); return true;
        case toggleBypassCommand:          toggleFlag (VnProcessorBase::bypassProcessingId); return true;
        case toggleAudioMuteCommand:       toggleFlag (VnProcessorBase::audioMuteId);  return true;
        case toggleMidiMuteCommand:        toggleFlag (VnProcessorBase::midiMuteId);   return true;
        case toggleIsolateCommand:         toggleFlag (VnProcessorBase::isolateId);    return true;

        default:                           return false;
    }
}

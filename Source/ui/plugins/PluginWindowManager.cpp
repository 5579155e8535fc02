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
#include "ui/plugins/PluginWindowCommands.h"
#include "ui/plugins/PluginUIWindow.h"

namespace
{
    const juce::Identifier windowManagerTreeType ("WindowManager");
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
      commands (std::make_unique<PluginWindowCommands> (*this)),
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

//==============================================================================
bool PluginWindowManager::isWindowOpen (int processorId) const
{
    auto* current = viewSets.getCurrent();
    return current != nullptr && current->isWindowOpen ((unsigned int) processorId);
}

void PluginWindowManager::showWindow (int processorId, bool select)
{
    windowsHidden = false;
    viewSets.getOrMakeCurrent()->showWindow ((unsigned int) processorId);

    if (select)
        selection.selectOnly ((unsigned int) processorId);

    sendChangeMessage();
}

void PluginWindowManager::hideWindow (int processorId)
{
    viewSets.getOrMakeCurrent()->setWindowVisible ((unsigned int) processorId, false);
    sendChangeMessage();
}

void PluginWindowManager::toggleWindow (int processorId)
{
    if (processorId == 0)
        return;

    viewSets.getOrMakeCurrent()->setWindowVisible ((unsigned int) processorId, ! isWindowOpen (processorId));
    sendChangeMessage();
}

void PluginWindowManager::showAllWindows()
{
    windowsHidden = false;
    viewSets.getOrMakeCurrent()->showAllWindows();
    sendChangeMessage();
}

void PluginWindowManager::hideAllWindows()
{
    windowsHidden = true;
    viewSets.getOrMakeCurrent()->closeAllWindows();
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
    auto* set = viewSets.getOrMakeCurrent();
    set->setWindowVisible ((unsigned int) processorId, true);
    set->centreWindow ((unsigned int) processorId);
}

PluginHeaderWindow* PluginWindowManager::getWindow (int processorId) const
{
    auto* current = viewSets.getCurrent();
    return current != nullptr ? current->getWindow ((unsigned int) processorId) : nullptr;
}

void PluginWindowManager::sendAllToBack()
{
    if (auto* current = viewSets.getCurrent())
        current->sendAllToBack();

    if (auto* mainWindow = getMainWindow())
        mainWindow->toFront (true);
}

void PluginWindowManager::bringAllToFront()
{
    if (auto* current = viewSets.getCurrent())
        current->bringAllToFront();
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
    return viewSets.findStoredBounds (processorId, position, size);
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
ViewSet* PluginWindowManager::addViewSet (bool recall)
{
    auto* set = viewSets.add ({});

    if (recall)
        recallViewSetById (set->getId());

    set->setName ("View Set " + juce::String (viewSets.size()));
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    return set;
}

ViewSet* PluginWindowManager::addViewSet (const juce::String& name)
{
    auto* set = viewSets.add (name);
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

    auto* next = viewSets.getSet (index);

    if (next == nullptr || next == viewSets.getCurrent())
        return;

    if (auto* previous = viewSets.getCurrent())
    {
        const auto selected = selection.getFirstSelectedId();
        previous->setSelectedProcessorId (selected);

        if (selected != 0)
            selection.deselectAll();

        next->takeOverWindows (*previous);
        previous->closeAllWindows();
    }

    viewSets.setCurrent (next);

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
        if (viewSets.getSet (i)->getId() == viewSetId)
            recallViewSet (i);
}

ViewSet* PluginWindowManager::recallStoredViewSet (int viewSetId, const juce::ValueTree& stored)
{
    if (! stored.isValid() || ! stored.hasProperty (storedViewSetIdKey))
        return nullptr;

    if (auto* set = viewSets.findById (viewSetId))
    {
        recallViewSetById (viewSetId);
        set->restoreFromValueTree (stored, true, true);
        sendChangeMessage();
        return set;
    }

    auto* rebuilt = viewSets.addStored (stored);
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
        if (set == viewSets.getCurrent())
            recallViewSet (index > 0 ? index - 1 : index + 1);

        if (viewSets.size() > 1)
            viewSets.remove (set);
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
    viewSets.move (set, newIndex);
    sendChangeMessage();
}

void PluginWindowManager::clearViewSets (bool notify)
{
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
    viewSets.saveToValueTree (tree);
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

    const auto numStored = viewSets.restoreFromValueTree (tree);

    // The stored sets are all there is: sets beyond them belong to no stored state.
    if (numStored > 0)
    {
        if (viewSets.indexOf (viewSets.getCurrent()) >= numStored)
            recallViewSet (0);

        viewSets.removeFrom (numStored);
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

    viewSets.removeProcessor (processor);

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
void PluginWindowManager::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    PluginWindowCommands::getAllCommands (ids);
}

void PluginWindowManager::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    PluginWindowCommands::getCommandInfo (commandId, info);
}

bool PluginWindowManager::perform (const InvocationInfo& info)
{
    return commands->perform (info.commandID);
}

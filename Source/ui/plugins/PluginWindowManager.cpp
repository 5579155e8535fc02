/*
 * Turns the current view set's items into open plug-in windows and writes the user's moves back
 * into those items. Show, hide, toggle and centre calls change an item first and then open or
 * close the window kept for that processor id; recalling another set swaps the open windows
 * against that set's items. The selection travels with the sets: the outgoing set stores it and
 * the incoming one restores it. Processor events feed in from the model: a creation starts a
 * delayed opening on the timer, a removal clears the window, the items and the selection. Change
 * and action messages report the results.
 */
#include "ui/plugins/PluginWindowManager.h"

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
    // The tree type restoreFromValueTree insists on; a tree of another type leaves sets and
    // navigator as they are.
    const juce::Identifier windowManagerTreeType ("WindowManager");
    // Its presence marks a tree as holding a stored set; recallStoredViewSet refuses a tree
    // without it.
    const juce::Identifier storedViewSetIdKey ("storedViewSetId");
    const juce::Identifier navigatorOpennessProperty ("navigatorOpenness");
}

//==============================================================================
PluginWindowManager::PluginWindowManager (DataModule* root, juce::PropertySet& settingsStore)
    : dataModule (root),
      settings (settingsStore),
      commands (std::make_unique<PluginWindowCommands> (*this)),
      thumbnails (std::make_unique<PluginThumbnailGenerator> (&settingsStore))
{
    // Without a model or processor manager neither link is made. processorEvents then stays empty,
    // which is what detachFromModel tests before undoing both.
    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
    {
        selection.addListener (processors);
        processorEvents.emplace (*processors, *this, &ProcessorManager::addProcessorListener,
                                 &ProcessorManager::removeProcessorListener);
    }
}

PluginWindowManager::~PluginWindowManager()
{
    // Events and timer stop first, so neither can open a window or touch the sets during the
    // teardown. The windows close before the sets are cleared, because the windows stand for items
    // of the current set.
    detachFromModel();
    stopTimer();
    closeAllWindows();
    viewSets.clear();
}

void PluginWindowManager::detachFromModel()
{
    // Makes a second call harmless: the destructor calls this again after the user interface has
    // already detached.
    if (! processorEvents.has_value())
        return;

    // The broadcaster is held by weak reference, so a processor manager that has already been
    // destroyed gives null here and there is no listener left to remove.
    if (auto* processors = processorEvents->getBroadcaster())
        selection.removeListener (processors);

    processorEvents.reset();
}

//==============================================================================
void PluginWindowManager::selectProcessor (unsigned int processorId)
{
    // 0 is the id for "no processor", so it must not reach selectOnly as if it were a real one.
    if (processorId == 0)
        selection.deselectAll();
    else
        selection.selectOnly (processorId);
}

//==============================================================================
bool PluginWindowManager::isWindowOpen (int processorId) const
{
    return getWindow (processorId) != nullptr;
}

void PluginWindowManager::showWindow (int processorId, bool select)
{
    // One window shown by hand ends the "all hidden" state, so the next toggleAllWindows hides
    // instead of showing.
    windowsHidden = false;

    if (auto* item = viewSets.getOrMakeCurrent()->getOrCreateItem ((unsigned int) processorId))
        setItemVisible (*item, true);

    if (select)
        selection.selectOnly ((unsigned int) processorId);

    // juce::ChangeBroadcaster delivers this later on the message loop and merges calls made before
    // then, so nested operations that each send it cost the listeners one callback.
    sendChangeMessage();
}

void PluginWindowManager::hideWindow (int processorId)
{
    // Looks up without creating: hiding the window of a plug-in that has no item in the set must
    // not add one.
    if (auto* item = viewSets.getOrMakeCurrent()->findItem ((unsigned int) processorId))
        setItemVisible (*item, false);

    sendChangeMessage();
}

void PluginWindowManager::toggleWindow (int processorId)
{
    if (processorId == 0)
        return;

    // Judged by the open window, not by the item's hidden flag. After hideAllWindows the items
    // still count as visible while their windows are closed, so a toggle then opens the window.
    // windowsHidden is left alone here.
    const auto visible = ! isWindowOpen (processorId);
    auto* set = viewSets.getOrMakeCurrent();

    // Only opening may create an item; closing uses the one that exists. Either lookup can give
    // null, and then no window changes.
    if (auto* item = visible ? set->getOrCreateItem ((unsigned int) processorId) : set->findItem ((unsigned int) processorId))
        setItemVisible (*item, visible);

    sendChangeMessage();
}

void PluginWindowManager::showAllWindows()
{
    windowsHidden = false;
    // Items the user hid one by one stay closed, since showItemWindow honours their hidden flag.
    showAllWindowsOf (*viewSets.getOrMakeCurrent());
    sendChangeMessage();
}

void PluginWindowManager::hideAllWindows()
{
    windowsHidden = true;
    viewSets.getOrMakeCurrent();   // as every window operation, it makes the first set when there is none
    // Closes the windows without marking the items hidden. That difference lets showAllWindows
    // bring back just the windows that were not hidden individually.
    closeAllWindows();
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
    auto* item = viewSets.getOrMakeCurrent()->getOrCreateItem ((unsigned int) processorId);

    if (item == nullptr)
        return;

    // Shown first because the centred position is worked out from the real window's sizes. This
    // also places the window at its item's old position; the move below then replaces it.
    setItemVisible (*item, true);

    if (auto* window = getWindow (processorId))
        window->setTopLeftPosition (getCentredPosition (window));   // recorded like any move
}

PluginHeaderWindow* PluginWindowManager::getWindow (int processorId) const
{
    // Looked up with find, as operator[] would insert an empty entry for an id without a window.
    const auto open = openWindows.find ((unsigned int) processorId);
    return open != openWindows.end() ? open->second.get() : nullptr;
}

void PluginWindowManager::sendAllToBack()
{
    // A desktop window goes behind another desktop window only (JUCE has no "to the back" for
    // them): behind the main window, which then comes to the front. The windows go in the
    // order of the set's items.
    auto* mainWindow = getMainWindow();
    // Worked out once for the loop: without a main window on the desktop there is nothing to go
    // behind, and the windows are merely released from being kept above it.
    const auto mainOnDesktop = mainWindow != nullptr && mainWindow->isOnDesktop();

    if (auto* current = viewSets.getCurrent())
    {
        for (int i = 0; i < current->getNumItems(); ++i)
        {
            if (auto* window = getWindow ((int) current->getItem (i)->getProcessorId()))
            {
                // An owned window stays above its owner: the pair is let go first.
                window->setKeptAboveMainWindow (false);

                if (! mainOnDesktop || ! window->isOnDesktop())
                    continue;

                // toBehind puts a window just behind the main one, so each later call lands above
                // the earlier ones. The editor goes first and its header second, which leaves the
                // header above its editor, and the last item's pair ends nearest the main window.
                if (auto* editorWindow = window->getUIWindow(); editorWindow != nullptr && editorWindow->isOnDesktop())
                    editorWindow->toBehind (mainWindow);

                window->toBehind (mainWindow);
            }
        }
    }

    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void PluginWindowManager::bringAllToFront()
{
    // The header window brings its editor window along; both are kept above the main window
    // again.
    auto* current = viewSets.getCurrent();

    if (current == nullptr)
        return;

    // Each window is raised above those before it, so the last item of the set ends on top.
    for (int i = 0; i < current->getNumItems(); ++i)
    {
        if (auto* window = getWindow ((int) current->getItem (i)->getProcessorId()))
        {
            window->setKeptAboveMainWindow (true);

            if (window->isOnDesktop())
                window->toFront (false);
        }
    }
}

//==============================================================================
ViewSet::Plugins PluginWindowManager::describePlugins() const
{
    // Runs as the initialiser of viewSets, before the constructor's body. It only builds the two
    // functions, which read the manager through this when they are called; dataModule is declared
    // earlier and is already set by then.
    ViewSet::Plugins plugins;
    plugins.mayHaveWindow = [this] (unsigned int processorId) { return canHaveWindow (processorId); };
    plugins.findPlugin = [this] (unsigned int processorId) -> std::optional<juce::Rectangle<int>>
    {
        auto container = findPlugin (processorId);

        if (container == nullptr)
            return {};

        // The bounds kept by the plug-in container itself, handed over as one rectangle; an empty
        // optional means there is no such plug-in.
        const auto origin = container->getWindowBoundsOrigin();
        const auto size = container->getWindowBoundsSize();
        return juce::Rectangle<int> (origin.x, origin.y, size.x, size.y);
    };

    return plugins;
}

std::shared_ptr<PluginContainer> PluginWindowManager::findPlugin (unsigned int processorId) const
{
    // The shared pointer returned keeps the container alive while the caller works with it; an
    // empty one stands for id 0, no model, no processor manager or an unknown plug-in.
    if (processorId == 0 || dataModule == nullptr || dataModule->getProcessorManager() == nullptr)
        return {};

    return dataModule->getProcessorManager()->getPluginById ((int) processorId);
}

void PluginWindowManager::setItemVisible (ViewSet::ViewSetItem& item, bool visible)
{
    // The flag must be set before the window is shown: showItemWindow reads it and would close the
    // window of an item still marked hidden.
    item.setHidden (! visible);

    if (visible)
        showItemWindow (item);
    else
        closeWindow (item.getProcessorId());
}

void PluginWindowManager::showItemWindow (ViewSet::ViewSetItem& item)
{
    const auto processorId = item.getProcessorId();

    if (processorId == 0)
        return;

    if (item.isHidden())
    {
        closeWindow (processorId);
        return;
    }

    // Covers creation, placing and showing, and falls back on each way out. Without it
    // componentMovedOrResized would write the manager's own placement into the item as if the user
    // had moved the window.
    const juce::ScopedValueSetter<bool> notRecorded (placingWindow, true);
    auto* window = createWindow (processorId);

    // The plug-in may not exist; its item stays in the set without a window.
    if (window == nullptr)
        return;

    if (! item.hasBounds())
    {
        juce::Point<int> position, size;

        // Bounds found in another set are copied into this item, so from now on the two sets go
        // their own ways. The centred fallback sets a position only, as no size has been recorded
        // yet.
        if (viewSets.findStoredBounds (processorId, position, size))
            item.setBounds (position, size);
        else
            item.setPosition (getCentredPosition (window));
    }

    // Only moved: the editor decides its own size. A window shown is kept above the main
    // window again (after "Send all to back").
    window->setTopLeftPosition (item.getPosition());
    window->setKeptAboveMainWindow (true);
    window->setVisible (true);
}

PluginHeaderWindow* PluginWindowManager::createWindow (unsigned int processorId)
{
    // An open window is reused with its editor. This is what lets recallViewSet merely re-place
    // the windows two sets share.
    if (auto* open = getWindow ((int) processorId))
        return open;

    auto container = findPlugin (processorId);

    if (container == nullptr)
        return nullptr;

    std::unique_ptr<PluginHeaderWindow> window;

    if (container->isHiDpiAware())
    {
        window = std::make_unique<PluginHeaderWindow> (*container, *this);
    }
    else
    {
        // On Windows, native windows made while this object lives are DPI-unaware and get scaled
        // by the system. It must cover the construction and nothing after it, hence the separate
        // branch.
        const juce::ScopedDPIAwarenessDisabler unaware;
        window = std::make_unique<PluginHeaderWindow> (*container, *this);
    }

    // Listening starts only after construction, so the moves and resizes a window makes while it
    // is being built are not heard.
    window->addComponentListener (this);
    return (openWindows[processorId] = std::move (window)).get();
}

void PluginWindowManager::closeWindow (unsigned int processorId)
{
    const auto open = openWindows.find (processorId);

    if (open == openWindows.end())
        return;

    // Out of the map before it goes: what its deletion sets off finds it closed.
    auto window = std::move (open->second);
    openWindows.erase (open);
    window->removeComponentListener (this);
    window.reset();
}

void PluginWindowManager::closeAllWindows()
{
    // Starts from the beginning each time rather than iterating, because closeWindow erases the
    // entry and a window's deletion may set off further changes to the map.
    while (! openWindows.empty())
        closeWindow (openWindows.begin()->first);
}

void PluginWindowManager::showAllWindowsOf (ViewSet& set)
{
    // Also closes the windows of hidden items, as showItemWindow does so for them.
    for (int i = 0; i < set.getNumItems(); ++i)
        showItemWindow (*set.getItem (i));
}

void PluginWindowManager::componentMovedOrResized (juce::Component& component, bool, bool)
{
    auto* window = dynamic_cast<PluginHeaderWindow*> (&component);
    auto* current = viewSets.getCurrent();

    // The last test ignores a window that is no longer, or not yet, the one in the map for its id,
    // so its geometry cannot overwrite the item.
    if (placingWindow || window == nullptr || current == nullptr || getWindow ((int) window->getProcessorId()) != window)
        return;

    // Position comes from the header window but size from the editor window, matching what
    // getCentredPosition and the stored bounds work with. A window without an item is not given
    // one.
    if (auto* item = current->findItem (window->getProcessorId()))
        item->setBounds (window->getPosition(), window->getEditorWindowSize());
}

juce::Point<int> PluginWindowManager::getCentredPosition (const PluginHeaderWindow* window) const
{
    const auto centre = getMainWindowCentre();
    const auto headerWidth = window != nullptr ? window->getWidth() : 100;
    const auto editorHeight = window != nullptr ? window->getEditorWindowSize().y : 100;
    // Gives the header's top left corner. With the centre at (960, 540), a header 400 wide and an
    // editor 300 high it is (760, 390); without a window, (910, 490).
    return { centre.x - headerWidth / 2, centre.y - editorHeight / 2 };
}

juce::Component* PluginWindowManager::getMainWindow() const
{
    auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr;
    // JUCE returns the component itself when it has no parent, so the result is null only without
    // a user interface component.
    return ui != nullptr ? ui->getTopLevelComponent() : nullptr;
}

bool PluginWindowManager::canHaveWindow (unsigned int processorId) const
{
    if (processorId == 0 || dataModule == nullptr)
        return false;

    auto* manager = dataModule->getProcessorManager();

    // A plug-in the manager holds is accepted before the router is asked, so being a router node
    // as well does not rule it out.
    if (manager != nullptr && manager->getPluginById ((int) processorId) != nullptr)
        return true;

    if (manager != nullptr && manager->getChainManager()->getChainForNodeId ((int) processorId) != nullptr)
        return false;

    // Here the id belongs to neither a known plug-in nor a chain. It may still be a container held
    // elsewhere, which is allowed unless the router has a node with that id; without an audio core
    // nothing speaks against it.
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
    // Screen coordinates, since desktop windows are placed with it: bounds at (100, 50) of 1200 x
    // 800 give (700, 450). Without a user interface component the result is (0, 0).
    return { bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2 };
}

void PluginWindowManager::showProcessorMenu (int processorId, juce::Component* target)
{
    auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;
    auto processor = processors != nullptr ? processors->getProcessorById (processorId) : nullptr;

    if (processor == nullptr)
        return;

    // A chain's settings are opened by id and ignore the target; a processor that is neither a
    // chain nor a plug-in container gets no menu.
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

    // Recalled by id, which sends its own change and action messages ahead of those below.
    if (recall)
        recallViewSetById (set->getId());

    // Numbered by the count after adding, so a name can come back: with three sets, removing "View
    // Set 2" makes the next one "View Set 3" again. Ids, not names, tell sets apart.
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

    // Copies through the stored form, so a duplicate holds just what a saved set would.
    juce::ValueTree stored ("storedViewSet");
    source->saveToValueTree (stored);
    copy->restoreFromValueTree (stored, false);
    // Named after the restore, which brings the source's name along and would replace one set
    // earlier.
    copy->setName (source->getName() + " Copy");

    sendChangeMessage();
    // Source and copy hold the same plug-ins, so when the source is current its open windows carry
    // over instead of being rebuilt.
    recallViewSetById (copy->getId());
    return copy;
}

void PluginWindowManager::recallViewSet (int index)
{
    // Lets callers step one past either end without wrapping. With three sets, -1 becomes 0 and 3
    // becomes 2, while 4 finds nothing. With no sets, 0 equals the count, becomes -1 and finds
    // nothing either.
    if (index == -1)
        index = 0;
    else if (index == viewSets.size())
        index = viewSets.size() - 1;

    auto* next = viewSets.getSet (index);

    if (next == nullptr || next == viewSets.getCurrent())
        return;

    // The outgoing set remembers the selected processor before the selection is cleared. On a
    // first recall there is no outgoing set and the selection stays, unless the new set has one
    // stored.
    if (auto* previous = viewSets.getCurrent())
    {
        const auto selected = selection.getFirstSelectedId();
        previous->setSelectedProcessorId (selected);

        if (selected != 0)
            selection.deselectAll();
    }

    // The windows of plug-ins the next set also holds stay open (the same windows and editors,
    // placed anew); the others close.
    for (auto open = openWindows.begin(); open != openWindows.end();)
    {
        // The iterator moves on before the window closes: closeWindow erases that map entry, which
        // invalidates only iterators to it.
        const auto processorId = (open++)->first;

        if (next->findItem (processorId) == nullptr)
            closeWindow (processorId);
    }

    // Becomes current before its windows are shown, because recorded moves go to the current set's
    // items.
    viewSets.setCurrent (next);

    if (next->getSelectedProcessorId() != 0)
        selection.selectOnly (next->getSelectedProcessorId());

    showAllWindowsOf (*next);

    sendChangeMessage();
    sendActionMessage ("ViewSetRecalled");
    windowsHidden = false;
}

void PluginWindowManager::recallViewSetById (int viewSetId)
{
    // Goes by position, as recallViewSet takes an index; a recall does not reorder the list, so
    // the loop can run on after a match.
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
        // Recalled before the restore, for the restore can replace the id looked up here. If the
        // set is already current the recall does nothing, so the windows are shown again below
        // from the restored items.
        recallViewSetById (viewSetId);
        set->restoreFromValueTree (stored, true);

        if (set == viewSets.getCurrent())
            showAllWindowsOf (*set);

        sendChangeMessage();
        return set;
    }

    auto* rebuilt = viewSets.addStored (stored);
    sendChangeMessage();
    sendActionMessage ("ViewSetAdded");
    // Recalled by place rather than id: the set has just been appended, so it is the last one.
    recallViewSet (viewSets.size() - 1);
    return rebuilt;
}

void PluginWindowManager::removeViewSet (ViewSet* set)
{
    const auto index = viewSets.indexOf (set);

    if (index >= 0)
    {
        // Moves to a neighbour before the deletion, so the current set is not the one deleted.
        // Index 2 recalls 1, and index 0 recalls 1. A sole set asks for index 1, which equals the
        // count, becomes 0 and is already current; the size test below then keeps it.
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
    // Only the order changes: no window is touched and no action message follows.
    viewSets.move (set, newIndex);
    sendChangeMessage();
}

void PluginWindowManager::clearViewSets (bool notify)
{
    closeAllWindows();
    viewSets.clear();

    // The new set and its recall send their own messages even when notify is false; notify only
    // adds the final pair.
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
        // A ValueTree is a shared handle, so assigning it copies no data. The ids are rewritten in
        // a deep copy to leave the caller's tree unchanged.
        tree = storedTree.createCopy();
        ViewSet::remapStoredProcessorIds (tree, [processors] (int id) { return processors->findRestoredProcessorId (id); });
    }

    const auto numStored = viewSets.restoreFromValueTree (tree);

    // The stored sets are all there is: sets beyond them belong to no stored state.
    if (numStored > 0)
    {
        // Must come before the removal, which could otherwise delete the current set. With five
        // sets, three stored and index 4 current, set 0 is recalled and the sets at 3 and 4 then
        // go.
        if (viewSets.indexOf (viewSets.getCurrent()) >= numStored)
            recallViewSet (0);

        viewSets.removeFrom (numStored);
    }

    restoreNavigatorOpenness (tree);

    sendChangeMessage();
}

void PluginWindowManager::setPluginNavigator (PluginNavigator* navigator)
{
    // Kept as a plain pointer without ownership, so null has to be passed before the panel is
    // destroyed.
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
    // 16 MiB, or 16,777,216 bytes.
    limits.maxBytes = 16 * 1024 * 1024;
    juce::String error;
    auto state = StoredFileReader::parseXmlText (navigatorOpenness, error, limits);

    if (state == nullptr && reportRefusal)
        juce::Logger::writeToLog ("The navigator's open folders stored in the project were not used: " + error);

    return state;
}

void PluginWindowManager::saveNavigatorOpenness (juce::ValueTree& tree) const
{
    // Starting from the text read last means that saving without a navigator panel writes the
    // project's openness back unchanged. With a panel its present state replaces that text, and a
    // null state is written as empty text.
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
    // Stored before the parsing, which reads the member. A tree without the property gives an
    // empty string and so clears the previous project's state.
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

    // Clears the whole selection, even when another processor was selected.
    selection.deselectAll();

    // A plug-in removed before its new window opened gets none.
    if (pendingProcessorId == (unsigned int) processor->getProcessorId())
    {
        stopTimer();
        pendingProcessorId = 0;
    }

    const auto processorId = (unsigned int) processor->getProcessorId();
    // Done while the processor still exists, as the window was built on a reference to its
    // container.
    closeWindow (processorId);
    viewSets.removeProcessor (processorId);

    // Drops a selection made while the window closed and the items went.
    selection.deselectAll();

    // The panels drop the plug-in before it is destroyed.
    selection.sendSynchronousChangeMessage();
}

void PluginWindowManager::newProcessorCreated (unsigned int processorId)
{
    // On unless the setting says otherwise; a store without the key opens the window.
    if (! settings.getBoolValue (SettingsKeys::openPluginWindowWhenAdding, true))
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
        // Changes the interval to 100 ms, so the dialog's end is noticed soon; the pending id is
        // kept for the next try.
        startTimer (100);
        return;
    }

    // JUCE timers repeat until stopped. Stopping before the window is made keeps a second callback
    // from coming in if building the editor runs the message loop.
    stopTimer();

    showWindow ((int) pendingProcessorId, false);

    // Comes after showWindow because requestThumbnail needs an open window. Off by default, and
    // not forced.
    if (settings.getBoolValue (SettingsKeys::createPluginImages, false))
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

/*
 * Keeps the tree of chains, plug-ins and folders, in which rows are matched to processors by id.
 * Rows enter through addProcessorItem(), under their chain or at the root, and move or get sorted
 * when a processor reports a structure change. Selection goes round through the window manager: a
 * click sets the selected processor there, and changeListenerCallback() brings the tree into line
 * with it. Parent rows own their sub-rows, the list owns the root folder, and deleting a folder
 * also removes the plug-ins inside it from the project.
 */
#include "ui/panels/PluginNavigatorList.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "services/ModalPrompts.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

#include <functional>
#include <map>
#include <tuple>

namespace
{
    /** Sorts sub-items by a rank, ties by their place before the sort: a total order that keeps
        the order of equal items. */
    struct RankedItemOrder
    {
        // The ranks are taken once, before sorting starts, because an item's index would shift
        // while items are being moved. Two folders ranked { 2, 0 } at places 3 and 5 get the keys
        // (2, 0, 3) and (2, 0, 5). The order fits only the children present now: at() throws for
        // an item added later.
        RankedItemOrder (juce::TreeViewItem& parent, std::function<std::pair<int, int> (juce::TreeViewItem*)> rankOf)
        {
            for (int i = 0; i < parent.getNumSubItems(); ++i)
            {
                auto* item = parent.getSubItem (i);
                const auto rank = rankOf (item);
                keys[item] = { rank.first, rank.second, i };
            }
        }

        int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b) const
        {
            const auto& ka = keys.at (a);
            const auto& kb = keys.at (b);
            return ka < kb ? -1 : (kb < ka ? 1 : 0);
        }

        std::map<juce::TreeViewItem*, std::tuple<int, int, int>> keys;
    };

    const char* const navigatorItemDragDescription = "PluginNavigatorItem";
}

//==============================================================================
FolderItem* PluginNavigatorList::PluginNavigatorFolder::createSubItem (const juce::String& folderName)
{
    auto* folder = new PluginNavigatorFolder (folderName);
    addSubItem (folder);
    return folder;
}

bool PluginNavigatorList::PluginNavigatorFolder::moveDroppedItemElsewhere (juce::TreeViewItem* item, int insertIndex)
{
    // A chain keeps its place in the tree: dropping it moves it in the chain view.
    if (auto* processorItem = dynamic_cast<PluginNavigatorItem*> (item); processorItem != nullptr && processorItem->isChainItem())
    {
        if (auto* chain = processorItem->getChain())
            chain->moveInChainView (insertIndex);

        return true;
    }

    return false;
}

//==============================================================================
PluginNavigatorList::PluginNavigatorItem::PluginNavigatorItem (VnProcessorBase& p, PluginWindowManager& windows)
    : processor (&p),
      chainItem (dynamic_cast<ProcessorChain*> (&p) != nullptr),
      processorId (p.getProcessorId()),
      windowManager (windows),
      processorEvents (p, *this, &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener)
{
    if (chainItem)
    {
        closedImage = createEmbeddedDrawable ("CueExpand_svg");
        openImage = createEmbeddedDrawable ("CueExpanded_svg");
    }
}

PluginNavigatorList::PluginNavigatorItem::~PluginNavigatorItem() = default;

ProcessorChain* PluginNavigatorList::PluginNavigatorItem::getChain() const
{
    // Null for a plug-in's row, and also for a chain's row once the processor pointer is null.
    // Callers that must tell these two cases apart ask isChainItem() as well.
    return dynamic_cast<ProcessorChain*> (processor.get());
}

PluginContainer* PluginNavigatorList::PluginNavigatorItem::getPlugin() const
{
    return dynamic_cast<PluginContainer*> (processor.get());
}

std::unique_ptr<juce::Component> PluginNavigatorList::PluginNavigatorItem::createItemComponent()
{
    if (processor == nullptr)
        return nullptr;

    return std::make_unique<NavigatorItemContent> (*processor, windowManager);
}

void PluginNavigatorList::PluginNavigatorItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto h = (float) height;

    // Selection wins over the placeholder colour, so a selected placeholder looks like an ordinary
    // selected row.
    if (isSelected())
        g.fillAll (juce::Colour (0xffa9b3c2));
    else if (processor != nullptr && processor->isPlaceholder())
        g.fillAll (juce::Colour (0xffff097a).darker (0.4f));
    else
        g.fillAll (juce::Colour (0xff282828).brighter (isChainItem() ? 0.2f : 0.1f));

    g.setColour (juce::Colour (isSelected() ? 0xff000000 : 0xffffffff));
    g.setFont (h * 0.45f);

    if (processor != nullptr)
        g.drawFittedText (processor->getName(), (int) (h * 0.9f), 0, width, (int) (h * 0.7f),
                          juce::Justification::centredLeft, 1);

    if (processor != nullptr)
        g.setColour (processor->getColour());

    g.fillRect (1, 1, 8, height - 2);

    if (isChainItem())
        if (auto* image = isOpen() ? openImage.get() : closedImage.get())
        {
            // In a row 24 high the arrow is 9.6 wide and spans x 11 to 20.6, between the colour
            // stripe, which ends at 9, and the name, which starts at 21. itemClicked() takes the
            // strip left of 20 as the place to open and close the row.
            const auto side = h * 0.4f;
            image->drawWithin (g, { 11.0f, (h - side) / 2.0f, side, side }, juce::RectanglePlacement::centred, 1.0f);
        }

    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);
}

void PluginNavigatorList::PluginNavigatorItem::itemClicked (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && e.x < 20)
        setOpen (! isOpen());

    auto* list = dynamic_cast<PluginNavigatorList*> (getOwnerView());

    // The row is selected before a menu opens, so the menu appears with its own processor
    // selected. The menu call comes last, and the row is not used after it.
    if (list != nullptr)
        list->selectProcessor (this);

    if (! (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
        return;

    if (auto* plugin = getPlugin())
    {
        plugin->showContextMenu (getOwnerView());
    }
    else if (auto* chain = getChain(); chain != nullptr && list != nullptr && list->dataModule != nullptr)
    {
        if (auto* chains = list->dataModule->getProcessorManager()->getChainManager())
            chains->showChainMenu (chain, getOwnerView());
    }
}

void PluginNavigatorList::PluginNavigatorItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (getPlugin() != nullptr)
        windowManager.toggleWindow (processorId);
    else if (isChainItem())
        setOpen (! isOpen());
}

juce::var PluginNavigatorList::PluginNavigatorItem::getDragSourceDescription()
{
    // JUCE starts no drag for an empty description, so a plug-in inside a chain stays where it is,
    // while chains and free plug-ins can be dragged.
    if (auto* plugin = getPlugin(); plugin != nullptr && plugin->isPartOfChain())
        return {};

    return navigatorItemDragDescription;
}

void PluginNavigatorList::PluginNavigatorItem::renameItem()
{
    if (processor != nullptr)
        processor->showRenameDialog();
}

void PluginNavigatorList::PluginNavigatorItem::sortByPluginOrder()
{
    auto* chain = getChain();

    if (chain == nullptr)
        return;

    // Rows that are not processors rank 0 and come first, then the plug-ins by their index in the
    // chain. With A and B at indices 0 and 1, the rows B, folder, A become folder, A, B.
    RankedItemOrder order (*this, [chain] (juce::TreeViewItem* item) -> std::pair<int, int>
    {
        if (auto* processorItem = dynamic_cast<PluginNavigatorItem*> (item))
        {
            auto* plugin = processorItem->getPlugin();
            return { 1, plugin != nullptr ? chain->indexOfPlugin (plugin) : -1 };
        }

        return { 0, 0 };
    });

    sortSubItems (order);
    treeHasChanged();
}

void PluginNavigatorList::PluginNavigatorItem::processorStructureChanged (VnProcessorBase*, int changeCode)
{
    auto* chain = getChain();

    if (chain == nullptr)
        return;

    auto* list = dynamic_cast<PluginNavigatorList*> (getOwnerView());

    switch (changeCode)
    {
        case vnProcessorListener::pluginReceivedFromChain:
        {
            if (list == nullptr)
                return;

            // Gathers the chain's members that still have their row elsewhere in the tree. Members
            // already below this chain are skipped, and a member with no row at all gets none
            // here.
            for (int i = 0; i < chain->getNumPlugins(); ++i)
            {
                const auto member = chain->getPlugin (i);

                if (member == nullptr || findProcessorItem (this, member->getProcessorId()) != nullptr)
                    continue;

                if (auto* item = list->findProcessorItem (member->getProcessorId()))
                {
                    // Passing false detaches the row without deleting it, so that addSubItem() can
                    // take over the same object. With true, the pointer would dangle at the next
                    // step.
                    if (auto* parent = item->getParentItem())
                        parent->removeSubItem (item->getIndexInParent(), false);

                    addSubItem (item, i);
                }
            }
            break;
        }

        case vnProcessorListener::pluginInsertedOrMoved:
            sortByPluginOrder();
            break;

        case vnProcessorListener::chainRestoredOrMoved:
            if (list != nullptr)
                list->sortByChainOrder();
            break;

        default:
            break;
    }
}

//==============================================================================
PluginNavigatorList::PluginNavigatorList (PluginWindowManager& windows, DataModule* root)
    : FolderTree ("PluginNavigatorList"),
      windowManager (windows),
      dataModule (root),
      rootFolder (std::make_unique<PluginNavigatorFolder> ("PluginNavigatorList")),
      selectionEvents (windows.getSelectionSet(), *this, &juce::ChangeBroadcaster::addChangeListener,
                       &juce::ChangeBroadcaster::removeChangeListener)
{
    rootFolder->setLinesDrawnForSubItems (false);
    setRootItem (rootFolder.get());
    setRootItemVisible (false);
    setIndentSize (14);
    setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff3b3b3b));
    // The second argument also brings in clicks on nested child components, so BackgroundClicks
    // hears clicks that land on the tree's inner content.
    addMouseListener (&backgroundClicks, true);
}

// A TreeView does not own its root item, so the root is taken out here, before the member that
// owns it is destroyed. The timer and the listeners stop first, so no callback reaches a
// half-destroyed list.
PluginNavigatorList::~PluginNavigatorList()
{
    stopTimer();
    removeMouseListener (&backgroundClicks);
    selectionEvents.reset();
    setRootItem (nullptr);
}

void PluginNavigatorList::addProcessorItem (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor == nullptr || findProcessorItem (processor->getProcessorId()) != nullptr)
        return;

    auto* item = new PluginNavigatorItem (*processor, windowManager);

    if (auto* container = dynamic_cast<PluginContainer*> (processor.get()); container != nullptr && container->isPartOfChain())
    {
        if (auto* parentChain = container->getParentChain())
        {
            // Without a row for the parent chain the plug-in falls through to the root folder. It
            // can move later, when the chain reports pluginReceivedFromChain.
            if (auto* chainItem = findProcessorItem (parentChain->getProcessorId()))
            {
                chainItem->addSubItem (item);
                chainItem->setOpen (true);
                return;
            }
        }
    }

    rootFolder->addSubItem (item);
}

void PluginNavigatorList::removeProcessorItem (int processorId)
{
    // Deleting a chain's row deletes the rows still below it as well.
    if (auto* item = findProcessorItem (processorId))
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), true);
}

// Searches depth first through folders and chains, and returns the first row with the id. The item
// `below` is not tested itself, only what lies under it, so a chain can search its own rows
// without finding itself.
PluginNavigatorList::PluginNavigatorItem* PluginNavigatorList::findProcessorItem (juce::TreeViewItem* below, int processorId)
{
    if (below == nullptr)
        return nullptr;

    for (int i = 0; i < below->getNumSubItems(); ++i)
    {
        auto* sub = below->getSubItem (i);

        if (dynamic_cast<PluginNavigatorFolder*> (sub) != nullptr)
        {
            if (auto* found = findProcessorItem (sub, processorId))
                return found;
        }
        else if (auto* item = dynamic_cast<PluginNavigatorItem*> (sub))
        {
            if (item->getProcessorId() == processorId)
                return item;

            if (item->isChainItem())
                if (auto* found = findProcessorItem (item, processorId))
                    return found;
        }
    }

    return nullptr;
}

void PluginNavigatorList::renameSelected()
{
    // Only the first of several selected rows is renamed. With nothing selected both casts give
    // null and nothing happens.
    auto* selected = getSelectedItem (0);

    if (auto* folder = dynamic_cast<FolderItem*> (selected))
        folder->rename();
    else if (auto* item = dynamic_cast<FolderTreeItem*> (selected))
        item->renameItem();
}

void PluginNavigatorList::sortByChainOrder()
{
    // Chains come first by their chain order, then plug-ins, then everything else, such as
    // folders. A folder, a plug-in and chains of order 2 and 1 end up as chain 1, chain 2,
    // plug-in, folder. A chain row whose processor has gone still ranks among the chains, with
    // order 0. Rows inside folders are not touched.
    RankedItemOrder order (*rootFolder, [] (juce::TreeViewItem* item) -> std::pair<int, int>
    {
        if (auto* processorItem = dynamic_cast<PluginNavigatorItem*> (item))
        {
            if (auto* chain = processorItem->getChain())
                return { 0, chain->getChainOrder() };

            return { processorItem->isChainItem() ? 0 : 1, 0 };
        }

        return { 2, 0 };
    });

    rootFolder->sortSubItems (order);
    rootFolder->treeHasChanged();
}

void PluginNavigatorList::selectProcessor (PluginNavigatorItem* item)
{
    if (item != nullptr)
        windowManager.selectProcessor ((unsigned int) item->getProcessorId());
}

std::unique_ptr<juce::XmlElement> PluginNavigatorList::saveOpennessState() const
{
    if (getRootItem() == nullptr)
        return nullptr;

    return getOpennessState (true);
}

void PluginNavigatorList::restoreOpennessStateLater (std::unique_ptr<juce::XmlElement> state)
{
    if (state == nullptr)
        return;

    // The state is applied to the rows that exist when the timer fires, so rows added during the
    // wait are covered too. A second call within the 500 ms replaces the waiting state and starts
    // the wait again.
    pendingOpenness = std::move (state);
    startTimer (500);
}

void PluginNavigatorList::timerCallback()
{
    // Stopping first makes the repeating timer fire once per request.
    stopTimer();

    if (pendingOpenness != nullptr && getRootItem() != nullptr)
    {
        restoreOpennessState (*pendingOpenness, true);
        pendingOpenness.reset();
    }
}

void PluginNavigatorList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* item = findProcessorItem ((int) windowManager.getSelectedProcessorId());

    // Rows selected together in the tree (a click with Shift) stay selected while the
    // program's selection is one of them.
    if (item != nullptr && item->isSelected())
        return;

    // An id without a row leaves nothing selected. The new selection is set without a
    // notification, since it comes from the window manager and need not be reported back.
    clearSelectedItems();

    if (item != nullptr)
        item->setSelected (true, true, juce::dontSendNotification);
}

void PluginNavigatorList::newFolder (const juce::String& name)
{
    rootFolder->addFolder (name);
}

void PluginNavigatorList::deleteFolder (FolderItem* folder, bool askForConfirmation)
{
    // The root folder is owned by the list and must stay in the tree, so it cannot be deleted
    // here.
    if (folder == nullptr || folder == rootFolder.get())
        return;

    if (askForConfirmation
        && ! ModalPrompts::showOkCancel ({ this, folder }, "Delete Folder", "Do you want to remove the selected folder and all the plugins inside it?",
                                         "OK", "Cancel"))
        return;

    // The content goes first: removing the folder straight away would delete the rows inside it
    // but leave their plug-ins in the project.
    deleteFolderContent (*folder);

    if (auto* parent = folder->getParentItem())
        parent->removeSubItem (folder->getIndexInParent(), true);
}

void PluginNavigatorList::deleteFolderContent (FolderItem& folder)
{
    // Works on a copy: every removal changes the folder's children.
    juce::Array<FolderItem*> subFolders;
    // Ids are kept instead of row pointers, because removing a plug-in from the manager can delete
    // its row through processorRemoved(), and a stored pointer would then dangle.
    juce::Array<int> processorIds;

    for (int i = 0; i < folder.getNumSubItems(); ++i)
    {
        if (auto* sub = dynamic_cast<FolderItem*> (folder.getSubItem (i)))
            subFolders.add (sub);
        else if (auto* item = dynamic_cast<PluginNavigatorItem*> (folder.getSubItem (i)))
            processorIds.add (item->getProcessorId());
    }

    // The question was settled for the outer folder, so nested folders go without asking again.
    for (auto* sub : subFolders)
        deleteFolder (sub, false);

    for (auto id : processorIds)
    {
        if (dataModule != nullptr)
            dataModule->getProcessorManager()->removePluginById (id);

        // A row the removal left (a chain, a processor the manager does not know) goes as well.
        for (int i = folder.getNumSubItems(); --i >= 0;)
            if (auto* item = dynamic_cast<PluginNavigatorItem*> (folder.getSubItem (i)); item != nullptr && item->getProcessorId() == id)
                folder.removeSubItem (i, true);
    }

    // Anything else left in the folder.
    while (folder.getNumSubItems() > 0)
        folder.removeSubItem (folder.getNumSubItems() - 1, true);
}

void PluginNavigatorList::showBackgroundMenu()
{
    juce::PopupMenu menu;
    menu.addItem (100, "Add New Chain");
    menu.addItem (200, "Add New Plugin");

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu);

    // A result of 0 means that the menu was dismissed without a choice.
    if (result == 0 || dataModule == nullptr)
        return;

    if (result == 100)
    {
        if (auto* chains = dataModule->getProcessorManager()->getChainManager())
            chains->userAddNewChain();
    }
    else if (result == 200)
    {
        dataModule->getProcessorManager()->showAddPluginMenu (getScreenBounds());
    }
}

void PluginNavigatorList::BackgroundClicks::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // The event's position is relative to the component that was hit, while getItemAt() expects a
    // y within the list, hence the conversion. Over a row it finds an item, and the row's own
    // itemClicked() deals with the right click.
    if (list.getItemAt (e.getEventRelativeTo (&list).y) == nullptr)
        list.showBackgroundMenu();
}

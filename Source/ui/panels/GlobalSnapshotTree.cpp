/*
 * Rows hold only weak references to their snapshots and come and go with the list's callbacks: a
 * delete command asks the list, and the row leaves when snapshotRemoved arrives. Moves run the
 * other way, as itemMoved turns a row's place in the tree into a place in the list, except while a
 * stored layout is restored. Prompts and menus run before the action they lead to, so snapshots
 * are looked up again once these return. A row's change message fills its flash counter and starts
 * the tree's one timer, whose repaints use that counter up.
 */
#include "ui/panels/GlobalSnapshotTree.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "model/DataModule.h"
#include "ui/panels/GlobalSnapshotFilterDialog.h"
#include "ui/panels/GlobalSnapshotFilterEditor.h"
#include "ui/panels/GlobalSnapshotTriggerEditor.h"

namespace
{
    using SnapshotRow = GlobalSnapshotTree::GlobalSnapshotTreeItem;

    // Data that can't be read as an image gives a null drawable, and the button then keeps the
    // image it had.
    void setSnapshotRowButtonImage (IconButton& button, const char* data, int size)
    {
        if (auto image = juce::Drawable::createFromImageData (data, (size_t) size))
            button.setImages (image.get(), nullptr, nullptr);
    }

    /** Every snapshot row below the item, depth first in tree order. */
    void collectSnapshotRows (juce::TreeViewItem* parent, juce::Array<SnapshotRow*>& rows)
    {
        for (int i = 0; i < parent->getNumSubItems(); ++i)
        {
            auto* item = parent->getSubItem (i);

            // A snapshot row never has children, so the search goes down only into other items,
            // which are the folders.
            if (auto* row = dynamic_cast<SnapshotRow*> (item))
                rows.add (row);
            else
                collectSnapshotRows (item, rows);
        }
    }

    // Takes the states of getFilterStripStates: 2 is pink, 1 orange, and 0 green. Selection makes
    // the pink and green blocks opaque so that they stand out on the lighter background; orange is
    // opaque either way.
    juce::Colour snapshotStripColour (int state, bool selected)
    {
        switch (state)
        {
            case 2:  return juce::Colour (0xffff097a).withAlpha (selected ? 1.0f : 0.9f);
            case 1:  return juce::Colour (0xfffca525);
            default: return juce::Colour (0xff99eb3f).withAlpha (selected ? 1.0f : 0.5f);
        }
    }
}

//==============================================================================
GlobalSnapshotTree::GlobalSnapshotTreeItem::GlobalSnapItemContent::GlobalSnapItemContent (juce::WeakReference<GlobalSnapshot> s,
                                                                                          GlobalSnapshotTree* owner)
    : snapshot (s), ownerTree (owner)
{
    // Clicks beside the buttons must fall through to the tree, or the row could not be selected,
    // dragged or double-clicked. The second argument still lets the buttons take theirs.
    setInterceptsMouseClicks (false, true);

    setSnapshotRowButtonImage (filterButton, BinaryData::Filter_svg, BinaryData::Filter_svgSize);
    setSnapshotRowButtonImage (midiButton, BinaryData::MidiSymbolBlue_svg, BinaryData::MidiSymbolBlue_svgSize);
    setSnapshotRowButtonImage (optionsButton, BinaryData::OptionsWheel_svg, BinaryData::OptionsWheel_svgSize);

    for (auto* button : { &filterButton, &midiButton, &optionsButton })
    {
        // For the filter button this ID is only a first value: createItemComponent replaces it
        // with one made from the snapshot's name.
        button->setComponentID (button->getName());
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

GlobalSnapshotTree::GlobalSnapshotTreeItem::GlobalSnapItemContent::~GlobalSnapItemContent() = default;

void GlobalSnapshotTree::GlobalSnapshotTreeItem::GlobalSnapItemContent::resized()
{
    const auto h = getHeight(), w = getWidth();
    // The button width follows the row height: 36 gives 36 / 2.2 + 4 = 20.4, cut to 20. The
    // buttons then start at w - 63, w - 42 and w - 21, with one pixel between neighbours and one
    // at the right edge.
    const auto b = (int) ((float) h / 2.2f + 4.0f);
    filterButton.setBounds (w - 3 * b - 3, 1, b, h - 2);
    midiButton.setBounds (w - 2 * b - 2, 1, b, h - 2);
    optionsButton.setBounds (w - b - 1, 1, b, h - 2);
}

void GlobalSnapshotTree::GlobalSnapshotTreeItem::GlobalSnapItemContent::buttonClicked (juce::Button* button)
{
    if (ownerTree == nullptr)
        return;

    // Choosing Delete in the menu can remove the row, and this component with it, before
    // showSnapshotMenu returns. Nothing after these calls may therefore touch a member.
    if (button == &filterButton)
        ownerTree->showFilterEditor (snapshot);
    else if (button == &optionsButton)
        ownerTree->showSnapshotMenu (&optionsButton, snapshot);
    else if (button == &midiButton)
        ownerTree->showTriggerEditor (&midiButton, snapshot);
}

//==============================================================================
GlobalSnapshotTree::GlobalSnapshotTreeItem::GlobalSnapshotTreeItem (juce::WeakReference<GlobalSnapshot> s, GlobalSnapshotTree* owner)
    : snapshot (s), ownerTree (owner)
{
    // A row made for a snapshot that is already gone leaves snapshotEvents empty and never
    // flashes.
    if (auto* live = snapshot.get())
        snapshotEvents.emplace (*live, *this, &GlobalSnapshot::addChangeListener, &GlobalSnapshot::removeChangeListener);
}

GlobalSnapshotTree::GlobalSnapshotTreeItem::~GlobalSnapshotTreeItem() = default;

juce::String GlobalSnapshotTree::GlobalSnapshotTreeItem::getUniqueName() const
{
    // An empty name means that the snapshot is gone; such a row can no longer be found by id.
    if (auto* live = snapshot.get())
        return juce::String (live->getId());

    return {};
}

std::unique_ptr<juce::Component> GlobalSnapshotTree::GlobalSnapshotTreeItem::createItemComponent()
{
    auto content = std::make_unique<GlobalSnapItemContent> (snapshot, ownerTree);

    // The test port finds a row's filter button by the snapshot's name at the time the row is made.
    if (auto* live = snapshot.get())
        content->getFilterButton().setComponentID ("global-snapshot-filter-" + live->getName());

    return content;
}

std::array<int, 12> GlobalSnapshotTree::GlobalSnapshotTreeItem::getFilterStripStates (const GlobalSnapshot& s)
{
    namespace Keys = GlobalSnapshotFilterKeys;
    const auto& filter = s.getFilter();
    // A property included in the filter is one that a recall leaves alone, so included gives 2 and
    // not 0. Single switches have no state between; only the categories can be partly held back.
    const auto flag = [&filter] (const juce::Identifier& key) { return filter.isPropertyIncluded (key) ? 2 : 0; };

    // The order here is the order of the blocks from left to right, and the count must match the
    // 12 used in paintItem.
    return { flag (Keys::bypassProcessing), filter.getCategoryState (Keys::routingCategory), flag (Keys::pluginGain),
             flag (Keys::audioMute), flag (Keys::midiMute), filter.getCategoryState (Keys::signalChainsCategory),
             filter.getCategoryState (Keys::midiCategory), flag (Keys::controllerMap), flag (Keys::workspace),
             flag (Keys::viewSet), flag (Keys::tempoSync), flag (Keys::pluginProgramChunk) };
}

void GlobalSnapshotTree::GlobalSnapshotTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* live = snapshot.get();

    if (live == nullptr)
        return;

    const auto rowSelected = isSelected();
    auto background = juce::Colour (rowSelected ? 0xffa9b3c2 : 0xff282828);

    // The backgrounds are chosen in rising priority: selection, then the active snapshot, then a
    // running flash.
    if (live->isActive())
        background = rowSelected ? juce::Colour (0xff379bc0).brighter (1.0f) : juce::Colour (0xff379bc0);

    if (flashCounter > 0)
    {
        background = juce::Colour (0xff99eb3f);

        // Counts 8 to 4 paint full green, since 4 * 0.25 is already 1; then 3, 2 and 1 fade
        // through 0.75, 0.5 and 0.25.
        if (flashCounter < 5)
            background = background.withAlpha ((float) flashCounter * 0.25f);

        // The counter falls with each paint and not with time, so a row that isn't painted keeps
        // its count until it is.
        --flashCounter;
    }

    g.fillAll (background);

    // Leaves 1.25 row heights plus 12 pixels free before dividing the rest by twelve. A row 300
    // wide and 36 high gives (300 - 45 - 12) / 12 = 20.25, cut to 20: blocks 18 wide at x = 2, 22,
    // 42 and so on up to 222.
    const auto blockWidth = (int) (((float) width - 1.25f * (float) height - 12.0f) / 12.0f);
    const auto states = getFilterStripStates (*live);

    for (int i = 0; i < 12; ++i)
    {
        const juce::Rectangle<int> block (blockWidth * i + 2, height - 7, blockWidth - 2, 6);
        g.setColour (snapshotStripColour (states[(size_t) i], rowSelected));
        g.fillRect (block);
        g.setColour (juce::Colours::black);
        g.drawRect (block, 1);
    }

    g.setColour (rowSelected ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::plain));
    g.drawFittedText (live->getName(), 5, 1, width, height / 2, juce::Justification::centredLeft, 1);
}

void GlobalSnapshotTree::GlobalSnapshotTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (auto* live = snapshot.get())
        live->recall();
}

// Marks only this row, then has the tree repaint it: without the timer the counter would have no
// steady paints to run down on. Another change during a flash starts it again from 8.
void GlobalSnapshotTree::GlobalSnapshotTreeItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    flashCounter = 8;

    if (auto* tree = dynamic_cast<GlobalSnapshotTree*> (getOwnerView()))
        tree->startFlash();
}

//==============================================================================
GlobalSnapshotTree::GlobalSnapshotTree (DataModule* model)
    : FolderTree ({}),
      list (model != nullptr ? model->getGlobalSnapshotList() : nullptr),
      dataModule (model),
      rootFolder (std::make_unique<FolderItem> ("root"))
{
    setMultiSelectEnabled (true);
    setRootItem (rootFolder.get());
    setRootItemVisible (false);

    if (auto* snapshots = list.get())
    {
        listEvents.emplace (*snapshots, *this, &GlobalSnapshotList::addListener, &GlobalSnapshotList::removeListener);

        // Snapshots already in the list take the same path as later ones, so snapshotAdded's check
        // for an existing row covers both. Without a model the tree stays empty.
        for (int i = 0; i < list->getNumSnapshots(); ++i)
            snapshotAdded (list->getSnapshot (i));
    }

    filterDialog = std::make_unique<GlobalSnapshotFilterDialog> (dataModule);
}

GlobalSnapshotTree::~GlobalSnapshotTree()
{
    stopTimer();
    // No list callback may arrive while the rows are being taken down.
    listEvents.reset();
    // The view doesn't own its root item, so it must let go of it before rootFolder is deleted
    // below.
    setRootItem (nullptr);
    copiedFilterSource = nullptr;
    filterDialog.reset();
    rootFolder.reset();
}

GlobalSnapshotTree::GlobalSnapshotTreeItem* GlobalSnapshotTree::findRow (const GlobalSnapshot* snapshot) const
{
    if (snapshot == nullptr)
        return nullptr;

    return dynamic_cast<GlobalSnapshotTreeItem*> (findTreeItemByUniqueName (rootFolder.get(), juce::String (snapshot->getId())));
}

GlobalSnapshot* GlobalSnapshotTree::getSelectedSnapshot (int index) const
{
    if (auto* row = dynamic_cast<GlobalSnapshotTreeItem*> (getSelectedItem (index)))
        return row->getSnapshot();

    return nullptr;
}

void GlobalSnapshotTree::deleteSelectedSnapshots()
{
    if (list == nullptr || getNumSelectedItems() == 0)
        return;

    // The selection is copied before anything is deleted, because each deletion can take a row
    // away and shift the selection indices. The references are weak because a snapshot may vanish
    // while the prompt is open or during the loop.
    juce::Array<juce::WeakReference<GlobalSnapshot>> toDelete;

    for (int i = 0; i < getNumSelectedItems(); ++i)
        if (auto* snapshot = getSelectedSnapshot (i))
            toDelete.add (snapshot);

    if (toDelete.isEmpty())
        return;

    if (! ModalPrompts::showOkCancel ({ this, list }, "Delete Global Snapshot", "Do you want to delete the selected snapshots?"))
        return;

    for (auto& snapshot : toDelete)
        if (auto* live = snapshot.get())
            list->deleteSnapshot (live);
}

void GlobalSnapshotTree::renameSelectedSnapshot()
{
    // With several rows selected, only the first counts, here and in the recall and update
    // commands below. If that first row is a folder, nothing happens, even when snapshots are
    // selected after it.
    if (auto* snapshot = getSelectedSnapshot (0); snapshot != nullptr && list != nullptr)
        list->renameSnapshot (snapshot, {});
}

void GlobalSnapshotTree::recallSelectedSnapshot()
{
    if (auto* snapshot = getSelectedSnapshot (0); snapshot != nullptr && list != nullptr)
        list->recallSnapshot (snapshot);
}

void GlobalSnapshotTree::updateSelectedSnapshot()
{
    if (auto* snapshot = getSelectedSnapshot (0); snapshot != nullptr && list != nullptr)
        list->updateSnapshot (snapshot);
}

//==============================================================================
void GlobalSnapshotTree::showFilterEditor (juce::WeakReference<GlobalSnapshot> snapshot)
{
    // One dialog serves all rows: opening it for another snapshot binds the same editor to that
    // one.
    auto& editor = filterDialog->getEditor();
    editor.setSnapshot (snapshot);

    filterDialog->showWindow();
    filterDialog->repaint();

    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                              ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                              : juce::Rectangle<int>();
    // Screen coordinates mean something only while the tree is on screen; otherwise its local
    // bounds stand in.
    const auto treeBounds = isShowing() ? getScreenBounds() : getBounds();
    filterDialog->setBounds (GlobalSnapshotFilterDialog::placeBesideTree ({ filterDialog->getWidth(), filterDialog->getHeight() },
                                                                         treeBounds, userArea.getHeight()));
    filterDialog->setAlwaysOnTop (true);
    filterDialog->toFront (true);
}

void GlobalSnapshotTree::showSnapshotMenu (juce::Component* optionsButton, juce::WeakReference<GlobalSnapshot> snapshot)
{
    if (list == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Rename Snapshot");
    menu.addItem (2, "Copy Snapshot Filter");
    menu.addItem (3, "Paste Snapshot Filter", copiedFilterSource != nullptr);
    menu.addItem (4, "Update Snapshot");
    menu.addItem (5, "Recall Snapshot");
    menu.addItem (6, "Delete Snapshot");

    auto options = juce::PopupMenu::Options();

    if (optionsButton != nullptr)
        options = options.withTargetComponent (optionsButton);

    const auto result = ModalPrompts::showPopupMenu ({ this, list, snapshot }, menu, options);
    // Read only after the menu has closed, since the snapshot can be deleted while it is open. A
    // result of 0 means that the menu was dismissed.
    auto* live = snapshot.get();

    if (result == 0 || live == nullptr)
        return;

    switch (result)
    {
        case 1: list->renameSnapshot (live, {}); break;
        // Copying remembers the snapshot, not its filter. Pasting takes the filter as it is at
        // that moment, with changes made since the copy, and the menu entry is disabled once the
        // source is deleted.
        case 2: copiedFilterSource = live; break;
        case 3:
            if (auto* source = copiedFilterSource.get())
            {
                live->setFilter (source->getFilter());
                // The filter was set on the snapshot directly, so the list has to be told for its
                // listeners to hear of it; this tree then repaints its strips.
                list->notifySnapshotChanged (*live);
            }
            break;
        case 4: list->updateSnapshot (live); break;
        case 5: list->recallSnapshot (live); break;
        case 6:
            if (ModalPrompts::showOkCancel ({ this, list, snapshot }, "Delete Global Snapshot", "Do you want to delete the snapshot " + live->getName() + "?"))
                list->deleteSnapshot (snapshot.get());
            break;
        default: break;
    }
}

void GlobalSnapshotTree::showTriggerEditor (juce::Component* rowButton, juce::WeakReference<GlobalSnapshot> snapshot)
{
    auto editor = std::make_unique<GlobalSnapshotTriggerEditor> (dataModule, snapshot.get());
    editor->setComponentID ("globalSnapshotTriggerEditor");

    const auto treeBounds = getScreenBounds();
    const auto buttonBounds = rowButton != nullptr ? rowButton->getScreenBounds() : treeBounds;
    // The area spans the whole tree at the height of the clicked button, so that the box can point
    // at the row from beside the tree. A tree at x = 100, 300 wide, with a button at y = 240, 34
    // high, gives (100, 240, 300, 34).
    const juce::Rectangle<int> area (treeBounds.getX(), buttonBounds.getY(), treeBounds.getWidth(), buttonBounds.getHeight());

    juce::CallOutBox::launchAsynchronously (std::move (editor), area, nullptr);
}

void GlobalSnapshotTree::startFlash()
{
    repaint();
    // Together with the repaint above, eight ticks allow nine paints: eight use up a row's counter
    // and the ninth shows the normal background again. Starting again during a flash resets the
    // ticks for all rows.
    flashTicks = 8;
    startTimer (100);
}

void GlobalSnapshotTree::timerCallback()
{
    // Repaints before counting, so that the last tick still draws the row once more.
    repaint();

    if (--flashTicks <= 0)
        stopTimer();
}

//==============================================================================
juce::ValueTree GlobalSnapshotTree::saveFolderLayout() const
{
    juce::ValueTree layout ("uiComp");
    storeFolders (layout);
    return layout;
}

void GlobalSnapshotTree::restoreFolderLayout (const juce::ValueTree& layout)
{
    // Moving rows into their stored folders rearranges the view, not the list.
    const juce::ScopedValueSetter<bool> restoring (restoringLayout, true);
    restoreFolders (layout);
}

void GlobalSnapshotTree::newFolder (const juce::String& name)
{
    rootFolder->addFolder (name);
}

// Empties the folder from the inside out, asking at most once, as the recursion passes false. For
// folder A holding snapshot 1 and folder B with snapshot 2, the order is 2, B, 1, A.
void GlobalSnapshotTree::deleteFolder (FolderItem* folder, bool askForConfirmation)
{
    if (folder == nullptr)
        return;

    if (askForConfirmation
        && ! ModalPrompts::showOkCancel ({ this, folder }, "Delete folder", "Do you want to delete the selected folder and all the snapshots inside?"))
        return;

    // The children are copied first, because the deletions below change the folder's own list of
    // items while it would be walked.
    juce::Array<juce::TreeViewItem*> items;

    for (int i = 0; i < folder->getNumSubItems(); ++i)
        items.add (folder->getSubItem (i));

    juce::Array<juce::WeakReference<GlobalSnapshot>> snapshots;
    juce::Array<FolderItem*> subFolders;

    for (auto* item : items)
    {
        if (auto* sub = dynamic_cast<FolderItem*> (item))
            subFolders.add (sub);
        else if (auto* row = dynamic_cast<GlobalSnapshotTreeItem*> (item))
            snapshots.add (row->getSnapshot());
    }

    for (auto* sub : subFolders)
        deleteFolder (sub, false);

    for (auto& snapshot : snapshots)
        if (auto* live = snapshot.get(); live != nullptr && list != nullptr)
            list->deleteSnapshot (live);

    // Deletes the folder object together with whatever is still in it, so the pointer is dead
    // afterwards. The root folder has no parent and therefore stays.
    if (auto* parent = folder->getParentItem())
        parent->removeSubItem (folder->getIndexInParent(), true);
}

// The index passed in is ignored, because a place within a folder is not a place in the list.
// Counting the rows ahead of the moved one, across all folders, gives the list position: with a
// and b in a folder and c after it, dropping c between them gives the order a, c, b and place 1.
// The row must already be in its new position when this runs.
void GlobalSnapshotTree::itemMoved (juce::TreeViewItem* item, int)
{
    auto* row = dynamic_cast<GlobalSnapshotTreeItem*> (item);

    if (restoringLayout || row == nullptr || list == nullptr || row->getSnapshot() == nullptr)
        return;

    juce::Array<GlobalSnapshotTreeItem*> rows;
    collectSnapshotRows (rootFolder.get(), rows);

    int place = 0;

    for (auto* other : rows)
    {
        if (other == row)
            break;

        if (other->getSnapshot() != nullptr)
            ++place;
    }

    list->moveSnapshot (row->getSnapshot(), place);
}

//==============================================================================
void GlobalSnapshotTree::snapshotAdded (GlobalSnapshot* snapshot)
{
    // New rows go to the end of the top level, outside the user's folders.
    if (snapshot != nullptr && findRow (snapshot) == nullptr)
        rootFolder->addSubItem (new GlobalSnapshotTreeItem (snapshot, this));
}

void GlobalSnapshotTree::snapshotRemoved (GlobalSnapshot* snapshot)
{
    // The row takes its name from the live snapshot, so this has to be called before the snapshot
    // is destroyed; later the row's name would be empty and nothing would match.
    if (snapshot != nullptr)
        rootFolder->deleteItemByUniqueName (juce::String (snapshot->getId()));
}

void GlobalSnapshotTree::snapshotChanged()
{
    repaint();
}

void GlobalSnapshotTree::snapshotsCleared()
{
    // Takes the folders away too, not only the rows.
    rootFolder->clearSubItems();
}

void GlobalSnapshotTree::snapshotRecalled (GlobalSnapshot* snapshot, int)
{
    clearSelectedItems();

    if (snapshot == nullptr)
        return;

    if (auto* row = findRow (snapshot))
        scrollToKeepItemVisible (row);

    // The tree places rows added in this same message callback (a project load, say) only on
    // its next layout pass, queued before this call: scroll once more after that pass.
    juce::Component::SafePointer<GlobalSnapshotTree> safeTree (this);
    juce::WeakReference<GlobalSnapshot> recalled (snapshot);

    juce::MessageManager::callAsync ([safeTree, recalled]
    {
        // Either the tree or the snapshot may be gone by now. The row is looked up afresh instead
        // of kept from the first scroll, as it may have been replaced; a null snapshot finds no
        // row.
        if (safeTree != nullptr)
            if (auto* row = safeTree->findRow (recalled.get()))
                safeTree->scrollToKeepItemVisible (row);
    });
}

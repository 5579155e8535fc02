/*
 * Builds and drives the tree of known plug-ins, as folders holding text rows or thumbnail grids. A
 * change of sort, view, search text or catalogue ends in rebuildList, which deletes the items and
 * has addPluginsToItem make them again from a sorted JUCE plug-in tree. Text rows and grids report
 * their picks to the tree's pluginSelected, and Return reaches it through pickSelected. The view
 * owns the grids, so a thumbnails item holds its grid by weak reference.
 */
#include "ui/plugins/PluginListTree.h"

#include "BinaryData.h"
#include "model/PluginTypeManager.h"

//==============================================================================
PluginListTree::PluginListFolder::PluginListFolder (const juce::String& folderName)
    : FolderItem (folderName)
{
    setMenuDisabled (true);
}

void PluginListTree::PluginListFolder::paintItem (juce::Graphics& g, int width, int height)
{
    const juce::Colour base (158, 178, 201);

    g.fillAll (isSelected() ? base.brighter (0.4f) : base);
    g.setColour (base.darker (0.7f));
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);

    g.setColour (juce::Colour (0xff000000));
    g.setFont (juce::Font ((float) (height - 4), juce::Font::bold));
    g.drawFittedText (getName(), 23, 0, width, height, juce::Justification::centredLeft, 1);

    if (isOpen())
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::ListFolderOpen_png, BinaryData::ListFolderOpen_pngSize), 4, 4);
    else
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::ListFolderClosed_png, BinaryData::ListFolderClosed_pngSize), 4, 5);
}

//==============================================================================
PluginListTree::PluginListTextItem::PluginListTextItem (const juce::PluginDescription& d)
    : description (d)
{
}

juce::String PluginListTree::PluginListTextItem::formatTag (const juce::String& formatName)
{
    return formatName == "AudioUnit" ? juce::String ("AU") : formatName;
}

juce::Colour PluginListTree::PluginListTextItem::formatTagColour (const juce::String& formatName)
{
    if (formatName == "AudioUnit")
        return juce::Colour (238, 145, 35);

    if (formatName == "VST2")
        return juce::Colour (81, 178, 230);

    return juce::Colour (0xff99eb3f);
}

void PluginListTree::PluginListTextItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (16.0f));
    // In a row 300 wide the name takes 5 to 260 and the tag 260 to 290, so the two meet without
    // overlapping.
    g.drawFittedText (description.descriptiveName, 5, 0, width - 45, height, juce::Justification::centredLeft, 1);

    g.setColour (formatTagColour (description.pluginFormatName));
    g.setFont (juce::Font (10.0f));
    g.drawFittedText (formatTag (description.pluginFormatName), width - 40, 1, 30, height - 2, juce::Justification::centred, 1);
}

// The tree hears this, since addPluginsToItem adds it as a listener to each text row.
void PluginListTree::PluginListTextItem::itemClicked (const juce::MouseEvent&)
{
    sendSelection (description);
}

//==============================================================================
PluginListTree::PluginListThumbnailsItem::~PluginListThumbnailsItem()
{
    // The view may have deleted the grid already, which leaves the reference null. A grid that is
    // still there must not call a deleted listener.
    if (auto* g = grid.get())
        g->removeComponentListener (this);
}

// A live grid knows its own height; until there is one, the last stored height counts, which
// starts at 200.
int PluginListTree::PluginListThumbnailsItem::getItemHeight() const
{
    if (auto* g = grid.get())
        return g->getRequiredHeight();

    return storedHeight;
}

std::unique_ptr<juce::Component> PluginListTree::PluginListThumbnailsItem::createItemComponent()
{
    auto* tree = dynamic_cast<PluginListTree*> (getOwnerView());

    if (auto* old = grid.get())
        old->removeComponentListener (this);

    auto newGrid = std::make_unique<PluginGrid>();
    newGrid->setSize (tree != nullptr ? tree->getViewport()->getMaximumVisibleWidth() : cellSize, cellSize);
    newGrid->setCellSize (cellSize, cellSize);

    for (const auto& d : plugins)
        newGrid->addPlugin (std::make_unique<juce::PluginDescription> (d));

    // Listening starts once the grid has its size and its plug-ins, so that filling it does not
    // run componentMovedOrResized.
    newGrid->addComponentListener (this);

    if (tree != nullptr)
        newGrid->addSelectionListener (tree);

    grid = newGrid.get();
    storedHeight = newGrid->getRequiredHeight();

    // The row can be selected before its grid exists, when itemSelectionChanged finds nothing to
    // mark.
    if (isSelected())
        newGrid->setKeyboardCell (0);

    return newGrid;
}

void PluginListTree::PluginListThumbnailsItem::itemSelectionChanged (bool isNowSelected)
{
    // On selection a mark already set stays (3 remains 3) and no mark (-1) becomes cell 0; losing
    // the selection clears it.
    if (auto* g = grid.get())
        g->setKeyboardCell (isNowSelected ? juce::jmax (0, g->getKeyboardCell()) : -1);
}

void PluginListTree::PluginListThumbnailsItem::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    auto* g = grid.get();

    if (! wasResized || g == nullptr)
        return;

    const auto required = g->getRequiredHeight();

    if (required != storedHeight)
    {
        // Stored first: treeHasChanged can lay the grid out again and lead back here, where equal
        // heights then end the round.
        storedHeight = required;
        treeHasChanged();
    }
}

//==============================================================================
PluginListTree::PluginListTree (PluginTypeManager& catalogueToShow)
    : catalogue (&catalogueToShow),
      knownList (&catalogueToShow.getKnownPluginList()),
      rootItem (std::make_unique<PluginListFolder> ("Root"))
{
    setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff3b3b3b));

    // Registered by hand, not through a ScopedListener: the catalogue may go before the tree
    // (the chooser lives for the whole run), and only the weak reference tells.
    knownList->addChangeListener (this);

    emptyText.setText (juce::translate ("No plug-ins are known yet. Scan for them in the Plugin Manager."), juce::dontSendNotification);
    emptyText.setJustificationType (juce::Justification::centred);
    emptyText.setColour (juce::Label::textColourId, juce::Colour (0xffe1e1e1));
    emptyText.setFont (juce::Font (16.0f));
    emptyNotice.addAndMakeVisible (emptyText);

    pluginManagerButton.setButtonText (juce::translate ("Plugin Manager..."));
    pluginManagerButton.setComponentID ("chooser-plugin-manager-button");
    pluginManagerButton.onClick = [this]
    {
        // Copied, so that the queued call does not need the tree, which may go with its call-out
        // box.
        auto action = pluginManagerAction;

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->exitModalState (0);

        if (action != nullptr)
            juce::MessageManager::callAsync (action);
    };
    emptyNotice.addChildComponent (pluginManagerButton);
    emptyNotice.setName ("emptyNotice");
    addChildComponent (emptyNotice);

    setRootItem (rootItem.get());
    rebuildList ({});
}

PluginListTree::~PluginListTree()
{
    // Once the catalogue is gone knownList points nowhere, so the weak reference is asked first.
    if (catalogue != nullptr)
        knownList->removeChangeListener (this);

    // The view does not own its root item, so it has to let go of it before the item is deleted.
    setRootItem (nullptr);
    rootItem.reset();
    selectionCallback = nullptr;
}

void PluginListTree::setSortType (int newSortType)
{
    sortType = newSortType;
    rebuildList (searchText);

    // The rebuild deleted the selected row, so a search gets its first hit selected again, ready
    // for Return.
    if (searchText.isNotEmpty())
        selectFirstRow();
}

void PluginListTree::setViewType (int newViewType)
{
    viewType = newViewType;
    rebuildList (searchText);

    if (searchText.isNotEmpty())
        selectFirstRow();
}

void PluginListTree::setSelectionCallback (std::function<void (juce::PluginDescription)> callback)
{
    selectionCallback = std::move (callback);
    chosen = false;
}

void PluginListTree::setPluginManagerAction (std::function<void()> action)
{
    pluginManagerAction = std::move (action);
    pluginManagerButton.setVisible (pluginManagerAction != nullptr);
}

// Uses the catalogue without a null check, so it may be called only while the catalogue lives, as
// rebuildList ensures. The text may stand anywhere in the descriptive name, in either case: "rev"
// lets "Big Reverb" through.
bool PluginListTree::passes (const juce::PluginDescription& d, const juce::String& filter) const
{
    if (filter.isNotEmpty() && ! d.descriptiveName.containsIgnoreCase (filter))
        return false;

    return ! (catalogue->isVendorException (d) || catalogue->isHidden (d));
}

void PluginListTree::rebuildList (const juce::String& newSearchText)
{
    searchText = newSearchText;
    // Deletes the old items, so a pointer to a row must not be kept across a rebuild.
    rootItem->clearSubItems();

    if (catalogue != nullptr)
    {
        const auto types = knownList->getTypes();

        auto method = juce::KnownPluginList::sortByFileSystemLocation;

        // A search overrides the sort type without changing it, so the sorting returns when the
        // text is cleared. byFolder has no branch and keeps the method set above.
        if (searchText.isNotEmpty())
            method = juce::KnownPluginList::sortAlphabetically;
        else if (sortType == byManufacturer)
            method = juce::KnownPluginList::sortByManufacturer;
        else if (sortType == byName)
            method = juce::KnownPluginList::sortAlphabetically;
        else if (sortType == byCategory)
            method = juce::KnownPluginList::sortByCategory;

        if (auto built = juce::KnownPluginList::createTree (types, method))
            addPluginsToItem (*built, *rootItem, searchText);
    }

    // This item holds no plug-ins, so it cannot be selected. It is added after the list is filled,
    // as the thumbnail view would otherwise take it for the root's grid and put plug-ins into it.
    rootItem->addSubItem (new PluginListThumbnailsItem());
    updateEmptyNotice();
    rootItem->treeHasChanged();
}

void PluginListTree::addPluginsToItem (const juce::KnownPluginList::PluginTree& given, juce::TreeViewItem& parent, const juce::String& filter)
{
    const auto* level = &given;

    // A level with one folder and nothing else is skipped, once in each call. If the root holds
    // only A, and A only B with two plug-ins, B becomes a folder under the parent and A is not
    // shown.
    if (level->plugins.isEmpty() && level->subFolders.size() == 1)
        level = level->subFolders.getFirst();

    for (auto* sub : level->subFolders)
    {
        // In folder order, a folder with a single plug-in and no sub-folders gets no row of its
        // own; its plug-in goes straight into the parent.
        if (sortType == byFolder && sub->plugins.size() == 1 && sub->subFolders.isEmpty())
        {
            addPluginsToItem (*sub, parent, filter);
            continue;
        }

        auto folder = std::make_unique<PluginListFolder> (sub->folder);
        addPluginsToItem (*sub, *folder, filter);
        parent.addSubItem (folder.release());
    }

    if (viewType == 0)
    {
        for (const auto& d : level->plugins)
        {
            if (! passes (d, filter))
                continue;

            auto* item = new PluginListTextItem (d);
            item->addSelectionListener (this);
            parent.addSubItem (item);
        }

        return;
    }

    PluginListThumbnailsItem* thumbnails = nullptr;

    // The parent may have a grid item already, from the single plug-in folders above. Reusing it
    // lets two such folders and three plug-ins of this level share one grid of five.
    for (int i = 0; i < parent.getNumSubItems() && thumbnails == nullptr; ++i)
        thumbnails = dynamic_cast<PluginListThumbnailsItem*> (parent.getSubItem (i));

    std::unique_ptr<PluginListThumbnailsItem> created;

    if (thumbnails == nullptr)
    {
        created = std::make_unique<PluginListThumbnailsItem>();
        thumbnails = created.get();
    }

    for (const auto& d : level->plugins)
        if (passes (d, filter))
            thumbnails->addPlugin (d);

    if (created != nullptr)
        parent.addSubItem (created.release());
}

void PluginListTree::updateEmptyNotice()
{
    // The number of types includes the hidden plug-ins, so a list emptied by hiding or by the
    // search shows no notice.
    emptyNotice.setVisible (catalogue != nullptr && knownList->getNumTypes() == 0);
}

void PluginListTree::resized()
{
    FolderTree::resized();

    auto area = getLocalBounds().reduced (10).withHeight (120).withY (40);
    emptyNotice.setBounds (area);
    emptyText.setBounds (0, 0, area.getWidth(), 60);
    pluginManagerButton.setBounds ((area.getWidth() - 160) / 2, 70, 160, 26);
}

void PluginListTree::textEditorTextChanged (juce::TextEditor& editor)
{
    rebuildList (editor.getText());
    // Unlike a change of sort or view, typing selects the first row even when the text has become
    // empty.
    selectFirstRow();
}

void PluginListTree::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (catalogue != nullptr && source == knownList)
    {
        rebuildList (searchText);

        if (searchText.isNotEmpty())
            selectFirstRow();
    }
}

void PluginListTree::selectFirstRow()
{
    for (int row = 0; row < getNumRowsInTree(); ++row)
    {
        if (auto* item = getItemOnRow (row); item != nullptr && item->canBeSelected())
        {
            // Deselects the others and notifies, which is how a grid row comes to mark its first
            // cell.
            item->setSelected (true, true, juce::sendNotification);
            scrollToKeepItemVisible (item);
            return;
        }
    }
}

PluginGrid* PluginListTree::getSelectedGrid() const
{
    auto* thumbnails = dynamic_cast<PluginListThumbnailsItem*> (getSelectedItem (0));
    return thumbnails != nullptr ? thumbnails->getGrid() : nullptr;
}

bool PluginListTree::pickSelected()
{
    auto* selected = getSelectedItem (0);

    if (auto* row = dynamic_cast<PluginListTextItem*> (selected))
    {
        row->sendSelection (row->getDescription());
        return true;
    }

    // A selected folder has no grid, so the result is false and keyPressed goes on to its other
    // steps.
    auto* grid = getSelectedGrid();
    return grid != nullptr && grid->pickKeyboardCell();
}

// Tries the list's own keys in turn: Return on something that can be picked, Up or Down with
// nothing selected, then the arrows inside a grid. What is left goes to FolderTree, which walks
// between rows.
bool PluginListTree::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey) && pickSelected())
        return true;

    if (getSelectedItem (0) == nullptr
        && (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::upKey)))
    {
        selectFirstRow();
        scrollToKeyboardCell();
        return true;
    }

    if (auto* grid = getSelectedGrid(); grid != nullptr && grid->getNumCells() > 0)
    {
        const auto cell = juce::jmax (0, grid->getKeyboardCell());
        const auto columns = grid->getNumColumns();
        auto target = -1;

        // With 10 cells in 4 columns, Down goes from cell 5 to 9, and from 6 to 9 as well, as
        // there is no cell 10. From 9 the target stays -1 and the key leaves the grid. Left on the
        // first cell and Right on the last keep their place but are still used up here.
        if (key.isKeyCode (juce::KeyPress::leftKey))        target = juce::jmax (0, cell - 1);
        else if (key.isKeyCode (juce::KeyPress::rightKey))  target = juce::jmin (grid->getNumCells() - 1, cell + 1);
        else if (key.isKeyCode (juce::KeyPress::upKey) && cell - columns >= 0)                     target = cell - columns;
        else if (key.isKeyCode (juce::KeyPress::downKey) && cell + columns < grid->getNumCells())  target = cell + columns;
        else if (key.isKeyCode (juce::KeyPress::downKey) && cell / columns < (grid->getNumCells() - 1) / columns)
            target = grid->getNumCells() - 1;   // the last row is short: its last cell

        if (target >= 0)
        {
            grid->setKeyboardCell (target);
            scrollToKeyboardCell();
            return true;
        }
    }

    // Up and Down leave a grid for the row above or below; arriving on a grid from below marks
    // its last cell.
    auto* before = getSelectedItem (0);
    const auto used = FolderTree::keyPressed (key);

    // Arriving from above needs no such step, because itemSelectionChanged has marked the first
    // cell.
    if (key.isKeyCode (juce::KeyPress::upKey) && getSelectedItem (0) != before)
        if (auto* grid = getSelectedGrid())
            grid->setKeyboardCell (grid->getNumCells() - 1);

    scrollToKeyboardCell();
    return used;
}

void PluginListTree::scrollToKeyboardCell()
{
    auto* grid = getSelectedGrid();
    auto* cell = grid != nullptr ? grid->getCell (grid->getKeyboardCell()) : nullptr;
    auto* view = getViewport();
    auto* content = view != nullptr ? view->getViewedComponent() : nullptr;

    if (cell == nullptr || content == nullptr || ! content->isParentOf (cell))
        return;

    const auto area = content->getLocalArea (cell, cell->getLocalBounds());
    const auto shown = view->getViewArea();

    // Scrolls just far enough and keeps the horizontal position. With 200 to 500 in view, a cell
    // from 480 to 600 moves the top to 300.
    if (area.getY() < shown.getY())
        view->setViewPosition (shown.getX(), area.getY());
    else if (area.getBottom() > shown.getBottom())
        view->setViewPosition (shown.getX(), area.getBottom() - shown.getHeight());
}

void PluginListTree::pluginSelected (juce::PluginDescription description)
{
    // The flag stays set until setSelectionCallback clears it, so a second quick click does not
    // deliver another plug-in.
    if (! chosen)
    {
        chosen = true;

        // Delivered from the message loop: what the callback does (a new plug-in, a changed
        // catalogue that rebuilds this list) must not delete the row whose click is running.
        if (auto callback = selectionCallback)
            juce::MessageManager::callAsync ([callback, description] { callback (description); });
    }

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (1);
}

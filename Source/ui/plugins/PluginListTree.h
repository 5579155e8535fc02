#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "app/widgets/FolderTree.h"
#include "app/widgets/FolderTreeItem.h"
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListSelectionSender.h"

#include <functional>
#include <memory>

class PluginTypeManager;

/** The plug-in list of the plug-in chooser: the catalogue's known plug-ins that are not hidden,
    grouped by one of four sort types (or, while a search text is given, one alphabetical level
    of the plug-ins whose descriptive name holds it), shown as text rows or as thumbnail grids.
    The search text stays in force through changes of sort, view and catalogue.

    The keyboard walks the list: Up and Down step through the rows (a grid is a row whose cells
    Left and Right step through, and Up and Down by a row of cells), Left and Right open and
    close folders, and Return picks the text row or the marked cell. Each row and cell has the
    plug-in's full name as its tooltip.

    Every pick (a text row, a grid cell, the chooser's recent panel) reaches pluginSelected:
    the first pick of a showing goes to the selection callback, and every pick closes the
    call-out box the tree is in. With an empty catalogue the tree says so and offers the
    plug-in manager, when it has been given a way to open it.

    The catalogue is held by weak reference: a tree whose catalogue is gone shows nothing.
    Message thread only.
*/
class PluginListTree final : public FolderTree,
                             public PluginListSelectionSender::PluginListSelectionListener,
                             public juce::TextEditor::Listener,
                             private juce::ChangeListener
{
public:
    enum SortType
    {
        byFolder = 0,
        byManufacturer = 1,
        byName = 2,
        byCategory = 3
    };

    explicit PluginListTree (PluginTypeManager& catalogue);
    ~PluginListTree() override;

    void setSortType (int newSortType);
    void setViewType (int newViewType);
    int getSortType() const noexcept    { return sortType; }
    int getViewType() const noexcept    { return viewType; }

    /** Stores the callback for the picks of one showing and clears the chosen flag. */
    void setSelectionCallback (std::function<void (juce::PluginDescription)> callback);

    /** What the empty catalogue's button does (open the plug-in manager); none hides it. */
    void setPluginManagerAction (std::function<void()> action);

    /** Builds the list again, filtered by the text (empty: everything); the text stays in force. */
    void rebuildList (const juce::String& newSearchText);

    /** The search text the list is filtered by (the chooser's search field). */
    const juce::String& getSearchText() const noexcept   { return searchText; }

    /** Selects the first row that can be picked or opened (a grid with its first cell marked). */
    void selectFirstRow();

    /** Picks what Return picks: the selected text row, or the marked cell of the selected grid.
        False when nothing is selected that can be picked. */
    bool pickSelected();

    /** The grid of the selected row, when that row is a grid; null otherwise. */
    PluginGrid* getSelectedGrid() const;

    bool keyPressed (const juce::KeyPress&) override;

    /** True once a pick of this showing went to the callback. */
    bool hasChosen() const noexcept     { return chosen; }

    /** The empty catalogue's notice, a child of the tree; visible only when no plug-in is known. */
    juce::Component& getEmptyNotice() noexcept   { return emptyNotice; }

    void pluginSelected (juce::PluginDescription description) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void newFolder (const juce::String&) override {}
    void deleteFolder (FolderItem*, bool) override {}

    void resized() override;

    //==============================================================================
    class PluginListFolder final : public FolderItem
    {
    public:
        explicit PluginListFolder (const juce::String& name);

        FolderItem* createSubItem (const juce::String&) override   { return nullptr; }
        int getItemHeight() const override                          { return 22; }
        bool canBeSelected() const override                         { return true; }
        void paintItem (juce::Graphics&, int width, int height) override;
        juce::var getDragSourceDescription() override               { return {}; }
        bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override   { return false; }
    };

    class PluginListTextItem final : public FolderTreeItem,
                                     public PluginListSelectionSender
    {
    public:
        explicit PluginListTextItem (const juce::PluginDescription& description);

        const juce::PluginDescription& getDescription() const noexcept   { return description; }

        bool mightContainSubItems() override      { return false; }
        bool canBeSelected() const override       { return true; }
        int getItemHeight() const override        { return 20; }
        juce::String getUniqueName() const override   { return description.descriptiveName; }
        void renameItem() override {}
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override;
        juce::String getTooltip() override        { return description.descriptiveName; }

        /** The tag drawn for a format name ("AudioUnit" is "AU") and its colour. */
        static juce::String formatTag (const juce::String& formatName);
        static juce::Colour formatTagColour (const juce::String& formatName);

    private:
        const juce::PluginDescription description;
    };

    class PluginListThumbnailsItem final : public FolderTreeItem,
                                           private juce::ComponentListener
    {
    public:
        PluginListThumbnailsItem() = default;
        ~PluginListThumbnailsItem() override;

        void addPlugin (const juce::PluginDescription& description)   { plugins.add (description); }
        const juce::Array<juce::PluginDescription>& getPlugins() const noexcept   { return plugins; }
        PluginGrid* getGrid() const noexcept     { return grid.get(); }

        bool mightContainSubItems() override     { return false; }

        /** A grid with cells is a row of the keyboard's walk: selected, it marks a cell. */
        bool canBeSelected() const override      { return ! plugins.isEmpty(); }
        void itemSelectionChanged (bool isNowSelected) override;
        int getItemHeight() const override;
        void renameItem() override {}
        std::unique_ptr<juce::Component> createItemComponent() override;

        static constexpr int cellSize = 120;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        juce::Array<juce::PluginDescription> plugins;
        juce::WeakReference<PluginGrid> grid;
        int storedHeight = 200;
    };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void addPluginsToItem (const juce::KnownPluginList::PluginTree& level, juce::TreeViewItem& parent, const juce::String& filter);
    bool passes (const juce::PluginDescription&, const juce::String& filter) const;
    void updateEmptyNotice();
    void scrollToKeyboardCell();

    std::function<void (juce::PluginDescription)> selectionCallback;
    std::function<void()> pluginManagerAction;
    juce::WeakReference<PluginTypeManager> catalogue;
    juce::KnownPluginList* knownList = nullptr;    // the catalogue's, registered while the catalogue lives
    int sortType = byFolder;
    std::unique_ptr<PluginListFolder> rootItem;
    int viewType = 0;
    bool chosen = false;
    juce::String searchText;

    juce::Component emptyNotice;
    juce::Label emptyText;
    juce::TextButton pluginManagerButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginListTree)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListTree)
};

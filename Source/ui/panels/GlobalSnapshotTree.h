#pragma once

#include "app/widgets/FolderTree.h"
#include "app/widgets/IconButton.h"
#include "cues/GlobalSnapshotListener.h"
#include "services/ScopedListener.h"

#include <array>
#include <optional>

class DataModule;
class GlobalSnapshot;
class GlobalSnapshotFilterDialog;
class GlobalSnapshotList;

/** The global snapshots of the project as a tree that the user arranges in folders. The list
    holds the snapshots, their order, filters and triggers; the tree follows the list's
    notifications only. Folders exist only here and are stored with the UI state (storeFolders,
    restoreFolders: a snapshot row is named by its id in decimal). Each row shows the
    snapshot's name, a strip of what its filter lets a recall apply, and buttons for its filter,
    its MIDI trigger and a menu. A stored snapshot's row flashes green for 8 × 100 ms.
    Message thread only.
*/
class GlobalSnapshotTree final : public FolderTree,
                                 public GlobalSnapshotListener,
                                 private juce::Timer
{
public:
    class GlobalSnapshotTreeItem final : public juce::TreeViewItem,
                                         public juce::ChangeListener
    {
    public:
        class GlobalSnapItemContent final : public juce::Component,
                                            private juce::Button::Listener
        {
        public:
            GlobalSnapItemContent (juce::WeakReference<GlobalSnapshot> snapshot, GlobalSnapshotTree* owner);
            ~GlobalSnapItemContent() override;

            IconButton& getFilterButton() noexcept    { return filterButton; }
            IconButton& getOptionsButton() noexcept   { return optionsButton; }
            IconButton& getMidiButton() noexcept      { return midiButton; }

            void resized() override;

        private:
            void buttonClicked (juce::Button*) override;

            IconButton filterButton { "filterButton", {} };
            IconButton optionsButton { "options", {} };
            IconButton midiButton { "Midi", {} };
            juce::WeakReference<GlobalSnapshot> snapshot;
            GlobalSnapshotTree* ownerTree = nullptr;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapItemContent)
        };

        GlobalSnapshotTreeItem (juce::WeakReference<GlobalSnapshot> snapshot, GlobalSnapshotTree* owner);
        ~GlobalSnapshotTreeItem() override;

        GlobalSnapshot* getSnapshot() const noexcept   { return snapshot.get(); }
        int getFlashCounter() const noexcept           { return flashCounter; }

        /** The state of each of the twelve blocks of the filter strip: 0 applied, 1 partly,
            2 held back. */
        static std::array<int, 12> getFilterStripStates (const GlobalSnapshot& snapshot);

        bool mightContainSubItems() override    { return false; }
        juce::String getUniqueName() const override;
        int getItemHeight() const override      { return 36; }
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override {}
        void itemDoubleClicked (const juce::MouseEvent&) override;
        juce::var getDragSourceDescription() override   { return "GlobalSnapshotTreeItem"; }
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

    private:
        juce::WeakReference<GlobalSnapshot> snapshot;
        GlobalSnapshotTree* ownerTree = nullptr;
        int flashCounter = 0;
        std::optional<ScopedListener<GlobalSnapshot, juce::ChangeListener, juce::WeakReference<GlobalSnapshot>>> snapshotEvents;   // last: goes first

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotTreeItem)
    };

    //==============================================================================
    explicit GlobalSnapshotTree (DataModule* dataModule);
    ~GlobalSnapshotTree() override;

    /** The snapshot of the index-th selected row while it exists; null for folders. */
    GlobalSnapshot* getSelectedSnapshot (int index) const;

    void deleteSelectedSnapshots();
    void renameSelectedSnapshot();
    void recallSelectedSnapshot();
    void updateSelectedSnapshot();

    void showFilterEditor (juce::WeakReference<GlobalSnapshot> snapshot);
    void showSnapshotMenu (juce::Component* optionsButton, juce::WeakReference<GlobalSnapshot> snapshot);
    void showTriggerEditor (juce::Component* rowButton, juce::WeakReference<GlobalSnapshot> snapshot);

    void startFlash();
    int getFlashTicks() const noexcept   { return flashTicks; }

    /** The row of the snapshot (by id, in every folder); null when none. */
    GlobalSnapshotTreeItem* findRow (const GlobalSnapshot* snapshot) const;

    FolderItem& getRootFolder() noexcept                      { return *rootFolder; }
    GlobalSnapshotFilterDialog& getFilterDialog() noexcept    { return *filterDialog; }
    GlobalSnapshot* getCopiedFilterSource() const noexcept    { return copiedFilterSource.get(); }

    /** The folder layout as stored with the UI state, and back. */
    juce::ValueTree saveFolderLayout() const;
    void restoreFolderLayout (const juce::ValueTree& layout);

    //==============================================================================
    void newFolder (const juce::String& name) override;
    void deleteFolder (FolderItem* folder, bool askForConfirmation) override;
    void itemMoved (juce::TreeViewItem* item, int newIndex) override;

    void snapshotAdded (GlobalSnapshot*) override;
    void snapshotRemoved (GlobalSnapshot*) override;
    void snapshotChanged() override;
    void snapshotsCleared() override;
    void snapshotRecalled (GlobalSnapshot*, int index) override;

private:
    void timerCallback() override;

    // A model that gets a second user interface replaces its list: the tree may outlive this one.
    juce::WeakReference<GlobalSnapshotList> list;
    DataModule* dataModule = nullptr;
    std::unique_ptr<FolderItem> rootFolder;
    std::unique_ptr<GlobalSnapshotFilterDialog> filterDialog;
    juce::WeakReference<GlobalSnapshot> copiedFilterSource;
    int flashTicks = 0;
    bool restoringLayout = false;
    std::optional<ScopedListener<GlobalSnapshotList, GlobalSnapshotListener, juce::WeakReference<GlobalSnapshotList>>> listEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotTree)
};

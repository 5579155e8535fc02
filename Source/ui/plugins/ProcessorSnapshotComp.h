#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/DraggableListBoxItem.h"
#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "app/widgets/ShortcutKeyListener.h"
#include "services/ScopedListener.h"
#include "model/SnapshotBase.h"
#include "model/SnapshotListBase.h"
#include "ui/plugins/PluginEditorBase.h"

#include <optional>


/** The "Plugin Snapshots" side panel: the snapshots of the selected plug-in or chain, the active
    one marked and named below the list, and the buttons and menus that create, update, recall,
    rename, delete, save and load them through the processor's snapshot list. A row can be
    dragged onto a plug-in's header bar (which copies the snapshot) or a cue list.

    Processors without a snapshot list leave the panel empty and disabled. The list is followed
    through its change messages, the processor by weak reference. Message thread only.
*/
class ProcessorSnapshotComp final : public juce::Component,
                                    public PluginEditorBase,
                                    private juce::ListBoxModel,
                                    private juce::Button::Listener
{
public:
    /** One row: a snapshot, held weakly, and the id of the processor that owns it; dragged with
        the description "PluginSnapshotListItem". */
    class SnapshotListItem final : public DraggableListBoxItem
    {
    public:
        explicit SnapshotListItem (juce::ListBox& owner);
        ~SnapshotListItem() override;

        void setSnapshot (SnapshotBase* snapshotToShow, int owningProcessorId);

        /** Null once the snapshot is gone. */
        SnapshotBase* getSnapshot() const noexcept   { return snapshot.get(); }
        int getProcessorId() const noexcept          { return processorId; }
        bool isIncompatible() const noexcept         { return incompatible; }

        /** The snapshot's name, with " (incompatible)" for an invalid one; "Null" once it is gone. */
        juce::String getText() override;
        juce::var getDragDescription() override;

        void markIncompatible (bool isIncompatibleSnapshot)   { incompatible = isIncompatibleSnapshot; setHighlighted (incompatible); }

    private:
        juce::WeakReference<SnapshotBase> snapshot;
        int processorId = 0;
        bool incompatible = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotListItem)
    };

    ProcessorSnapshotComp (PluginWindowManager* windowManager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~ProcessorSnapshotComp() override;

    /** The snapshot list shown; null when none is. */
    SnapshotListBase* getShownList() const;

    juce::ListBox& getListBox() noexcept      { return listBox; }
    juce::String getActiveText() const        { return labelActive.getText(); }

    /** The row menu ("Update", "Rename", "Delete", "Save To File", "Load From File") on the
        selected row, and the panel's own ("Load From File"), through ModalPrompts. */
    void showRowMenu();
    void showPanelMenu();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    enum MenuItems
    {
        renameItem = 1,
        deleteItem = 2,
        updateItem = 3,
        saveItem = 4,
        loadItem = 5
    };

private:
    void showProcessor() override;
    void showNoProcessor() override;
    void attachToProcessor() override;
    void detachFromProcessor() override;
    void processorAssigned() override;

    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override;

    void buttonClicked (juce::Button*) override;
    void runMenuItem (int item);
    void updateSelected();
    void refreshRows();

    juce::ListBox listBox;
    juce::Label labelActive;
    LiquidButtonBar buttonBar;
    IconButton createButton, updateButton, recallButton, renameButton, deleteButton;

    using ListEvents = ScopedListener<SnapshotListBase, juce::ChangeListener, juce::WeakReference<SnapshotListBase>>;
    std::optional<ListEvents> listEvents;   // last: goes first

    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorSnapshotComp)
};

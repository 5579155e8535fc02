#pragma once

#include "app/widgets/DraggableListBoxItem.h"
#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "app/Workspace.h"
#include "services/ScopedListener.h"
#include "ui/panels/PropertiesPanelBase.h"

class WorkspaceManager;

/** The "Workspaces" side panel: the stored workspaces of the WorkspaceManager with buttons and a
    right-click menu to create, update, recall, rename and delete them, and the name of the active
    one. A double click recalls a workspace.

    The panel follows the manager's change messages and stops listening when it goes. Message
    thread only.
*/
class WorkspacePanel final : public PropertiesPanelBase,
                             private juce::ListBoxModel,
                             private juce::ChangeListener,
                             private juce::Button::Listener
{
public:
    WorkspacePanel (DataModule* dataModule, WorkspaceManager& workspaces, juce::ApplicationCommandManager& commandManager);
    ~WorkspacePanel() override;

    /** One row: the workspace's name, or "null" when it is gone. */
    class WorkspaceListItem final : public DraggableListBoxItem
    {
    public:
        explicit WorkspaceListItem (juce::ListBox& owner) : DraggableListBoxItem (owner) {}

        void setWorkspace (Workspace* w)    { workspace = w; }
        Workspace* getWorkspace() const     { return workspace.get(); }

        juce::String getText() override;
        juce::var getDragDescription() override   { return "WorkspaceListItem"; }

    private:
        juce::WeakReference<Workspace> workspace;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspaceListItem)
    };

    juce::ListBox& getListBox() noexcept            { return list; }
    juce::Label& getActiveLabel() noexcept          { return activeLabel; }
    IconButton& getCreateButton() noexcept          { return createButton; }
    IconButton& getUpdateButton() noexcept          { return updateButton; }
    IconButton& getRecallButton() noexcept          { return recallButton; }
    IconButton& getRenameButton() noexcept          { return renameButton; }
    IconButton& getDeleteButton() noexcept          { return deleteButton; }

    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override   { return "DragWorkspace "; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    WorkspaceManager& manager;
    IconButton createButton { "createButton", {} };
    IconButton updateButton { "updateButton", {} };
    IconButton deleteButton { "deleteButton", "Delete the selected workspace" };
    IconButton recallButton { "recallButton", "Recall the selected workspace" };
    IconButton renameButton { "renameButton", "Rename the selected workspace" };
    juce::ListBox list { "ListBox", this };
    juce::Label activeLabel { "labelActive", "Active: No Workspace" };
    LiquidButtonBar buttonBar;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> workspaceEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspacePanel)
};

/*
 * Holds one captured window layout and moves it between the live main content and a stored tree.
 * update() reads the owner's view mode, panels, view set and cue-list windows into members, and
 * recall() applies them again. saveToTree() and restoreFromTree() copy the same members to and
 * from project data without touching the owner. Without an owner, capturing and recalling do
 * nothing.
 */
#include "app/Workspace.h"

#include "app/DockManager.h"
#include "app/UiComponent.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/plugins/PluginWindowManager.h"

namespace WorkspaceKeys
{
    static const juce::Identifier workspaceId ("WorkspaceId");
    static const juce::Identifier name ("WorkspaceName");
    static const juce::Identifier storedViewSetId ("storedViewSetId");
    static const juce::Identifier viewMode ("ViewMode");
    static const juce::Identifier panelLayout ("DockablePanelLayout");
    static const juce::Identifier cueListWindows ("CueListWindows");
    static const juce::Identifier storedViewSet ("storedViewSet");
}

namespace
{
    /** The 32 bits as an unsigned number, so that the stored value is never negative. */
    juce::var toStoredId (int id)
    {
        // An id of -1 is stored as 4294967295; a direct cast to 64 bits would keep it negative.
        return (juce::int64) (juce::uint32) id;
    }

    /** The low 32 bits of a stored id; 0 when missing. */
    int fromStoredId (const juce::var& value)
    {
        // Reverses toStoredId: 4294967295 becomes -1 again. A negative stored number also keeps
        // its low 32 bits, so -1 still reads as -1.
        return (int) (juce::uint32) (juce::uint64) (juce::int64) value;
    }

    // nextInt() covers the whole int range, so about half of the ids are negative; this is why
    // they pass through toStoredId when saved.
    int drawWorkspaceId()
    {
        // 0 means "no workspace" to the workspace cue.
        int id = 0;

        while (id == 0)
            id = juce::Random::getSystemRandom().nextInt();

        return id;
    }
}

// The three trees start empty but valid, because update() fills only valid trees.
Workspace::Workspace (UiComponent* ownerComponent)
    : owner (ownerComponent),
      workspaceId (drawWorkspaceId()),
      panelLayout (WorkspaceKeys::panelLayout),
      cueListWindows (WorkspaceKeys::cueListWindows),
      storedViewSet (WorkspaceKeys::storedViewSet)
{
}

Workspace::~Workspace()
{
    // Weak references to this workspace read null from here on, which lets their holders notice
    // that it is gone.
    masterReference.clear();
}

//==============================================================================
void Workspace::saveToTree (juce::ValueTree& tree) const
{
    tree.setProperty (WorkspaceKeys::workspaceId, toStoredId (workspaceId), nullptr);
    tree.setProperty (WorkspaceKeys::name, name, nullptr);
    tree.setProperty (WorkspaceKeys::storedViewSetId, toStoredId (storedViewSetId), nullptr);
    tree.setProperty (WorkspaceKeys::viewMode, viewMode, nullptr);

    // Copies are appended because a ValueTree node can have only one parent, and so that a later
    // update() does not alter data already saved.
    for (const auto* child : { &panelLayout, &cueListWindows, &storedViewSet })
        if (child->isValid())
            tree.appendChild (child->createCopy(), nullptr);
}

void Workspace::restoreFromTree (const juce::ValueTree& tree)
{
    workspaceId = fromStoredId (tree[WorkspaceKeys::workspaceId]);
    name = tree[WorkspaceKeys::name].toString();
    storedViewSetId = fromStoredId (tree[WorkspaceKeys::storedViewSetId]);
    viewMode = (int) tree[WorkspaceKeys::viewMode];

    const auto copyOf = [&tree] (const juce::Identifier& type)
    {
        // The copy detaches the capture from the loaded tree, so update() cannot write into the
        // caller's data.
        return tree.getChildWithName (type).createCopy();
    };

    panelLayout = copyOf (WorkspaceKeys::panelLayout);
    cueListWindows = copyOf (WorkspaceKeys::cueListWindows);
    storedViewSet = copyOf (WorkspaceKeys::storedViewSet);
}

//==============================================================================
void Workspace::update()
{
    if (owner == nullptr)
        return;

    auto& windows = owner->getPluginWindowManager();
    storedViewSetId = windows.getCurrentViewSetId();
    viewMode = owner->getViewMode();

    if (auto* dock = owner->getDockManager(); dock != nullptr && panelLayout.isValid())
        dock->saveLayout (panelLayout);

    if (storedViewSet.isValid())
    {
        if (auto* current = windows.getCurrentViewSet())
        {
            current->saveToValueTree (storedViewSet);
        }
        else
        {
            // With no current view set the tree is emptied rather than replaced, so the old
            // capture goes but the tree stays valid for the next update().
            storedViewSet.removeAllProperties (nullptr);
            storedViewSet.removeAllChildren (nullptr);
        }
    }

    if (auto* cueLists = owner->getCueListWindowManager(); cueLists != nullptr && cueListWindows.isValid())
    {
        // Emptied in place first, so that no window from the previous capture remains.
        cueListWindows.removeAllProperties (nullptr);
        cueListWindows.removeAllChildren (nullptr);
        cueLists->saveToValueTree (cueListWindows);
    }
}

void Workspace::recall (bool withViewSet)
{
    if (owner == nullptr)
        return;

    if (withViewSet)
        owner->getPluginWindowManager().recallStoredViewSet (storedViewSetId, storedViewSet);

    // A workspace stored without a view mode leaves the main area as it is.
    if (owner->getView (viewMode) != nullptr)
        owner->setViewMode (viewMode);

    // The dock gets a copy, so whatever restoring does to that tree leaves this capture intact for
    // the next recall. The cue-list windows below are handled the same way.
    if (auto* dock = owner->getDockManager())
        dock->restoreLayout (panelLayout.createCopy());

    if (auto* cueLists = owner->getCueListWindowManager())
        cueLists->restoreFromValueTree (cueListWindows.createCopy());

    owner->getViewContext().commands.commandStatusChanged();
}

// Goes by the id alone; the captured storedViewSet tree is not used, unlike in recall (true).
void Workspace::recallViewSet()
{
    if (owner != nullptr)
        owner->getPluginWindowManager().recallViewSetById (storedViewSetId);
}

/*
 * Owns the open cue list windows, at most one per list, and moves their state to and from a saved
 * tree. A window exists only while it is open: closing it stores its state in the list and deletes
 * it, and showing the list again builds a new window from that state. Saving and restoring
 * therefore go through the lists, which also covers lists whose windows are closed.
 */
#include "ui/cues/CueListWindowManager.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "ui/cues/CueListWindow.h"

namespace CueListWindowManagerIds
{
    static const juce::Identifier entry ("CueListWorkspaceEntry");
    static const juce::Identifier listId ("CueListId");
    // Must equal the type of the tree that CueListWindow::storeWindowState creates, since
    // restoring finds the child by this name.
    static const juce::Identifier windowState ("CueListWindowState");
    static const juce::Identifier visible ("ListVisible");
    static const juce::Identifier liveListId ("SelectedLiveListId");
}

CueListWindowManager::CueListWindowManager (CueListManager* lists, DataModule* root,
                                            juce::ApplicationCommandManager& commands, juce::Component& content)
    : dataModule (root), cueListManager (lists), commandManager (commands), mainContent (content)
{
    if (cueListManager != nullptr)
        cueListEvents.emplace (*cueListManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                               &juce::ChangeBroadcaster::removeChangeListener);
}

CueListWindowManager::~CueListWindowManager()
{
    // The windows hold a reference to this manager, so they go before its members do.
    closeAllWindows();
}

void CueListWindowManager::showWindow (CueList* list)
{
    if (list == nullptr)
        return;

    auto* window = findWindow (list);

    if (window == nullptr)
    {
        window = windows.add (new CueListWindow (*this, cueListManager, dataModule, commandManager, mainContent));
        // The list must be set before restoreWindowState, which reads the state from the list the
        // content shows.
        window->getCueListComponent().setCueList (list);
        window->setName (list->getName());
    }

    if (window->isVisible())
        return;

    window->restoreWindowState();
    window->setVisible (true);
}

CueListWindow* CueListWindowManager::findWindow (const CueList* list) const
{
    // The null check keeps a null argument from matching a window whose own list is gone.
    for (auto* window : windows)
        if (list != nullptr && window->getCueListComponent().getCueList() == list)
            return window;

    return nullptr;
}

void CueListWindowManager::closeWindow (CueListWindow* window)
{
    if (window == nullptr)
        return;

    window->storeWindowState();
    windows.removeObject (window);
}

void CueListWindowManager::closeAllWindows()
{
    // Stores no state, unlike closeWindow; call saveToValueTree first if the current bounds and
    // openness are to be kept.
    for (int i = windows.size(); --i >= 0;)
        windows.remove (i);
}

void CueListWindowManager::saveToValueTree (juce::ValueTree& tree)
{
    for (int i = 0; cueListManager != nullptr && i < cueListManager->getNumCueLists(); ++i)
    {
        auto* list = cueListManager->getCueList (i);

        if (list == nullptr)
            continue;

        juce::ValueTree entry (CueListWindowManagerIds::entry);
        entry.setProperty (CueListWindowManagerIds::listId, list->getUid(), nullptr);

        auto* window = findWindow (list);

        if (window != nullptr)
            window->storeWindowState();

        // The copy is needed because a ValueTree can have only one parent, and the list keeps its
        // own.
        if (const auto state = list->getWindowState(); state.isValid())
            entry.appendChild (state.createCopy(), nullptr);

        // With three lists and one open window, three entries are written and one has this set to
        // true.
        entry.setProperty (CueListWindowManagerIds::visible, window != nullptr, nullptr);
        tree.appendChild (entry, nullptr);
    }

    tree.setProperty (CueListWindowManagerIds::liveListId, selectedLiveListId, nullptr);
}

void CueListWindowManager::restoreFromValueTree (const juce::ValueTree& tree)
{
    for (const auto& entry : tree)
    {
        auto* list = cueListManager != nullptr ? cueListManager->getCueListByUid ((int) entry.getProperty (CueListWindowManagerIds::listId, 0))
                                               : nullptr;

        if (list == nullptr)
            continue;

        list->setWindowState (entry.getChildWithName (CueListWindowManagerIds::windowState));

        if ((bool) entry.getProperty (CueListWindowManagerIds::visible, false))
        {
            showWindow (list);

            // For a window that was already visible, showWindow returns early, so the state just
            // given to the list is applied here.
            if (auto* window = findWindow (list))
                window->restoreWindowState();
        }
        else if (auto* window = findWindow (list))
        {
            closeWindow (window);
        }
    }

    selectedLiveListId = (int) tree.getProperty (CueListWindowManagerIds::liveListId, 0);
    sendChangeMessage();
}

void CueListWindowManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Drops windows left without a list; counting down keeps the remaining indices valid after a
    // removal.
    for (int i = windows.size(); --i >= 0;)
        if (windows.getUnchecked (i)->getCueListComponent().getCueList() == nullptr)
            windows.remove (i);
}

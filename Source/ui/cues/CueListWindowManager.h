#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"

#include <optional>

class CueList;
class CueListManager;
class CueListWindow;
class DataModule;

/** The floating cue-list windows, at most one per cue list, and the id of the list that the
    live cue list shows.

    Its tree (of the caller's type) holds one "CueListWorkspaceEntry" per cue list ("CueListId",
    a copy of the list's "CueListWindowState", "ListVisible") and "SelectedLiveListId". It
    broadcasts a change after every restore. A deleted list's window goes at the cue-list
    manager's next change message. The windows float above the main content's window and take
    the command manager's shortcuts; both are given here and outlive the manager.

    Message thread only.
*/
class CueListWindowManager final : public juce::ChangeListener,
                                   public juce::ChangeBroadcaster
{
public:
    CueListWindowManager (CueListManager* cueListManager, DataModule* dataModule,
                          juce::ApplicationCommandManager& commandManager, juce::Component& mainContent);
    ~CueListWindowManager() override;

    /** Opens the list's window (creating it when needed) with its stored state; a visible
        window is left where it is. */
    void showWindow (CueList* list);

    /** The window that shows the list, or null. */
    CueListWindow* findWindow (const CueList* list) const;

    /** Stores the window's state in its list and deletes it. */
    void closeWindow (CueListWindow* window);

    /** Deletes every window without storing anything. */
    void closeAllWindows();

    int getNumWindows() const noexcept   { return windows.size(); }

    void saveToValueTree (juce::ValueTree& tree);
    void restoreFromValueTree (const juce::ValueTree& tree);

    int getSelectedLiveListId() const noexcept            { return selectedLiveListId; }
    void setSelectedLiveListId (int listUid) noexcept     { selectedLiveListId = listUid; }

    /** Deletes the windows whose list is gone. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    DataModule* dataModule = nullptr;
    CueListManager* cueListManager = nullptr;
    juce::ApplicationCommandManager& commandManager;
    juce::Component& mainContent;
    int selectedLiveListId = 0;
    juce::OwnedArray<CueListWindow> windows;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> cueListEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListWindowManager)
};

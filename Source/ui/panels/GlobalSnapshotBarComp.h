#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/Flasher.h"
#include "app/widgets/IconButton.h"
#include "cues/GlobalSnapshotListener.h"
#include "services/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

/** The active global snapshot in the application bar: the name of the snapshot recalled last
    (or made last), a flash on every recall and update, and the make and update buttons.
    Message thread only. */
class GlobalSnapshotList;

class GlobalSnapshotBarComp final : public juce::Component,
                                    private GlobalSnapshotListener
{
public:
    /** Follows that list; the list may go first (the user interface attaching again makes a
        new one). */
    GlobalSnapshotBarComp (GlobalSnapshotList& snapshots, juce::ApplicationCommandManager& commandManager);
    ~GlobalSnapshotBarComp() override;

    juce::Label& getNameLabel() noexcept        { return nameLabel; }
    Flasher& getFlasher() noexcept              { return flasher; }
    int getActiveSnapshotId() const noexcept    { return activeSnapshotId; }
    IconButton& getMakeButton() noexcept        { return makeButton; }
    IconButton& getUpdateButton() noexcept      { return updateButton; }

    void resized() override;

private:
    void snapshotAdded (GlobalSnapshot*) override;
    void snapshotRemoved (GlobalSnapshot*) override;
    void snapshotChanged() override {}
    void snapshotsCleared() override;
    void snapshotRecalled (GlobalSnapshot*, int index) override;
    void snapshotRenamed (int snapshotId, int index, juce::String name) override;
    void snapshotUpdated (int snapshotId) override;

    AppBarSection section { "Active Global Snapshot", {} };
    Flasher flasher;
    juce::Label nameLabel { "active-snapshot-label" };
    IconButton makeButton { "MakeButton", {} };
    IconButton updateButton { "UpdateButton", {} };
    int activeSnapshotId = 0;
    ScopedListener<GlobalSnapshotList, GlobalSnapshotListener, juce::WeakReference<GlobalSnapshotList>> snapshotEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotBarComp)
};

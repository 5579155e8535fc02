#pragma once

#include "model/DataModule.h"

class GlobalSnapshot;
class GlobalSnapshotList;
class GlobalSnapshotListener;
class Project;

/** The narrow in-process interface over the model that the parts outside the model use
    (remote control, session sync, application bar and panels).

    It holds a counted reference to the model root for its whole life. Its operations arrive
    with their users; the project queries the main window shows are here.

    Message thread only.
*/
class ApiController
{
public:
    explicit ApiController (DataModule::Ptr dataModule);
    virtual ~ApiController();

    DataModule* getDataModule() const noexcept   { return dataModule.get(); }

    /** The open project. */
    Project& getCurrentProject() const;

    /** The project file's name without extension, or "No Project". */
    juce::String getProjectName() const;

    //==============================================================================
    // Global snapshots. Each call forwards to the model's global snapshot list and does nothing
    // (or answers 0 or null) while there is none or when the target is absent.

    /** The model's global snapshot list; null before the main content attached itself. */
    GlobalSnapshotList* getGlobalSnapshotList() const noexcept;

    /** Recalls the snapshot at that index; nothing out of range. */
    void recallGlobalSnapshot (int index);

    /** Recalls the snapshot with that id; nothing when none has it. */
    void recallGlobalSnapshotWithId (int snapshotId);

    /** Recalls the first snapshot with exactly that name; nothing when none has it. */
    void recallGlobalSnapshotByName (const juce::String& name);

    /** Creates a snapshot of the current state without asking for a name: an empty name
        becomes "Snapshot " + (number of snapshots + 1). */
    void newGlobalSnapshot (const juce::String& name);

    /** Stores the first snapshot with that name again; nothing when none has it. */
    void updateGlobalSnapshot (const juce::String& name);

    /** Stores the active snapshot again; nothing when none is active. */
    void updateActiveGlobalSnapshot();

    int getNumGlobalSnapshots() const;

    /** The snapshot at that index; null out of range. */
    GlobalSnapshot* getSnapshot (int index) const;

    /** Null and listeners already added are ignored. */
    void addGlobalSnapshotListener (GlobalSnapshotListener* listener);
    void removeGlobalSnapshotListener (GlobalSnapshotListener* listener);

private:
    DataModule::Ptr dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApiController)
};

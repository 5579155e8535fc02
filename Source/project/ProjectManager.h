#pragma once

#include <juce_events/juce_events.h>

#include "cues/GlobalSnapshotListener.h"
#include "model/ProcessorAddRemoveListener.h"
#include "project/Project.h"

class DataModule;

/** Owns the open project and follows the model's changes for it.

    It holds the project and is the listener that the model root registers with the audio
    core, the router, the processor and chain managers, the cue lists and the global snapshots.
    It closes the project (asking to save a changed one) and opens a project file named to it.

    A change message goes out when a project was opened. Message thread only.
*/
class ProjectManager final : public juce::ChangeListener,
                             public ProcessorAddRemoveListener,
                             public GlobalSnapshotListener,
                             public juce::ChangeBroadcaster
{
public:
    explicit ProjectManager (DataModule* dataModule);
    ~ProjectManager() override;

    Project& getProject() noexcept   { return project; }

    //==============================================================================
    /** Closes the project and starts an empty one. With askToSave, a changed project asks
        "Save Project?" first (when "ShowSaveDialogOnClose", default true): Cancel keeps it
        open and gives false, No closes it unsaved, Yes saves it and closes it only when the
        save succeeded. */
    bool closeProject (bool askToSave);

    /** Closes the project (asking to save) and starts audio on the empty one. */
    void newProject();

    /** Opens a project file: an unreadable file or one that is not a project is reported
        (unless "silentProjectLoad") and changes nothing; otherwise the open project is closed
        (asking to save when askToSave) and the file is loaded. */
    void openProjectFile (const juce::File& file, bool askToSave);

    /** Writes the project to its file; false when it was not written (the project stays
        changed). */
    bool saveProject();

    /** The file of the recent list's entry at the index; an empty file when there is none. */
    juce::File getRecentProjectFile (int index) const;

    /** The number the next auto-backup of the project will get; stored in and restored from
        the project ("AutoSaveCounter"). */
    int getAutoSaveCounter() const noexcept            { return autoSaveCounter; }
    void setAutoSaveCounter (int nextNumber) noexcept   { autoSaveCounter = juce::jmax (1, nextNumber); }

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}

    void snapshotRemoved (GlobalSnapshot*) override {}
    void snapshotChanged() override {}
    void snapshotsCleared() override {}
    void snapshotRecalled (GlobalSnapshot*, int) override {}

private:
    Project project;
    DataModule* dataModule = nullptr;
    int autoSaveCounter = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManager)
};

/** The setting "silentProjectLoad" (default false). */
bool isSilentProjectLoad();

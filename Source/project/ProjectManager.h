#pragma once

#include <juce_events/juce_events.h>

#include "cues/GlobalSnapshotListener.h"
#include "engine/GraphStructureListener.h"
#include "model/ProcessorAddRemoveListener.h"
#include "project/AutoSave.h"
#include "project/Project.h"
#include "project/ProjectDataListener.h"
#include "project/ProjectFileListener.h"

#include <functional>

class DataModule;

/** Owns the open project's life: new, open, save, save as, save as template, rename and close
    with their questions and file choosers; the recent-project list ("RecentProjects.xml"); the
    auto-save; and the listeners that hear about project files and project data.

    Every file it writes (project, backup, template, recent list) goes to a temporary file beside
    the target that replaces the target only once it was written whole; a save that fails leaves
    the old file, the changed flag and the recent list as they were, tells nobody it saved and
    tells the user why.

    A change message goes out when a project was loaded, created or saved into the recent list.
    Message thread only.
*/
class ProjectManager final : public juce::ChangeListener,
                             public ProcessorAddRemoveListener,
                             public GlobalSnapshotListener,
                             public juce::ChangeBroadcaster,
                             public AudioEngine::GraphStructureListener
{
public:
    explicit ProjectManager (DataModule* dataModule);
    ~ProjectManager() override;

    Project& getProject() noexcept      { return project; }
    AutoSave& getAutoSave() noexcept    { return *autoSave; }
    DataModule* getDataModule() const noexcept   { return dataModule; }

    /** The model's settings store; null without a model or a store. */
    juce::PropertiesFile* getSettings() const noexcept;

    //==============================================================================
    /** Closes the project and starts an empty one. With askToSave, a changed project asks
        "Save Project?" first (when "ShowSaveDialogOnClose", default true): Cancel keeps it
        open and gives false; No deletes the auto-backups newer than the project file and closes
        it unsaved; Yes saves it and closes it only when the save wrote the file (a cancelled
        chooser or a failed save keep it open and give false). */
    bool closeProject (bool askToSave);

    /** The program's first project: empty and unchanged (the routing it builds is not a user's
        change); nothing is asked and no listener is told. */
    void startEmptyProject();

    /** Closes the project (asking to save) and starts audio on the empty one. */
    void newProject();

    /** Loads a template as a new untitled project (the template's file is neither the project's
        nor in the recent list, and no backup of it is offered); an empty or missing file starts
        an empty project. */
    void newProjectFromTemplate (const juce::File& templateFile);

    /** Opens a project file. When a backup newer than the file exists, "Load From Backup?"
        offers it: Yes copies the backup beside the project file (asking before it replaces a
        file there) and opens the copy. An unreadable file or one that is not a project is
        reported (unless "silentProjectLoad") and changes nothing; otherwise a project (not a
        template) goes to the front of the recent list and the open project is closed (asking to
        save when askToSave) and the file loaded. True when the file was loaded. */
    bool openProjectFile (const juce::File& file, bool askToSave);

    /** "Open project": a chooser for a project file, which is then opened (asking to save). */
    void showOpenProjectDialog();

    /** Opens the recent list's entry (asking to save); a file that is gone is reported as
        "Project not found". */
    void openRecentProject (int index);

    //==============================================================================
    /** Writes the project to its file, or asks for one ("Save project") when it has none; false
        when nothing was written (cancelled, failed or during a load). The chooser proposes the
        project's name ("Untitled" for an untitled project); a name chosen without ".rack2" gets
        it, and a file that only the extension names is replaced only after "Replace File?". */
    bool saveProject();

    /** Asks for a file ("Save project as") and saves there; false when nothing was written. */
    bool saveProjectAs();

    /** Writes the project into the templates folder as name + ".RACK2" with the description,
        asking before replacing a template of that name. The name is made a legal file name
        ("New Template" when nothing is left of it). The open project keeps its own file,
        description and changed flag. False when nothing was written. */
    bool saveAsTemplate (const juce::String& name, const juce::String& description);

    /** Asks "Rename Project" for a new name and moves the project file to it (a legal file name
        beside the old one); the new file goes to the front of the recent list. A name taken by
        another file is refused with a message. False when nothing was renamed. */
    bool renameProject();

    /** Writes the project tree to the file. adoptFile: the file becomes the project's file, the
        changed flag is cleared and the file listeners hear projectSaved; with addToRecent too,
        the file goes to the front of the recent list. On failure none of that happens and the
        user is told why (quietly for backups). */
    bool saveProjectToFile (const juce::File& file, bool addToRecent, bool asTemplate, bool adoptFile);

    /** A backup: written without adopting the file or touching the recent list, the changed
        flag or the listeners; a failure is not shown. */
    bool saveBackupToFile (const juce::File& file);

    //==============================================================================
    /** The names (without extension) of the recent projects whose files exist, newest first;
        entries whose files are gone leave the list. */
    juce::StringArray getRecentProjects();

    /** getRecentProjects as the "Recent Projects" menu shows them: a name that two entries share
        is followed by its folder ("show  (~/Shows/Tour)"). */
    juce::StringArray getRecentProjectMenuTexts();

    /** The file of the recent list's entry at the index; an empty file when there is none. */
    juce::File getRecentProjectFile (int index) const;

    /** Moves the file's entry to the front of the recent list (or adds one there), keeps at most
        10 and writes "RecentProjects.xml". */
    void addToRecentProjects (const juce::File& file);

    /** Reads "RecentProjects.xml"; an empty list when it is missing or damaged. */
    void loadRecentProjects();

    /** The recent list's file in the application-data folder. */
    static juce::File getRecentProjectsFile();

    //==============================================================================
    void addProjectFileListener (ProjectFileListener* listener);
    void removeProjectFileListener (ProjectFileListener* listener);
    void addProjectDataListener (ProjectDataListener* listener);
    void removeProjectDataListener (ProjectDataListener* listener);

    void setStatusMessageCallback (std::function<void (const juce::String&)> callback)   { statusMessageCallback = std::move (callback); }
    void showStatusMessage (const juce::String& text);

    /** The number the next auto-backup of the project will get; stored in and restored from
        the project ("AutoSaveCounter"). */
    int getAutoSaveCounter() const noexcept            { return autoSave->getCounter(); }
    void setAutoSaveCounter (int nextNumber) noexcept   { autoSave->setCounter (nextNumber); }

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    void processorAdded (std::shared_ptr<VnProcessorBase> processor) override;
    void processorRemoved (VnProcessorBase* processor) override;

    void snapshotRemoved (GlobalSnapshot*) override {}
    void snapshotChanged() override;
    void snapshotsCleared() override {}
    void snapshotRecalled (GlobalSnapshot* snapshot, int index) override;
    void snapshotUpdated (int snapshotId) override;

    void graphStructureChanged() override;

    /** The file as a project file: a name without the ".rack2" extension (in any case) gets it. */
    static juce::File withProjectExtension (const juce::File& chosen);

private:
    bool openFile (const juce::File& file, bool askToSave, bool asUntitledProject);
    juce::File chooseFileToSave (const juce::String& title, const juce::File& startFolder);
    void projectLoadStateChanged (bool finished);
    void settleRoutingOfNewProject();
    juce::File getChooserStartFolder() const;
    void callFileListeners (const std::function<void (ProjectFileListener&)>& call);
    void callDataListeners (const std::function<void (ProjectDataListener&)>& call);

    std::unique_ptr<AutoSave> autoSave;
    Project project;
    juce::ValueTree recentProjects;
    DataModule* dataModule = nullptr;
    std::function<void (const juce::String&)> statusMessageCallback;
    juce::ListenerList<ProjectFileListener> fileListeners;
    juce::ListenerList<ProjectDataListener> dataListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManager)
};

/** The setting "silentProjectLoad" of the store (false without one). */
bool isSilentProjectLoad (const juce::PropertySet* settings);

/** The folder of the project templates: "Templates" in the application-data folder. */
juce::File getTemplatesFolder();

/** Copies the root properties of the project file into the tree; false (and the tree as it
    was) for a file that cannot be read or is not a project. Only the start of the file that
    holds them is read (StoredFileReader::readTreeRoot). Any thread. */
bool loadProjectTree (const juce::File& file, juce::ValueTree& tree);

/** The project file patterns of the file choosers: templates are saved as ".RACK2". */
inline const char* const projectFilePatterns = "*.rack2;*.RACK2";

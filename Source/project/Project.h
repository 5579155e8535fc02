#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/FailedPluginEntry.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectLoadLogger.h"

#include <functional>
#include <vector>

class DataModule;

/** The open project: its file, description and flags, and the one order in which the whole
    model is written into a project tree, restored from one and emptied for a new project.

    Every subsystem keeps its own state in its managers; the project only calls their save and
    restore operations in a fixed order, guards the restore with its crash guard
    (ProjectLoadLogger), asks about a buffer-size mismatch, recalls the rig's last state and
    brings the audio back.

    A tree is a project only with the root type "VelunorProjectFile". Every child and property
    the load reads is taken as missing when it has the wrong type, so a damaged tree loads what
    is sound and defaults the rest.

    Message thread only.
*/
class Project
{
public:
    enum LoadState
    {
        idle = 0,
        loading = 1,
        emptying = 2
    };

    explicit Project (DataModule* dataModule);
    virtual ~Project();

    /** The root type of a project tree. */
    static inline const juce::Identifier& projectFileType = ProjectFileReader::projectFileType;

    /** The root tree's key for the path the project was read from; set by the opener on the tree
        it read and never written into a file. */
    static inline const juce::Identifier& filePathKey = ProjectFileReader::filePathKey;

    /** True for a valid tree of the project root type. */
    static bool isProjectTree (const juce::ValueTree& tree)   { return ProjectFileReader::isProjectTree (tree); }

    /** The number of the version that wrote a project, from its "appVersion" text: the first of
        "2019" 38, "2020.1" 39, "2020.2" 40, "2020.3" 41, "2020" 40, "2022.1" 51, "2022.2" 52,
        "2022" 50, "2023" 53, "2024" 54 that the text contains; 37 when it contains none. */
    static int getProjectVersionNumber (const juce::String& appVersion);

    /** The default of "fixGainBug" for a project of that version number: true for 38 to 40. */
    static bool isGainBugVersion (int versionNumber) noexcept;

    //==============================================================================
    /** Appends the whole model to the root tree: the root properties, "AudioMidiHardware",
        "projectSettings", "Plugins", "Chains", "TempoAndSync", "GlobalSnapshots", the last-state
        "GlobalSnapshot", "CueLists", "GlobalOscController" and "HardwareControllers". */
    void writeState (juce::ValueTree& root);

    /** Restores the whole model from a project tree; the caller closes the previous project
        first. A tree that is not a project changes nothing. silent holds for this load
        alone: no buffer-size or device question, no message about the hardware settings or the
        chains, and the crash guard skips a step that crashed before without asking (it also
        does so while the setting "silentProjectLoad" is on). Every step is logged before it
        runs and can be skipped: the device setup, each plug-in, "PluginWindowManager",
        "Globalsnapshots", "Global OSC controller", "Cuelists", "Controllers", "Last state" (the
        recall of the rig's last state) and "User interface"; a skipped step leaves what it
        restores as the empty project has it. "PROJECTLOADING" is set and
        saved at once before the first step and cleared and saved at the end, so that a crash
        during the load is known at the next start. */
    void loadProject (const juce::ValueTree& root, bool silent);

    /** Empties the model into a new untitled project (the description stays); returns true. */
    bool initEmptyProject();

    //==============================================================================
    /** The project file's name without extension when the file exists, else "No Project". */
    juce::String getName() const;

    juce::File getFile() const                        { return file; }
    void setFile (const juce::File& newFile)          { file = newFile; }
    void setDescription (const juce::String& text)    { description = text; }
    juce::String getDescription() const               { return description; }

    int getLoadState() const noexcept                 { return loadState; }

    /** Whether closing should ask to save: the changed flag is set (the project manager sets it
        when the routing changes), or anything a save would write differs from what the project
        held when it was last loaded, emptied or saved to its own file. The comparison leaves out
        what is no edit of the show: the audio hardware settings and buffer size, the auto-save
        counter, whether the transport runs, the navigator's open folders, the wire view's node
        positions (placed by the view itself when it meets new nodes), the uid and time stamped
        on each plug-in's current state, and the id, time and window layout of the last-state
        snapshot. Before the first load, empty project or save
        only the flag counts. It writes the project's state into memory (as a save does,
        without the file), so it is for questions, not for polling. */
    bool hasChanged();

    /** Sets or clears the changed flag alone; the remembered content stays. */
    void setChanged (bool hasChangedNow) noexcept     { changed = hasChangedNow; }
    bool isChangedFlagSet() const noexcept            { return changed; }

    /** The model's current content becomes the saved one and the flag is cleared: nothing has
        changed until the next edit. */
    void markAsSaved();

    /** The same for a root tree that was just written from the model (by writeState). */
    void markAsSaved (const juce::ValueTree& writtenRoot);

    /** The gain-compatibility flag of projects saved by the versions numbered 38 to 40. */
    bool getFixGainBug() const noexcept               { return fixGainBug; }

    /** The solo mode: true solos a chain in place, false feeds the listen bus. Other parts read
        and change it through this reference. */
    bool& getUseSIPmode() noexcept                    { return useSIPmode; }
    void setUseSIPmode (bool soloInPlace) noexcept    { useSIPmode = soloInPlace; }

    //==============================================================================
    /** The crash guard, with the plug-ins the last load could only host as placeholders. */
    ProjectLoadLogger& getLoadLogger() noexcept       { return loadLogger; }

    bool hasMissingPlugins() const noexcept           { return ! loadLogger.getMissingPlugins().empty(); }
    std::vector<FailedPluginEntry> getMissingPlugins() const   { return loadLogger.getMissingPlugins(); }

    /** Swaps every placeholder of the entry's type for an instance of the replacement; each
        swapped placeholder leaves the missing-plug-in list. */
    void replaceMissingPlugin (const FailedPluginEntry& entry, const juce::PluginDescription& replacement);

    //==============================================================================
    /** Asks "Rename Project" for a new name and renames the file; false on Cancel or failure. */
    bool renameWithDialog();

    /** Moves the project file to its sibling newName + ".rack2". False, and nothing changes,
        for an untitled project, a name that is empty or holds a path separator, an existing
        other file of that name, or a failed move. The current name succeeds without a move. */
    bool renameFile (const juce::String& newName);

    //==============================================================================
    /** Status texts of a load ("Loading project"). */
    void setStatusCallback (std::function<void (const juce::String&)> callback)   { statusCallback = std::move (callback); }

    /** The text the status callback gets for a step of the load ("Loading cue lists" for
        "Cuelists", "Loading plug-in Reverb" for "plugin Reverb"). */
    static juce::String describeLoadStep (const juce::String& step);

    /** Told false when a load starts and true when it finished. */
    void setLoadStateCallback (std::function<void (bool)> callback)               { loadStateCallback = std::move (callback); }

    /** The title of the one message a load shows when it left parts of the project out. */
    static inline const juce::String loadCutsTitle { "Project Loaded With Limits" };

private:
    /** What the steps of one load share: the tree, whether the load is silent, and what the
        steps left out of the project so far. */
    struct LoadRun
    {
        const juce::ValueTree& root;
        bool silent;
        juce::StringArray cuts;
    };

    /** What a step of the load needs; a step whose need is not met is neither logged nor run. */
    enum class LoadStepNeeds
    {
        nothing,
        model,          /**< the model root */
        mainContent     /**< the model root with the main content */
    };

    /** One step of loadProject. A step with a crash-guard name is logged under that name before
        it runs, and left out when the crash guard skips it. */
    struct LoadStep
    {
        const char* crashGuardName;
        LoadStepNeeds needs;
        void (Project::*run) (LoadRun&);
    };

    /** The steps of loadProject, in the order they run. */
    static const std::vector<LoadStep>& getLoadSteps();
    bool canRun (const LoadStep& step) const;

    void markLoadStarted (LoadRun&);
    void forgetRestoredIdChanges (LoadRun&);
    void readDescriptionAndGainFix (LoadRun&);
    void restoreAudioAndMidiDevices (LoadRun&);
    /** Asks about a buffer-size mismatch unless the load is silent. */
    void restoreProjectSettings (LoadRun&);
    void loadStandalonePlugins (LoadRun&);
    void restoreChains (LoadRun&);
    void restorePluginWindows (LoadRun&);
    void restoreTempoAndSync (LoadRun&);
    void loadGlobalSnapshots (LoadRun&);
    void loadRemoteControl (LoadRun&);
    void loadCueLists (LoadRun&);
    void loadControllers (LoadRun&);
    /** Logs what the load left out and, unless the load is silent, shows it in one message. */
    void reportLoadCuts (LoadRun&);
    void resumePlugins (LoadRun&);
    /** Recalls the rig's last state, keeping the isolation the steps before restored. */
    void recallLastState (LoadRun&);
    void applyGainFix (LoadRun&);
    void startCueTimer (LoadRun&);
    void activateMeters (LoadRun&);
    void clearChangedFlag (LoadRun&);
    void startAudio (LoadRun&);
    void restoreUserInterface (LoadRun&);
    void announceLoadFinished (LoadRun&);
    void markLoadFinished (LoadRun&);

    void saveIsolateStates();
    void restoreIsolateStates();
    juce::MemoryBlock fingerprintOfCurrentState();
    static juce::MemoryBlock fingerprintOf (const juce::ValueTree& writtenRoot);

    DataModule* dataModule = nullptr;
    int loadState = idle;
    bool changed = false;
    bool fixGainBug = false;
    juce::File file;
    bool useSIPmode = false;
    juce::String description;
    juce::MemoryBlock savedFingerprint;
    juce::Array<bool> chainIsolateStates, pluginIsolateStates;
    ProjectLoadLogger loadLogger;
    std::function<void (const juce::String&)> statusCallback;
    std::function<void (bool)> loadStateCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

/*
 * Turns the whole model into one value tree for saving, rebuilds the model from such a tree, and
 * tells whether it differs from its last saved content. A load walks a fixed table of steps; each
 * runs only if what it needs is present, named ones also pass the crash logger, and one LoadRun
 * record carries the root, the silent flag and the collected cuts between them. Change detection
 * reuses the save path: the state is written to a tree, stripped of what does not count, and
 * hashed. Loading and emptying both end by taking a new fingerprint, so later edits are measured
 * against that state.
 */
#include "project/Project.h"

#include <juce_cryptography/juce_cryptography.h>

#include "services/MeterClock.h"
#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "control/ControllerManager.h"
#include "control/GlobalOscController.h"
#include "control/MidiHandler.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/MainContent.h"
#include "model/PluginContainer.h"
#include "model/PluginDatabaseController.h"
#include "model/ProcessorManager.h"
#include "project/AutoSave.h"
#include "project/ProjectManager.h"
#include "storage/StoredNumber.h"

namespace ProjectTree
{
    // These texts are the stored format. writeState and the load steps share them, so a changed
    // text makes the load miss that part in projects already written.
    const juce::Identifier isTemplate ("isTemplate");
    const juce::Identifier projectFileVersion ("ProjectFileVersion");
    const juce::Identifier appVersion ("appVersion");
    const juce::Identifier description ("description");
    const juce::Identifier fixGainBug ("fixGainBug");

    const juce::Identifier audioMidiHardware ("AudioMidiHardware");
    const juce::Identifier projectSettings ("projectSettings");
    const juce::Identifier bufferSize ("BufferSize");
    const juce::Identifier autoSaveCounter ("AutoSaveCounter");
    const juce::Identifier useSIPmode ("useSIPmode");
    const juce::Identifier plugins ("Plugins");
    const juce::Identifier plugin ("Plugin");
    const juce::Identifier chains ("Chains");
    const juce::Identifier chain ("Chain");
    const juce::Identifier windowManager ("WindowManager");
    const juce::Identifier tempoAndSync ("TempoAndSync");
    const juce::Identifier globalSnapshots ("GlobalSnapshots");
    const juce::Identifier globalSnapshot ("GlobalSnapshot");
    const juce::Identifier cueLists ("CueLists");
    const juce::Identifier globalOscController ("GlobalOscController");
    const juce::Identifier hardwareControllers ("HardwareControllers");

    // What the comparison with the saved content leaves out.
    const juce::Identifier playing ("Playing");
    const juce::Identifier navigatorOpenness ("navigatorOpenness");
    const juce::Identifier lastStateId ("GSid");
    const juce::Identifier lastStateTime ("GSupdateTime");
    const juce::Identifier lastStateLayout ("Workspace");
    const juce::Identifier wireView ("WireView");
    // Same text as plugin above: stripCurrentStateStamps matches it at any depth of the tree, not
    // just below Plugins.
    const juce::Identifier pluginStateTree ("Plugin");
    const juce::Identifier pluginSnapshot ("PluginSnapshot");
    const juce::Identifier snapshotUid ("uId");
    const juce::Identifier snapshotTime ("updateTime");
}

namespace
{
    /** The model's settings store; null without a model or a store. */
    juce::PropertiesFile* settingsOf (const DataModule* model)
    {
        return model != nullptr ? model->getSettings() : nullptr;
    }

    // Written to disk at once instead of waiting for a later save, so the mark survives if the
    // program ends in the middle of a load.
    void markProjectLoading (juce::PropertiesFile* settings, bool loading)
    {
        if (settings == nullptr)
            return;

        if (loading)
            settings->setValue (SettingsKeys::projectLoading.toString(), true);
        else
            clearSetting (*settings, SettingsKeys::projectLoading);

        settings->saveIfNeeded();
    }

    // A missing store and a missing key both read as false, so callers need no null check of their
    // own.
    bool readSetting (const juce::PropertiesFile* settings, const juce::Identifier& key)
    {
        return settings != nullptr && settings->getBoolValue (key.toString(), false);
    }

    //==============================================================================
    // The load reads every property through these: a value of another type counts as missing.

    juce::String readText (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        const auto* value = tree.getPropertyPointer (key);
        return value != nullptr && value->isString() ? value->toString() : juce::String();
    }

    // Whole numbers count as flags, 0 as false and others as true. Text and fractions give the
    // default, even text that reads like a number.
    bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool defaultValue)
    {
        const auto* value = tree.getPropertyPointer (key);

        if (value == nullptr)
            return defaultValue;

        if (value->isBool() || value->isInt() || value->isInt64())
            return (bool) *value;

        return defaultValue;
    }

    /** An int property within [minimum, maximum]; the default otherwise. */
    int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int defaultValue, int minimum, int maximum)
    {
        const auto* value = tree.getPropertyPointer (key);

        if (value == nullptr || ! (value->isInt() || value->isInt64()))
            return defaultValue;

        // The range is checked in 64 bits before narrowing. A stored 4294967297 is rejected here;
        // cast to int first, it would wrap to 1 and pass.
        const auto number = (juce::int64) *value;
        return number >= minimum && number <= maximum ? (int) number : defaultValue;
    }

    /** The child of that type; an invalid tree when there is none. */
    juce::ValueTree childOf (const juce::ValueTree& root, const juce::Identifier& type)
    {
        return root.getChildWithName (type);
    }

    /** Each plug-in's current state is written as a snapshot with a new uid and time at every
        write: those two say nothing about the show. */
    void stripCurrentStateStamps (juce::ValueTree tree)
    {
        // A ValueTree is a handle to shared data, so passing it by value still edits the caller's
        // tree in place. Call this on a copy, as fingerprintOf does, or the tree about to be saved
        // loses its stamps.
        for (auto child : tree)
        {
            if (child.hasType (ProjectTree::pluginStateTree))
            {
                // Finds only the first PluginSnapshot directly below the plug-in; others keep
                // their stamps and still count in the comparison. With none there, the tree is
                // invalid and both removals do nothing.
                auto current = child.getChildWithName (ProjectTree::pluginSnapshot);
                current.removeProperty (ProjectTree::snapshotUid, nullptr);
                current.removeProperty (ProjectTree::snapshotTime, nullptr);
            }

            stripCurrentStateStamps (child);
        }
    }

    /** A copy of the list holding only its children of the given type. */
    juce::ValueTree onlyChildrenOfType (const juce::ValueTree& list, const juce::Identifier& childType)
    {
        if (! list.isValid())
            return {};

        // Only the type is taken over, not the list's own properties. The children are copied
        // because a tree node has one parent: appending the originals would pull them out of the
        // loaded root.
        juce::ValueTree filtered (list.getType());

        for (const auto& child : list)
            if (child.hasType (childType))
                filtered.appendChild (child.createCopy(), nullptr);

        return filtered;
    }
}

//==============================================================================
Project::Project (DataModule* root)
    : dataModule (root),
      loadLogger ({}, settingsOf (root))
{
    // Every step of a load is shown as it starts.
    loadLogger.setStepCallback ([this] (const juce::String& step)
    {
        // Tested at each call, so the callback can be set or cleared after construction.
        if (statusCallback)
            statusCallback (describeLoadStep (step));
    });
}

// Looks for an exact match in the table, then for the "plugin " prefix, and otherwise shows the
// raw name. "plugin Reverb" becomes "Loading plug-in Reverb", while "Last state" has no entry and
// becomes "Loading: Last state". The table's step names must equal the crash-guard names in
// getLoadSteps, or the fallback text appears.
juce::String Project::describeLoadStep (const juce::String& step)
{
    struct Entry { const char* step; const char* text; };
    static constexpr Entry texts[] = {
        { "Audio & Midi settings", "Loading audio and MIDI settings" },
        { "PluginWindowManager",   "Restoring plug-in windows" },
        { "Globalsnapshots",       "Loading global snapshots" },
        { "Global OSC controller", "Loading OSC remote control" },
        { "Cuelists",              "Loading cue lists" },
        { "Controllers",           "Loading controllers" },
    };

    for (const auto& entry : texts)
        if (step == entry.step)
            return entry.text;

    if (step.startsWith ("plugin "))
        return "Loading plug-in " + step.fromFirstOccurrenceOf ("plugin ", false, false);

    return "Loading: " + step;
}

Project::~Project() = default;

// The first entry found anywhere in the text wins, so the longer forms must stand before the bare
// year. "2020.3.1" gives 41 and "2020.4" falls through to "2020" and gives 40; with "2020" first,
// 2020.3 would also give 40 and land in the gain bug range. Empty or unknown text gives 37.
int Project::getProjectVersionNumber (const juce::String& appVersion)
{
    struct Entry { const char* text; int number; };
    static constexpr Entry table[] = {
        { "2019", 38 }, { "2020.1", 39 }, { "2020.2", 40 }, { "2020.3", 41 }, { "2020", 40 },
        { "2022.1", 51 }, { "2022.2", 52 }, { "2022", 50 }, { "2023", 53 }, { "2024", 54 },
    };

    for (const auto& entry : table)
        if (appVersion.contains (entry.text))
            return entry.number;

    return 37;
}

// Covers the numbers that "2019", "2020.1", "2020.2" and a bare "2020" map to. 2020.3 is 41 and
// falls outside, as does the 37 for unknown versions.
bool Project::isGainBugVersion (int versionNumber) noexcept
{
    return versionNumber >= 38 && versionNumber <= 40;
}

//==============================================================================
void Project::writeState (juce::ValueTree& root)
{
    // Expects a fresh root. The blocks below are appended, not replaced, so a root used before
    // would hold each twice and a load would read the older one. Both saving and the change check
    // depend on this method, so whatever it writes counts as project content unless fingerprintOf
    // strips it.
    root.setProperty (ProjectTree::projectFileVersion, 1, nullptr);
    root.setProperty (ProjectTree::appVersion, PluginDatabaseController::getApplicationVersion(), nullptr);
    root.setProperty (ProjectTree::description, description, nullptr);
    // Stored explicitly because the version written above is that of the running program: after a
    // new save, the load could no longer derive the flag from the version that first made the
    // project.
    root.setProperty (ProjectTree::fixGainBug, fixGainBug, nullptr);

    // Without a model only the four properties above are written, which is still enough for a
    // fingerprint.
    if (dataModule == nullptr)
        return;

    auto* core = dataModule->getAudioCore();

    juce::ValueTree hardware (ProjectTree::audioMidiHardware);
    core->storeIODeviceProperties (hardware);
    root.appendChild (hardware, nullptr);

    juce::ValueTree settings (ProjectTree::projectSettings);
    settings.setProperty (ProjectTree::bufferSize, core->getBufferSize(), nullptr);
    auto* manager = dataModule->getProjectManager();
    // Without a manager the counter is written as 1, the lowest value the load accepts.
    settings.setProperty (ProjectTree::autoSaveCounter, manager != nullptr ? manager->getAutoSaveCounter() : 1, nullptr);
    settings.setProperty (ProjectTree::useSIPmode, useSIPmode, nullptr);
    root.appendChild (settings, nullptr);

    // Gets the root itself rather than a block of its own; the load looks for Plugins and Chains
    // directly below the root.
    dataModule->getProcessorManager()->savePluginsAndChains (root);

    if (auto* windows = dataModule->getMainContent())
    {
        juce::ValueTree viewSets (ProjectTree::windowManager);
        windows->saveViewSets (viewSets);
        root.appendChild (viewSets, nullptr);
    }

    juce::ValueTree tempo (ProjectTree::tempoAndSync);
    core->storeTempoAndSync (tempo);
    root.appendChild (tempo, nullptr);

    if (auto* snapshots = dataModule->getGlobalSnapshotList())
    {
        juce::ValueTree block (ProjectTree::globalSnapshots);
        snapshots->saveToValueTree (block);
        root.appendChild (block, nullptr);
    }

    {
        // The live state goes through a temporary snapshot that belongs to no list. Its block,
        // GlobalSnapshot, is the one recallLastState reads; GlobalSnapshots above, one letter
        // longer, holds the user's list.
        GlobalSnapshot lastState (*dataModule, nullptr);
        lastState.store();
        juce::ValueTree tree (ProjectTree::globalSnapshot);
        lastState.saveToValueTree (tree);
        root.appendChild (tree, nullptr);
    }

    juce::ValueTree cues (ProjectTree::cueLists);
    dataModule->getCueListManager()->saveToValueTree (cues);
    root.appendChild (cues, nullptr);

    juce::ValueTree osc (ProjectTree::globalOscController);
    dataModule->getGlobalOscController()->saveState (osc);
    root.appendChild (osc, nullptr);

    juce::ValueTree controllers (ProjectTree::hardwareControllers);
    dataModule->getControllerManager()->saveState (controllers);
    root.appendChild (controllers, nullptr);

    if (auto* content = dataModule->getMainContent())
        content->saveUiState (root);
}

//==============================================================================
const std::vector<Project::LoadStep>& Project::getLoadSteps()
{
    using Needs = LoadStepNeeds;

    // A step with a crash-guard name is logged under it before it runs; one that crashed the
    // previous load is offered for skipping.
    static const std::vector<LoadStep> steps {
        { nullptr,                 Needs::nothing,     &Project::markLoadStarted },
        { nullptr,                 Needs::model,       &Project::forgetRestoredIdChanges },
        { nullptr,                 Needs::nothing,     &Project::readDescriptionAndGainFix },
        { "Audio & Midi settings", Needs::model,       &Project::restoreAudioAndMidiDevices },
        { nullptr,                 Needs::model,       &Project::restoreProjectSettings },
        { nullptr,                 Needs::model,       &Project::loadStandalonePlugins },
        { nullptr,                 Needs::model,       &Project::restoreChains },
        { "PluginWindowManager",   Needs::model,       &Project::restorePluginWindows },
        { nullptr,                 Needs::model,       &Project::restoreTempoAndSync },
        { "Globalsnapshots",       Needs::model,       &Project::loadGlobalSnapshots },
        { "Global OSC controller", Needs::model,       &Project::loadRemoteControl },
        { "Cuelists",              Needs::model,       &Project::loadCueLists },
        { "Controllers",           Needs::model,       &Project::loadControllers },
        { nullptr,                 Needs::model,       &Project::reportLoadCuts },
        { nullptr,                 Needs::model,       &Project::resumePlugins },
        { "Last state",            Needs::model,       &Project::recallLastState },
        { nullptr,                 Needs::model,       &Project::applyGainFix },
        { nullptr,                 Needs::model,       &Project::startCueTimer },
        { nullptr,                 Needs::model,       &Project::activateMeters },
        { nullptr,                 Needs::nothing,     &Project::clearChangedFlag },
        { nullptr,                 Needs::model,       &Project::startAudio },
        { "User interface",        Needs::mainContent, &Project::restoreUserInterface },
        { nullptr,                 Needs::nothing,     &Project::announceLoadFinished },
        { nullptr,                 Needs::model,       &Project::forgetRestoredIdChanges },
        { nullptr,                 Needs::nothing,     &Project::markLoadFinished },
    };

    // The order matters. Restored id changes are forgotten before anything is restored and again
    // once the steps that may look them up are done. reportLoadCuts follows the three steps that
    // collect cuts, recallLastState needs the plug-ins and chains in place, and markLoadFinished
    // comes last because it fingerprints the result.
    return steps;
}

// Steps use dataModule without checking it again, so a step that touches the model must be entered
// with the matching need. Without a model, only the steps that need nothing run.
bool Project::canRun (const LoadStep& step) const
{
    switch (step.needs)
    {
        case LoadStepNeeds::nothing:      return true;
        case LoadStepNeeds::model:        return dataModule != nullptr;
        case LoadStepNeeds::mainContent:  return dataModule != nullptr && dataModule->getMainContent() != nullptr;
    }

    // Reached only by a value outside the enum; such a step is left out.
    return false;
}

// A tree of another type is turned away before any state, setting or callback is touched. Emptying
// the model is not one of the steps; initEmptyProject does that separately.
void Project::loadProject (const juce::ValueTree& root, bool silent)
{
    if (! isProjectTree (root))
        return;

    LoadRun run { root, silent, {} };

    for (const auto& step : getLoadSteps())
    {
        if (! canRun (step))
            continue;

        if (step.crashGuardName != nullptr)
        {
            const juce::String name (step.crashGuardName);
            loadLogger.logAction (name);

            // Skipping leaves out this step alone. The later ones still run, so they must cope
            // with a model that lacks what it would have restored.
            if (loadLogger.shouldSkip (name))
                continue;
        }

        (this->*step.run) (run);
    }
}

//==============================================================================
void Project::markLoadStarted (LoadRun& run)
{
    loadState = loading;

    // A missing or relative path leaves no file, and getName then reports "No Project". juce::File
    // is meant to be built from absolute paths only.
    const auto path = readText (run.root, filePathKey);
    file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // Set before any step changes the model and cleared in markLoadFinished, so a run that ends
    // between the two leaves the mark in the settings.
    markProjectLoading (settingsOf (dataModule), true);

    // False stands for a load under way; announceLoadFinished passes true.
    if (loadStateCallback)
        loadStateCallback (false);

    if (statusCallback)
        statusCallback ("Loading project");

    // This step has no crash-guard name itself, so the logger's run is open before loadProject
    // logs the first named step.
    loadLogger.beginLoad (run.silent);
}

void Project::forgetRestoredIdChanges (LoadRun&)
{
    // What the project names by processor id follows a processor whose stored id was taken on
    // load (ProcessorManager::findRestoredProcessorId) while the load runs, and only then.
    dataModule->getProcessorManager()->clearRestoredIdChanges();
}

void Project::readDescriptionAndGainFix (LoadRun& run)
{
    description = readText (run.root, ProjectTree::description);
    const auto versionNumber = getProjectVersionNumber (readText (run.root, ProjectTree::appVersion));
    // The version only supplies the default and a stored flag wins. "2020.1" without the flag
    // gives 39 and turns the fix on; with a stored false it stays off. "2020.3" gives 41, so the
    // fix is off unless stored.
    fixGainBug = readBool (run.root, ProjectTree::fixGainBug, isGainBugVersion (versionNumber));
}

void Project::restoreAudioAndMidiDevices (LoadRun& run)
{
    auto* midi = dataModule->getMidiHandler();

    // Emptied first so that the cuts read after the restore cannot be left over from an earlier
    // load.
    if (midi != nullptr)
        midi->clearLastLoadCuts();

    dataModule->getAudioCore()->restoreIODeviceProperties (childOf (run.root, ProjectTree::audioMidiHardware),
                                                           readSetting (settingsOf (dataModule), SettingsKeys::loadAudioDeviceSettings),
                                                           run.silent);

    if (midi != nullptr)
        run.cuts.addArray (midi->getLastLoadCuts());
}

void Project::restoreProjectSettings (LoadRun& run)
{
    const auto settings = childOf (run.root, ProjectTree::projectSettings);

    // Without the block, the buffer size, the auto-save counter and useSIPmode stay as they are.
    if (! settings.isValid())
        return;

    auto* core = dataModule->getAudioCore();
    const int current = core->getBufferSize();
    // The current size doubles as the default, so a missing or unusable value looks like a match
    // and asks nothing: a stored 0 with the system at 256 gives 256. The upper limit is 1048576.
    const int saved = readInt (settings, ProjectTree::bufferSize, current, 1, 1 << 20);

    // A silent load keeps the system's buffer size, because the question below waits for an
    // answer.
    if (saved != current && ! run.silent)
    {
        const bool change = ModalPrompts::showOkCancel ({}, "Audio Buffer Size Mismatch",
            "This project was last saved with a buffer size of " + juce::String (saved)
                + " samples.\nThe system is currently running with a buffer size of " + juce::String (current)
                + " samples. \n\nDo you want to change the system buffer size to match the saved project ?",
            "Yes", "No");

        if (change && ! core->setBufferSize (saved))
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't set buffer size",
                                            "The buffer size could not be changed, try to do it manually through the audio device' control panel");
    }

    if (auto* manager = dataModule->getProjectManager())
    {
        // A number beyond the counter's range is clamped to it; text is no number here.
        const auto& stored = settings.getProperty (ProjectTree::autoSaveCounter);
        manager->setAutoSaveCounter (stored.isString() ? 1 : StoredNumber::readClamped (stored, 1, AutoSave::maxCounter, 1));
    }

    useSIPmode = readBool (settings, ProjectTree::useSIPmode, false);
}

void Project::loadStandalonePlugins (LoadRun& run)
{
    auto* processors = dataModule->getProcessorManager();

    // Children of other types are passed over, and a project without the block loops zero times.
    // The step has no crash-guard name; the logger is handed down to loadPlugin instead.
    for (const auto& child : childOf (run.root, ProjectTree::plugins))
        if (child.hasType (ProjectTree::plugin))
            processors->loadPlugin (child, true, true, nullptr, &loadLogger);
}

void Project::restoreChains (LoadRun& run)
{
    auto* chains = dataModule->getProcessorManager()->getChainManager();
    // The chain manager sees only Chain children, in their stored order. It is called even when
    // the project has no chains and then gets an invalid tree.
    chains->restoreChains (onlyChildrenOfType (childOf (run.root, ProjectTree::chains), ProjectTree::chain), &loadLogger);
    run.cuts.addArray (chains->getLastLoadCuts());
}

void Project::restorePluginWindows (LoadRun& run)
{
    // The table asks only for a model here, so a missing main content has to be handled in the
    // step.
    if (auto* windows = dataModule->getMainContent())
        windows->restoreViewSets (childOf (run.root, ProjectTree::windowManager));
}

void Project::restoreTempoAndSync (LoadRun& run)
{
    dataModule->getAudioCore()->restoreTempoAndSync (childOf (run.root, ProjectTree::tempoAndSync));
}

void Project::loadGlobalSnapshots (LoadRun& run)
{
    if (auto* snapshots = dataModule->getGlobalSnapshotList())
    {
        const auto block = childOf (run.root, ProjectTree::globalSnapshots);

        // Unlike the cue lists and controllers, a missing block is not passed on, and the list
        // stays as it is.
        if (block.isValid())
            snapshots->loadFromValueTree (block);
    }
}

void Project::loadRemoteControl (LoadRun& run)
{
    dataModule->getGlobalOscController()->loadState (childOf (run.root, ProjectTree::globalOscController));
}

void Project::loadCueLists (LoadRun& run)
{
    dataModule->getCueListManager()->loadFromValueTree (childOf (run.root, ProjectTree::cueLists));
}

void Project::loadControllers (LoadRun& run)
{
    dataModule->getControllerManager()->loadState (childOf (run.root, ProjectTree::hardwareControllers));
    run.cuts.addArray (dataModule->getControllerManager()->getLastLoadCuts());
}

void Project::reportLoadCuts (LoadRun& run)
{
    const auto& cuts = run.cuts;

    if (cuts.isEmpty())
        return;

    // Logged in silent loads too, where it is the only report of what was left out.
    juce::Logger::writeToLog ("Project: loaded with parts left out: " + cuts.joinIntoString ("; "));

    if (run.silent || loadLogger.isSilentLoad() || readSetting (settingsOf (dataModule), SettingsKeys::silentProjectLoad))
        return;

    // Asynchronous, so the remaining steps carry on while the message is open.
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, loadCutsTitle,
                                    "This project holds more than the program loads; the rest of it was loaded.\n\n"
                                        + cuts.joinIntoString ("\n"));
}

void Project::resumePlugins (LoadRun&)
{
    // Runs once plug-ins, chains, cue lists and controllers are restored, and before the last
    // state is recalled into them.
    for (auto& container : dataModule->getProcessorManager()->getPlugins())
        if (container != nullptr)
            container->setSuspended (false);
}

void Project::recallLastState (LoadRun& run)
{
    // A project without a stored last state has nothing to recall: an empty snapshot applied
    // would only undo what the steps before restored. The isolation of chains and plug-ins is
    // what the steps before restored, whatever the last state holds.
    const auto lastState = childOf (run.root, ProjectTree::globalSnapshot);

    // This also switches all isolation off, so the recall runs with nothing isolated.
    saveIsolateStates();

    if (lastState.isValid())
    {
        GlobalSnapshot snapshot (*dataModule, nullptr);
        snapshot.loadFromValueTree (lastState);

        if (auto* snapshots = dataModule->getGlobalSnapshotList())
        {
            snapshot.recall();
            // What was recalled is the temporary snapshot, not an entry of the list, so no entry
            // is left as the active one.
            snapshots->clearActiveSnapshot();
        }
        else
        {
            snapshot.apply();
        }
    }

    // Must run even when nothing was recalled, since saveIsolateStates has already switched the
    // isolation off.
    restoreIsolateStates();
}

void Project::applyGainFix (LoadRun&)
{
    // Only ever turns the doubled gain on; without the flag the containers are left alone. It
    // reaches the plug-ins that exist now, so it has to follow the steps that load them.
    if (fixGainBug)
        for (auto& container : dataModule->getProcessorManager()->getPlugins())
            if (container != nullptr)
                container->setApplyInputGainTwice (true);
}

void Project::startCueTimer (LoadRun&)
{
    dataModule->getCueListManager()->startTimer();
}

void Project::activateMeters (LoadRun&)
{
    if (auto* meters = dataModule->getContext().meterUpdater)
        meters->setActive (true);
}

void Project::clearChangedFlag (LoadRun&)
{
    // Drops what the restoring steps may have flagged. markLoadFinished clears the flag again,
    // which covers the audio start and the user interface restore in between.
    changed = false;
}

void Project::startAudio (LoadRun&)
{
    auto* core = dataModule->getAudioCore();

    if (readSetting (settingsOf (dataModule), SettingsKeys::resetAudioOnProjectLoad))
    {
        core->closeAudioDevice();
        core->restartLastAudioDevice();
    }

    core->startAudio();
}

void Project::restoreUserInterface (LoadRun& run)
{
    // The main content is not checked here because the step is listed with Needs::mainContent. It
    // gets the whole root, as saveUiState does on writing.
    dataModule->getMainContent()->loadUiState (run.root);
}

void Project::announceLoadFinished (LoadRun&)
{
    // Listeners are called while loadState is still loading; markLoadFinished sets it to idle.
    if (loadStateCallback)
        loadStateCallback (true);
}

// The fingerprint comes from the rebuilt model, not from the loaded root. A project from an older
// version, or one with parts left out, therefore does not count as changed right after loading.
void Project::markLoadFinished (LoadRun&)
{
    // What the load built is the project as it was saved; edits from here on count.
    markAsSaved();

    // Taking the fingerprint writes out the whole model, so the load is closed only after it. If
    // the program ends during that work, the load still stands as unfinished.
    loadLogger.endLoad();
    loadState = idle;

    markProjectLoading (settingsOf (dataModule), false);
}

// Fills one entry per slot, with false for a null chain or plug-in, so that positions match when
// restoreIsolateStates reads them back. Nothing in between may add, remove or reorder chains or
// plug-ins.
void Project::saveIsolateStates()
{
    auto* processors = dataModule->getProcessorManager();
    auto* chains = processors->getChainManager();
    chainIsolateStates.clearQuick();
    pluginIsolateStates.clearQuick();

    for (int i = 0; i < chains->getNumChains(); ++i)
    {
        auto* chain = chains->getChain (i);
        chainIsolateStates.add (chain != nullptr && chain->isIsolated());

        if (chain != nullptr)
            chain->setIsolated (false, false);
    }

    for (auto& container : processors->getPlugins())
    {
        pluginIsolateStates.add (container != nullptr && container->isIsolated());

        if (container != nullptr)
            container->setIsolated (false, false);
    }
}

// Matches by position with what saveIsolateStates stored. A position beyond the stored entries
// reads as false, because juce::Array returns a default value there.
void Project::restoreIsolateStates()
{
    auto* processors = dataModule->getProcessorManager();
    auto* chains = processors->getChainManager();

    for (int i = 0; i < chains->getNumChains(); ++i)
        if (auto* chain = chains->getChain (i))
            chain->setIsolated (chainIsolateStates[i], false);

    const auto& plugins = processors->getPlugins();

    for (int i = 0; i < plugins.size(); ++i)
        if (plugins[i] != nullptr)
            plugins[i]->setIsolated (pluginIsolateStates[i], false);

    chainIsolateStates.clear();
    pluginIsolateStates.clear();
}

//==============================================================================
bool Project::hasChanged()
{
    // A model that was never loaded, emptied or saved has no saved content to differ from.
    if (changed || savedFingerprint.isEmpty())
        return changed;

    // Writes and hashes the whole model at each call, so the cost grows with the project. Equal
    // content gives an equal hash: an edit that was taken back no longer counts, unless it set the
    // changed flag.
    return fingerprintOfCurrentState() != savedFingerprint;
}

void Project::markAsSaved()
{
    changed = false;
    savedFingerprint = fingerprintOfCurrentState();
}

// Takes the tree that was actually written, so an edit made after that tree was built still counts
// as a change.
void Project::markAsSaved (const juce::ValueTree& writtenRoot)
{
    changed = false;
    savedFingerprint = fingerprintOf (writtenRoot);
}

juce::MemoryBlock Project::fingerprintOfCurrentState()
{
    // The root's type is part of the hashed bytes. It must be the type a saved project has, or a
    // fingerprint taken from a written tree would never match this one.
    juce::ValueTree root (projectFileType);
    writeState (root);
    return fingerprintOf (root);
}

// Works on a deep copy, since the caller's tree must keep what is removed here. The template mark
// and the file path are not written by writeState, so leaving them in would make a written tree
// differ from the current state.
juce::MemoryBlock Project::fingerprintOf (const juce::ValueTree& writtenRoot)
{
    auto root = writtenRoot.createCopy();
    root.removeProperty (ProjectTree::isTemplate, nullptr);
    root.removeProperty (filePathKey, nullptr);
    root.removeChild (root.getChildWithName (ProjectTree::audioMidiHardware), nullptr);

    // Blocks may be missing, for instance without a model. The lookup then gives an invalid tree,
    // on which the removals do nothing, so no checks are needed.
    auto settings = root.getChildWithName (ProjectTree::projectSettings);
    // Only these two settings are ignored; useSIPmode stays in, so switching it counts as a
    // change.
    settings.removeProperty (ProjectTree::bufferSize, nullptr);
    settings.removeProperty (ProjectTree::autoSaveCounter, nullptr);

    root.getChildWithName (ProjectTree::tempoAndSync).removeProperty (ProjectTree::playing, nullptr);
    root.getChildWithName (ProjectTree::windowManager).removeProperty (ProjectTree::navigatorOpenness, nullptr);

    stripCurrentStateStamps (root);
    root.removeChild (root.getChildWithName (ProjectTree::wireView), nullptr);

    // writeState builds this snapshot anew at each write, so its id and time must not count. The
    // playing state is dropped here as well as above, because the snapshot can hold a TempoAndSync
    // block of its own.
    auto lastState = root.getChildWithName (ProjectTree::globalSnapshot);
    lastState.removeProperty (ProjectTree::lastStateId, nullptr);
    lastState.removeProperty (ProjectTree::lastStateTime, nullptr);
    lastState.getChildWithName (ProjectTree::tempoAndSync).removeProperty (ProjectTree::playing, nullptr);
    lastState.removeChild (lastState.getChildWithName (ProjectTree::lastStateLayout), nullptr);

    // The bytes depend on the order of properties and children, not just their values. Two trees
    // match only if writeState put them together in the same order.
    juce::MemoryOutputStream bytes;
    root.writeToStream (bytes);
    // A SHA-256 result is 32 bytes, never empty, so hasChanged can take an empty fingerprint to
    // mean that nothing was saved yet.
    return juce::SHA256 (bytes.getData(), bytes.getDataSize()).getRawData();
}

//==============================================================================
bool Project::initEmptyProject()
{
    loadState = emptying;
    auto* content = dataModule != nullptr ? dataModule->getMainContent() : nullptr;

    if (content != nullptr)
        content->setContentEnabled (false);

    if (dataModule != nullptr)
    {
        if (auto* windows = dataModule->getMainContent())
            windows->selectProcessor (0);

        // Lets pending messages be handled for up to 50 ms after processor 0 is selected and
        // before the model is cleared. Other code can run in here, with the content disabled and
        // loadState at emptying.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        // The view is cleared while the model it shows still exists; the model goes next.
        if (content != nullptr)
            content->clearForNewProject();

        dataModule->clearProject();
    }

    changed = false;

    if (dataModule != nullptr)
    {
        dataModule->getAudioCore()->loadDefaultAudioLabels();

        if (auto* midi = dataModule->getMidiHandler())
            midi->initDefaultSetup();

        dataModule->getAudioCore()->resetTempoAndSync();

        if (auto* cues = dataModule->getCueListManager())
            cues->startTimer();
    }

    if (content != nullptr)
        content->setContentEnabled (true);

    // Without a file, getName gives "No Project" and renameFile refuses.
    file = juce::File();
    fixGainBug = false;
    loadState = idle;
    // Must follow the reset of fixGainBug, which writeState stores: a fingerprint taken before it
    // could make the empty project count as changed at once.
    markAsSaved();
    return true;
}

//==============================================================================
juce::String Project::getName() const
{
    // Asks the disk at each call, so a project whose file has been moved or deleted outside also
    // shows as "No Project".
    return file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String ("No Project");
}

void Project::replaceMissingPlugin (const FailedPluginEntry& entry, const juce::PluginDescription& replacement)
{
    if (dataModule == nullptr)
        return;

    // The callback takes each processor id it is given off the logger's list of missing plug-ins.
    dataModule->getProcessorManager()->replacePluginInstances (entry, replacement,
                                                               [this] (int processorId) { loadLogger.removeMissingPlugin (processorId); });
}

// The dialog starts with the current name and hands the entered one back in the same variable.
// False means either cancelled or not renamed; callers cannot tell which.
bool Project::renameWithDialog()
{
    auto name = getName();

    if (! ModalPrompts::askForName ({}, "Rename Project", "New Name", name))
        return false;

    return renameFile (name);
}

bool Project::renameFile (const juce::String& newName)
{
    // A separator would let the sibling path lead to another folder: "old/Show" would move the
    // project into "old". The rename is meant to stay beside the current file.
    if (! file.existsAsFile() || newName.isEmpty() || newName.containsAnyOf ("/\\") || newName == "." || newName == "..")
        return false;

    // The extension is appended, not swapped, so a dot in the name survives: "Show.v2" becomes
    // "Show.v2.rack2".
    const auto target = file.getSiblingFile (newName + ".rack2");

    // Tested before the check for an existing target, which would otherwise refuse the unchanged
    // name because the project's own file is there.
    if (target == file)
        return true;

    // Renaming never replaces another project.
    if (target.exists())
        return false;

    if (! file.moveFileTo (target))
        return false;

    // Changed only once the move has succeeded, so a failed rename keeps pointing at the old file.
    // The path is not part of the fingerprint, so renaming does not mark the project as changed.
    file = target;
    return true;
}

// The project: the whole model written into a project tree, emptied and loaded back with the same
// ids, names and values; the version table behind "fixGainBug"; "projectSettings"; the empty
// project; the crash guard's step file with its skip question; placeholders for missing plug-ins.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/ControllerTestRig.h"
#include "control/GlobalOscController.h"
#include "control/MidiHandler.h"
#include "control/OSCcontroller.h"
#include "cues/AudioRouteCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/GainChangeCue.h"
#include "cues/MidiMuteCue.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshotList.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/ViewSet.h"
#include "project/AutoSave.h"
#include "project/DataModuleSyncModel.h"
#include "project/Project.h"
#include "project/ProjectLoadLogger.h"
#include "project/ProjectManager.h"
#include "project/ProjectXmlTricks.h"
#include "rig/CapturingLogger.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/GraphView.h"
#include "ui/routing/WireView.h"

using namespace velunor::test;

namespace
{
    /** A model with its user interface attached (so it has a global snapshot list) and the
        test plug-ins scanned. */
    struct ProjectRig : ManagerFixture
    {
        // The base ManagerFixture is built first, so the model exists when ui is attached to it.
        // The scans run after that, in the order the members are declared and not the order of
        // this list.
        ProjectRig()
            : ui (model.get()),
              vst3 (scan (TestPlugins::testGain())),
              vst2 (scan (TestPlugins::dpfThreeBandEq()))
        {
        }

        Project& project() const            { return model->getProjectManager()->getProject(); }
        ChainManager& chains() const        { return *manager().getChainManager(); }
        GlobalSnapshotList& snapshots() const   { return *model->getGlobalSnapshotList(); }

        // Gives a fresh tree on each call, so a test can change what it gets without touching the
        // model or an earlier result. The tree holds no file path: a test that needs the project
        // to have a name and a file sets Project::filePathKey itself before loading.
        juce::ValueTree write() const
        {
            juce::ValueTree root (Project::projectFileType);
            project().writeState (root);
            return root;
        }

        /** A chain holding an instance of each of the types, in that order. */
        std::shared_ptr<ProcessorChain> chainOf (const juce::String& name, std::initializer_list<juce::PluginDescription> types) const
        {
            auto chain = chains().createChain (name, false, {}, false, nullptr);

            for (const auto& type : types)
            {
                // The plug-in is created with the chain as its owner but takes its place only
                // through insertPlugin, where -1 appends. That gives the order of the types in the
                // list.
                auto plugin = manager().createPlugin (type, 0, chain.get(), false);
                // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
                // function returns the chain.
                EXPECT_NE (plugin, nullptr) << manager().getLastError();
                chain->insertPlugin (plugin, -1);
            }

            return chain;
        }

        // Declared before the descriptions and after the base, so it is destroyed while the model
        // it was built on is still there. Moving it into a local of a test would change that order
        // and the existence of the snapshot list.
        UiComponent ui;
        juce::PluginDescription vst3, vst2;
    };

    /** A project tree with the given root properties and no children. */
    juce::ValueTree bareProject (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The values are juce::var, so a test can store a flag or number with a wrong type on
        // purpose. An empty list gives a root with only its type, which still loads as an untitled
        // project.
        juce::ValueTree root (Project::projectFileType);

        for (const auto& p : properties)
            root.setProperty (p.first, p.second, nullptr);

        return root;
    }

    /** Every processor as "id name" and its parameter values, sorted (a load creates the
        standalone plug-ins before the chains). */
    juce::StringArray processorsOf (ProcessorManager& manager)
    {
        // The state is turned into text so that two states compare as a whole and a failure shows
        // which processor or value differs. Ids are part of each line, so a processor that comes
        // back with another id counts as a difference.
        juce::StringArray lines;

        for (int i = 0; i < manager.getChainManager()->getNumChains(); ++i)
        {
            auto* chain = manager.getChainManager()->getChain (i);
            lines.add ("chain " + juce::String (chain->getProcessorId()) + " " + chain->getName());
        }

        for (auto& plugin : manager.getPlugins())
        {
            juce::StringArray values;

            // Three decimals absorb the small rounding a plug-in may add when it stores and reads
            // its values: 0.24 and 0.2400001 both give "0.240". A change below half a thousandth
            // therefore goes unseen.
            for (auto v : parameterValues (*plugin->getPlugin()))
                values.add (juce::String (v, 3));

            lines.add (juce::String (plugin->getProcessorId()) + " " + plugin->getName()
                       + (plugin->isPartOfChain() ? " (in chain) " : " ") + values.joinIntoString (","));
        }

        // The sort is by text and case-sensitive, so it does not keep the numeric order of the
        // ids: "10 EQ" comes before "9 EQ". That is enough for comparing, since both sides are
        // sorted in the same way.
        lines.sort (false);
        return lines;
    }

    /** With VELUNOR_WRITE_PROJECT_SEEDS naming a folder, the project is also written there as a
        seed of the project fuzz targets (fuzz/corpus/project). */
    void keepAsSeed (const juce::ValueTree& root, const juce::String& name)
    {
        // Without the variable the folder is an empty text and nothing is written, as in an
        // ordinary run. The variable has to name an absolute path, which juce::File expects.
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VELUNOR_WRITE_PROJECT_SEEDS", {});

        if (folder.isNotEmpty())
            StoredFileWriter::writeTree (juce::File (folder).getChildFile (name + ".rack2"), root);
    }

    // Leaves behind what a load that died in this step would leave: the logger's file with the
    // step's name in "lastAction". The text has to match the step's name exactly, for example
    // "Cuelists" or "plugin " and the descriptive name. The ASSERT ends only this helper, so the
    // calling test goes on after a failed write but is marked as failed.
    void writeStepFile (const juce::String& step)
    {
        juce::XmlElement root ("root");
        root.setAttribute ("lastAction", step);
        ASSERT_TRUE (StoredFileWriter::writeXml (ProjectLoadLogger::getLogFile(), root).wasOk());
    }

    /** The value stored in "settings.xml" on disk, not the one in memory. */
    juce::String storedSetting (const juce::Identifier& key)
    {
        // The file is parsed anew on each call, so the result shows what another process would
        // find after a crash. A file that can't be read and a key that isn't there give texts of
        // their own, which keeps both apart from a key stored with no text.
        juce::String error;
        auto xml = StoredFileReader::readXml (TestAppContext::settings().getFile(), error);

        if (xml == nullptr)
            return "<no file: " + error + ">";

        // A PropertiesFile keeps each setting as an element with the attributes "name" and "val",
        // so the key is compared with an attribute and not with the tag.
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == key.toString())
                return value->getStringAttribute ("val");

        return "<missing>";
    }
}

//==============================================================================
TEST (Project, WritingEmptyingAndLoadingBringsBackChainsPluginsSnapshotsCueListsAndControllers)
{
    ProjectRig rig;

    auto chain = rig.chainOf ("Vocals", { rig.vst3, rig.vst2 });
    auto standalone = rig.manager().createPlugin (rig.vst2, 0, nullptr, false);
    ASSERT_NE (standalone, nullptr);
    standalone->setName ("Drum EQ", false);

    // Values away from the defaults, so that a plug-in that comes back fresh shows.
    for (auto& plugin : rig.manager().getPlugins())
    {
        // Parameters are set after all three plug-ins exist, so the ones in the chain and the
        // standalone one are treated alike.
        auto params = plugin->getPlugin()->getParameters();

        // The normalised values run 0.10, 0.17, 0.24, 0.31, 0.38 and then start again, so they
        // stay within 0 to 1 for a plug-in with any number of parameters, and neighbouring
        // parameters differ. Swapped parameters therefore show as well as lost ones.
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValueNotifyingHost (0.1f + 0.07f * (float) (i % 5));
    }

    auto* verse = rig.snapshots().createSnapshot ("Verse");
    ASSERT_NE (verse, nullptr);
    // The id is copied because the snapshot is gone after initEmptyProject, and the load makes a
    // new object. Using the old pointer after that point would read freed memory.
    const auto verseId = verse->getId();

    auto* cueList = rig.model->getCueListManager()->addCueList();
    cueList->setName ("Show");
    const auto cueListUid = cueList->getUid();

    auto& controllers = *rig.model->getControllerManager();
    auto* osc = controllers.addController (std::make_unique<OSCcontroller> (&controllers));
    osc->setName ("Desk");
    const auto controllerId = osc->getId();
    // The count is compared with itself before and after, not with 1, so the test holds whatever
    // other controllers the manager has.
    const auto numControllers = controllers.getNumControllers();

    rig.project().setDescription ("Tour 2026");
    rig.project().getUseSIPmode() = true;
    // Taken after the last change to the processors and before the write, so it describes exactly
    // the state that goes into the tree.
    const auto before = processorsOf (rig.manager());

    const auto root = rig.write();
    EXPECT_FALSE (root.hasProperty (Project::filePathKey));
    keepAsSeed (root, "chains-plugins-snapshots-cues-controllers");

    // Through a file, as the project manager stores and reads it.
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Show.rack2");
    ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    juce::String error;
    auto read = StoredFileReader::readTree (file, error);
    ASSERT_TRUE (read.isValid()) << error;
    // The tree read back is compared before anything is loaded from it. A failure here lies in the
    // file format, a failure further down in the loading.
    EXPECT_TRUE (read.isEquivalentTo (root));

    rig.project().initEmptyProject();
    // The mode is turned off by hand, so that finding it on after the load can only come from the
    // stored settings.
    rig.project().getUseSIPmode() = false;
    // Both checks matter for the rest: if the emptying left a plug-in or snapshot behind, the
    // comparisons after the load could pass without the load having restored anything.
    ASSERT_EQ (rig.manager().getNumPlugins(), 0);
    ASSERT_EQ (rig.snapshots().getNumSnapshots(), 0);

    // The path is not stored in the project, so the opener adds it to the tree. The project takes
    // its name from it: "Show.rack2" gives "Show".
    read.setProperty (Project::filePathKey, file.getFullPathName(), nullptr);
    rig.project().loadProject (read, false);

    EXPECT_EQ (processorsOf (rig.manager()).joinIntoString ("\n"), before.joinIntoString ("\n"));
    EXPECT_EQ (rig.project().getName(), "Show");
    EXPECT_EQ (rig.project().getDescription(), "Tour 2026");
    EXPECT_TRUE (rig.project().getUseSIPmode());
    // A load changes nearly every part of the model, yet it has to end with the project unchanged,
    // or the user would be asked to save what was just opened.
    EXPECT_FALSE (rig.project().hasChanged());
    EXPECT_EQ (rig.project().getLoadState(), Project::idle);

    ASSERT_EQ (rig.snapshots().getNumSnapshots(), 1);
    EXPECT_EQ (rig.snapshots().getSnapshot (0)->getId(), verseId);
    EXPECT_EQ (rig.snapshots().getSnapshot (0)->getName(), "Verse");
    EXPECT_EQ (rig.snapshots().getActiveSnapshot(), nullptr) << "the last-state recall marks no snapshot active";

    ASSERT_NE (rig.model->getCueListManager()->getCueListByUid (cueListUid), nullptr);
    EXPECT_EQ (rig.model->getCueListManager()->getCueListByUid (cueListUid)->getName(), "Show");

    EXPECT_EQ (controllers.getNumControllers(), numControllers);
    bool foundDesk = false;

    // The flag is set only at the controller with the stored id and says whether its name came
    // back too. A controller named "Desk" under a new id would leave it false.
    for (int i = 0; i < controllers.getNumControllers(); ++i)
        if (auto* c = controllers.getController (i); c != nullptr && c->getId() == controllerId)
            foundDesk = c->getName() == "Desk";

    EXPECT_TRUE (foundDesk);

    // Saved again, the tree holds the path nowhere.
    const auto again = rig.write();
    EXPECT_FALSE (again.hasProperty (Project::filePathKey));
    juce::MemoryOutputStream bytes;
    again.writeToStream (bytes);
    EXPECT_FALSE (bytes.toString().contains ("ProjectFilePath"));
}

// Both files go through the project manager, which has to answer with one message each, and the
// chain tree is then given to the project directly, past the manager. The text of all processors
// taken at the start is compared after each attempt, so an attempt that empties the project before
// noticing the wrong type fails.
TEST (Project, AChainFileOrAnotherTreeIsRefusedAndChangesNothing)
{
    ProjectRig rig;
    auto chain = rig.chainOf ("Keys", { rig.vst2 });
    const auto before = processorsOf (rig.manager());

    const auto chainFile = TestEnvironment::getScratchFolder().getChildFile ("Keys.chain");
    juce::String error;
    ASSERT_TRUE (chain->writeToChainFile (chainFile, error)) << error;

    // The same chain tree in the binary encoding of a project file.
    juce::ValueTree chainTree ("VelunorChain");
    const auto binaryChain = TestEnvironment::getScratchFolder().getChildFile ("Keys.rack2");
    ASSERT_TRUE (StoredFileWriter::writeTree (binaryChain, chainTree).wasOk());

    // Silent loading is turned off so that the refusal shows its message and the message can be
    // counted.
    TestAppContext::settings().setValue ("silentProjectLoad", false);

    for (const auto& file : { chainFile, binaryChain })
    {
        SCOPED_TRACE (file.getFileName());
        // The prompts keep a running record, so the count before the call is subtracted. Without
        // that the second file would see the message of the first as well.
        const auto messages = ScriptedPrompts::current().countOf (ModalPrompts::Kind::message);
        rig.model->getProjectManager()->openProjectFile (file, false);

        EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message) - messages, 1);
        EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Can't load project");
        EXPECT_EQ (processorsOf (rig.manager()), before);
    }

    // Handed straight to the project, a tree of another type is not loaded either.
    rig.project().loadProject (chainTree, true);
    EXPECT_EQ (processorsOf (rig.manager()), before);
}

//==============================================================================
TEST (Project, FixGainBugComesFromTheStoredFlagOrTheVersionTable)
{
    // A void "stored" means that the tree gets no flag at all, which is a different case from a
    // stored false. Each row is checked twice: the number from the version text alone, then the
    // flag after a load.
    struct Case { const char* appVersion; juce::var stored; int versionNumber; bool expected; };
    // The rows show that 38, 39 and 40 turn the flag on and that 37, 41 and the numbers from 50 do
    // not; 37 is what a text without an entry gets, such as "2026.3.0". The number does not always
    // grow with the version: "2022.7" gives 50 and "2022.1" gives 51, so comparing numbers to find
    // the newer version would go wrong.
    const Case cases[] = {
        { "2019.4.1",      {},    38, true },
        { "2020.1.2",      {},    39, true },
        { "2020.2.0",      {},    40, true },
        { "2020.3.5",      {},    41, false },
        { "2020.9",        {},    40, true },    // "2020" after the "2020.x" texts
        { "2022.1",        {},    51, false },
        { "2022.2",        {},    52, false },
        { "2022.7",        {},    50, false },
        { "2023.1",        {},    53, false },
        { "2024.2",        {},    54, false },
        { "2026.3.0",      {},    37, false },
        { "",              {},    37, false },
        { "2019 2020.3",   {},    38, true },    // the first text of the table wins
        { "2020.2.0",      false, 40, false },   // a stored flag wins over the table
        { "2026.3.0",      true,  37, true },
        { "2020.2.0",      "no",  40, true },    // a flag of another type counts as missing
    };

    ManagerFixture f;
    auto& project = f.model->getProjectManager()->getProject();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.appVersion) + " stored " + c.stored.toString());
        EXPECT_EQ (Project::getProjectVersionNumber (c.appVersion), c.versionNumber);

        auto root = bareProject ({ { "appVersion", c.appVersion } });

        // Only a void value leaves the property out. Testing the value for truth here would drop a
        // stored false, and "2020.2.0" with false would wrongly take the table's answer, true.
        if (! c.stored.isVoid())
            root.setProperty ("fixGainBug", c.stored, nullptr);

        // The same project is loaded again and again without emptying it in between, so a flag
        // that stayed on from the row before would show in the next row that expects false.
        project.loadProject (root, true);
        EXPECT_EQ (project.getFixGainBug(), c.expected);
    }

    // The flag reaches every plug-in of the loaded project, and is written back.
    auto eq = f.create (f.scan (TestPlugins::dpfThreeBandEq()));
    auto withPlugin = bareProject ({ { "appVersion", "2020.2" } });
    juce::ValueTree plugins ("Plugins");
    plugins.appendChild (storedTree (*eq), nullptr);
    withPlugin.appendChild (plugins, nullptr);
    // The plug-in was made only to get its stored tree. Emptying the project removes it, so the
    // single plug-in counted after the load is the one that came from the tree.
    project.initEmptyProject();
    keepAsSeed (withPlugin, "version-2020-2-one-plugin");
    project.loadProject (withPlugin, true);

    ASSERT_EQ (f.manager().getNumPlugins(), 1);
    EXPECT_TRUE (f.manager().getPlugin (0)->getApplyInputGainTwice());

    juce::ValueTree saved (Project::projectFileType);
    project.writeState (saved);
    // The flag has to be stored because the version is overwritten on saving. The project came in
    // as "2020.2", number 40, flag on; it goes out as "2026.3.0", number 37, for which the table
    // says off. Without the stored flag the next load would change the gain of every plug-in.
    EXPECT_EQ (saved["fixGainBug"], juce::var (true));
    EXPECT_EQ (saved["appVersion"], juce::var ("2026.3.0"));
    EXPECT_EQ (saved["ProjectFileVersion"], juce::var (1));
}

// An ordinary project is written once and then overfilled in the tree, not in the model, so the
// limits are met by the load. The same tree is loaded in four ways that differ in whether a
// message may appear; what is kept and what is cut has to be the same in all four.
TEST (Project, AProjectBeyondTheLimitsLoadsTheRestAndSaysOnceWhatWasLeftOut)
{
    ProjectRig rig;
    rig.chainOf ("Keys", { rig.vst2 });
    const auto before = processorsOf (rig.manager());
    auto root = rig.write();

    // 600 MIDI inputs, 300 controllers and a map of 9000 assignments to controls that are not there.
    auto midi = root.getChildWithName ("AudioMidiHardware").getChildWithName ("MidiDevices");
    // A ValueTree is a handle to shared data, so what is added to midi ends up in root. If the
    // child were missing, the handle would be invalid and the additions below would go nowhere.
    ASSERT_TRUE (midi.isValid());
    auto inputs = midi.getOrCreateChildWithName ("MidiInputDevices", nullptr);

    for (int i = 0; i < 600; ++i)
        inputs.appendChild (juce::ValueTree ("InputDevice", { { "ID", 10 + i }, { "UserLabel", "In " + juce::String (i) } }), nullptr);

    auto controllers = root.getChildWithName ("HardwareControllers");
    // The outer "HardwareControllers" block holds a list of the same name, so the second lookup is
    // on the block and not a repetition. The maps are its other child, added further down.
    auto controllerList = controllers.getOrCreateChildWithName ("HardwareControllers", nullptr);

    for (int i = 0; i < 300; ++i)
        controllerList.appendChild (juce::ValueTree ("HardwareController", { { "ControllerType", "Midi Controller" },
                                                                             { "ControllerName", "Pad " + juce::String (i) } }), nullptr);

    juce::ValueTree map ("HardwareCtrlMap", { { "Name", "Huge" } }), assignments ("Assignments");

    for (int i = 0; i < 9000; ++i)
        assignments.appendChild (juce::ValueTree ("Assignment", { { "ParentControllerId", 1 }, { "ControllerId", i + 1 },
                                                                  { "ControllableId", "Processor1" }, { "ParameterId", 3 } }), nullptr);

    map.appendChild (assignments, nullptr);
    controllers.getOrCreateChildWithName ("HardwareCtrlMaps", nullptr).appendChild (map, nullptr);

    // The first two flags choose a silent load by argument or by setting, and the third sends the
    // tree through the sync model in place of the project. Each row turns on at most one, so every
    // reason for silence is shown to be enough by itself.
    struct Case { const char* what; bool silentLoad, silentSetting, receivedByBackup; int messages; };
    const Case cases[] {
        { "an ordinary load: one message", false, false, false, 1 },
        { "a silent load: none", true, false, false, 0 },
        { "\"silentProjectLoad\": none", false, true, false, 0 },
        { "received by a backup (the sync model): none", false, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestAppContext::settings().setValue ("silentProjectLoad", c.silentSetting);
        const auto messages = ScriptedPrompts::current().countOf (ModalPrompts::Kind::message);

        if (c.receivedByBackup)
        {
            DataModuleSyncModel (*rig.model).loadProject (root);
        }
        else
        {
            // Closing first makes each round start without the devices, controllers and plug-ins
            // of the round before, so the counts at the end come from this load.
            ASSERT_TRUE (rig.model->getProjectManager()->closeProject (false));
            rig.project().loadProject (root, c.silentLoad);
        }

        ASSERT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message) - messages, c.messages);

        // The last request is looked at only when this load made one. In the silent rows back()
        // would return a message from an earlier round.
        if (c.messages > 0)
        {
            const auto& shown = ScriptedPrompts::current().getRequests().back();
            EXPECT_EQ (shown.title, Project::loadCutsTitle);
            EXPECT_TRUE (shown.message.contains ("600 MIDI input devices")) << shown.message;
            // The text gives the surplus and not the total: 300 controllers with 44 left out means
            // 256 were taken, and 9000 assignments with 808 left out means 8192. The text about
            // MIDI inputs instead names the 600 found. Changing a limit means changing these
            // numbers too.
            EXPECT_TRUE (shown.message.contains ("44 controllers beyond the limit")) << shown.message;
            EXPECT_TRUE (shown.message.contains ("808 controller assignments beyond the limit")) << shown.message;
        }

        // The chain and its plug-in have to survive an overfull block elsewhere in the tree, down
        // to their ids and parameter values.
        EXPECT_EQ (processorsOf (rig.manager()), before) << "the rest is there";
        EXPECT_EQ (rig.model->getMidiHandler()->getInputDeviceList().getNumDevices(), MidiHandler::maxDevicesPerSide);
        EXPECT_EQ (rig.model->getControllerManager()->getNumControllers(), ControllerManager::maxControllersPerProject);
    }

    TestAppContext::settings().setValue ("silentProjectLoad", false);
}

// Before each load the counter is 7 and solo mode is on, neither of which is a default (1 and
// off). So 7 and on afterwards means kept, 1 and off means defaulted, and anything else was read
// from the tree.
TEST (Project, ProjectSettingsGiveTheBackupNumberAndSoloModeAndAMissingBlockKeepsThem)
{
    ManagerFixture f;
    auto& manager = *f.model->getProjectManager();
    auto& project = manager.getProject();

    // A null function stands for a project without the block, while a function that sets only one
    // property gives a block with a gap. The two differ: without the block both values stay as
    // they were, and a gap in the block gives that value's default.
    struct Case { const char* what; std::function<void (juce::ValueTree&)> settings; int counter; bool sip; };
    // The odd values guard the conversion to int. 1 shifted by 40 is 1099511627776, whose lower 32
    // bits are all zero, so a plain cast would give 0 and then 1 where the limit is expected. The
    // text "12" is not read as 12, and NaN, which fails every comparison, has to be caught before
    // it reaches a range check.
    const Case cases[] = {
        { "no projectSettings: both kept",  nullptr,                                                                    7, true },
        { "both stored",                    [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", 4, nullptr);
                                                                    s.setProperty ("useSIPmode", false, nullptr); }, 4, false },
        { "no AutoSaveCounter: 1",          [] (juce::ValueTree& s) { s.setProperty ("useSIPmode", true, nullptr); }, 1, true },
        { "wrong types: defaults",          [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", "12", nullptr);
                                                                    s.setProperty ("useSIPmode", "yes", nullptr); },  1, false },
        { "a counter below 1: 1",           [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", -5, nullptr); }, 1, false },
        { "a counter beyond the limit: the limit", [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", (juce::int64) 1 << 40, nullptr); },
          AutoSave::maxCounter, false },
        { "a double no int holds: the limit", [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", 1.0e300, nullptr); },
          AutoSave::maxCounter, false },
        { "NaN: 1",                         [] (juce::ValueTree& s) { s.setProperty ("AutoSaveCounter", std::nan (""), nullptr); }, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set again in every round, because the load before has overwritten it.
        manager.setAutoSaveCounter (7);
        project.getUseSIPmode() = true;
        auto root = bareProject ({});

        if (c.settings != nullptr)
        {
            juce::ValueTree settings ("projectSettings");
            c.settings (settings);
            root.appendChild (settings, nullptr);
        }

        keepAsSeed (root, "settings-" + juce::File::createLegalFileName (c.what).replace (" ", "-"));
        const auto asked = ScriptedPrompts::current().getRequests().size();
        // Loaded without the silent flag on purpose: a question can be shown to be absent only
        // where one would be allowed.
        project.loadProject (root, false);

        EXPECT_EQ (manager.getAutoSaveCounter(), c.counter);
        EXPECT_EQ (project.getUseSIPmode(), c.sip);
        EXPECT_EQ (ScriptedPrompts::current().getRequests().size(), asked) << "no buffer size stored: no question";
    }

    // Written back as they are now.
    manager.setAutoSaveCounter (9);
    juce::ValueTree saved (Project::projectFileType);
    project.writeState (saved);
    const auto settings = saved.getChildWithName ("projectSettings");
    EXPECT_EQ (settings["AutoSaveCounter"], juce::var (9));
    // The buffer size is taken from the audio core at the moment of writing. It is not among the
    // values the cases above load, so it is compared with the core and not with a fixed number.
    EXPECT_EQ (settings["BufferSize"], juce::var (f.model->getAudioCore()->getBufferSize()));
}

// The project is first given everything that emptying should remove: a file, a version whose
// number turns the gain flag on ("2020.1", number 39) and a change mark. Only then does the empty
// project's state say something.
TEST (Project, AnEmptyProjectIsUntitledWithoutGainFixOrChangesAndKeepsTheDescription)
{
    ManagerFixture f;
    auto& project = f.model->getProjectManager()->getProject();
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Old.rack2");
    ASSERT_TRUE (file.replaceWithText ("x"));

    auto root = bareProject ({ { "appVersion", "2020.1" }, { "description", "Festival" } });
    root.setProperty (Project::filePathKey, file.getFullPathName(), nullptr);
    project.loadProject (root, true);
    // Has to follow the load, which ends with the project marked as unchanged.
    project.setChanged (true);
    ASSERT_EQ (project.getName(), "Old");
    ASSERT_TRUE (project.getFixGainBug());

    EXPECT_TRUE (project.initEmptyProject());

    EXPECT_EQ (project.getName(), "No Project");
    EXPECT_EQ (project.getFile(), juce::File());
    EXPECT_FALSE (project.getFixGainBug());
    EXPECT_FALSE (project.hasChanged());
    EXPECT_EQ (project.getDescription(), "Festival");
    EXPECT_EQ (project.getLoadState(), Project::idle);

    // A tree without a path loads untitled.
    project.loadProject (bareProject ({}), true);
    EXPECT_EQ (project.getName(), "No Project");
}

// One project goes through the refusals and the successful renames in a row, so every step relies
// on the file the one before left as current. Names are given without folder or extension; the
// project stays in its folder and keeps ".rack2".
TEST (Project, RenamingMovesTheFileAndRefusesWhatWouldLoseOne)
{
    ManagerFixture f;
    auto& project = f.model->getProjectManager()->getProject();
    const auto folder = TestEnvironment::getScratchFolder().getChildFile ("rename");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Gig.rack2");
    ASSERT_TRUE (file.replaceWithText ("gig"));
    ASSERT_TRUE (folder.getChildFile ("Other.rack2").replaceWithText ("other"));

    EXPECT_FALSE (project.renameFile ("Gig2")) << "untitled: nothing to move";
    project.setFile (file);

    // The target exists here too, since it is the file itself. A plain check for an existing
    // target would refuse this, so the current name has to be told apart from the name of another
    // file.
    EXPECT_TRUE (project.renameFile ("Gig")) << "the current name";
    EXPECT_EQ (project.getFile(), file);
    EXPECT_FALSE (project.renameFile ("Other"));
    // The return value alone would not show a file that was overwritten before the refusal, so the
    // content of the other file is read as well.
    EXPECT_EQ (folder.getChildFile ("Other.rack2").loadFileAsString(), "other");
    EXPECT_FALSE (project.renameFile ("../Gig"));
    EXPECT_FALSE (project.renameFile (""));

    // The answer is queued before the call, because the dialog is answered from the script while
    // renameWithDialog runs.
    ScriptedPrompts::current().expectName ("Gig Final");
    EXPECT_TRUE (project.renameWithDialog());
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Rename Project");
    EXPECT_EQ (project.getFile(), folder.getChildFile ("Gig Final.rack2"));
    EXPECT_EQ (project.getName(), "Gig Final");
    // Together with the new path this shows that the file was moved and not copied.
    EXPECT_FALSE (file.exists());
}

//==============================================================================
TEST (Project, AStepLeftByACrashIsOfferedOnceAndYesSkipsEveryPluginOfThatType)
{
    ProjectRig rig;
    rig.chainOf ("Strings", { rig.vst2, rig.vst3 });
    rig.manager().createPlugin (rig.vst2, 0, nullptr, false);
    rig.manager().createPlugin (rig.vst3, 0, nullptr, false);
    const auto root = rig.write();
    keepAsSeed (root, "chain-and-standalone-vst2-vst3");
    // The step names a plug-in type and not one instance. That is why one Yes can cover both the
    // plug-in in the chain and the standalone one.
    const auto step = "plugin " + rig.vst2.descriptiveName;

    // Yes is remembered for the rest of the load; No loads the plug-in and the next one of the
    // type asks again.
    struct Case { const char* what; int answer; bool silent; int questions; int pluginsLoaded; };
    // The project holds four plug-ins, two of each type. Yes asks once and leaves the two of the
    // other type; No asks at both instances and loads all four; a silent load behaves like Yes
    // without asking. The -1 is never used, as that row queues no answer.
    const Case cases[] = {
        { "Yes skips both of the type",  1,  false, 1, 2 },
        { "No loads each",               0,  false, 2, 4 },
        { "silent skips without asking", -1, true,  0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.project().initEmptyProject();
        TestAppContext::settings().setValue ("silentProjectLoad", c.silent);
        // Written again in each round, because a finished load deletes the file, and after the
        // emptying, directly before the load that is meant to find it.
        writeStepFile (step);

        // Exactly as many answers are queued as questions are expected. For No this means two,
        // since that answer is not remembered for the type.
        for (int i = 0; i < c.questions; ++i)
            ScriptedPrompts::current().expect (ModalPrompts::Kind::okCancel, { c.answer, {}, {} });

        const auto asked = ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel);
        rig.project().loadProject (root, false);

        EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel) - asked, c.questions);
        EXPECT_EQ (rig.manager().getNumPlugins(), c.pluginsLoaded);
        // Skipping a plug-in does not skip the chain it sits in: the chain comes back with the
        // remaining plug-in.
        EXPECT_EQ (rig.chains().getNumChains(), 1);
        EXPECT_FALSE (ProjectLoadLogger::getLogFile().exists()) << "a finished load deletes the step file";

        if (c.questions > 0)
        {
            EXPECT_EQ (ScriptedPrompts::current().getRequests().back().message,
                       "The system seems to have crashed last time it tried to load: " + step + ". Do you want to skip this?");
        }
    }

    // The next load finds no step file and asks nothing.
    rig.project().initEmptyProject();
    TestAppContext::settings().setValue ("silentProjectLoad", false);
    const auto asked = ScriptedPrompts::current().getRequests().size();
    rig.project().loadProject (root, false);
    EXPECT_EQ (ScriptedPrompts::current().getRequests().size(), asked);
    EXPECT_EQ (rig.manager().getNumPlugins(), 4);
}

// Each step is offered twice, once answered with Yes and once with No, from the same written
// project. After every load all the steps are looked at, not just the one asked about, so a skip
// that takes a neighbouring step with it, or ends the load early, fails here.
TEST (Project, EveryStepAfterThePluginsIsOfferedAndYesSkipsOnlyThatStep)
{
    ProjectRig rig;
    auto* windows = rig.model->getPluginWindowManager();
    auto& workspaces = rig.ui.getWorkspaceManager();
    auto& controllers = *rig.model->getControllerManager();
    auto* osc = rig.model->getGlobalOscController();

    // Every part gets a value that the emptied project does not have, such as the name "Band" or
    // the port 50123, so that its return can be recognised from outside.
    windows->getViewSet (0)->setName ("Band");
    rig.snapshots().createSnapshot ("Verse");
    rig.model->getCueListManager()->addCueList()->setName ("Act 1");
    controllers.addController (std::make_unique<OSCcontroller> (&controllers))->setName ("Desk");
    osc->setConnection ("127.0.0.1", 50123, 50124);
    workspaces.addNewWorkspace();
    const auto root = rig.write();

    // Looks for the name because the emptied project may still hold controllers; a count would not
    // tell whether this one came back.
    const auto hasDesk = [&]
    {
        for (int i = 0; i < controllers.getNumControllers(); ++i)
            if (auto* c = controllers.getController (i); c != nullptr && c->getName() == "Desk")
                return true;
        return false;
    };

    // What each step restores, seen from outside; null where the step leaves nothing to see
    // that the empty project does not also have.
    struct Case { const char* step; std::function<bool()> restored; };
    // The texts are the step names as the logger writes them, so they have to match it letter for
    // letter, and the question repeats them. A new step of the load needs a row here to be
    // covered.
    const Case cases[] = {
        { "PluginWindowManager",   [&] { return windows->getViewSet (0)->getName() == "Band"; } },
        { "Globalsnapshots",       [&] { return rig.snapshots().getNumSnapshots() == 1; } },
        { "Global OSC controller", [&] { return osc->getInputPort() == 50123; } },
        { "Cuelists",              [&] { return rig.model->getCueListManager()->getNumCueLists() == 1; } },
        { "Controllers",           hasDesk },
        { "Last state",            nullptr },
        { "User interface",        [&] { return workspaces.getNumWorkspaces() == 1; } },
    };

    for (const auto& c : cases)
    {
        for (const int answer : { 1, 0 })
        {
            SCOPED_TRACE (juce::String (c.step) + (answer == 1 ? ": Yes" : ": No"));
            // Emptying does not put every part back to a state that differs from the stored one,
            // so the view set, the workspaces and the OSC port are changed by hand below.
            // Otherwise a skipped step could look as if it had run, because the values of the last
            // load were still there.
            rig.project().initEmptyProject();

            // A state that tells whether the step ran: a fresh view set, no workspaces, another port.
            juce::ValueTree scratch ("WindowManager");
            windows->restoreFromValueTree (scratch);
            windows->getViewSet (0)->setName ("Scratch");
            // An empty tree removes the workspaces, so a count of 1 afterwards comes from the
            // stored project.
            workspaces.loadFromTree (juce::ValueTree ("Workspaces"));
            osc->setConnection ("127.0.0.1", 50055, 50056);

            writeStepFile (c.step);
            ScriptedPrompts::current().expect (ModalPrompts::Kind::okCancel, { answer, {}, {} });
            const auto asked = ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel);

            rig.project().loadProject (root, false);

            ASSERT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel) - asked, 1);
            EXPECT_EQ (ScriptedPrompts::current().getRequests().back().message,
                       "The system seems to have crashed last time it tried to load: " + juce::String (c.step)
                           + ". Do you want to skip this?");
            EXPECT_FALSE (ProjectLoadLogger::getLogFile().exists()) << "the load went to its end";

            if (c.restored != nullptr)
            {
                // The two answers are checked with one comparison: 0 (No) has to bring the part
                // back and 1 (Yes) has to leave it out.
                EXPECT_EQ (c.restored(), answer == 0);
            }

            // Every other step ran.
            for (const auto& other : cases)
                if (other.restored != nullptr && juce::String (other.step) != c.step)
                {
                    // With "Cuelists" skipped, for example, the view set, snapshot, OSC port,
                    // controller and workspace still have to be there. The rows without a check
                    // are passed over.
                    EXPECT_TRUE (other.restored()) << other.step;
                }
        }
    }
}

// Both callbacks write into one list, so their order can be checked as well as their content. The
// order matters for the crash guard: the mark has to be on disk before anything can fail, and has
// to stay until the last step is done.
TEST (Project, TheLoadMarkIsSavedBeforeTheFirstStepAndClearedAtTheEnd)
{
    ProjectRig rig;
    rig.manager().createPlugin (rig.vst2, 0, nullptr, false);
    const auto root = rig.write();
    rig.project().initEmptyProject();

    juce::StringArray seen;
    rig.project().setLoadStateCallback ([&] (bool finished)
    {
        // The mark is read from the file and not from the settings in memory, because after a
        // crash only the file is left. The second half notes whether the logger has begun its step
        // file.
        seen.add (juce::String (finished ? "finished" : "started") + " mark " + storedSetting (SettingsKeys::projectLoading)
                  + " steps " + (ProjectLoadLogger::getLogFile().exists() ? "logged" : "none"));
    });
    rig.project().setStatusCallback ([&] (const juce::String& text) { seen.add (text); });

    rig.project().loadProject (root, false);

    // Every step is shown as it starts, between the load's first text and its end.
    ASSERT_GE (seen.size(), 4);
    EXPECT_EQ (seen[0], "started mark 1 steps none");
    EXPECT_EQ (seen[1], "Loading project");
    EXPECT_EQ (seen[2], "Loading audio and MIDI settings");
    EXPECT_TRUE (seen.contains ("Loading controllers"));
    // The callback for the end runs while the mark and the step file are still there; both are
    // removed after it. Code in that callback therefore still sees a load in progress on disk.
    EXPECT_EQ (seen[seen.size() - 1], "finished mark 1 steps logged");
    // The key stays in the file with no text, which storedSetting tells apart from "<missing>".
    EXPECT_EQ (storedSetting (SettingsKeys::projectLoading), "");
    // The default is true, so the check would fail if the key were gone from memory or could not
    // be found; false has to come from a stored value.
    EXPECT_FALSE (TestAppContext::settings().getBoolValue (SettingsKeys::projectLoading, true));
}

//==============================================================================
TEST (Project, AMissingPluginLoadsAsAPlaceholderThatAReplacementSwaps)
{
    ProjectRig rig;
    auto eq = rig.manager().createPlugin (rig.vst2, 0, nullptr, false);
    const auto id = eq->getProcessorId();
    auto root = rig.write();

    // The same project on a machine without that plug-in type.
    auto stored = root.getChildWithName ("Plugins").getChild (0);
    // The stored tree is a handle into root, so this changes the project to be loaded. The id and
    // the type name are both replaced, which leaves the load no installed type to match.
    stored.setProperty ("pluginTypeId", "VST-Gone-1234", nullptr);
    stored.setProperty ("pluginTypeName", "Gone EQ", nullptr);

    rig.project().initEmptyProject();
    rig.project().loadProject (root, true);

    ASSERT_TRUE (rig.project().hasMissingPlugins());
    const auto missing = rig.project().getMissingPlugins();
    ASSERT_EQ (missing.size(), 1u);
    // The placeholder takes over the stored processor id, so that whatever names the plug-in by id
    // still finds something there.
    EXPECT_EQ (missing[0].processorId, id);
    ASSERT_NE (rig.manager().getPluginById (id), nullptr);
    EXPECT_TRUE (isPlaceholderInstance (*rig.manager().getPluginById (id)));

    // The replacement is looked up below under the same id: the instance changes and the identity
    // stays. The list of missing plug-ins is worked off by the same call.
    rig.project().replaceMissingPlugin (missing[0], rig.vst2);

    EXPECT_FALSE (rig.project().hasMissingPlugins());
    ASSERT_NE (rig.manager().getPluginById (id), nullptr);
    EXPECT_FALSE (isPlaceholderInstance (*rig.manager().getPluginById (id)));
}

//==============================================================================
TEST (Project, AMissingPluginKeepsItsStoredStateAndASaveWritesItBackByteForByte)
{
    ProjectRig rig;
    auto gain = rig.manager().createPlugin (rig.vst3, 0, nullptr, false);
    ASSERT_NE (gain, nullptr);
    ASSERT_FALSE (gain->getPluginParameters().isEmpty());
    // A value, a name and a snapshot are set so that the stored tree holds more than defaults. The
    // comparison at the end then covers the plug-in's own state and also what the container stores
    // around it.
    gain->getPluginParameters()[0]->setValue (0.25f);
    gain->setName ("Vocal Gain", false);
    gain->getPluginSnapshotList().addNewSnapshot ("Loud");

    auto& projects = *rig.model->getProjectManager();
    const auto folder = TestEnvironment::getScratchFolder();
    const auto file = folder.getChildFile ("Missing.rack2");
    const auto savedAgain = folder.getChildFile ("Missing saved again.rack2");
    ASSERT_TRUE (projects.saveProjectToFile (file, false, false, true));

    juce::String error;
    const auto written = StoredFileReader::readTree (file, error);
    ASSERT_TRUE (written.isValid()) << error;

    // The binary form also keeps the type of each property. A number 2 that came back as the text
    // "2" would look the same as XML but differs here.
    const auto bytesOf = [] (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };

    // An empty block means that the state written by the real plug-in is left in place. The other
    // two are put in its stead, so a placeholder has to keep a state whatever it contains, without
    // having to understand it.
    struct Case { const char* what; juce::MemoryBlock state; };
    const Case cases[] {
        { "the state the plug-in wrote", {} },
        { "a state with an external entity", xmlStateBlock ("<!DOCTYPE a [<!ENTITY e SYSTEM \"/dev/zero\">]><a>&e;</a>") },
        { "a state that is no XML", juce::MemoryBlock ("not XML at all", 14) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The same project on a machine without that VST3, its current program the third; the
        // state is the plug-in's wherever the project holds it (its snapshots, the last state).
        auto root = written.createCopy();

        // Done before the type is changed and on this round's copy, so "written" stays as it was
        // for the next case.
        if (! c.state.isEmpty())
            plantXmlTrick (root, {}, c.state);

        auto stored = root.getChildWithName ("Plugins").getChild (0);
        stored.setProperty ("pluginTypeId", "VST3-Gone Gain-1a2b3c4d-5e6f7a8b", nullptr);
        stored.setProperty ("pluginTypeName", "Gone Gain", nullptr);
        auto state = stored.getChildWithName ("Plugin").getChildWithName ("PluginSnapshot");
        ASSERT_TRUE (state.isValid());
        // Programs count from zero, so 2 is the third. The placeholder has no such program of its
        // own and has to hand the stored number back, not replace it with its own current one.
        state.setProperty ("loadedPreset", 2, nullptr);

        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
        ASSERT_TRUE (projects.openProjectFile (file, false));
        ASSERT_TRUE (rig.project().hasMissingPlugins());
        ASSERT_EQ (rig.manager().getNumPlugins(), 1);
        // The placeholder is taken from the manager anew in every round, as each openProjectFile
        // replaces the plug-ins of the round before.
        auto placeholder = rig.manager().getPlugins()[0];
        ASSERT_TRUE (isPlaceholderInstance (*placeholder));

        // Saved to a second file, so that what is read next can only be what this save wrote and
        // not the file that was opened.
        ASSERT_TRUE (projects.saveProjectToFile (savedAgain, false, false, true));
        const auto reread = StoredFileReader::readTree (savedAgain, error).getChildWithName ("Plugins").getChild (0);
        ASSERT_TRUE (reread.isValid()) << error;

        // The XML text comes first because it shows the difference when it fails; the comparison
        // of bytes after it is the stricter one and only says yes or no.
        EXPECT_EQ (reread.toXmlString(), stored.toXmlString());
        EXPECT_TRUE (bytesOf (reread) == bytesOf (stored));
    }

    // A state beyond what a project may hold is refused as for any plug-in, and said.
    auto placeholder = rig.manager().getPlugins()[0];
    // The placeholder's current state is the one of the last case. It is fetched before and after
    // the oversized one is handed in, since a refusal has to leave the old state complete and not
    // half replaced or empty.
    juce::MemoryBlock before;
    placeholder->getStateInformation (before);
    // The attribute alone has 64 * 1024 * 1024 = 67108864 characters. The size still fits in an
    // int, so it reaches the check as a true positive number and is not refused by an overflow.
    const auto huge = xmlStateBlock ("<a v=\"" + juce::String::repeatedString ("x", 64 * 1024 * 1024) + "\"/>");
    velunor::test::CapturingLogger logger;
    placeholder->setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_TRUE (logger.contains ("The stored state of")) << logger.getLines().joinIntoString ("\n");
    juce::MemoryBlock after;
    placeholder->getStateInformation (after);
    EXPECT_TRUE (after == before);
}

//==============================================================================
TEST (Project, XmlTricksInAPluginStateOrTheNavigatorsOpennessAreRefusedAndTheRestLoads)
{
    ProjectRig rig;
    auto gain = rig.manager().createPlugin (rig.vst3, 0, nullptr, false);
    ASSERT_NE (gain, nullptr);
    rig.model->getCueListManager()->addCueList()->setName ("Act 1");
    // Written once before the loop. Each trick is planted in a copy, so no round carries the text
    // of another.
    const auto clean = rig.write();
    DataModuleSyncModel syncModel (*rig.model);
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("Tricks.rack2");

    for (const auto& [what, text] : projectXmlTricks())
    {
        auto root = clean.createCopy();
        // The same text goes to two places: as it stands for the navigator's open folders, and
        // wrapped as a state block for the plug-in.
        plantXmlTrick (root, text, xmlStateBlock (text));

        // Opened from a file, and received by a backup as the primary's project.
        for (const auto* way : { "file", "backup" })
        {
            SCOPED_TRACE (juce::String (what) + " through the " + way);
            // Emptied in each round, so the one plug-in and the one cue list found afterwards come
            // from this load and not from the one before.
            rig.project().initEmptyProject();
            velunor::test::CapturingLogger logger;

            if (juce::String (way) == "file")
            {
                ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
                ASSERT_TRUE (rig.model->getProjectManager()->openProjectFile (file, false));
            }
            else
            {
                // A project received from the primary has another root type than a project file
                // but the same properties and children. They are copied over because the type of a
                // ValueTree can't be changed.
                juce::ValueTree received ("ProjectData");
                received.copyPropertiesAndChildrenFrom (root, nullptr);
                syncModel.loadProject (received);
            }

            EXPECT_EQ (rig.project().getLoadState(), Project::idle);
            // Only the state is refused, not the plug-in: it is still created, with the values it
            // starts with, and the cue list after it is loaded as well.
            EXPECT_EQ (rig.manager().getNumPlugins(), 1);
            ASSERT_EQ (rig.model->getCueListManager()->getNumCueLists(), 1);
            EXPECT_EQ (rig.model->getCueListManager()->getCueList (0)->getName(), "Act 1");
            EXPECT_TRUE (logger.contains ("open folders stored in the project were not used"));

            // A long attribute is plain XML within the bounds of a state: the plug-in gets it.
            EXPECT_EQ (logger.contains ("The stored state of"), ! juce::String (what).contains ("17 MB"))
                << logger.getLines().joinIntoString ("\n");
        }
    }
}

//==============================================================================
TEST (Project, WhatNamesAProcessorWhoseStoredIdWasTakenFollowsItToItsNewId)
{
    ProjectRig rig;
    auto& controllers = *rig.model->getControllerManager();
    installTestControllerFactory (controllers);

    // A mono chain, so that the standalone plug-in can be patched into it.
    ProcessorChain::ChainSettings vocals;
    vocals.chainName = "Vocals";
    vocals.busesLayout.inputBuses.add (juce::AudioChannelSet::mono());
    vocals.busesLayout.outputBuses.add (juce::AudioChannelSet::mono());
    rig.chains().addChainsFromSettings (vocals);
    auto chain = rig.chains().getChainByName ("Vocals");
    ASSERT_NE (chain, nullptr);
    auto inChain = rig.manager().createPlugin (rig.vst3, 0, chain.get(), false);
    ASSERT_NE (inChain, nullptr);
    chain->insertPlugin (inChain, -1);

    auto standalone = rig.create (rig.vst2);
    ASSERT_NE (standalone, nullptr);
    standalone->setName ("Drum EQ", false);
    // The only connection made here. It gives the standalone plug-in one outgoing and the chain
    // one incoming connection, which is the count of 1 the routing row checks for both.
    ASSERT_TRUE (rig.router().addConnection (standalone->getProcessorId(), chain->getProcessorId(), 0, 0, false));

    // The three kinds of processor a load numbers, each named by everything that can name one.
    struct Target
    {
        const char* what;
        // Looks by name or by position in the chain and not by id, because the id is what changes
        // in the load.
        std::function<VnProcessorBase* ()> findAfterLoad;
        // These two choose the rows that apply. A plug-in inside a chain is no node of the router,
        // and a chain has no plug-in window.
        bool isRouterNode, isPlugin;
        int storedId = 0, gainCueUid = 0, routeCueUid = 0;
    };

    // The order is used as an index throughout the test: "before", the assignments in the map and
    // the places in the wire view follow it. The two router nodes have to come first, since the
    // loop that places them stops at 2.
    Target targets[] {
        { "a standalone plug-in", [&] () -> VnProcessorBase*
          {
              for (auto& plugin : rig.manager().getPlugins())
                  if (plugin->getName() == "Drum EQ")
                      return plugin.get();

              return nullptr;
          }, true, true },
        { "a chain", [&] { return rig.chains().getChainByName ("Vocals").get(); }, true, false },
        { "a plug-in in a chain", [&] () -> VnProcessorBase*
          {
              auto loadedChain = rig.chains().getChainByName ("Vocals");
              return loadedChain != nullptr ? loadedChain->getPlugin (0).get() : nullptr;
          }, false, true },
    };

    // The objects from before the load, in the order of the targets. They are valid only until
    // closeProject; after that findAfterLoad has to be used.
    VnProcessorBase* before[] { standalone.get(), chain.get(), chain->getPlugin (0).get() };
    auto* faders = controllers.addController (std::make_unique<TestController> (&controllers));
    auto* cueList = rig.model->getCueListManager()->addCueList();
    const auto cueListUid = cueList->getUid();
    auto muteCue = std::make_unique<MidiMuteCue>();

    for (int i = 0; i < 3; ++i)
    {
        auto& t = targets[i];
        auto* processor = before[i];
        t.storedId = processor->getProcessorId();

        // One assignment per target in target order, so that assignment i can be compared with
        // target i after the load.
        controllers.getActiveMap()->addAssignment (faders->createControl (VnControl::fader), processor->getControllableId(),
                                                   VnProcessorBase::outputGainId);

        auto gainCue = std::make_unique<GainChangeCue>();
        gainCue->setPluginId (t.storedId, false);
        // The uid is read before release hands the cue to the list, and is the way back to it
        // after the load. The same is done for the routing cue and, after the loop, for the mute
        // cue.
        t.gainCueUid = gainCue->getUid();
        cueList->insertCue (gainCue.release(), -1, false);

        auto routeCue = std::make_unique<AudioRouteCue>();
        routeCue->setPluginId (t.storedId, false);
        // The patch names the processor a second time, apart from the cue's own plug-in id. Both
        // have to be changed by the load, and the routing row checks both.
        routeCue->getAudioPatch().addConnection (t.storedId, 0, 2, 0, false);
        t.routeCueUid = routeCue->getUid();
        cueList->insertCue (routeCue.release(), -1, false);

        // One cue collects the entries of all three processors, so it is inserted only after the
        // loop.
        muteCue->setMuteState (t.storedId, true, false);
    }

    const auto muteCueUid = muteCue->getUid();
    cueList->insertCue (muteCue.release(), -1, false);

    // Both plug-ins in both view sets, which a workspace and the snapshot's layout store too.
    auto& windows = rig.ui.getPluginWindowManager();

    // The chain, index 1, is left out because it gets no window. The second view set is created
    // here, which makes two for the row that checks them.
    for (auto* set : { windows.getCurrentViewSet(), windows.addViewSet (false) })
        for (auto* plugin : { before[0], before[2] })
            ASSERT_NE (set->getOrCreateItem ((unsigned int) plugin->getProcessorId()), nullptr);

    ASSERT_NE (rig.ui.getWorkspaceManager().addNewWorkspace(), nullptr);

    // Each router node at a place of its own in the wire view.
    auto& wires = dynamic_cast<WireView*> (rig.ui.getView (4))->getGraphView();
    // The nodes are brought up to date first, so that the plug-in and the chain made above exist
    // in the view when they are given a place.
    wires.updateNodes();
    // Each index has its own place, (700, 40) for 0 and (710, 50) for 1, so a place that went to
    // the wrong node shows.
    const auto placeOf = [] (int i) { return juce::Point<int> (700 + 10 * i, 40 + 10 * i); };

    for (int i = 0; i < 2; ++i)
        wires.setNodePosition (before[i]->getProcessorId(), placeOf (i));

    // Created last, after the routing, the windows and the positions are set, so that its stored
    // states and layout contain them.
    auto* verse = rig.snapshots().createSnapshot ("Verse");
    ASSERT_NE (verse, nullptr);

    for (auto& t : targets)
        verse->getFilter().setProcessorIncluded (t.storedId, true);

    // The project names a MIDI output device by each processor's id: the devices are made first
    // and keep them, so every processor comes back with a new id.
    auto root = rig.write();
    auto outputs = root.getChildWithName ("AudioMidiHardware").getChildWithName ("MidiDevices")
                       .getOrCreateChildWithName ("MidiOutputDevices", nullptr);

    for (auto& t : targets)
        outputs.appendChild (juce::ValueTree ("OutputDevice", { { "ID", t.storedId }, { "HWindex", -1 },
                                                                { "UserLabel", juce::String ("Out ") + t.what },
                                                                { "Enabled", true } }), nullptr);

    ASSERT_TRUE (rig.model->getProjectManager()->closeProject (false));
    rig.project().loadProject (root, true);

    auto* loadedList = rig.model->getCueListManager()->getCueListByUid (cueListUid);
    ASSERT_NE (loadedList, nullptr);
    ASSERT_EQ (rig.snapshots().getNumSnapshots(), 1);
    auto* loadedVerse = rig.snapshots().getSnapshot (0);
    auto* map = controllers.getActiveMap();
    ASSERT_NE (map, nullptr);
    // An assignment whose processor could not be found would be left out, so the count is checked
    // before the rows use the index.
    ASSERT_EQ (map->getNumAssignments(), 3) << "none left out";
    auto* loadedMute = dynamic_cast<MidiMuteCue*> (loadedList->findCueByUid (muteCueUid));
    ASSERT_NE (loadedMute, nullptr);

    // Says for which targets a row makes sense; the loop at the end compares it with isRouterNode
    // and isPlugin.
    enum class Names { anyProcessor, onlyRouterNodes, onlyPlugins };

    struct Row
    {
        const char* what;
        std::function<bool (int index, const Target&, VnProcessorBase& now)> follows;
        Names names;
    };

    const auto connectedNodes = [&] (int nodeId)
    {
        // The sum covers both directions, so one check fits the plug-in, which only sends, and the
        // chain, which only receives.
        return rig.router().getConnectionsOutOf (nodeId).size() + rig.router().getConnectionsInto (nodeId).size();
    };

    // A stored view set (a workspace's, a snapshot layout's) names the new id and not the stored one.
    const auto storedSetNames = [] (const juce::ValueTree& storedSet, const Target& t, VnProcessorBase& now)
    {
        // Counting both ids catches more than a search for the new one: an item that was added
        // under the new id while the old one stayed gives 1 and 1 and fails, and so does an item
        // that appears twice.
        int newId = 0, oldId = 0;

        for (const auto& item : storedSet.getChildWithName ("storedViewSetItems"))
        {
            const auto id = (int) (juce::int64) item["storedViewSetItemPluginId"];
            newId += id == now.getProcessorId() ? 1 : 0;
            oldId += id == t.storedId ? 1 : 0;
        }

        return newId == 1 && oldId == 0;
    };

    // One row for each place where a project names a processor by id. Anything new that stores
    // such an id needs a row here and has to be set up before the project is written. Most rows
    // also check that the stored id is gone, since it now belongs to a MIDI device.
    const Row rows[] {
        { "a controller assignment", [&] (int i, const Target&, VnProcessorBase& now)
          { return map->getAssignment (i)->getControllable() == static_cast<VnControllable*> (&now); }, Names::anyProcessor },
        { "a gain cue", [&] (int, const Target& t, VnProcessorBase& now)
          {
              auto* cue = dynamic_cast<PluginCueAction*> (loadedList->findCueByUid (t.gainCueUid));
              return cue != nullptr && cue->getPluginId() == now.getProcessorId();
          }, Names::anyProcessor },
        { "a routing cue and its patch", [&] (int, const Target& t, VnProcessorBase& now)
          {
              auto* cue = dynamic_cast<AudioRouteCue*> (loadedList->findCueByUid (t.routeCueUid));
              return cue != nullptr && cue->getPluginId() == now.getProcessorId()
                     && cue->getAudioPatch().isConnected (now.getProcessorId(), 0, 2, 0)
                     && ! cue->getAudioPatch().isConnected (t.storedId, 0, 2, 0);
          }, Names::anyProcessor },
        { "a MIDI mute cue's entry", [&] (int, const Target& t, VnProcessorBase& now)
          { return loadedMute->getMuteState (now.getProcessorId()) && ! loadedMute->hasMuteState (t.storedId); }, Names::anyProcessor },
        { "a global snapshot's state", [&] (int, const Target&, VnProcessorBase& now)
          { return loadedVerse->hasStateForProcessor (&now); }, Names::anyProcessor },
        { "a global snapshot filter's switch", [&] (int, const Target& t, VnProcessorBase& now)
          { return loadedVerse->getFilter().isProcessorIncluded (now.getProcessorId()) && ! loadedVerse->getFilter().isProcessorIncluded (t.storedId); }, Names::anyProcessor },
        { "the routing of the project's last state", [&] (int, const Target&, VnProcessorBase& now)
          { return connectedNodes (now.getProcessorId()) == 1; }, Names::onlyRouterNodes },
        { "both of the project's view sets", [&] (int, const Target& t, VnProcessorBase& now)
          {
              const auto id = (unsigned int) now.getProcessorId();
              return windows.getNumViewSets() == 2
                     && windows.getViewSet (0)->findItem (id) != nullptr && windows.getViewSet (1)->findItem (id) != nullptr
                     && windows.getViewSet (0)->findItem ((unsigned int) t.storedId) == nullptr;
          }, Names::onlyPlugins },
        { "a workspace's view set", [&] (int, const Target& t, VnProcessorBase& now)
          {
              auto* workspace = rig.ui.getWorkspaceManager().getWorkspace (0);
              return workspace != nullptr && storedSetNames (workspace->getStoredViewSet(), t, now);
          }, Names::onlyPlugins },
        { "its place in the wire view", [&] (int i, const Target&, VnProcessorBase& now)
          {
              // Updated again because the load replaced the processors; the position is then asked
              // for under the new id.
              wires.updateNodes();
              return wires.getNodePosition (now.getProcessorId()) == placeOf (i);
          }, Names::onlyRouterNodes },
        { "a global snapshot's stored view set", [&] (int, const Target& t, VnProcessorBase& now)
          { return storedSetNames (loadedVerse->getWorkspaceTree().getChildWithName ("storedViewSet"), t, now); }, Names::onlyPlugins },
    };

    for (int i = 0; i < 3; ++i)
    {
        const auto& t = targets[i];
        SCOPED_TRACE (t.what);
        auto* now = t.findAfterLoad();
        ASSERT_NE (now, nullptr);
        // The condition the test rests on. With an unchanged id every row would pass without
        // anything having been followed, so the run stops here.
        ASSERT_NE (now->getProcessorId(), t.storedId) << "the MIDI device has the stored id";
        ASSERT_NE (rig.model->getMidiHandler()->getOutputDeviceList().getDeviceById (t.storedId), nullptr);

        // Of the eleven rows six apply to every target, two to router nodes and three to plug-ins.
        // The standalone plug-in is therefore checked by all eleven, the chain by eight and the
        // plug-in in the chain by nine.
        for (const auto& row : rows)
            if ((row.names != Names::onlyRouterNodes || t.isRouterNode) && (row.names != Names::onlyPlugins || t.isPlugin))
            {
                EXPECT_TRUE (row.follows (i, t, *now)) << row.what;
            }
    }

    // Once the load is over, a stored id means nothing any more.
    EXPECT_EQ (rig.manager().findRestoredProcessorId (targets[0].storedId), targets[0].storedId);
}

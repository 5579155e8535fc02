// The program's command table, the commands the main content registers and the key file.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "app/UiComponent.h"
#include "control/GlobalOscController.h"
#include "model/DataModule.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

#include <set>

namespace
{
    // The expected values are literals, independent of the CommandIDs constants and of the
    // program's own strings. If a constant changes its number, the row still asks for the old id
    // and its name no longer matches.
    struct CommandRow
    {
        juce::CommandID id;
        const char* name;
        const char* category;
        const char* key;   // JUCE key description; empty: none
    };

    // Ids are stored in controller maps, names and keys are what users see and press.
    const CommandRow commandTableRows[] =
    {
        { 0x100010, "New Project", "Project", "ctrl + N" },
        { 0x100011, "Open Project", "Project", "ctrl + O" },
        { 0x100012, "Save Project", "Project", "ctrl + S" },
        { 0x100013, "Save As", "Project", "ctrl + shift + S" },
        { 0x100014, "Close Project", "Project", "" },
        { 0x100015, "Exit", "General", "" },
        { 0x100016, "Rename Project", "Project", "" },
        { 0x100017, "Save As Template", "Project", "" },
        { 0x100498, "MIDI Panic", "General", "escape" },
        { 0x100499, "Full Screen", "View", "ctrl + alt + F" },
        { 0x100500, "Plugin Manager", "Options", "" },
        { 0x100501, "Hardware Controllers Setup", "Controllers", "" },
        { 0x100502, "Map Controllers", "Controllers", "" },
        { 0x100503, "OSC Control Options", "Controllers", "" },
        { 0x100510, "Audio & Midi Options", "Options", "ctrl + M" },
        { 0x100530, "Program Options", "Options", "" },
        { 0x100531, "Project Options", "Options", "" },
        { 0x100533, "Redundancy Options", "Options", "" },
        { 0x100540, "Keyboard Shortcuts", "Options", "" },
        { 0x100545, "Performance Monitor", "Options", "ctrl + P" },
        { 0x100550, "Plugin Audio Routing", "View", "" },
        { 0x100551, "Plugin Midi Panel", "View", "" },
        { 0x100552, "Plugin Snapshot Panel", "View", "" },
        { 0x100553, "Plugin Preset List", "View", "" },
        { 0x100560, "Navigator", "View", "" },
        { 0x100561, "Cue List Panel", "View", "" },
        { 0x100562, "Global Snapshots Panel", "View", "" },
        { 0x100564, "Transport Panel", "View", "" },
        { 0x100565, "Workspace Panel", "View", "" },
        { 0x100566, "Audio Performance Panel", "View", "" },
        { 0x100700, "Duplicate selected plugin", "Selected Plugin", "" },
        { 0x100701, "Remove selected plugin", "Selected Plugin", "" },
        { 0x100720, "Missing Plugins", "Project", "" },
        { 0x100900, "Start / Stop Transport", "Transport & Tempo", "" },
        { 0x100901, "Return To Zero", "Transport & Tempo", "" },
        { 0x100902, "Tempo Tap", "Transport & Tempo", "" },
        { 0x100903, "Midi Clock Sync On/Off", "Transport & Tempo", "" },
        { 0x101001, "Chains", "View Modes", "F5" },
        { 0x101002, "Live Cue List", "View Modes", "F6" },
        { 0x101003, "Patch View", "View Modes", "F7" },
        { 0x101004, "Wire View", "View Modes", "F8" },
        { 0x101100, "Add New Chain", "Chains", "ctrl + C" },
        { 0x101200, "Add New Global Snapshot", "Global Snapshots", "ctrl + G" },
        { 0x101201, "Update Active Global Snapshot", "Global Snapshots", "ctrl + U" },
        { 0x101202, "Recall Next Global Snapshot", "Global Snapshots", "" },
        { 0x101203, "Recall Previous Global Snapshot", "Global Snapshots", "" },
        { 0x101300, "Fire Next Cue", "Cue Lists", "" },
        { 0x101301, "Stop All Cues", "Cue Lists", "shift + escape" },
        { 0x101302, "Step Up", "Cue Lists", "alt + cursor up" },
        { 0x101303, "Step Down", "Cue Lists", "alt + cursor down" },
        { 0x101304, "Fire Previous Cue", "Cue Lists", "" },
        { 0x101305, "Go to top", "Cue Lists", "" },
        { 0x101400, "Quick Assign", "Controllers", "ctrl + A" },
        { 0x101500, "Zoom In Wire View", "View Modes", "" },
        { 0x101501, "Zoom Out Wire View", "View Modes", "" },
        { 0x101600, "Reset all level meters", "General", "" },
    };

    // Starts from a fresh info, whose name, description and keys are empty and whose flags are 0.
    // An id that fillCommandInfo does not know therefore comes back blank, and the row's name
    // check fails.
    juce::ApplicationCommandInfo infoOf (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        fillCommandInfo (id, info);
        return info;
    }

    /** A command target with a fixed list of the table's commands, as the main content is. */
    class CommandTableTarget final : public juce::ApplicationCommandTarget
    {
    public:
        // The target keeps its own list, so a test chooses exactly which commands a manager knows.
        // The key file tests use this to play a program that has gained a command since the file
        // was written.
        explicit CommandTableTarget (juce::Array<juce::CommandID> ids) : commands (std::move (ids)) {}

        // The target chain ends here, so a command is looked up in this target alone.
        juce::ApplicationCommandTarget* getNextCommandTarget() override               { return nullptr; }
        // Appends to the caller's array. registerAllCommandsForTarget collects the ids through
        // this call and then asks getCommandInfo about each one.
        void getAllCommands (juce::Array<juce::CommandID>& c) override                 { c.addArray (commands); }
        // Default keys reach the manager through this call: registering a command assigns the key
        // presses that fillCommandInfo put into the info.
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& i) override { fillCommandInfo (id, i); }
        // False tells JUCE that nothing was performed. The tests register commands and look up
        // keys, and invoke none.
        bool perform (const InvocationInfo&) override                                  { return false; }

    private:
        juce::Array<juce::CommandID> commands;
    };

    // Looks a key up the way a real key press would be resolved. JUCE answers 0 when no command
    // owns the key, so a lost key shows up as 0 against the expected id.
    juce::CommandID commandFor (juce::ApplicationCommandManager& manager, const char* key)
    {
        return manager.getKeyMappings()->findCommandForKeyPress (juce::KeyPress::createFromDescription (key));
    }
}

// Checks the table row by row through infoOf, without any manager. The loop asks only for the ids
// listed above; that the program's own id list also has 56 entries follows from the comparison
// with getMainCommandIds in the next test.
TEST (CommandTable, HoldsTheFiftySixCommandsWithTheirNamesCategoriesAndKeys)
{
    ASSERT_EQ (std::size (commandTableRows), 56u);

    for (auto& row : commandTableRows)
    {
        SCOPED_TRACE (row.name);
        const auto info = infoOf (row.id);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.categoryName, row.category);
        // The rows hold no description texts, so the loop asks only that one exists.
        EXPECT_TRUE (info.description.isNotEmpty());
        // The table itself sets no flags. Disabled and ticked states depend on the running program
        // and are added by the main content, as the test of active commands shows.
        EXPECT_EQ (info.flags, 0);

        if (juce::String (row.key).isEmpty())
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        }
        else
        {
            // Compares whole arrays, so a second default key fails as well as a wrong one.
            EXPECT_EQ (info.defaultKeypresses, juce::Array<juce::KeyPress> { juce::KeyPress::createFromDescription (row.key) });
        }
    }

    EXPECT_EQ (infoOf (CommandIDs::closeProject).description, infoOf (CommandIDs::newProject).description);

    // The name is set beforehand because an untouched blank info could not be told from one that
    // had been cleared.
    juce::ApplicationCommandInfo unknown (0x1234);
    unknown.shortName = "untouched";
    fillCommandInfo (0x1234, unknown);
    EXPECT_EQ (unknown.shortName, "untouched");
}

// The test registers nothing itself. Constructing the main content while the global manager is set
// must fill that manager, and the counts and key lookups below read the result.
TEST (CommandTable, TheMainContentRegistersEveryCommandOnceInItsOrderWithTheDefaultKeys)
{
    juce::ApplicationCommandManager manager;
    // Points the global at the local manager and puts the old value back at the end of the scope.
    // Declared after the manager and before the content, it lets the content be destroyed while
    // the global still names a live manager.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> global (appCommandManager, &manager);

    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());

    // The 56 main commands come first; the plug-in window manager's follow them.
    juce::Array<juce::CommandID> listed;
    content.getAllCommands (listed);
    // Stops the test here if the list is short, because the next line reads 56 elements from its
    // start and would run past the end.
    ASSERT_GE (listed.size(), 56);
    EXPECT_EQ (juce::Array<juce::CommandID> (listed.begin(), 56), getMainCommandIds());
    // A set drops repeats, so equal sizes mean that no id is listed twice, whether among the main
    // commands or the ones after them.
    EXPECT_EQ (std::set<juce::CommandID> (listed.begin(), listed.end()).size(), (size_t) listed.size());
    ASSERT_EQ (manager.getNumCommands(), listed.size());

    for (auto& row : commandTableRows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_NE (manager.getCommandForID (row.id), nullptr);
        if (juce::String (row.key).isNotEmpty())
        {
            // A key resolves to one command, so two rows claiming the same key could not both pass
            // here.
            EXPECT_EQ (commandFor (manager, row.key), row.id);
        }
    }
}

// An address is "/Command/", the category, "/" and the name, with spaces and slashes taken out of
// both parts and "&" kept. "Start / Stop Transport" in "Transport & Tempo" becomes
// "/Command/Transport&Tempo/StartStopTransport". A slash left in a name would add a level to the
// OSC path.
TEST (CommandTable, GivesEachRegisteredCommandItsOscAddress)
{
    juce::ApplicationCommandManager manager;
    // Registering the main ids alone keeps the plug-in window manager's commands out, so the count
    // below can be exactly 56.
    CommandTableTarget target (getMainCommandIds());
    manager.registerAllCommandsForTarget (&target);

    const auto addresses = GlobalOscController::buildCommandAddresses (&manager);
    EXPECT_EQ (addresses.size(), 56);
    EXPECT_TRUE (addresses.contains ("/Command/Project/SaveProject"));
    EXPECT_TRUE (addresses.contains ("/Command/Transport&Tempo/StartStopTransport"));
    EXPECT_TRUE (addresses.contains ("/Command/Options/Audio&MidiOptions"));
    EXPECT_TRUE (addresses.contains ("/Command/Transport&Tempo/MidiClockSyncOnOff")) << "no \"/\" inside a name";
    EXPECT_TRUE (GlobalOscController::buildCommandAddresses (nullptr).isEmpty());
}

TEST (CommandTable, EveryMainCommandIsActiveExceptMissingPluginsWithoutMissingPlugins)
{
    juce::ApplicationCommandManager manager;
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> global (appCommandManager, &manager);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());

    for (auto id : getMainCommandIds())
    {
        // A fresh info for each id, so that no flag carries over from the command before.
        juce::ApplicationCommandInfo info (id);
        content.getCommandInfo (id, info);
        // Tests both directions at once: missingPlugins must be disabled, since the new model has
        // none missing, and no other main command may be.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, id == CommandIDs::missingPlugins) << info.shortName;
    }

    juce::ApplicationCommandInfo patch (CommandIDs::viewPatchGrid);
    // The tick follows the current view mode, and the flags are written when getCommandInfo is
    // called, so the switch to mode 3 has to come first.
    content.setViewMode (3);
    content.getCommandInfo (CommandIDs::viewPatchGrid, patch);
    EXPECT_NE (patch.flags & juce::ApplicationCommandInfo::isTicked, 0);
}

// Writes the key file with a manager that knows two commands and reads it with one that knows
// three. The three lookups at the end stand for a key the user added, a default of a known command
// and the default of a command the file has never seen.
TEST (KeyCommandsFile, KeepsTheUsersKeysAndTheDefaultsOfCommandsAddedLater)
{
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("KeyCommands.xml");

    {
        juce::ApplicationCommandManager before;
        CommandTableTarget target ({ CommandIDs::viewChains, CommandIDs::keyboardShortcuts });
        before.registerAllCommandsForTarget (&target);
        // The table gives keyboardShortcuts no default key, so finding F2 on it after the restore
        // proves that the key came from the file.
        before.getKeyMappings()->addKeyPress (CommandIDs::keyboardShortcuts, juce::KeyPress (juce::KeyPress::F2Key));
        ASSERT_TRUE (saveKeyMappings (*before.getKeyMappings(), file));
    }

    juce::ApplicationCommandManager after;
    // viewWires is the command added later: it was not registered when the file was saved.
    CommandTableTarget target ({ CommandIDs::viewChains, CommandIDs::keyboardShortcuts, CommandIDs::viewWires });
    after.registerAllCommandsForTarget (&target);
    ASSERT_TRUE (restoreKeyMappings (*after.getKeyMappings(), file));

    EXPECT_EQ (commandFor (after, "F2"), CommandIDs::keyboardShortcuts);
    EXPECT_EQ (commandFor (after, "F5"), CommandIDs::viewChains);
    EXPECT_EQ (commandFor (after, "F8"), CommandIDs::viewWires) << "a command the file did not know keeps its default key";
}

TEST (KeyCommandsFile, AMissingOrBrokenFileLeavesTheDefaultKeys)
{
    struct Case { const char* name; const char* content; };
    // A null content means that no file is written. The others cover XML that breaks off inside an
    // attribute, well-formed XML with a different root tag, and a file without text.
    const Case cases[] = {
        { "missing",     nullptr },
        { "not XML",     "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=" },
        { "another document", "<PROPERTIES/>" },
        { "empty",       "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("KeyCommands.xml");
        // The cases share one file name, so without this the "missing" case could find a file left
        // by an earlier test.
        file.deleteFile();
        if (c.content != nullptr)
            file.replaceWithText (c.content);

        // A new manager for each case, so that defaults damaged by one case cannot hide or cause a
        // failure in the next.
        juce::ApplicationCommandManager manager;
        CommandTableTarget target (getMainCommandIds());
        manager.registerAllCommandsForTarget (&target);

        EXPECT_FALSE (restoreKeyMappings (*manager.getKeyMappings(), file));
        EXPECT_EQ (commandFor (manager, "ctrl + N"), CommandIDs::newProject);
        EXPECT_EQ (commandFor (manager, "shift + escape"), CommandIDs::stopAllCues);
    }
}

// Of 20000 distinct keys the first 32 are kept, which leaves the 19968 in the message. The repeats
// are not counted, and the cut sees all 40000 entries: the first 4096 alone would hold 2048
// distinct keys and give 2016.
TEST (KeyCommandsFile, TensOfThousandsOfKeysForOneCommandAreCutToTheLimitWithOneMessage)
{
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("KeyCommands.xml");
    juce::XmlElement root ("KEYMAPPINGS");
    // Based on defaults, the file's keys are added to the default ones instead of replacing them.
    // The expected total is therefore the default count plus the limit.
    root.setAttribute ("basedOnDefaults", true);
    // JUCE reads the commandId attribute as a hexadecimal number.
    const auto command = juce::String::toHexString ((int) CommandIDs::keyboardShortcuts);

    // 20000 distinct keys (key codes written as numbers) for one command, each twice.
    for (int i = 0; i < 40000; ++i)
    {
        auto* entry = root.createNewChildElement ("MAPPING");
        entry->setAttribute ("commandId", command);
        entry->setAttribute ("description", "Keyboard Shortcuts");
        // JUCE reads the digits after "#" as a hexadecimal key code. Halving i gives each code to
        // two neighbouring entries: 0 and 1 both write 10000, 2 and 3 both write 10001.
        entry->setAttribute ("key", "ctrl + #" + juce::String::toHexString (0x10000 + i / 2));
    }

    ASSERT_TRUE (root.writeTo (file));

    juce::ApplicationCommandManager manager;
    CommandTableTarget target (getMainCommandIds());
    manager.registerAllCommandsForTarget (&target);

    auto& prompts = velunor::test::ScriptedPrompts::current();
    // Counted before the restore, since afterwards the file's keys are mixed in.
    const auto defaultKeys = manager.getKeyMappings()->getKeyPressesAssignedToCommand (CommandIDs::keyboardShortcuts).size();
    ASSERT_TRUE (restoreKeyMappings (*manager.getKeyMappings(), file));

    EXPECT_EQ (manager.getKeyMappings()->getKeyPressesAssignedToCommand (CommandIDs::keyboardShortcuts).size(),
               defaultKeys + maxKeysPerCommand) << "its default keys and the first keys of the file";
    EXPECT_EQ (commandFor (manager, "ctrl + N"), CommandIDs::newProject) << "the other commands keep their keys";
    // One message however many keys are dropped. The test stops here without one, because the next
    // line reads the last request.
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("19968 keys beyond 32 for one command"))
        << prompts.getRequests().back().message;
}

TEST (KeyCommandsFile, TheLimitsKeepTheFirstEntriesInOrderAndCountWhatTheyLeaveOut)
{
    juce::XmlElement root ("KEYMAPPINGS");
    root.setAttribute ("basedOnDefaults", false);

    // Every entry has its own command id, so the limit of 32 keys for one command never applies
    // and the entry limit is tested alone.
    for (int i = 0; i < maxKeyMappingEntries + 10; ++i)
    {
        // Alternating tags show that both kinds count towards the limit and keep their places: if
        // mappings were gathered first, child 1 would not be an UNMAPPING.
        auto* entry = root.createNewChildElement (i % 2 == 0 ? "MAPPING" : "UNMAPPING");
        entry->setAttribute ("commandId", juce::String::toHexString (0x100000 + i));
        entry->setAttribute ("key", "F1");
    }

    juce::StringArray cuts;
    const auto limited = limitKeyMappings (root, cuts);
    ASSERT_EQ (limited->getNumChildElements(), maxKeyMappingEntries);
    // The fallback is true, so a lost attribute would read as true and fail.
    EXPECT_FALSE (limited->getBoolAttribute ("basedOnDefaults", true)) << "the root's attributes are kept";
    EXPECT_EQ (limited->getChildElement (1)->getTagName(), "UNMAPPING");
    // 4106 entries less 4096 leaves 10. Comparing the whole array also shows that no other limit
    // was reported.
    EXPECT_EQ (cuts, juce::StringArray ("10 entries beyond 4096 were left out"));
}

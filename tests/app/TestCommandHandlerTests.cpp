// The program's own test commands against a real model: the order in which a command type is
// matched, the hexadecimal command id, chain patching, projects, controller maps, plug-ins by
// name and processing states.
#include <gtest/gtest.h>

#include "../control/ControllerTestRig.h"
#include "app/ApplicationGlobals.h"
#include "app/TestCommandHandler.h"
#include "control/TestMidiPorts.h"
#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/MidiListener.h"
#include "control/MidiOutputDevice.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "storage/StoredFileWriter.h"

using namespace velunor::test;

namespace
{
    /** A model with its main content, the handler over it, and a command manager whose one
        target records the commands it performs. */
    struct HandlerRig : ManagerFixture
    {
        // The body runs after all the members below are built, so target can be registered here.
        // Registering asks it for its ids and their info. Making it the first target sends every
        // lookup to it rather than to whichever component has the focus.
        HandlerRig() : ui (model.get()), handler (model)
        {
            commands.registerAllCommandsForTarget (&target);
            commands.setFirstCommandTarget (&target);
        }

        // Each pair becomes one property of the message. With no pairs the handler still gets an
        // object, an empty one, so a command without arguments sees absent properties and not a
        // void message.
        juce::var send (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> values = {})
        {
            // The raw pointer is owned from the moment it is wrapped in the juce::var below:
            // DynamicObject is reference counted and goes with the last var that holds it.
            auto* object = new juce::DynamicObject();

            for (const auto& [name, value] : values)
                object->setProperty (name, value);

            return handler.handleCommand (type, juce::var (object));
        }

        ChainManager& chains() const   { return *manager().getChainManager(); }

        struct RecordingTarget final : public juce::ApplicationCommandTarget
        {
            // Null ends the chain of targets, so an id that is not in getAllCommands finds nobody
            // to perform it.
            juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
            // The last id is the largest value a CommandID, a signed 32-bit integer, can hold. It
            // lets a test reach the upper end of the range with a command that really is
            // registered.
            void getAllCommands (juce::Array<juce::CommandID>& ids) override   { ids.addArray ({ 0x100012, 0x100010, 0x7fffffff }); }
            void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override   { info.setInfo ("c", "c", "Test", 0); }
            // True tells the command manager that the command was carried out. The ids are kept in
            // the order they came, so a command performed twice would show up twice.
            bool perform (const InvocationInfo& info) override                  { performed.add (info.commandID); return true; }

            juce::Array<juce::CommandID> performed;
        };

        UiComponent ui;
        TestCommandHandler handler;
        juce::ApplicationCommandManager commands;
        RecordingTarget target;
        // Declared last and so destroyed first: the global pointer has its earlier value back
        // before the command manager it points to goes away.
        const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsGlobal { appCommandManager, &commands };
    };

    // Turns an answer into text that pins both the keys and their order, as a DynamicObject keeps
    // its properties in the order they were set: an answer with success and then plugincount gives
    // "success,plugincount". A void answer, which means no command matched, gives "(none)", so it
    // can't be mistaken for an object without properties, which gives an empty text.
    juce::String handlerAnswerKeys (const juce::var& response)
    {
        if (response.isVoid())
            return "(none)";

        juce::StringArray keys;

        if (auto* object = response.getDynamicObject())
            for (const auto& p : object->getProperties())
                keys.add (p.name.toString());

        return keys.joinIntoString (",");
    }
}

//==============================================================================
TEST (TestCommandHandler, ACommandTypeIsHandledByTheFirstNameItContains)
{
    HandlerRig rig;

    struct Case { const char* type; const char* answerKeys; };
    // "LoadPluginCount" holds "LoadPlugin" at its start and "PluginCount" from its fifth letter,
    // yet it is answered as the count. The order in which the handler tries the names decides, not
    // their place in the text. Text before or after a name does no harm, as "e2e.ProjectName.v1"
    // shows.
    const Case cases[] = {
        { "PluginCount",                  "success,plugincount" },
        { "LoadPluginCount",              "success,plugincount" },   // holds LoadPlugin too
        { "e2e.ProjectName.v1",           "success,projectname" },
        { "ProjectNamePluginCount",       "success,projectname" },
        { "pluginCount",                  "(none)" },                // case-sensitive
        { "click-component",              "(none)" },
        { "",                             "(none)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (handlerAnswerKeys (rig.send (c.type)), c.answerKeys) << c.type;
}

TEST (TestCommandHandler, TheCommandIdIsEveryHexadecimalDigitOfTheTextInOrder)
{
    HandlerRig rig;

    struct Case { const char* cmd; juce::CommandID performed; };
    // Characters that are no hexadecimal digits are skipped: "0x100012" leaves 0 and 100012, and
    // "10-00-12" leaves 100012. "80000000" is one more than the largest id. "ffffffff00100012"
    // would become the registered 0x100012 if only its low 32 bits were kept, so it proves that
    // too long a number is dropped whole. A 0 in the second column means that nothing may be
    // performed.
    const Case cases[] = {
        { "100012",          0x100012 },
        { "0x100012",        0x100012 },
        { "10-00-12",        0x100012 },
        { "0x100010",        0x100010 },
        { "7fffffff",        0x7fffffff },
        { "80000000",        0 },           // beyond a command id: nothing
        { "ffffffff00100012", 0 },
        { "xyz",             0 },
        { "",                0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cmd);
        // The target is shared by all the rows, so ids from the row before would otherwise count
        // for this one.
        rig.target.performed.clear();

        const auto response = rig.send ("ApplicationCommand", { { "cmd", c.cmd } });

        // Success holds for the rows that perform nothing too. It says that the message was
        // understood, so only the target's record tells whether a command ran.
        EXPECT_TRUE ((bool) response["success"]);
        EXPECT_EQ (rig.target.performed, c.performed != 0 ? juce::Array<juce::CommandID> { c.performed } : juce::Array<juce::CommandID>());
    }

    // A command no target performs is still a success.
    EXPECT_TRUE ((bool) rig.send ("ApplicationCommand", { { "cmd", "123456" } })["success"]);
}

TEST (TestCommandHandler, IntegerArgumentsAreZeroWhenAbsentOrNotWholeNumbers)
{
    struct Case { juce::var value; int expected; };
    // A double passes when it is whole (7.0) and fails when it is not (2.5). Text must be decimal
    // and complete, with spaces around it allowed, so "4x" is 0 and not 4. Numbers beyond an int
    // give 0 instead of being cut: the low 32 bits of 99999999999 would read as 1215752191. A bool
    // is no number, so true gives 0 and not 1.
    const Case cases[] = {
        { 42, 42 }, { "42", 42 }, { " 42 ", 42 }, { "-3", -3 }, { 7.0, 7 },
        { juce::var(), 0 }, { "", 0 }, { "4x", 0 }, { "0x10", 0 }, { 2.5, 0 }, { "99999999999", 0 },
        { (juce::int64) 1 << 40, 0 }, { true, 0 },
    };

    for (const auto& c : cases)
    {
        auto* object = new juce::DynamicObject();
        // For the juce::var() row the property is set but void, which reads the same as a property
        // that is not there.
        object->setProperty ("n", c.value);
        EXPECT_EQ (TestCommandHandler::readInteger (juce::var (object), "n"), c.expected) << c.value.toString();
    }
}

TEST (TestCommandHandler, AHardwareInputPatchAddsOrRemovesOneConnectionToTheChainAndNothingElseChangesTheRouter)
{
    HandlerRig rig;
    // One settings object describes both chains, so they are made by a single call with the same
    // stereo input and output.
    ProcessorChain::ChainSettings settings;
    settings.chainName = "Bus";
    settings.numberOfChains = 2;
    settings.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
    settings.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
    rig.chains().addChainsFromSettings (settings);
    ASSERT_EQ (rig.chains().getNumChains(), 2);
    auto first = rig.chains().getChainPtr (0);
    auto second = rig.chains().getChainPtr (1);
    first->setName ("First", false);
    second->setName ("Second", false);
    auto& router = rig.router();
    const auto input = AudioEngine::Router::hardwareInputNodeId;
    // The cases patch from source channels 0 and 1. Two virtual inputs make sure that both exist,
    // whatever audio hardware the machine has.
    rig.model->getAudioCore()->addVirtualInputChannel();
    rig.model->getAudioCore()->addVirtualInputChannel();
    ASSERT_GE (router.getNumHardwareInputChannels(), 2);

    // Lists the connections from the hardware inputs to input channel 0 of each chain, as chain
    // name and source channel. The loops fix the order, First before Second and channel 0 before
    // 1, so the text can be compared whole whatever order the patches were made in.
    const auto connections = [&]
    {
        juce::StringArray found;

        for (auto chain : { first, second })
            for (int channel = 0; channel < 2; ++channel)
                if (router.isConnected (input, channel, chain->getProcessorId(), 0))
                    found.add (chain->getName() + " " + juce::String (channel));

        return found.joinIntoString (",");
    };

    struct Case { const char* type; juce::var chainnr; const char* action; juce::var sourceCh; const char* after; };
    // The rows build on each other: each last column is what all the rows so far have left, so
    // they can't be reordered or run alone. Second 1 is added, then First 0, then First 1, and the
    // fourth row takes Second 1 away again. Only the exact action "remove" removes; an empty or
    // unknown action adds. The type must be exactly "hw-input", and the source channel may be a
    // number or text.
    const Case cases[] = {
        { "hw-input",  second->getChainOrder(), "add",     1,   "Second 1" },
        { "hw-input",  first->getChainOrder(),  "connect", "0", "First 0,Second 1" },
        { "hw-input",  first->getChainOrder(),  "",        1,   "First 0,First 1,Second 1" },
        { "hw-input",  second->getChainOrder(), "remove",  1,   "First 0,First 1" },
        { "hw-input",  second->getChainOrder(), "remove",  1,   "First 0,First 1" },   // not there
        { "hw-input",  99,                      "add",     0,   "First 0,First 1" },   // no such chain
        { "hw-output", second->getChainOrder(), "add",     0,   "First 0,First 1" },
        { "HW-INPUT",  second->getChainOrder(), "add",     0,   "First 0,First 1" },
        { "hw-input",  first->getChainOrder(),  "Remove",  0,   "First 0,First 1" },   // not "remove": adds, already there
        { "hw-input",  first->getChainOrder(),  "remove",  0,   "First 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.chainnr.toString() + " " + c.action + " " + c.sourceCh.toString());
        const auto response = rig.send ("ChainPatch", { { "type", c.type }, { "chainnr", c.chainnr }, { "action", c.action }, { "sourceCh", c.sourceCh } });

        // A row that changes nothing, such as the one for chain 99, is answered with success as
        // well, so the router's own connections are what each row is judged by.
        EXPECT_TRUE ((bool) response["success"]);
        EXPECT_EQ (connections(), c.after);
    }
}

TEST (TestCommandHandler, ProcessingStateSetsEachFlagOnlyForExactlyTrueAndNamesAMissingProcessor)
{
    HandlerRig rig;
    auto plugin = rig.create (rig.scan (TestPlugins::testGain()));
    auto chain = rig.chains().createChain ("Bus", false, {}, false, nullptr);

    using Getter = bool (*) (VnProcessorBase&);
    // The lambdas capture nothing, so they convert to plain function pointers. Each one reads back
    // from the processor the flag that its command sets.
    struct Case { const char* command; Getter flag; };
    const Case cases[] = {
        { "bypass",    [] (VnProcessorBase& p) { return p.isBypassed(); } },
        { "audiomute", [] (VnProcessorBase& p) { return p.isAudioMuted(); } },
        { "midimute",  [] (VnProcessorBase& p) { return p.isMidiMuted(); } },
        { "enabled",   [] (VnProcessorBase& p) { return p.isProcessingEnabled(); } },
        { "iso",       [] (VnProcessorBase& p) { return p.isIsolated(); } },
    };

    // Plug-ins and chains share the base class that holds these flags, so the same commands have
    // to work on both.
    for (std::shared_ptr<VnProcessorBase> processor : { std::shared_ptr<VnProcessorBase> (plugin), std::shared_ptr<VnProcessorBase> (chain) })
    {
        for (const auto& c : cases)
        {
            // The order matters: "True" and "1" each follow a "true", so they must switch off a
            // flag that is on and can't pass by leaving it alone. The empty text then repeats the
            // off state, and each flag is left off for the next command.
            for (const auto* valueText : { "true", "True", "true", "1", "" })
            {
                SCOPED_TRACE (processor->getName() + " " + c.command + " " + valueText);
                // Exactly "true" is compared here, with its case, as the handler is expected to
                // do.
                const bool expected = juce::String (valueText) == "true";

                // The id as a number for one, as text for the other.
                const auto id = processor == chain ? juce::var (juce::String (processor->getProcessorId())) : juce::var (processor->getProcessorId());
                const auto response = rig.send ("ProcessingState", { { "processorId", id }, { "value", valueText }, { "command", c.command } });

                ASSERT_TRUE ((bool) response["success"]);
                EXPECT_EQ ((bool) response["value"], expected);
                // Reads the processor itself, since the value in the answer could be right without
                // any flag having been set.
                EXPECT_EQ (c.flag (*processor), expected);
                EXPECT_EQ (response["command"].toString(), c.command);
            }
        }
    }

    // With a processor that exists, a command name outside the five is no error: the answer is a
    // success that echoes the name and carries the text "command set ".
    const auto other = rig.send ("ProcessingState", { { "processorId", plugin->getProcessorId() }, { "value", "true" }, { "command", "solo" } });
    EXPECT_TRUE ((bool) other["success"]);
    EXPECT_EQ (other["resp"].toString(), "command set ");
    EXPECT_EQ (other["command"].toString(), "solo");

    // The error names the id as the handler read it. "abc" and a missing id are no whole numbers,
    // so both are read as 0 and reported as processor 0. Only the first entry spells out the pair
    // type; the others take it from there.
    for (const auto& [id, text] : { std::pair<juce::var, const char*> { 424242, "Processor not found 424242" },
                                    { "abc", "Processor not found 0" },
                                    { juce::var(), "Processor not found 0" } })
    {
        const auto missing = rig.send ("ProcessingState", { { "processorId", id }, { "value", "true" }, { "command", "bypass" } });
        EXPECT_FALSE ((bool) missing["success"]);
        EXPECT_EQ (missing["error"].toString(), text);
    }
}

TEST (TestCommandHandler, LoadPluginTakesTheFirstKnownTypeWhoseNameHoldsTheTextAndThatLoads)
{
    HandlerRig rig;

    // A type whose file is gone comes first and is skipped.
    const auto copy = copyToScratch (TestPlugins::dpfThreeBandEq());
    // Scanned while the copy still exists, and before the original, so that it gets into the list
    // of known types and stands ahead of the one that can load.
    rig.scan (copy);
    const auto eq = rig.scan (TestPlugins::dpfThreeBandEq());
    const auto gain = rig.scan (TestPlugins::testGain());
    // Deleted only after the scans: the list now holds a type that matches the EQ's name but has
    // no file behind it.
    ASSERT_TRUE (copy.deleteFile());

    struct Case { const char* name; const juce::PluginDescription* loaded; int count; };
    // The count is a running total of the plug-ins loaded so far: 1 after the EQ, 2 after the
    // gain, and still 2 after the two rows that fail. A null description marks a row that must
    // load nothing. The empty name is one of them, although every name holds an empty text.
    const Case cases[] = {
        { "band eq",          &eq,      1 },
        { "VELUNOR TEST",     &gain,    2 },
        { "No Such Plugin",   nullptr,  2 },
        { "",                 nullptr,  2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto response = rig.send ("LoadPlugin", { { "pluginName", c.name } });

        if (c.loaded != nullptr)
        {
            ASSERT_TRUE ((bool) response["success"]) << response["error"].toString();
            EXPECT_EQ (response["name"].toString(), c.loaded->name);
            // The id comes as text in both "id" and "processorId". It is checked to be digits only
            // because getIntValue would quietly turn other text into 0 or a part of the number.
            const auto id = response["id"].toString();
            EXPECT_TRUE (id.containsOnly ("0123456789"));
            EXPECT_EQ (response["processorId"].toString(), id);
            ASSERT_NE (rig.manager().getPluginById (id.getIntValue()), nullptr);
            // The deleted copy and the original have the same plug-in name, so only the file tells
            // them apart. This check proves that the handler went on to the second match.
            EXPECT_EQ (rig.manager().getPluginById (id.getIntValue())->getPluginDescription().fileOrIdentifier, c.loaded->fileOrIdentifier);
        }
        else
        {
            EXPECT_FALSE ((bool) response["success"]);
            EXPECT_EQ (response["error"].toString(), "Plugin could not be loaded");
        }

        EXPECT_EQ ((int) rig.send ("PluginCount")["plugincount"], c.count);
    }
}

TEST (TestCommandHandler, LoadProjectAnswersThePathAndNameAndProjectNameAndControllerMapFollowIt)
{
    HandlerRig rig;
    EXPECT_EQ (rig.send ("ProjectName")["projectname"].toString(), "No Project");

    // A project with one chain and an active map of two assignments.
    ControllerModel controllers;
    auto& controller = controllers.addController ("Desk", 2);
    auto chain = controllers.addChains (1);
    auto* map = controllers.manager().getActiveMap();
    map->addAssignment (&controller.control (0), chain->getControllableId(), VnProcessorBase::inputGainId);
    map->addAssignment (&controller.control (1), chain->getControllableId(), VnProcessorBase::outputGainId);
    ASSERT_EQ (map->getNumAssignments(), 2);
    // writeState fills a tree whose root already has the project file's type. The bare project
    // further down is that root alone, with no content.
    juce::ValueTree tree (Project::projectFileType);
    controllers.model->getProjectManager()->getProject().writeState (tree);

    const auto show = TestEnvironment::getScratchFolder().getChildFile ("Night Show.rack2");
    ASSERT_TRUE (StoredFileWriter::writeTree (show, tree).wasOk());
    const auto bare = TestEnvironment::getScratchFolder().getChildFile ("Bare.rack2");
    ASSERT_TRUE (StoredFileWriter::writeTree (bare, juce::ValueTree (Project::projectFileType)).wasOk());
    // Installed on the receiving model before the first load, as that load brings in the
    // controller and the map that refers to its controls.
    installTestControllerFactory (*rig.model->getControllerManager());

    // The open project is marked as changed, and no answer to a save question is queued: the load
    // has to go through without one.
    rig.model->getProjectManager()->getProject().setChanged (true);
    const auto loaded = rig.send ("LoadProject", { { "projectPath", show.getFullPathName() } });
    EXPECT_TRUE ((bool) loaded["success"]);
    EXPECT_EQ (loaded["path"].toString(), show.getFullPathName());
    EXPECT_EQ (loaded["project"].toString(), "Night Show");
    EXPECT_EQ (rig.send ("ProjectName")["projectname"].toString(), "Night Show");
    EXPECT_EQ (rig.chains().getNumChains(), 1);
    // The count is that of the map's assignments, the two added to it above, and not the number of
    // maps.
    EXPECT_EQ ((int) rig.send ("ControllerMap")["mapcount"], 2);

    // A project without controllers has no active map.
    const auto bareLoaded = rig.send ("LoadProject", { { "projectPath", bare.getFullPathName() } });
    EXPECT_EQ (bareLoaded["project"].toString(), "Bare");
    // After the bare project the map of the one before must be gone. An answer of 2 here would
    // mean that the load had left old controllers behind.
    const auto noMap = rig.send ("ControllerMap");
    EXPECT_FALSE ((bool) noMap["success"]);
    EXPECT_EQ (noMap["error"].toString(), "No active controller map");

    // A relative path is refused; a file that is no project is reported and changes nothing.
    const auto relative = rig.send ("LoadProject", { { "projectPath", "Night Show.rack2" } });
    // Refused before any load is tried, although a file of that name does exist in the scratch
    // folder.
    EXPECT_FALSE ((bool) relative["success"]);

    const auto corrupt = TestEnvironment::getScratchFolder().getChildFile ("Corrupt.rack2");
    ASSERT_TRUE (corrupt.replaceWithText ("<not/>"));
    const auto failed = rig.send ("LoadProject", { { "projectPath", corrupt.getFullPathName() } });
    // Success means here that the command was carried out, not that the file was loaded. A client
    // has to compare the project name, which is still that of the project loaded before; the user
    // is told by the prompt checked below.
    EXPECT_TRUE ((bool) failed["success"]);
    EXPECT_EQ (failed["project"].toString(), "Bare");
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Can't load project");
}

//==============================================================================
TEST (TestCommandHandler, ChooseFileAnswersTheNextFileChoosersAndThenLeavesThePromptsAsTheyWere)
{
    HandlerRig rig;
    auto& prompts = ScriptedPrompts::current();
    const auto folder = TestEnvironment::getScratchFolder();

    // A refused path is not queued: the next call, the first with a full path, answers 1 pending
    // and not 2.
    EXPECT_FALSE ((bool) rig.send ("ChooseFile", { { "path", "show" } })["success"]) << "a relative path";
    EXPECT_EQ ((int) rig.send ("ChooseFile", { { "path", folder.getChildFile ("show").getFullPathName() } })["pending"], 1);
    EXPECT_EQ ((int) rig.send ("ChooseFile", { { "path", folder.getChildFile ("open.rack2").getFullPathName() } })["pending"], 2);

    // Other prompts still reach the responder that was there before.
    prompts.expectYesNoCancel (2);
    EXPECT_EQ (ModalPrompts::showYesNoCancel ({}, "Save Project?", "?"), 2);

    // The files are handed out in the order they were sent, whether the chooser saves or opens:
    // "show" was queued first and goes to the first chooser.
    EXPECT_EQ (ModalPrompts::chooseFileToSave ({}, "Save project", folder, "*.rack2"), folder.getChildFile ("show"));
    EXPECT_EQ (ModalPrompts::chooseFileToOpen ({}, "Open project", folder, "*.rack2"), folder.getChildFile ("open.rack2"));
    // While files are pending, the handler's own responder stands in front of the scripted one.
    // Once the last file is taken, the pointer must be the very object that was there before.
    EXPECT_EQ (ModalPrompts::getResponder(), &prompts) << "the queue is empty: the prompts are as they were";

    // Goes one step past the pointer check: a file scripted in the ordinary way is what the next
    // chooser gets.
    prompts.expectFile (ModalPrompts::Kind::openFile, folder.getChildFile ("scripted.rack2"));
    EXPECT_EQ (ModalPrompts::chooseFileToOpen ({}, "Open project", folder, "*.rack2"), folder.getChildFile ("scripted.rack2"));
}

// A held answer keeps the chooser waiting with the messages dispatched, as a user looking for
// the file does, until the client releases it; what happens meanwhile happens.
TEST (TestCommandHandler, AHeldChosenFileKeepsTheChooserWaitingUntilReleased)
{
    HandlerRig rig;
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("held.wav");

    EXPECT_FALSE ((bool) rig.send ("ChooseFile", { { "release", true } })["released"]) << "nothing waits";
    EXPECT_TRUE ((bool) rig.send ("ChooseFile", { { "path", file.getFullPathName() }, { "hold", true } })["success"]);
    // "waiting" tells whether a chooser is open and held, not whether an answer is queued. The
    // held file is queued by now, but no chooser has asked for it.
    EXPECT_FALSE ((bool) rig.send ("ChooseFile", {})["waiting"]);

    bool sawWaiting = false, meanwhile = false;
    // Posted before the chooser opens, so it can run only if the chooser dispatches messages while
    // it waits. It is also the only thing that releases the chooser: without dispatching, the call
    // below would not return. The locals taken by reference are still alive, because that call
    // returns only after the release made here.
    juce::MessageManager::callAsync ([&]
    {
        // Asked before the release, as the state is gone once the answer is let through.
        sawWaiting = (bool) rig.send ("ChooseFile", {})["waiting"];
        meanwhile = true;
        EXPECT_TRUE ((bool) rig.send ("ChooseFile", { { "release", true } })["released"]);
    });

    EXPECT_EQ (ModalPrompts::chooseFileToOpen ({}, "Audio File", {}, "*.wav"), file);
    EXPECT_TRUE (sawWaiting);
    EXPECT_TRUE (meanwhile) << "messages were dispatched while it waited";
    EXPECT_FALSE ((bool) rig.send ("ChooseFile", {})["waiting"]);
}

//==============================================================================
TEST (TestCommandHandler, RedundancyLocalAddressTakesAnIPv4AddressOrNoneAndRefusesAnythingElse)
{
    // The model's redundancy is off here, so nothing is bound: only the address check shows. A
    // text read leniently would become 0.0.0.0, every address.
    HandlerRig rig;

    // A null second column means refused. It differs from an empty text, which is a valid answer
    // and means that no particular address is set.
    struct Case { const char* address; const char* answered; };
    // Spaces around an address are taken off before it is answered. Refused are a host name, a
    // part above 255, an address of three parts and one of IPv6.
    const Case cases[] = {
        { "127.0.0.2",   "127.0.0.2" },
        { " 127.0.0.2 ", "127.0.0.2" },
        { "",            "" },                // every address
        { "localhost",   nullptr },
        { "127.0.0.256", nullptr },
        { "127.0.0",     nullptr },
        { "::1",         nullptr },
    };

    for (const auto& c : cases)
    {
        const auto response = rig.send ("RedundancyLocalAddress", { { "address", c.address } });
        // Success is expected exactly where the table has an answer, the empty one included.
        EXPECT_EQ ((bool) response["success"], c.answered != nullptr) << "\"" << c.address << "\"";

        if (c.answered != nullptr)
        {
            EXPECT_EQ (response["address"].toString(), c.answered);
        }
    }
}

TEST (TestCommandHandler, MidiTextIsTakenOnlyAsWholeMessages)
{
    struct Case { const char* text; int messages; };
    // The status byte sets the length: 90 needs two data bytes and C0 only one, so "C0 05" is
    // whole while "90 3C" is not. Semicolons separate messages, and one at the end adds nothing.
    // Bytes have to be apart, so "903C7F" is no message. Inside a system exclusive message a
    // status byte such as 90 spoils it, and an F7 alone ends nothing that had begun.
    const Case cases[] = {
        { "90 3C 7F",              1 },
        { "90 3c 7f; 80 3C 00",    2 },
        { " 90  3C 7F ;",          1 },
        { "F0 7E 7F 09 01 F7",     1 },
        { "C0 05",                 1 },
        { "",                      0 },
        { "90 3C",                 0 },   // a note-on lacks its velocity
        { "90 3C 7F 00",           0 },   // one byte too many
        { "3C 7F",                 0 },   // no status byte
        { "90 3C 80",              0 },   // a data byte with its top bit set
        { "F0 7E 7F",              0 },   // a system exclusive message that does not end
        { "F0 7E 90 F7",           0 },
        { "F7",                    0 },
        { "9G 3C 7F",              0 },
        { "903C7F",                0 },
        { "90 3C 7F; 80",          0 },   // one bad message spoils the text
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) TestCommandHandler::parseMidiText (c.text).size(), c.messages) << "\"" << c.text << "\"";

    // The size counts only what stands between F0 and F7, here 7E 7F 09 01, so four of the six
    // bytes.
    const auto sysex = TestCommandHandler::parseMidiText ("F0 7E 7F 09 01 F7");
    ASSERT_EQ (sysex.size(), 1u);
    EXPECT_TRUE (sysex[0].isSysEx());
    EXPECT_EQ (sysex[0].getSysExDataSize(), 4);
}

TEST (TestCommandHandler, PlayTestMidiReachesTheModelsInputDeviceAndReadTestMidiWhatItsOutputWrote)
{
    // The program's test ports, as the model gets them under the test port.
    auto ports = TestMidiPorts::createForProgram();
    // This rig's handler is made without ports, so both MIDI commands have nothing to work on and
    // must fail instead of reaching a real device.
    HandlerRig withoutPorts;
    EXPECT_FALSE ((bool) withoutPorts.send ("PlayTestMidi", { { "port", "Velunor Test In 1" }, { "bytes", "90 3C 7F" } })["success"]);
    EXPECT_FALSE ((bool) withoutPorts.send ("ReadTestMidi", { { "port", "Velunor Test Out 1" } })["success"]);

    auto context = TestAppContext::make();
    // Set before the model is made from the context. The handler below is given the same object,
    // so what it plays arrives at the ports the model's devices open.
    context.midiPorts = ports;
    DataModule::Ptr model (new DataModule (context));
    auto& midi = *model->getMidiHandler();
    EXPECT_EQ (&midi.getPorts(), ports.get()) << "the model's devices open the ports of its context";
    TestCommandHandler handler (model, ports);

    const auto send = [&] (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& [name, value] : values)
            object->setProperty (name, value);

        return handler.handleCommand (type, juce::var (object));
    };

    // Collects what the model passes on. The lock guards the list, since MIDI may be delivered on
    // a thread other than the one that reads it here.
    struct Heard final : public MidiListener
    {
        void midiMessageReceived (MidiInputDevice&, const juce::MidiMessage& message) override
        {
            const juce::ScopedLock sl (lock);
            // toHexString puts a space between the bytes and writes small letters, so after
            // toUpperCase a note-on reads "90 3C 7F", the same form the commands use.
            bytes.add (juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase());
        }

        // Returns a copy made under the lock, so the caller can compare it while more messages
        // arrive.
        juce::StringArray get() const   { const juce::ScopedLock sl (lock); return bytes; }

        juce::CriticalSection lock;
        juce::StringArray bytes;
    } heard;

    // The port exists but nothing is listening on it, which is answered as a failure and not as
    // zero messages delivered.
    EXPECT_FALSE ((bool) send ("PlayTestMidi", { { "port", "Velunor Test In 1" }, { "bytes", "90 3C 7F" } })["success"])
        << "no device has opened the port";

    auto input = midi.addInputDevice (0, MidiHandler::firstInputDeviceId, {}, true);
    ASSERT_NE (input, nullptr);
    midi.addInputListener (&heard, input->getDeviceId());
    ASSERT_TRUE (ports->isInputRunning ("Velunor Test In 1"));

    // Two messages in one text, so 2 delivered. The listener is read right after the answer
    // without any wait: the messages must have been passed on before the command returns.
    const auto played = send ("PlayTestMidi", { { "port", "Velunor Test In 1" }, { "bytes", "90 3C 7F; B0 07 64" } });
    EXPECT_TRUE ((bool) played["success"]);
    EXPECT_EQ ((int) played["delivered"], 2);
    EXPECT_EQ (heard.get(), juce::StringArray ({ "90 3C 7F", "B0 07 64" }));

    const auto refused = send ("PlayTestMidi", { { "port", "Velunor Test In 1" }, { "bytes", "90 3C" } });
    EXPECT_FALSE ((bool) refused["success"]);
    EXPECT_EQ (refused["error"].toString(), "Not whole MIDI messages: 90 3C");
    // Still the two from before: nothing of the refused text was played.
    EXPECT_EQ (heard.get().size(), 2);

    auto output = midi.addOutputDevice (0, 0, {}, true);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (send ("ReadTestMidi", { { "port", "Velunor Test Out 1" } })["messages"].size(), 0);

    // Channel 1 gives the status byte 90, note 60 is 3C and velocity 127 is 7F, which is the text
    // read back below.
    output->sendMessageNow (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    // Waits until the message has arrived at the port, as the read that follows doesn't wait and
    // could otherwise find an empty list.
    ASSERT_TRUE (ports->waitForWritten ("Velunor Test Out 1", 1));
    const auto read = send ("ReadTestMidi", { { "port", "Velunor Test Out 1" } });
    EXPECT_TRUE ((bool) read["success"]);
    ASSERT_EQ (read["messages"].size(), 1);
    EXPECT_EQ (read["messages"][0].toString(), "90 3C 7F");

    // The listener goes first: heard is declared after the model and so destroyed before it, and
    // the model must not be left with a pointer to it.
    midi.removeInputListener (&heard, input->getDeviceId());
    midi.removeAllInputDevices();
    midi.removeAllOutputDevices();
}

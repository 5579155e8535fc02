// The real program, started on the test process's private Xvfb display and JACK server and
// driven through its test port: start-up, quit, crash bookkeeping, the quit question, key
// mappings across a restart, the second instance and the port's refusals.
#include <gtest/gtest.h>

#include "app/CommandTable.h"
#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/OSCcontroller.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/Project.h"
#include "project/DamagedPluginState.h"
#include "project/ProjectManager.h"
#include "project/ProjectXmlTricks.h"
#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/RealPointer.h"
#include "rig/TestAppContext.h"
#include "rig/TestNetworkNamespace.h"
#include "rig/TestPlugins.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/KnownPluginsFile.h"
#include "smoke/app/ProgramRun.h"
#include "smoke/app/ProgramWait.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "ui/plugins/PluginWindowManager.h"

#include <csignal>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using velunor::test::ProgramRun;
using velunor::test::TestPortClient;

namespace
{

    juce::String textOf (TestPortClient& port, const juce::String& id)
    {
        return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["text"].toString();
    }

    bool exists (TestPortClient& port, const juce::String& id)
    {
        return (bool) port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["exists"];
    }

    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        return velunor::test::waitForProgram (condition, timeoutMs);
    }

    juce::var click (TestPortClient& port, const juce::String& id)
    {
        return port.send ("click-component", TestPortClient::args ({ { "component-id", id } }));
    }

    juce::var pressKey (TestPortClient& port, const juce::String& key)
    {
        return port.send ("key-press", TestPortClient::args ({ { "key", key }, { "component-id", "project-name-label" } }));
    }

    /** Skips the one-time plug-in images question. */
    constexpr std::pair<const char*, const char*> imagesAnswered { "CreatePluginThumnails", "0" };
}

class GuiProgramOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    }

    void TearDown() override
    {
        for (auto& home : homes)
        {
            if (HasFailure())
                ProgramRun::printEndOfOutput (home);

            home.deleteRecursively();
        }
    }

    /** A private home folder for one run (or several runs of the same installation). */
    juce::File newHome()
    {
        auto home = juce::File ("/tmp").getNonexistentChildFile ("vnp" + juce::String ((int) getpid()), {}, false);
        home.createDirectory();
        homes.add (home);
        return home;
    }

    juce::Array<juce::File> homes;
};

TEST_F (GuiProgramOnJack, StartsWithItsWindowAndAnEmptyProjectAndQuitsInOrderOnCtrlQ)
{
    ProgramRun program (newHome());
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port)) << program.output().loadFileAsString();

    ASSERT_TRUE (waitFor ([&] { return exists (port, "question-box"); })) << "first start: the plug-in images question";
    EXPECT_TRUE ((bool) click (port, "create-only-button")["success"]);

    EXPECT_EQ (textOf (port, "project-name-label"), "No Project");
    EXPECT_TRUE (textOf (port, "buffer-label").endsWith ("@48K")) << "the JACK device: " << textOf (port, "buffer-label");
    EXPECT_EQ (program.stored ("APPRUNNING"), "1");
    EXPECT_TRUE (program.debugLog().existsAsFile());

    const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", "project-name-label" } }));
    const auto window = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", "main-window" } }));
    ASSERT_TRUE ((bool) window["success"]);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, window["image"].toString()));
    const auto image = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    EXPECT_GT (image.getWidth(), 800);
    velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("program-main-window.png")
        .replaceWithData (png.getData(), png.getDataSize());
    EXPECT_TRUE ((bool) shot["success"]);

    EXPECT_TRUE ((bool) pressKey (port, "ctrl + Q")["key-used"]);
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();

    EXPECT_FALSE (program.debugLog().exists()) << "a clean quit removes the debug log";
    EXPECT_EQ (program.stored ("APPRUNNING"), "") << "cleared, not removed";
    EXPECT_EQ (program.stored ("CreatePluginThumnails"), "1");
    EXPECT_EQ (program.stored ("UploadPluginThumnails"), "0");
    EXPECT_EQ (program.stored ("AppVerionNumber"), "57");
    EXPECT_FALSE (program.appData().getChildFile ("TestPortToken").exists());
}

TEST_F (GuiProgramOnJack, AfterAKillTheNextStartCountsTheCrashAndKeepsTheLog)
{
    const auto home = newHome();

    {
        ProgramRun program (home);
        program.presetSettings ({ imagesAnswered });
        TestPortClient port;
        ASSERT_TRUE (program.startDriven (port, { "--nosplash" }));
        ASSERT_TRUE (waitFor ([&] { return program.debugLog().existsAsFile(); }));

        program.runner.sendSignal (SIGKILL);
        EXPECT_EQ (program.runner.waitForExit (10000), 128 + SIGKILL);
        EXPECT_EQ (program.stored ("APPRUNNING"), "1");
    }

    ProgramRun program (home);
    // A long log from the crashed run: the next start keeps its last 128 KiB.
    juce::FileOutputStream (program.debugLog()).writeText (juce::String::repeatedString ("older line\n", 30000) + "last words\n", false, false, nullptr);

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" }));
    EXPECT_EQ (program.stored ("CrashCounter"), "1");
    EXPECT_EQ (program.stored ("APPRUNNING"), "1");

    const auto log = program.debugLog().loadFileAsString();
    EXPECT_TRUE (log.contains ("last words"));
    EXPECT_LE (program.debugLog().getSize(), 128 * 1024 + 1024);

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
}

TEST_F (GuiProgramOnJack, WithWarnOnCloseNoKeepsItRunningAndYesQuits)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered, { "WarnOnClose", "1" } });
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" }));

    pressKey (port, "ctrl + Q");
    ASSERT_TRUE (waitFor ([&] { return exists (port, "no-button"); }));
    click (port, "no-button");
    ASSERT_TRUE (waitFor ([&] { return ! exists (port, "question-box"); }));

    // A question to the program after the answer is handled after whatever the answer set off.
    EXPECT_TRUE (exists (port, "main-window"));
    EXPECT_TRUE (program.runner.isRunning());
    EXPECT_EQ (program.stored ("APPRUNNING"), "1");

    pressKey (port, "ctrl + Q");
    ASSERT_TRUE (waitFor ([&] { return exists (port, "yes-button"); }));
    click (port, "yes-button");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
    EXPECT_EQ (program.stored ("APPRUNNING"), "");
}

TEST_F (GuiProgramOnJack, ASecondStartHandsOverAQuotedPathAndEnds)
{
    const auto home = newHome();
    ProgramRun first (home);
    first.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (first.startDriven (port, { "--nosplash" }));

    const auto show = home.getChildFile ("shows/My Show.rack2");
    show.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (show);
        juce::ValueTree ("VelunorProjectFile").writeToStream (out);
    }

    ProgramRun second (home);
    ASSERT_TRUE (second.start ({ "\"" + show.getFullPathName() + "\"" }));
    EXPECT_EQ (second.runner.waitForExit (20000), 0) << second.output().loadFileAsString();

    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "My Show"; }))
        << textOf (port, "project-name-label");
    EXPECT_TRUE (first.runner.isRunning());

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (first.runner.waitForExit (20000), 0);
}

TEST_F (GuiProgramOnJack, AProjectWhoseNameHoldsTheTestPortOptionIsOnlyAProject)
{
    // As a file manager opens it: the show's path is one argument, here ahead of the program's
    // real test port. The program connects to the real port alone and opens the show.
    const auto home = newHome();
    TestPortClient decoy;
    ASSERT_GT (decoy.getPort(), 0);
    const auto name = "show" + decoy.getOption();
    const auto show = home.getChildFile ("shows/" + name + ".rack2");
    show.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (show);
        juce::ValueTree ("VelunorProjectFile").writeToStream (out);
    }

    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (program.start ({ show.getFullPathName(), "--nosplash", port.getOption() }));
    ASSERT_TRUE (port.acceptConnection (30000) && port.authenticateWithTokenFile (program.appData().getChildFile ("TestPortToken")))
        << program.output().loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == name; })) << textOf (port, "project-name-label");

    // The program has one test port, and it is the real one: nothing ever came to the decoy.
    EXPECT_FALSE (decoy.acceptConnection (0));

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
}

TEST_F (GuiProgramOnJack, AllowMultipleInstancesLetsBothRun)
{
    const auto home = newHome();
    ProgramRun first (home), second (home);
    first.presetSettings ({ imagesAnswered, { "AllowMulitpleInstances", "1" } });

    TestPortClient firstPort;
    ASSERT_TRUE (first.startDriven (firstPort, { "--nosplash" }));

    ASSERT_TRUE (second.start ({ "--nosplash" }));
    EXPECT_EQ (second.runner.waitForExit (5000), -1) << "still running";
    EXPECT_TRUE (first.runner.isRunning());

    second.runner.stop();
    pressKey (firstPort, "ctrl + Q");
    EXPECT_EQ (first.runner.waitForExit (20000), 0);
}

TEST_F (GuiProgramOnJack, KeysSavedByTheShortcutEditorAreBackAfterARestart)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered });

    // The file the editor writes on OK: only the differences from the default keys.
    {
        struct Target final : juce::ApplicationCommandTarget
        {
            juce::ApplicationCommandTarget* getNextCommandTarget() override               { return nullptr; }
            void getAllCommands (juce::Array<juce::CommandID>& c) override                 { c.addArray (getMainCommandIds()); }
            void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& i) override { fillCommandInfo (id, i); }
            bool perform (const InvocationInfo&) override                                  { return false; }
        } target;

        juce::ApplicationCommandManager manager;
        manager.registerAllCommandsForTarget (&target);
        manager.getKeyMappings()->addKeyPress (CommandIDs::keyboardShortcuts, juce::KeyPress (juce::KeyPress::F2Key));
        ASSERT_TRUE (saveKeyMappings (*manager.getKeyMappings(), program.appData().getChildFile ("KeyCommands.xml")));
    }

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" }));

    EXPECT_TRUE ((bool) pressKey (port, "F2")["key-used"]);
    ASSERT_TRUE (waitFor ([&] { return exists (port, "btnOk"); })) << "F2 opened the shortcut editor";
    EXPECT_TRUE (exists (port, "mapEditor"));

    click (port, "btnOk");
    ASSERT_TRUE (waitFor ([&] { return ! exists (port, "btnOk"); }));

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
    EXPECT_TRUE (program.appData().getChildFile ("KeyCommands.xml").loadFileAsString().contains ("F2"));
}

TEST_F (GuiProgramOnJack, RefusesAClientWithAWrongTokenAndKeepsRunning)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (program.start ({ "--nosplash", port.getOption() }));
    ASSERT_TRUE (port.acceptConnection (30000));

    EXPECT_FALSE (port.authenticate ("0123456789abcdef"));
    EXPECT_EQ (port.lastReply["type"].toString(), "refused");
    EXPECT_TRUE (port.waitForClose (15000));

    juce::Thread::sleep (500);
    EXPECT_TRUE (program.runner.isRunning());
    program.runner.sendSignal (SIGTERM);
    program.runner.waitForExit (10000);
}

TEST_F (GuiProgramOnJack, WithoutADisplayItExitsWithOneAndSaysWhy)
{
    ProgramRun program (newHome());
    ASSERT_TRUE (program.start ({}, { "DISPLAY=" }));
    EXPECT_EQ (program.runner.waitForExit (20000), 1);
    EXPECT_TRUE (program.output().loadFileAsString().contains ("no display found"));
}

TEST_F (GuiProgramOnJack, EachDamagedApplicationDataFileIsKeptAsACopyAndReportedOnceWhileTheWindowComesUp)
{
    // A document type that names a local file: the kind of file JUCE's own parser would follow.
    const juce::String damaged ("<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY x SYSTEM \"/etc/passwd\">]>\n"
                                "<PROPERTIES><VALUE name=\"a\" val=\"&x;\"/></PROPERTIES>\n");

    // Each file and the line its report writes to the log.
    const std::pair<juce::String, juce::String> files[] {
        { "settings.xml",           "AppDataFiles: settings.xml: " },
        { "AudioMidiSettings.xml",  "The audio device settings were not used" },
        { "KeyCommands.xml",        "AppDataFiles: KeyCommands.xml: " },
        { "PluginsX64.xml",         "AppDataFiles: PluginsX64.xml: " },
    };

    for (const auto& [name, line] : files)
    {
        SCOPED_TRACE (name);
        ProgramRun program (newHome());
        program.presetSettings ({ imagesAnswered });
        const auto file = program.appData().getChildFile (name);
        ASSERT_TRUE (file.replaceWithText (damaged));
        const auto original = file.loadFileAsString();

        TestPortClient port;
        ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
        EXPECT_TRUE (waitFor ([&] { return exists (port, "main-window") && textOf (port, "project-name-label") == "No Project"; }));

        const auto kept = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unusable.xml");
        EXPECT_TRUE (waitFor ([&] { return kept.existsAsFile(); }));
        EXPECT_EQ (kept.loadFileAsString(), original);

        const auto reports = [&]
        {
            const auto text = program.output().loadFileAsString() + program.debugLog().loadFileAsString();
            int count = 0;

            for (auto at = text.indexOf (line); at >= 0; at = text.indexOf (at + 1, line))
                ++count;

            return count;
        };

        EXPECT_TRUE (waitFor ([&] { return reports() > 0; })) << program.output().loadFileAsString();
        juce::Thread::sleep (500);
        EXPECT_EQ (reports(), 1);

        program.runner.sendSignal (SIGKILL);
        program.runner.waitForExit (10000);
    }
}

//==============================================================================
// The program's own test commands, sent through the test port to the running program.
namespace
{
    /** The program's plug-in list holding DPF's 3 Band EQ (VST2), as a scan would leave it. */
    juce::String writeKnownPlugins (const ProgramRun& program)
    {
        return velunor::test::writeKnownPluginsFile (velunor::test::TestPlugins::dpfThreeBandEq(), program.appData());
    }

    /** A project file with one chain and an active controller map of two assignments (an OSC
        controller's buttons on the chain's gains). */
    void writeShowWithControllerMap (const juce::File& file)
    {
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        UiComponent content (model.get());
        auto& controllers = *model->getControllerManager();
        auto* desk = controllers.addController (std::make_unique<OSCcontroller> (&controllers));
        auto chain = model->getProcessorManager()->getChainManager()->createChain ("Band", false, {}, false, nullptr);

        auto* map = controllers.getActiveMap();
        map->addAssignment (desk->createControl (VnControl::button), chain->getControllableId(), VnProcessorBase::inputGainId);
        map->addAssignment (desk->createControl (VnControl::button), chain->getControllableId(), VnProcessorBase::outputGainId);
        ASSERT_EQ (map->getNumAssignments(), 2);

        juce::ValueTree root (Project::projectFileType);
        model->getProjectManager()->getProject().writeState (root);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }
}

TEST_F (GuiProgramOnJack, TheProgramsOwnCommandsLoadAndReadTheRealModel)
{
    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    const auto eqName = writeKnownPlugins (program);
    ASSERT_TRUE (eqName.isNotEmpty());
    const auto show = home.getChildFile ("shows/E2E Show.rack2");
    writeShowWithControllerMap (show);
    const auto bare = home.getChildFile ("shows/Bare.rack2");
    ASSERT_TRUE (StoredFileWriter::writeTree (bare, juce::ValueTree (Project::projectFileType)).wasOk());

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();

    EXPECT_EQ (port.send ("ProjectName")["projectname"].toString(), "No Project");

    // The first name a type contains handles it: this one counts and loads nothing.
    EXPECT_EQ (port.send ("LoadPluginCount")["plugincount"].toString(), "0");

    const auto loaded = port.send ("LoadPlugin", TestPortClient::args ({ { "pluginName", "band eq" } }));
    ASSERT_TRUE ((bool) loaded["success"]) << juce::JSON::toString (loaded);
    EXPECT_EQ (loaded["name"].toString(), eqName);
    const auto pluginId = loaded["processorId"].toString();
    EXPECT_TRUE (pluginId.containsOnly ("0123456789") && pluginId.isNotEmpty()) << pluginId;
    EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");

    const auto unknown = port.send ("LoadPlugin", TestPortClient::args ({ { "pluginName", "No Such Plugin" } }));
    EXPECT_FALSE ((bool) unknown["success"]);
    EXPECT_EQ (unknown["error"].toString(), "Plugin could not be loaded");
    EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");

    for (const auto* command : { "bypass", "audiomute", "midimute", "enabled", "iso" })
    {
        for (const auto& [value, expected] : { std::pair<const char*, bool> { "true", true }, { "True", false } })
        {
            SCOPED_TRACE (juce::String (command) + " " + value);
            const auto answer = port.send ("ProcessingState", TestPortClient::args ({ { "processorId", pluginId }, { "value", value }, { "command", command } }));
            EXPECT_TRUE ((bool) answer["success"]) << juce::JSON::toString (answer);
            EXPECT_EQ ((bool) answer["value"], expected);
            EXPECT_EQ (answer["command"].toString(), command);
        }
    }

    const auto missing = port.send ("ProcessingState", TestPortClient::args ({ { "processorId", 4242 }, { "value", "true" }, { "command", "bypass" } }));
    EXPECT_FALSE ((bool) missing["success"]);
    EXPECT_EQ (missing["error"].toString(), "Processor not found 4242");

    const auto opened = port.send ("LoadProject", TestPortClient::args ({ { "projectPath", show.getFullPathName() } }));
    EXPECT_TRUE ((bool) opened["success"]);
    EXPECT_EQ (opened["path"].toString(), show.getFullPathName());
    EXPECT_EQ (opened["project"].toString(), "E2E Show");
    EXPECT_EQ (port.send ("ProjectName")["projectname"].toString(), "E2E Show");
    EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "0");
    EXPECT_EQ (port.send ("ControllerMap")["mapcount"].toString(), "2");
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "E2E Show"; }));

    for (const auto* action : { "add", "remove" })
        EXPECT_TRUE ((bool) port.send ("ChainPatch", TestPortClient::args ({ { "type", "hw-input" }, { "chainnr", 0 }, { "action", action }, { "sourceCh", 0 } }))["success"]);

    EXPECT_EQ (port.send ("LoadProject", TestPortClient::args ({ { "projectPath", bare.getFullPathName() } }))["project"].toString(), "Bare");
    const auto noMap = port.send ("ControllerMap");
    EXPECT_FALSE ((bool) noMap["success"]);
    EXPECT_EQ (noMap["error"].toString(), "No active controller map");

    // The quit command as "0x1001": answered first, then the program ends in order.
    EXPECT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", "0x1001" } }))["success"]);
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
    EXPECT_EQ (program.stored ("APPRUNNING"), "");
    EXPECT_FALSE (program.debugLog().exists());
    EXPECT_FALSE (program.appData().getChildFile ("TestPortToken").exists());
}

TEST_F (GuiProgramOnJack, TheQuitCommandWrittenWithoutPrefixEndsTheProgramInOrder)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" }));
    ASSERT_TRUE (waitFor ([&] { return program.debugLog().existsAsFile(); }));

    EXPECT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", juce::String::toHexString ((int) juce::StandardApplicationCommandIDs::quit) } }))["success"]);
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
    EXPECT_EQ (program.stored ("APPRUNNING"), "");
    EXPECT_FALSE (program.debugLog().exists());
}

TEST_F (GuiProgramOnJack, TheWindowShowsTheTenSidePanelsInTwoColumnsAndACollapsedColumn)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window"); }));

    for (int id : { 100, 110, 120, 140, 600, 610, 620, 640, 650, 660 })
        EXPECT_TRUE (exists (port, "dock-panel-" + juce::String (id))) << id;
    EXPECT_TRUE (exists (port, "view-set-bar"));
    EXPECT_TRUE (exists (port, "chain-mode-button"));

    const auto saveShot = [&] (const juce::String& name)
    {
        const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", "main-window" } }));
        juce::MemoryOutputStream png;
        ASSERT_TRUE ((bool) shot["success"]);
        ASSERT_TRUE (juce::Base64::convertFromBase64 (png, shot["image"].toString()));
        velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name).replaceWithData (png.getData(), png.getDataSize());
    };

    saveShot ("program-docked-panels.png");
    EXPECT_TRUE ((bool) click (port, "dock-right-expand-button")["success"]);
    juce::Thread::sleep (300);
    saveShot ("program-collapsed-column.png");

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
}

TEST_F (GuiProgramOnJack, TheSplashAFloatedPanelAndTheAboutBoxOfTheRunningProgram)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered });
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port)) << program.output().loadFileAsString();

    const auto saveShot = [&] (const juce::String& id, const juce::String& name)
    {
        const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", id } }));
        juce::MemoryOutputStream png;
        ASSERT_TRUE ((bool) shot["success"]) << id;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (png, shot["image"].toString()));
        velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name).replaceWithData (png.getData(), png.getDataSize());
    };

    const auto screenBounds = [&] (const juce::String& id)
    {
        const auto parts = juce::StringArray::fromTokens (port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["screen-bounds"].toString(), " ", {});
        return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue())
                                 : juce::Rectangle<int>();
    };

    // Without "splash" on the command line the splash screen stands over the start.
    ASSERT_TRUE (waitFor ([&] { return exists (port, "splash-screen"); }));
    saveShot ("splash-screen", "program-splash.png");
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window") && ! exists (port, "splash-screen"); }, 15000));

    // The "Audio" panel's title bar dragged into the main area floats it there.
    const auto docked = screenBounds ("dock-panel-100");
    const auto main = screenBounds ("main-window");
    ASSERT_FALSE (docked.isEmpty());
    const auto drop = main.getCentre();
    const auto floated = [&] { return screenBounds ("dock-panel-100").getX() > docked.getRight(); };
    juce::Thread::sleep (500);
    ASSERT_TRUE (velunor::test::dragPointer (docked.getTopLeft() + juce::Point<int> (60, 10), drop, 16));
    ASSERT_TRUE (waitFor (floated)) << screenBounds ("dock-panel-100").toString();
    saveShot ("dock-panel-100", "program-floating-panel.png");

    // The whole screen: the panel floats over the main window as a window of its own (once the
    // drag image has gone).
    juce::Thread::sleep (800);
    {
        juce::ChildProcess capture;
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("program-floating-panel-screen.png");
        juce::StringArray command { "import", "-window", "root" };
        command.add (file.getFullPathName());
        ASSERT_TRUE (capture.start (command));
        ASSERT_TRUE (capture.waitForProcessToFinish (10000));
        EXPECT_TRUE (file.existsAsFile());
    }

    // Help, then its first item: the About box.
    const auto bar = screenBounds ("menu-bar");
    ASSERT_FALSE (bar.isEmpty());
    const juce::Font menuFont ((float) bar.getHeight() * 0.8f);
    int helpX = bar.getX();
    for (auto* name : { "Project", "Plugins", "Controllers", "View", "Options" })
        helpX += menuFont.getStringWidth (name) + 12;
    ASSERT_TRUE (velunor::test::clickPointerAt ({ helpX + 12, bar.getCentreY() }));
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Down", "Return" }));
    ASSERT_TRUE (waitFor ([&] { return exists (port, "about-box"); }));
    saveShot ("about-box", "program-about-box.png");
    EXPECT_TRUE ((bool) click (port, "btnOk")["success"]);
    EXPECT_TRUE (waitFor ([&] { return ! exists (port, "about-box"); }));

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
}

//==============================================================================
// Crafted projects, a load step that crashed, and links planted in the application-data
// folder, each through the real program.
namespace
{
    /** A project file with the test gain plug-in (VST3) and a cue list "Act 1", with the text
        planted into the plug-in's states and the navigator's openness, or with its states
        damaged after they were written. */
    void writeCraftedShow (const juce::File& file, const juce::String& text, bool damagedStates = false)
    {
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        UiComponent content (model.get());
        const auto gain = velunor::test::scanPluginType (*model->getPluginTypeManager(), velunor::test::TestPlugins::testGain());
        ASSERT_NE (model->getProcessorManager()->createPlugin (gain, 0, nullptr, false), nullptr);
        model->getCueListManager()->addCueList()->setName ("Act 1");

        juce::ValueTree root (Project::projectFileType);
        model->getProjectManager()->getProject().writeState (root);

        if (text.isNotEmpty())
            velunor::test::plantXmlTrick (root, text, velunor::test::xmlStateBlock (text));

        if (damagedStates)
            velunor::test::damagePluginStates (root);

        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }

    /** The program's plug-in list holding the test gain plug-in. */
    bool writeKnownTestGain (const ProgramRun& program)
    {
        juce::VST3PluginFormat vst3;
        return velunor::test::writeKnownPluginsFile (vst3, { velunor::test::TestPlugins::testGain() }, program.appData()).isNotEmpty();
    }

    juce::String programLog (const ProgramRun& program)
    {
        return program.output().loadFileAsString() + program.debugLog().loadFileAsString();
    }
}

TEST_F (GuiProgramOnJack, CraftedProjectsOpenedFromTheCommandLineOrByTheOpenCommandLoadWithoutTheirXmlTricksOrDamagedStates)
{
    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    ASSERT_TRUE (writeKnownTestGain (program));

    const auto tricks = velunor::test::projectXmlTricks();
    juce::Array<juce::File> shows;

    for (size_t i = 0; i < tricks.size(); ++i)
    {
        shows.add (home.getChildFile ("shows/Trick " + juce::String ((int) i + 1) + ".rack2"));
        writeCraftedShow (shows.getLast(), tricks[i].second);
    }

    // The first from the command line, the rest by the command that "Open" runs.
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash", shows[0].getFullPathName() })) << program.output().loadFileAsString();

    for (int i = 0; i < shows.size(); ++i)
    {
        SCOPED_TRACE (tricks[(size_t) i].first);
        const auto name = shows[i].getFileNameWithoutExtension();

        if (i > 0)
        {
            // A long limit only as a hang guard: on a loaded two-core machine the 17 MB attribute
            // took over 15 s to arrive and be refused.
            const auto opened = port.send ("LoadProject", TestPortClient::args ({ { "projectPath", shows[i].getFullPathName() } }), 60000);
            EXPECT_TRUE ((bool) opened["success"]) << juce::JSON::toString (opened);
        }

        EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == name; })) << textOf (port, "project-name-label");
        EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");
    }

    // A show whose plug-in states were damaged on disk after they were saved: the plug-in starts
    // from its own state, and the program stays up.
    const auto damaged = home.getChildFile ("shows/Damaged State.rack2");
    writeCraftedShow (damaged, {}, true);
    const auto opened = port.send ("LoadProject", TestPortClient::args ({ { "projectPath", damaged.getFullPathName() } }), 60000);
    EXPECT_TRUE ((bool) opened["success"]) << juce::JSON::toString (opened);
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "Damaged State"; })) << textOf (port, "project-name-label");
    EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");

    const auto log = programLog (program);
    EXPECT_TRUE (log.contains ("open folders stored in the project were not used")) << log;
    EXPECT_TRUE (log.contains ("The stored state of")) << log;
    EXPECT_TRUE (log.contains ("is damaged and was not used")) << log;

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
}

TEST_F (GuiProgramOnJack, AProjectThatCrashedTheWindowManagersStepIsOfferedToSkipItAtTheNextStart)
{
    const auto home = newHome();
    const auto show = home.getChildFile ("shows/Crash Show.rack2");
    writeCraftedShow (show, {});

    for (const auto& [key, skipped] : { std::pair<const char*, bool> { "Return", true }, { "Escape", false } })
    {
        SCOPED_TRACE (key);
        ProgramRun program (home);
        // As a start after a crash during the window manager's step leaves it.
        program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" }, { "APPRUNNING", "1" }, { "PROJECTLOADING", "1" } });
        ASSERT_TRUE (writeKnownTestGain (program));
        juce::XmlElement step ("root");
        step.setAttribute ("lastAction", "PluginWindowManager");
        ASSERT_TRUE (step.writeTo (program.appData().getChildFile ("ProjectLoad.xml")));

        // The question comes while the window is being built, before the test port is up: it is
        // answered on the display, where the question box has the keyboard (Return Yes, Escape No).
        // xdotool may fail after the key went in (the box closes under it, and X reports the
        // window gone): the program's log says when the answer has arrived. Such a failure can
        // leave the key held down on the display, and X's auto-repeat would then answer the
        // next start's question with it: the key is let go.
        TestPortClient port;
        ASSERT_TRUE (program.start ({ port.getOption(), "--nosplash", show.getFullPathName() }));
        ASSERT_TRUE (waitFor ([&] { return programLog (program).contains ("the last load crashed in \"PluginWindowManager\""); }))
            << programLog (program);
        EXPECT_TRUE (waitFor ([&]
                              {
                                  return programLog (program).contains (juce::String ("the step the last load crashed in, was ")
                                                                        + (skipped ? "skipped." : "run again."))
                                      || velunor::test::runXdotool ({ "search", "--name", "Potential problem", "windowfocus", "--sync", "key", key });
                              }));
        EXPECT_TRUE (velunor::test::runXdotool ({ "keyup", key }));
        ASSERT_TRUE (port.acceptConnection (30000) && port.authenticateWithTokenFile (program.appData().getChildFile ("TestPortToken")))
            << programLog (program);

        EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "Crash Show"; }));
        EXPECT_TRUE (programLog (program).contains (juce::String ("\"PluginWindowManager\", the step the last load crashed in, was ")
                                                    + (skipped ? "skipped." : "run again."))) << programLog (program);
        EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");
        EXPECT_FALSE (program.appData().getChildFile ("ProjectLoad.xml").exists()) << "the load went to its end";

        pressKey (port, "ctrl + Q");
        EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
    }
}

TEST_F (GuiProgramOnJack, LinksAndAFifoWhereItsOwnFilesGoAreReplacedAndWhatTheyNamedIsUntouched)
{
    const auto home = newHome();
    ProgramRun program (home);
    const auto show = home.getChildFile ("shows/Link Show.rack2");
    writeCraftedShow (show, {});
    ASSERT_TRUE (writeKnownTestGain (program));

    // The settings the link leads to, a file the step file's link leads to, and a FIFO where
    // the debug log goes (a logger that opened it would wait for a reader for ever).
    const auto elsewhere = home.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    const auto theirSettings = elsewhere.getChildFile ("settings.xml");
    ASSERT_TRUE (program.settingsFile().moveFileTo (theirSettings));
    const auto settingsText = theirSettings.loadFileAsString();
    ASSERT_TRUE (theirSettings.createSymbolicLink (program.settingsFile(), true));

    const auto theirFile = elsewhere.getChildFile ("precious.txt");
    ASSERT_TRUE (theirFile.replaceWithText ("precious"));
    const auto stepFile = program.appData().getChildFile ("ProjectLoad.xml");
    ASSERT_TRUE (theirFile.createSymbolicLink (stepFile, true));

    program.debugLog().getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (program.debugLog().getFullPathName().toRawUTF8(), 0600), 0);

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash", show.getFullPathName() })) << program.output().loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "Link Show"; }));
    EXPECT_EQ (port.send ("PluginCount")["plugincount"].toString(), "1");
    EXPECT_TRUE (program.debugLog().existsAsFile() && ! program.debugLog().isSymbolicLink());

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();

    EXPECT_FALSE (stepFile.isSymbolicLink());
    EXPECT_FALSE (stepFile.exists()) << "written at each step, deleted at the end of the load";
    EXPECT_EQ (theirFile.loadFileAsString(), "precious");
    EXPECT_FALSE (program.settingsFile().isSymbolicLink());
    EXPECT_EQ (program.stored ("APPRUNNING"), "") << "the program's own settings file";
    EXPECT_EQ (theirSettings.loadFileAsString(), settingsText);
}

//==============================================================================
// No file opens the program to the network: a project and a controller file that ask for OSC
// controllers on every interface with remote control on, and for the remote control itself,
// opened in the program; the only outside machine is a network namespace of the test's own.
namespace
{
    struct NetworkExposureSocket
    {
        juce::String address;   // as /proc/net/udp writes it (hexadecimal)
        int port = 0;
    };

    /** The UDP sockets the process holds, with their local addresses. */
    std::vector<NetworkExposureSocket> networkExposureSocketsOf (pid_t pid)
    {
        juce::StringArray inodes;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            char target[256] = {};
            const auto length = readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            const juce::String link (target, (size_t) juce::jmax ((ssize_t) 0, length));

            if (link.startsWith ("socket:["))
                inodes.add (link.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
        }

        std::vector<NetworkExposureSocket> sockets;

        for (auto* table : { "udp", "udp6" })
        {
            juce::StringArray lines;
            lines.addLines (juce::File ("/proc/" + juce::String (pid) + "/net/" + table).loadFileAsString());

            for (int i = 1; i < lines.size(); ++i)
            {
                juce::StringArray fields;
                fields.addTokens (lines[i].trim(), " ", {});
                fields.removeEmptyStrings();

                if (fields.size() > 9 && inodes.contains (fields[9]))
                    sockets.push_back ({ fields[1].upToLastOccurrenceOf (":", false, false),
                                         fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32() });
            }
        }

        return sockets;
    }

    int networkExposureFreePort()
    {
        juce::DatagramSocket probe (false);
        return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : 0;
    }

    /** What a file may ask of an OSC controller's node: every interface, remote control on, the
        outside machine as its host. */
    void askForTheNetwork (juce::ValueTree node, const juce::String& host, int inputPort)
    {
        node.setProperty ("OSCListenAddress", "0.0.0.0", nullptr);
        node.setProperty ("OSCRemoteControl", true, nullptr);
        node.setProperty ("OSChostIp", host, nullptr);
        node.setProperty ("OSCInPort", inputPort, nullptr);
        node.setProperty ("OSCOutPort", 9000, nullptr);
    }

    void askEveryOscControllerForTheNetwork (juce::ValueTree tree, const juce::String& host, int inputPort)
    {
        if (tree["ControllerType"].toString() == "OSC Controller")
            askForTheNetwork (tree, host, inputPort);

        for (auto child : tree)
            askEveryOscControllerForTheNetwork (child, host, inputPort);
    }

    /** The project: an OSC desk and the remote control asking for the network, a cue list that
        takes OSC triggers, three cues. The controller file: another desk asking the same. */
    void writeFilesOpenToTheNetwork (const juce::File& project, const juce::File& controllerFile,
                                     const juce::String& host, int deskPort, int sideDeskPort, int remotePort)
    {
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        UiComponent content (model.get());
        auto& controllers = *model->getControllerManager();
        controllers.addController (std::make_unique<OSCcontroller> (&controllers))->setName ("Desk");

        auto* list = model->getCueListManager()->addCueList();

        for (auto* name : { "Intro", "Verse", "Chorus" })
        {
            auto* cue = new Cue();
            cue->setName (name);
            list->insertCue (cue, -1, true);
        }

        juce::ValueTree root (Project::projectFileType);
        model->getProjectManager()->getProject().writeState (root);
        askEveryOscControllerForTheNetwork (root, host, deskPort);

        auto remote = root.getChildWithName ("GlobalOscController");
        ASSERT_TRUE (remote.isValid());
        remote.setProperty ("enabled", true, nullptr);
        remote.setProperty ("hostIp", host, nullptr);
        remote.setProperty ("inputPort", remotePort, nullptr);

        auto lists = root.getChildWithName ("CueLists");
        ASSERT_EQ (lists.getNumChildren() > 0, true);
        lists.getChild (0).setProperty ("OscActive", true, nullptr);

        project.getParentDirectory().createDirectory();
        ASSERT_TRUE (StoredFileWriter::writeTree (project, root).wasOk());

        OSCcontroller sideDesk (nullptr);
        sideDesk.setName ("Side Desk");
        juce::ValueTree file ("VNController");
        sideDesk.writeState (file);
        askForTheNetwork (file, host, sideDeskPort);
        ASSERT_TRUE (StoredFileWriter::writeTree (controllerFile, file).wasOk());
    }
}

TEST_F (GuiProgramOnJack, AProjectAndAControllerFileAskingForEveryInterfaceAndRemoteControlOpenNothingBeyondLoopback)
{
    velunor::test::TestNetworkNamespace outside;

    if (! outside.isReady())
        GTEST_SKIP() << "no network namespace of the test's own: " << outside.getError();

    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    const auto show = home.getChildFile ("shows/Open Show.rack2");
    const auto controllerFile = home.getChildFile ("shows/Open Desk.ctrl2");
    const auto deskPort = networkExposureFreePort(), sideDeskPort = networkExposureFreePort(), remotePort = networkExposureFreePort();
    writeFilesOpenToTheNetwork (show, controllerFile, outside.getPeerAddress(), deskPort, sideDeskPort, remotePort);
    ASSERT_FALSE (HasFatalFailure());

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
    const auto opened = port.send ("LoadProject", TestPortClient::args ({ { "projectPath", show.getFullPathName() } }));
    ASSERT_TRUE ((bool) opened["success"]) << juce::JSON::toString (opened) << "\n" << program.output().loadFileAsString();
    const auto loaded = port.send ("LoadControllerFile", TestPortClient::args ({ { "path", controllerFile.getFullPathName() } }));
    ASSERT_TRUE ((bool) loaded["success"]) << juce::JSON::toString (loaded);
    const auto nextBefore = textOf (port, "next-cue-label");
    const auto activeBefore = textOf (port, "active-cue-label");
    const auto tempoBefore = textOf (port, "tempo-label");

    // Every port the files name is open, on loopback alone; whatever else the program holds
    // (the senders' sockets) is listed.
    const auto sockets = networkExposureSocketsOf (program.runner.getPid());
    juce::StringArray listing;

    for (auto& socket : sockets)
        listing.add (socket.address + ":" + juce::String (socket.port));

    std::cout << "[ measure  ] the program's UDP sockets: " << listing.joinIntoString (" ") << std::endl;

    for (const auto asked : { deskPort, sideDeskPort, remotePort })
    {
        SCOPED_TRACE (asked);
        juce::StringArray addresses;

        for (auto& socket : sockets)
            if (socket.port == asked)
                addresses.add (socket.address);

        EXPECT_EQ (addresses, juce::StringArray ("0100007F")) << "bound to 127.0.0.1 alone";
    }

    // From the outside machine, to every port the program holds at this machine's address
    // there: program commands (Exit among them), cue commands, the tempo, a new snapshot.
    ASSERT_TRUE (outside.runInside ([&]
    {
        for (auto& socket : sockets)
        {
            juce::OSCSender desk;

            if (! desk.connect (outside.getHostAddress(), socket.port))
                continue;

            desk.send (juce::OSCMessage ("/Command/General/Exit"));
            desk.send (juce::OSCMessage ("/Cue/Recall"));
            desk.send (juce::OSCMessage ("/Cue/Recall", juce::String ("Verse")));
            desk.send (juce::OSCMessage ("/Transport/Tempo", 77.0f));
            desk.send (juce::OSCMessage ("/GlobalSnapshots/Add", juce::String ("From outside")));
        }
    }));

    // Nothing to wait for: nothing is to happen. A second and a half covers the way through
    // any socket and the message thread many times over.
    juce::Thread::sleep (1500);
    EXPECT_TRUE (program.runner.isRunning()) << "Exit did not act";
    EXPECT_EQ (textOf (port, "active-cue-label"), activeBefore) << "no cue fired";
    EXPECT_EQ (textOf (port, "next-cue-label"), nextBefore);
    EXPECT_EQ (textOf (port, "tempo-label"), tempoBefore);

    // The user lets the desk through to the remote control in the program: it still hears its
    // host alone, on loopback, so the outside machine still reaches nothing.
    EXPECT_TRUE ((bool) port.send ("OscControllerRemoteControl", TestPortClient::args ({ { "name", "Desk" }, { "value", "true" } }))["success"]);
    ASSERT_TRUE (outside.runInside ([&]
    {
        juce::OSCSender desk;
        ASSERT_TRUE (desk.connect (outside.getHostAddress(), deskPort));
        desk.send (juce::OSCMessage ("/Command/General/Exit"));
    }));
    juce::Thread::sleep (1000);
    EXPECT_TRUE (program.runner.isRunning());

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0);
}

//==============================================================================
namespace
{
    /** The names on the view-set bar, left to right. */
    juce::StringArray viewSetButtons (TestPortClient& port)
    {
        juce::StringArray names;

        for (int i = 0; exists (port, "view-set-button-" + juce::String (i)); ++i)
            names.add (textOf (port, "view-set-button-" + juce::String (i)));

        return names;
    }

    bool runCommand (TestPortClient& port, int commandId)
    {
        return (bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", juce::String::toHexString (commandId) } }))["success"];
    }

    /** The next file chooser answers with the file, as if the user had picked or typed it. */
    bool chooseNext (TestPortClient& port, const juce::File& file)
    {
        return (bool) port.send ("ChooseFile", TestPortClient::args ({ { "path", file.getFullPathName() } }))["success"];
    }
}

TEST_F (GuiProgramOnJack, TwoShowsKeepTheirOwnViewSetsAndAShowSavedAsShowIsFoundByOpen)
{
    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered });
    const auto shows = home.getChildFile ("shows");
    ASSERT_TRUE (shows.createDirectory());
    const auto festival = shows.getChildFile ("Festival.rack2");

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "view-set-button-0"); }));
    const auto addViewSet = (int) PluginWindowManager::addViewSetCommand;

    const auto showsViewSets = [&] (const juce::StringArray& expected)
    {
        const auto matches = waitFor ([&] { return viewSetButtons (port) == expected; });
        EXPECT_TRUE (matches) << viewSetButtons (port).joinIntoString (", ") << " instead of " << expected.joinIntoString (", ");
        return matches;
    };

    // "Festival": three view sets, saved through the chooser.
    ASSERT_TRUE (runCommand (port, addViewSet));
    ASSERT_TRUE (runCommand (port, addViewSet));
    ASSERT_TRUE (showsViewSets ({ "View Set 1", "View Set 2", "View Set 3" }));
    ASSERT_TRUE (chooseNext (port, festival));
    ASSERT_TRUE (runCommand (port, CommandIDs::saveProject));
    ASSERT_TRUE (festival.existsAsFile());

    // New Project: unchanged since the save, so nothing is asked; one set of its own.
    ASSERT_TRUE (runCommand (port, CommandIDs::newProject));
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "No Project"; }));
    EXPECT_TRUE (showsViewSets ({ "View Set 1" }));

    // A second show with two sets, typed as "show" in the save chooser.
    ASSERT_TRUE (runCommand (port, addViewSet));
    ASSERT_TRUE (showsViewSets ({ "View Set 1", "View Set 2" }));
    EXPECT_TRUE (chooseNext (port, shows.getChildFile ("show")));
    ASSERT_TRUE (runCommand (port, CommandIDs::saveProject));
    EXPECT_FALSE (shows.getChildFile ("show").exists());
    const auto show = shows.getChildFile ("show.rack2");
    ASSERT_TRUE (show.existsAsFile());
    EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "show"; }));

    // "Open" lists "*.rack2" only: "show" is among them.
    juce::Array<juce::File> listed;
    shows.findChildFiles (listed, juce::File::findFiles, false, "*.rack2");
    EXPECT_TRUE (listed.contains (show));

    // Each show opened in turn has its own sets, also after saving and opening it again.
    struct Step { const char* what; juce::File file; bool saveFirst; const char* name; juce::StringArray viewSets; };
    const Step steps[] = {
        { "Festival over show",        festival, false, "Festival", { "View Set 1", "View Set 2", "View Set 3" } },
        { "show over Festival",        show,     false, "show",     { "View Set 1", "View Set 2" } },
        { "show saved and reopened",   show,     true,  "show",     { "View Set 1", "View Set 2" } },
        { "Festival again",           festival, false, "Festival", { "View Set 1", "View Set 2", "View Set 3" } },
        { "Festival saved and opened", festival, true,  "Festival", { "View Set 1", "View Set 2", "View Set 3" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.saveFirst)
        {
            ASSERT_TRUE (runCommand (port, CommandIDs::saveProject));
        }

        ASSERT_TRUE (chooseNext (port, step.file));
        ASSERT_TRUE (runCommand (port, CommandIDs::openProject));
        EXPECT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == step.name; }));
        showsViewSets (step.viewSets);
    }

    const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", "main-window" } }));
    juce::MemoryOutputStream png;
    ASSERT_TRUE ((bool) shot["success"]);
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, shot["image"].toString()));
    velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("program-festival-view-sets.png").replaceWithData (png.getData(), png.getDataSize());

    // Nothing was edited since the last open: quitting asks nothing.
    EXPECT_TRUE ((bool) pressKey (port, "ctrl + Q")["key-used"]);
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << program.output().loadFileAsString();
}

//==============================================================================
// A damaged or hostile project through the real program: what it cannot take is left out and
// said once per load; the rest of the show is there.
namespace
{
    /** The show of writeShowWithControllerMap with, beside it, everything a project can hold too
        much of: 10000 MIDI input and 10000 output devices (all asking for one id), 10000
        controllers, a second map of 10000 assignments, active-channel sets of 8 MiB each and
        2000 more chains. */
    void writeHostileShow (const juce::File& file)
    {
        writeShowWithControllerMap (file);
        juce::String error;
        auto root = StoredFileReader::readTree (file, error);
        ASSERT_TRUE (root.isValid()) << error;

        auto hardware = root.getChildWithName ("AudioMidiHardware");
        auto midi = hardware.getOrCreateChildWithName ("MidiDevices", nullptr);
        auto inputs = midi.getOrCreateChildWithName ("MidiInputDevices", nullptr);
        auto outputs = midi.getOrCreateChildWithName ("MidiOutputDevices", nullptr);

        for (int i = 0; i < 10000; ++i)
        {
            inputs.appendChild (juce::ValueTree ("InputDevice", { { "ID", 10 }, { "HWname", "No Device" }, { "HWindex", -1 },
                                                                  { "UserLabel", "In " + juce::String (i) }, { "ThruDeviceId", 64 },
                                                                  { "Enabled", true } }), nullptr);
            outputs.appendChild (juce::ValueTree ("OutputDevice", { { "ID", 64 }, { "HWname", "No Device" }, { "HWindex", -1 },
                                                                    { "UserLabel", "Out " + juce::String (i) }, { "Enabled", true } }), nullptr);
        }

        juce::MemoryBlock mask (8 * 1024 * 1024);
        mask.fillWith (0xff);
        auto device = hardware.getOrCreateChildWithName ("IOdeviceProperties", nullptr);
        device.setProperty ("ActiveInputChannels", mask, nullptr);
        device.setProperty ("ActiveOutputChannels", mask, nullptr);

        auto controllers = root.getChildWithName ("HardwareControllers");
        auto controllerList = controllers.getChildWithName ("HardwareControllers");
        const auto desk = controllerList.getChild (0).createCopy();

        for (int i = 0; i < 10000; ++i)
        {
            auto copy = desk.createCopy();
            copy.setProperty ("uID", 5000000 + i, nullptr);
            controllerList.appendChild (copy, nullptr);
        }

        auto maps = controllers.getChildWithName ("HardwareCtrlMaps");
        auto huge = maps.getChild (0).createCopy();
        huge.setProperty ("mapId", (juce::int64) 77, nullptr);
        auto assignments = huge.getChildWithName ("Assignments");
        const auto entry = assignments.getChild (0).createCopy();
        assignments.removeAllChildren (nullptr);

        for (int i = 0; i < 10000; ++i)
        {
            auto copy = entry.createCopy();
            copy.setProperty ("ParameterId", 100000 + i, nullptr);
            assignments.appendChild (copy, nullptr);
        }

        maps.appendChild (huge, nullptr);

        auto chains = root.getChildWithName ("Chains");
        const auto band = chains.getChild (0).createCopy();

        for (int i = 0; i < 2000; ++i)
            chains.appendChild (band.createCopy(), nullptr);

        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }

    /** "KeyCommands.xml" with 20000 keys for one command. */
    void writeHostileKeyCommands (const juce::File& file)
    {
        juce::XmlElement root ("KEYMAPPINGS");
        root.setAttribute ("basedOnDefaults", true);

        for (int i = 0; i < 20000; ++i)
        {
            auto* mapping = root.createNewChildElement ("MAPPING");
            mapping->setAttribute ("commandId", juce::String::toHexString ((int) CommandIDs::keyboardShortcuts));
            mapping->setAttribute ("key", "ctrl + #" + juce::String::toHexString (0x10000 + i));
        }

        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (root.writeTo (file));
    }

}

TEST_F (GuiProgramOnJack, AHostileProjectAndKeyFileLoadWithinTheLimitsSayOnceWhatWasLeftOutAndKeepTheShow)
{
    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    const auto show = home.getChildFile ("shows/Hostile.rack2");
    writeHostileShow (show);
    writeHostileKeyCommands (program.appData().getChildFile ("KeyCommands.xml"));

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash", show.getFullPathName() })) << program.output().loadFileAsString();

    // A long limit only as a hang guard: the load itself takes about a second.
    ASSERT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "Hostile"; }, 120000))
        << textOf (port, "project-name-label");

    const auto log = [&] { return program.output().loadFileAsString() + program.debugLog().loadFileAsString(); };
    ASSERT_TRUE (waitFor ([&] { return log().contains ("Project: loaded with parts left out"); }));
    const auto text = log();

    for (const auto* cut : { "10000 MIDI input devices are stored; the first 512 were loaded",
                             "10000 MIDI output devices are stored; the first 512 were loaded",
                             "9745 controllers beyond the limit of 256",
                             "controller assignments beyond the limit of 8192",
                             "19968 keys beyond 32 for one command",
                             "1745 signal chains beyond the limit of 256" })
        EXPECT_TRUE (text.contains (cut)) << cut;

    // The show is there: its map (active) with its two assignments, its chain patched.
    EXPECT_EQ (port.send ("ControllerMap")["mapcount"].toString(), "2");
    EXPECT_TRUE ((bool) port.send ("ChainPatch", TestPortClient::args ({ { "type", "hw-input" }, { "chainnr", 0 }, { "action", "add" }, { "sourceCh", 0 } }))["success"]);

    // Opened again through the project manager.
    const auto opened = port.send ("LoadProject", TestPortClient::args ({ { "projectPath", show.getFullPathName() } }));
    EXPECT_TRUE ((bool) opened["success"]);
    EXPECT_EQ (port.send ("ControllerMap")["mapcount"].toString(), "2");

    // The message boxes stay open (their buttons are not reached through the port yet).
    program.runner.sendSignal (SIGKILL);
    program.runner.waitForExit (10000);
}

TEST_F (GuiProgramOnJack, UnderTheTestPortTheMidiDevicesOpenTestPortsThatTheClientPlaysIntoAndReads)
{
    // A show whose input device "Desk" sends thru to its output device "Synth", on the ports the
    // program names under the test port.
    const auto home = newHome();
    ProgramRun program (home);
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    const auto show = home.getChildFile ("shows/Midi.rack2");
    writeShowWithControllerMap (show);
    {
        juce::String error;
        auto root = StoredFileReader::readTree (show, error);
        ASSERT_TRUE (root.isValid()) << error;
        auto midi = root.getChildWithName ("AudioMidiHardware").getOrCreateChildWithName ("MidiDevices", nullptr);
        midi.getOrCreateChildWithName ("MidiInputDevices", nullptr)
            .appendChild (juce::ValueTree ("InputDevice", { { "ID", 10 }, { "HWname", "Velunor Test In 1" }, { "HWindex", 0 },
                                                            { "UserLabel", "Desk" }, { "ThruDeviceId", 64 }, { "Enabled", true } }), nullptr);
        midi.getOrCreateChildWithName ("MidiOutputDevices", nullptr)
            .appendChild (juce::ValueTree ("OutputDevice", { { "ID", 64 }, { "HWname", "Velunor Test Out 1" }, { "HWindex", 0 },
                                                             { "UserLabel", "Synth" }, { "Enabled", true } }), nullptr);
        ASSERT_TRUE (StoredFileWriter::writeTree (show, root).wasOk());
    }

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash", show.getFullPathName() })) << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return textOf (port, "project-name-label") == "Midi"; }));

    const auto read = [&] { return juce::JSON::toString (port.send ("ReadTestMidi", TestPortClient::args ({ { "port", "Velunor Test Out 1" } }))["messages"], true); };
    EXPECT_EQ (read(), "[]");

    const auto played = port.send ("PlayTestMidi", TestPortClient::args ({ { "port", "Velunor Test In 1" }, { "bytes", "90 3C 7F; F0 7E 7F 09 01 F7" } }));
    ASSERT_TRUE ((bool) played["success"]) << juce::JSON::toString (played);
    EXPECT_EQ ((int) played["delivered"], 2);
    EXPECT_TRUE (waitFor ([&] { return read() == "[\"90 3C 7F\", \"F0 7E 7F 09 01 F7\"]"; })) << read();

    const auto nobody = port.send ("PlayTestMidi", TestPortClient::args ({ { "port", "Velunor Test In 2" }, { "bytes", "90 3C 7F" } }));
    EXPECT_FALSE ((bool) nobody["success"]) << "no device opened the second input";

    program.runner.sendSignal (SIGKILL);
    program.runner.waitForExit (10000);
}

//==============================================================================
// Plug-in windows of the running program: real editors in header-and-editor window pairs.
namespace
{
    juce::Rectangle<int> programBoundsOf (TestPortClient& port, const juce::String& id)
    {
        const auto parts = juce::StringArray::fromTokens (port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["screen-bounds"].toString(), " ", {});
        return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue())
                                 : juce::Rectangle<int>();
    }

    bool programShows (TestPortClient& port, const juce::String& id)
    {
        return (bool) port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["showing"];
    }

    /** The whole screen into the pictures folder: the editors are the plug-ins' own X windows,
        which a picture of a component of the program leaves out. */
    bool saveProgramScreen (const juce::String& name)
    {
        juce::ChildProcess capture;
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name + ".png");
        return capture.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() })
               && capture.waitForProcessToFinish (10000) && file.existsAsFile();
    }

    /** A plug-in loaded through the test port, with its window pair's component ids. */
    struct ProgramPluginWindow
    {
        ProgramPluginWindow (TestPortClient& port, const juce::String& name)
        {
            const auto loaded = port.send ("LoadPlugin", TestPortClient::args ({ { "pluginName", name } }));
            id = loaded["processorId"].toString();
            header = "plugin-header-window-" + id;
            editor = "plugin-editor-window-" + id;
        }

        juce::String id, header, editor;
    };
}

class GuiProgramPluginWindowsOnJack : public GuiProgramOnJack {};

TEST_F (GuiProgramPluginWindowsOnJack, ThreeEditorsInPairsFollowTheirBarSelectOnAClickAndHideOnCtrlT)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    juce::VST3PluginFormat vst3;
    juce::VSTPluginFormat vst;
    const auto types = velunor::test::writeKnownPluginsFile ({ { &vst3, velunor::test::TestPlugins::testGain() },
                                                               { &vst, velunor::test::TestPlugins::dpfThreeBandEq() },
                                                               { &vst, juce::File ("/usr/lib/vst/lsp-plugins/comp-delay-mono.so") } },
                                                             program.appData());
    ASSERT_EQ (types.size(), 3);

    // LSP's plug-ins show an update notice over everything once per installed version, unless
    // their configuration in the home folder names that version as seen.
    const auto lspConfig = program.home.getChildFile (".config/lsp-plugins/lsp-plugins.cfg");
    ASSERT_TRUE (lspConfig.getParentDirectory().createDirectory());
    ASSERT_TRUE (lspConfig.replaceWithText ("lsp_plugins_version = \"1.2.5\"\n"));

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window"); }));

    // Each new plug-in opens its pair half a second after it came.
    std::vector<ProgramPluginWindow> plugins;

    for (const auto& type : types)
    {
        const auto name = type.descriptiveName;
        plugins.emplace_back (port, name);
        ASSERT_TRUE (plugins.back().id.isNotEmpty()) << name;
        ASSERT_TRUE (waitFor ([&] { return programShows (port, plugins.back().header) && programShows (port, plugins.back().editor); }))
            << name << "\n" << programLog (program);
    }

    const auto pairTogether = [&] (const ProgramPluginWindow& p)
    {
        const auto header = programBoundsOf (port, p.header), editor = programBoundsOf (port, p.editor);
        return editor.getPosition() == header.getBottomLeft() + juce::Point<int> (1, 0);
    };

    for (const auto& p : plugins)
        EXPECT_TRUE (pairTogether (p)) << p.id << ": " << programBoundsOf (port, p.header).toString() << " / " << programBoundsOf (port, p.editor).toString();

    // The pairs apart, each dragged by its bar with the real pointer (the last opened lies on
    // top): the editor follows, 1 px right and just below the bar, and the dragged plug-in is
    // selected.
    for (size_t i = plugins.size(); i-- > 0;)
    {
        const auto& p = plugins[i];
        const auto header = programBoundsOf (port, p.header);
        const auto grip = header.getPosition() + juce::Point<int> (40, 26);
        const auto target = juce::Point<int> (40 + 600 * (int) (i % 2), 60 + 420 * (int) (i / 2));
        ASSERT_TRUE (velunor::test::dragPointer (grip, grip + (target - header.getPosition()), 12)) << p.id;
        EXPECT_TRUE (waitFor ([&] { return programBoundsOf (port, p.header).getPosition() == target && pairTogether (p); }))
            << p.id << ": " << programBoundsOf (port, p.header).toString() << " / " << programBoundsOf (port, p.editor).toString();
        EXPECT_TRUE (waitFor ([&] { return port.send ("SelectedProcessor")["processorId"].toString() == p.id; })) << p.id;
    }

    juce::Thread::sleep (500); // the editors draw themselves
    EXPECT_TRUE (saveProgramScreen ("program-plugin-window-pairs"));

    // Ctrl+T typed into the DPF editor, which leaves the key unused, hides every window of the
    // view set (the fixture's editor, once it has taken the X focus, would keep the key).
    ASSERT_TRUE (velunor::test::clickPointerAt (programBoundsOf (port, plugins[1].editor).getCentre()));
    ASSERT_TRUE (velunor::test::runXdotool ({ "key", "ctrl+t" }));
    EXPECT_TRUE (waitFor ([&]
                          {
                              for (const auto& p : plugins)
                                  if (programShows (port, p.header) || programShows (port, p.editor))
                                      return false;
                              return true;
                          }));

    // Shown again; a click into the fixture's editor selects its plug-in.
    pressKey (port, "ctrl + T");
    ASSERT_TRUE (waitFor ([&] { return programShows (port, plugins[0].header) && programShows (port, plugins[0].editor); }));
    const auto& gain = plugins[0];
    ASSERT_TRUE (velunor::test::clickPointerAt (programBoundsOf (port, gain.editor).getCentre()));
    EXPECT_TRUE (waitFor ([&] { return port.send ("SelectedProcessor")["processorId"].toString() == gain.id; }))
        << port.send ("SelectedProcessor")["processorId"].toString();

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << programLog (program);
}

TEST_F (GuiProgramPluginWindowsOnJack, APluginWithoutEditorGetsAnEmptyWindowUnderItsBar)
{
    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    juce::VST3PluginFormat vst3;
    ASSERT_TRUE (velunor::test::writeKnownPluginsFile (vst3, { velunor::test::TestPlugins::testNoEditor() }, program.appData()).isNotEmpty());

    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash" })) << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window"); }));

    const ProgramPluginWindow plugin (port, "Velunor Test Gain");
    ASSERT_TRUE (plugin.id.isNotEmpty());
    ASSERT_TRUE (waitFor ([&] { return programShows (port, plugin.header) && programShows (port, plugin.editor); })) << programLog (program);
    EXPECT_EQ (programBoundsOf (port, plugin.header).getWidth(), 401);
    EXPECT_EQ (programBoundsOf (port, plugin.header).getHeight(), 33);
    EXPECT_EQ (programBoundsOf (port, plugin.editor).getWidth(), 400);
    EXPECT_EQ (programBoundsOf (port, plugin.editor).getHeight(), 300);

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << programLog (program);
}

namespace
{
    /** The window ids a property of a display's root window lists (after its "#"). */
    juce::StringArray rootWindowList (const juce::String& display, const char* property)
    {
        juce::ChildProcess xprop;

        if (! xprop.start (juce::StringArray { "xprop", "-display", display, "-root", property }))
            return {};

        auto ids = juce::StringArray::fromTokens (xprop.readAllProcessOutput().fromFirstOccurrenceOf ("#", false, false), ",", {});
        ids.trim();
        ids.removeEmptyStrings();
        return ids;
    }

    /** A window's screen area as xwininfo gives it (empty when it has none). */
    juce::Rectangle<int> windowArea (const juce::String& display, const juce::String& id)
    {
        juce::ChildProcess info;

        if (! info.start (juce::StringArray { "xwininfo", "-display", display, "-id", id }))
            return {};

        const auto text = info.readAllProcessOutput();
        const auto field = [&text] (const char* name) { return text.fromFirstOccurrenceOf (name, false, false).trim().getIntValue(); };
        return { field ("Absolute upper-left X:"), field ("Absolute upper-left Y:"), field ("Width:"), field ("Height:") };
    }

    /** The screen areas of a display's client windows in the window manager's stacking order,
        bottom first (_NET_CLIENT_LIST_STACKING). */
    juce::Array<juce::Rectangle<int>> stackedWindowAreas (const juce::String& display)
    {
        juce::Array<juce::Rectangle<int>> areas;

        for (const auto& id : rootWindowList (display, "_NET_CLIENT_LIST_STACKING"))
            areas.add (windowArea (display, id));

        return areas;
    }

    /** The screen area of the window the window manager has made active (_NET_ACTIVE_WINDOW). */
    juce::Rectangle<int> activeWindowArea (const juce::String& display)
    {
        const auto ids = rootWindowList (display, "_NET_ACTIVE_WINDOW");
        return ids.isEmpty() ? juce::Rectangle<int>() : windowArea (display, ids[0]);
    }
}

// On a display with a window manager (openbox), as on a user's desktop: "Send all to back" puts
// the main window above every plug-in window, "Send all to front" every plug-in window above it.
TEST_F (GuiProgramPluginWindowsOnJack, SendAllToBackAndToFrontRestackThePairsAroundTheMainWindow)
{
    velunor::test::ExtraDisplay display (1280, 800);
    ASSERT_TRUE (display.isRunning());

    velunor::test::ChildProcessRunner windowManager;
    const auto home = newHome();
    ASSERT_TRUE (windowManager.start ({ "openbox", "--sm-disable" }, { "DISPLAY=" + display.getName(), "HOME=" + home.getFullPathName() },
                                      home.getChildFile ("openbox-output.txt")));
    ASSERT_TRUE (waitFor ([&]
                          {
                              juce::ChildProcess check;
                              return check.start (juce::StringArray { "xprop", "-display", display.getName(), "-root", "_NET_SUPPORTING_WM_CHECK" })
                                     && check.readAllProcessOutput().contains ("window id");
                          }));

    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    juce::VST3PluginFormat vst3;
    juce::VSTPluginFormat vst;
    const auto types = velunor::test::writeKnownPluginsFile ({ { &vst3, velunor::test::TestPlugins::testGain() },
                                                               { &vst, velunor::test::TestPlugins::dpfThreeBandEq() } },
                                                             program.appData());
    ASSERT_EQ (types.size(), 2);

    TestPortClient port;
    ASSERT_TRUE (program.start ({ port.getOption(), "--nosplash" }, { "DISPLAY=" + display.getName() }));
    ASSERT_TRUE (port.acceptConnection (30000) && port.authenticateWithTokenFile (program.appData().getChildFile ("TestPortToken")))
        << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window"); }));

    std::vector<ProgramPluginWindow> plugins;

    for (const auto& type : types)
    {
        plugins.emplace_back (port, type.descriptiveName);
        ASSERT_TRUE (plugins.back().id.isNotEmpty()) << type.descriptiveName;
        ASSERT_TRUE (waitFor ([&] { return programShows (port, plugins.back().header) && programShows (port, plugins.back().editor); }))
            << type.descriptiveName << "\n" << programLog (program);
    }

    // Where a window of the program stands in the stacking order (-1: not found).
    const auto stackPlace = [&] (const juce::String& componentId)
    {
        const auto bounds = programBoundsOf (port, componentId);
        return stackedWindowAreas (display.getName()).indexOf (bounds);
    };

    const auto describe = [&]
    {
        juce::String text;
        for (auto area : stackedWindowAreas (display.getName()))
            text << area.toString() << " | ";
        text << "\nactive " << activeWindowArea (display.getName()).toString();
        text << "\nmain " << programBoundsOf (port, "main-window").toString();
        for (const auto& p : plugins)
            text << "\n" << p.id << " " << programBoundsOf (port, p.header).toString() << " / " << programBoundsOf (port, p.editor).toString();
        return text;
    };

    ASSERT_TRUE (waitFor ([&] { return stackPlace ("main-window") >= 0; })) << describe();

    const auto mainWindowIs = [&] (bool above)
    {
        const auto mainPlace = stackPlace ("main-window");

        for (const auto& p : plugins)
            for (const auto& id : { p.header, p.editor })
                if (const auto place = stackPlace (id); place < 0 || (place < mainPlace) != above)
                    return false;

        return true;
    };

    const auto command = [&] (int commandId)
    {
        return (bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", juce::String::toHexString (commandId) } }))["success"];
    };

    EXPECT_TRUE (mainWindowIs (false)) << describe();

    // The pointer rests in a corner, as it would on the menu that gives the command: the DPF
    // editor takes the X focus when the pointer enters it, and a focused editor raises its pair
    // (the windows open in the middle of the screen, where the pointer starts).
    {
        velunor::test::ChildProcessRunner pointer;
        ASSERT_TRUE (pointer.start ({ "xdotool", "mousemove", "2", "2" }, { "DISPLAY=" + display.getName() },
                                    home.getChildFile ("xdotool-output.txt")));
        ASSERT_EQ (pointer.waitForExit (10000), 0);
    }

    ASSERT_TRUE (command (PluginWindowManager::sendAllToBackCommand));
    EXPECT_TRUE (waitFor ([&] { return mainWindowIs (true); }, 15000)) << describe();

    ASSERT_TRUE (command (PluginWindowManager::bringAllToFrontCommand));
    EXPECT_TRUE (waitFor ([&] { return mainWindowIs (false); }, 15000)) << describe();

    // The key goes where the window manager put the focus, a plug-in window's bar or editor
    // among them: both pass the program's shortcuts on.
    EXPECT_TRUE ((bool) pressKey (port, "ctrl + Q")["key-used"]);
    const auto code = program.runner.waitForExit (20000);

    if (code == -1 && juce::File ("/usr/bin/gdb").existsAsFile())
    {
        juce::ChildProcess gdb;

        if (gdb.start (juce::StringArray { "/usr/bin/gdb", "-p", juce::String (program.runner.getPid()), "-batch", "-nx",
                                           "-ex", "thread apply all bt 30" }))
            std::cout << "---- the program's threads ----\n" << gdb.readAllProcessOutput() << std::endl;
    }

    EXPECT_EQ (code, 0) << programLog (program);
    windowManager.stop();
}

//==============================================================================
// Floating windows and the keyboard on a desktop with a window manager (openbox), as a user
// meets them: the real pointer and keys on the program's own display.
namespace
{
    /** A command run on the display with its output (xdotool, xprop, import). */
    juce::String runOnDisplay (const juce::String& display, const juce::StringArray& command, bool* ok = nullptr)
    {
        juce::ChildProcess process;
        juce::StringArray args { "env", "DISPLAY=" + display };
        args.addArray (command);
        auto started = process.start (args);
        const auto output = started ? process.readAllProcessOutput() : juce::String();
        started = started && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;

        if (ok != nullptr)
            *ok = started;

        return output;
    }

    bool xdotoolOn (const juce::String& display, const juce::StringArray& args)
    {
        juce::StringArray command ("xdotool");
        command.addArray (args);
        bool ok = false;
        runOnDisplay (display, command, &ok);
        return ok;
    }

    /** Clicks at a screen point with the real pointer (a move first, so that the window there
        sees the pointer arrive) and lets the click reach the program. */
    bool clickOn (const juce::String& display, juce::Point<int> at, int button = 1)
    {
        const auto ok = xdotoolOn (display, { "mousemove", juce::String (at.x), juce::String (at.y) })
                     && xdotoolOn (display, { "click", juce::String (button) });
        juce::Thread::sleep (150);   // the click's way to the other process: the test then waits for what it does
        return ok;
    }

    /** Waits until the window of that title has the display's keyboard. */
    bool waitForKeyboardOnDisplay (const juce::String& display, const juce::String& title)
    {
        return waitFor ([&] { return runOnDisplay (display, { "xdotool", "getwindowfocus", "getwindowname" }).trim() == title; }, 10000);
    }

    /** The whole screen of the display into the pictures folder. */
    bool saveDisplayPicture (const juce::String& display, const juce::String& name)
    {
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name + ".png");
        bool ok = false;
        runOnDisplay (display, { "import", "-window", "root", file.getFullPathName() }, &ok);
        return ok && file.existsAsFile();
    }

    juce::Point<int> programCentreOf (TestPortClient& port, const juce::String& id)
    {
        return programBoundsOf (port, id).getCentre();
    }
}

TEST_F (GuiProgramPluginWindowsOnJack, EditorsAndCueListWindowsStayAboveTheMainWindowAndNamePromptsTakeWhatIsTyped)
{
    velunor::test::ExtraDisplay display (1920, 1080);
    ASSERT_TRUE (display.isRunning());
    const auto screen = display.getName();

    velunor::test::ChildProcessRunner windowManager;
    const auto wmHome = newHome();
    ASSERT_TRUE (windowManager.start ({ "openbox", "--sm-disable" }, { "DISPLAY=" + screen, "HOME=" + wmHome.getFullPathName() },
                                      wmHome.getChildFile ("openbox-output.txt")));
    ASSERT_TRUE (waitFor ([&] { return runOnDisplay (screen, { "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); }));

    ProgramRun program (newHome());
    program.presetSettings ({ imagesAnswered, { "ShowSaveDialogOnClose", "0" } });
    juce::VSTPluginFormat vst;
    ASSERT_TRUE (velunor::test::writeKnownPluginsFile (vst, { velunor::test::TestPlugins::dpfThreeBandEq() }, program.appData()).isNotEmpty());

    TestPortClient port;
    ASSERT_TRUE (program.start ({ port.getOption(), "--nosplash" }, { "DISPLAY=" + screen }));
    ASSERT_TRUE (port.acceptConnection (30000) && port.authenticateWithTokenFile (program.appData().getChildFile ("TestPortToken")))
        << program.output().loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return exists (port, "main-window") && programShows (port, "main-window"); }));

    // The EQ's window pair opens; it is dragged by its bar down to the bottom left of the chain
    // view, clear of the side panels.
    const ProgramPluginWindow eq (port, "3 Band EQ");
    ASSERT_TRUE (eq.id.isNotEmpty());
    ASSERT_TRUE (waitFor ([&] { return programShows (port, eq.header) && programShows (port, eq.editor); })) << programLog (program);
    {
        const auto grip = programBoundsOf (port, eq.header).getPosition() + juce::Point<int> (40, 24);
        ASSERT_TRUE (xdotoolOn (screen, { "mousemove", juce::String (grip.x), juce::String (grip.y), "mousedown", "1" }));
        for (int step = 1; step <= 10; ++step)
        {
            const auto at = grip + (juce::Point<int> (470, 620) - grip) * step / 10;
            ASSERT_TRUE (xdotoolOn (screen, { "mousemove", juce::String (at.x), juce::String (at.y) }));
            juce::Thread::sleep (40);
        }
        ASSERT_TRUE (xdotoolOn (screen, { "mouseup", "1" }));
        ASSERT_TRUE (waitFor ([&] { return programBoundsOf (port, eq.header).getY() > 500; })) << programBoundsOf (port, eq.header).toString();
    }

    // Where each window stands in the window manager's stacking order (-1: not found).
    const auto stackPlace = [&] (const juce::String& id) { return stackedWindowAreas (screen).indexOf (programBoundsOf (port, id)); };

    juce::StringArray floating { eq.header, eq.editor };
    const auto describe = [&]
    {
        juce::String text;
        for (auto area : stackedWindowAreas (screen))
            text << area.toString() << " | ";
        text << "\nmain " << programBoundsOf (port, "main-window").toString();
        for (const auto& id : floating)
            text << "\n" << id << " " << programBoundsOf (port, id).toString();
        return text;
    };

    const auto floatingAboveMain = [&]
    {
        const auto main = stackPlace ("main-window");

        for (const auto& id : floating)
            if (const auto place = stackPlace (id); main < 0 || place <= main)
                return false;

        return true;
    };

    // Above the main window, and still there a while later: nothing sends them back by itself.
    const auto staysAbove = [&] (const juce::String& when)
    {
        EXPECT_TRUE (waitFor (floatingAboveMain)) << when << "\n" << describe();

        for (int i = 0; i < 6; ++i)
        {
            juce::Thread::sleep (250);
            EXPECT_TRUE (floatingAboveMain()) << when << ", " << (i + 1) * 250 << " ms later\n" << describe();
        }

        EXPECT_TRUE (saveDisplayPicture (screen, "program-floating-windows-" + when));
    };

    staysAbove ("opened");

    // The first "+" under Cue Lists shows its list's window.
    ASSERT_TRUE (clickOn (screen, programCentreOf (port, "cue-list-createbutton")));
    ASSERT_TRUE (waitFor ([&] { return programShows (port, "cue-list-window"); })) << "the new list's window never showed";
    floating.add ("cue-list-window");
    staysAbove ("first-cue-list");

    // A click into the chain view, where no floating window stands.
    const auto chains = programBoundsOf (port, "chain-view");
    const auto cueList = programBoundsOf (port, "cue-list-window");
    const juce::Point<int> free (juce::jmin (chains.getRight() - 20, cueList.getRight() + 60), chains.getBottom() - 40);
    ASSERT_FALSE (cueList.contains (free)) << free.toString();
    ASSERT_TRUE (clickOn (screen, free));
    staysAbove ("chain-view-clicked");

    // A pop-up menu of the main window (JUCE names its window "menu"), closed with Escape.
    const auto menuShows = [&] { return runOnDisplay (screen, { "xdotool", "search", "--onlyvisible", "--name", "^menu$" }).trim().isNotEmpty(); };
    ASSERT_TRUE (clickOn (screen, programCentreOf (port, "view-set-button-0"), 3));
    ASSERT_TRUE (waitFor (menuShows));
    juce::Thread::sleep (300);   // the menu draws itself: for the picture only
    EXPECT_TRUE (saveDisplayPicture (screen, "program-floating-windows-menu-open"));
    ASSERT_TRUE (xdotoolOn (screen, { "key", "Escape" }));
    ASSERT_TRUE (waitFor ([&] { return ! menuShows(); }));
    staysAbove ("menu-closed");

    // A dialog of the main window, closed with Escape.
    ASSERT_TRUE (runCommand (port, CommandIDs::projectOptions));
    ASSERT_TRUE (waitForKeyboardOnDisplay (screen, "Project Options"));
    EXPECT_TRUE (saveDisplayPicture (screen, "program-floating-windows-dialog-open"));
    ASSERT_TRUE (xdotoolOn (screen, { "key", "Escape" }));
    ASSERT_TRUE (waitFor ([&] { return runOnDisplay (screen, { "xdotool", "search", "--name", "^Project Options$" }).trim().isEmpty(); }, 10000));
    staysAbove ("dialog-closed");

    // Name prompts, typed into on the display's keyboard: each stores what was typed. The EQ is
    // selected first by a click on its bar (the snapshot commands act on the selection).
    ASSERT_TRUE (clickOn (screen, programBoundsOf (port, eq.header).getPosition() + juce::Point<int> (40, 24)));
    ASSERT_TRUE (waitFor ([&] { return port.send ("SelectedProcessor")["processorId"].toString() == eq.id; }));

    struct Prompt
    {
        const char* title;
        std::function<bool()> open;
        juce::StringArray keys;    // pressed before the name is typed
        const char* typed;
        std::function<bool()> stored;
        std::function<bool()> confirm = {};   // Return when none
        const char* field = "name-box-editor";
    };

    const Prompt prompts[] = {
        { "New Snapshot", [&] { return clickOn (screen, programCentreOf (port, "plugin-snapshot-panel-create-button")); }, {}, "Verse",
          [&] { return textOf (port, "plugin-snapshot-panel-active").endsWith ("Verse"); } },
        // Ctrl+A in the field selects its proposed text, and arms nothing.
        { "Rename Snapshot",
          [&] {
              // The snapshot's row, then the panel's fourth button (the bar gives each the same
              // width, 3 pixels apart).
              const auto create = programBoundsOf (port, "plugin-snapshot-panel-create-button");
              return clickOn (screen, programCentreOf (port, "plugin-snapshot-row-0"))
                     && clickOn (screen, create.getCentre() + juce::Point<int> (3 * (create.getWidth() + 3), 0));
          }, { "ctrl+a" }, "Chorus",
          [&] { return textOf (port, "plugin-snapshot-panel-active").endsWith ("Chorus"); } },
        { "Rename Cue List",
          [&] { return clickOn (screen, programBoundsOf (port, "cueListBox").getPosition() + juce::Point<int> (40, 10))
                       && clickOn (screen, programCentreOf (port, "cue-list-renameButton")); }, {}, "Show",
          [&] { return textOf (port, "cue-list-window") == "Show"; } },
        { "New Global Snapshot", [&] { return clickOn (screen, programCentreOf (port, "make-snapshot-button")); }, {}, "Verse A",
          [&] { return textOf (port, "active-snapshot-label") == "Verse A"; } },
        { "Rename View Set",
          [&] { return clickOn (screen, programCentreOf (port, "view-set-button-0"), 3) && waitFor (menuShows)
                       && xdotoolOn (screen, { "key", "Down", "Return" }); }, {}, "Stage",
          [&] { return textOf (port, "view-set-button-0") == "Stage"; } },
        // A new chain's name in its settings dialog, confirmed with its OK button.
        { "Chain Settings", [&] { return clickOn (screen, programCentreOf (port, "add-new-chain-button")); }, {}, "Drums",
          [&] { return exists (port, "add-plugin-button-Drums-1"); },
          [&] { return clickOn (screen, programCentreOf (port, "ok-button")); }, "chain-name-editor" },
    };

    for (const auto& p : prompts)
    {
        SCOPED_TRACE (p.title);
        ASSERT_TRUE (p.open());
        ASSERT_TRUE (waitForKeyboardOnDisplay (screen, p.title)) << "the box does not have the keyboard";
        ASSERT_TRUE (waitFor ([&] { return (bool) port.send ("get-component-state", TestPortClient::args ({ { "component-id", p.field } }))["focused"]; }))
            << "the box's field does not have the keyboard";

        for (const auto& key : p.keys)
            ASSERT_TRUE (xdotoolOn (screen, { "key", key }));

        ASSERT_TRUE (xdotoolOn (screen, { "type", "--delay", "60", p.typed }));
        EXPECT_TRUE (saveDisplayPicture (screen, "program-name-box-" + juce::String (p.title).replaceCharacter (' ', '-')));
        ASSERT_TRUE (p.confirm != nullptr ? p.confirm() : xdotoolOn (screen, { "key", "Return" }));
        EXPECT_TRUE (waitFor (p.stored, 10000)) << "typed \"" << p.typed << "\", stored otherwise";
        EXPECT_FALSE ((bool) port.send ("get-component-state", TestPortClient::args ({ { "component-id", "quick-assign-button" } }))["toggled"])
            << "Quick Assign armed";
        EXPECT_TRUE (waitFor (floatingAboveMain)) << "after the box closed\n" << describe();
    }

    EXPECT_TRUE (saveDisplayPicture (screen, "program-floating-windows-after-prompts"));

    // The Controllers window too, through a click into the main window beside it.
    ASSERT_TRUE (runCommand (port, CommandIDs::controllersSetup));
    ASSERT_TRUE (waitFor ([&] { return programShows (port, "controllers-window"); }));
    floating.add ("controllers-window");
    staysAbove ("controllers-opened");
    const auto beside = juce::Point<int> (programBoundsOf (port, "main-window").getX() + 60, chains.getBottom() - 20);
    ASSERT_FALSE (programBoundsOf (port, "controllers-window").contains (beside));
    ASSERT_TRUE (clickOn (screen, beside));
    staysAbove ("controllers-main-clicked");

    pressKey (port, "ctrl + Q");
    EXPECT_EQ (program.runner.waitForExit (20000), 0) << programLog (program);
    windowManager.stop();
}

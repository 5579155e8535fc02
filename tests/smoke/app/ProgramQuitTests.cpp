// The real program quit while one of its options windows is open: through the "Exit" command on
// its test port (the way OSC remote control and a controller's program action reach it) and
// through the window manager's close request on its main window, which reaches the window past
// the dialog's modal state. The program runs on the AddressSanitizer core where the build has
// that copy, so that any freed object touched on the way out fails the run.
#include <gtest/gtest.h>

#include <iostream>

#include "rig/JackServer.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "rig/WindowCloseRequest.h"
#include "smoke/app/ProgramHome.h"
#include "smoke/app/ProgramWait.h"

using velunor::test::TestPortClient;

namespace
{
    /** The program to run: its AddressSanitizer copy when the build has one. */
    juce::String quitTestProgram()
    {
       #ifdef VELUNOR_ASAN_PROGRAM_PATH
        return VELUNOR_ASAN_PROGRAM_PATH;
       #else
        return VELUNOR_PROGRAM_PATH;
       #endif
    }

    /** A run of that program in a home folder of its own, with the plug-in images question
        answered and nothing to save at the end. */
    struct QuitRun : velunor::test::ProgramHome
    {
        QuitRun() : ProgramHome ("vnq")
        {
            presetSettings ({ { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
        }

        bool start (TestPortClient& port)
        {
            juce::StringArray args { quitTestProgram(), port.getOption(), "--nosplash" };
            juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                            "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                            "JACK_NO_START_SERVER=1",
                                            "JACK_NO_AUDIO_RESERVATION=1",
                                            // Leaks at the end are not what these runs look for; any other report
                                            // ends the program with a failure.
                                            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0",
                                            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" };

            return runner.start (args, environment, output())
                   && port.acceptConnection (120000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        /** The XML files the program keeps in its application-data folder, each read back whole. */
        juce::StringArray unreadableFiles() const
        {
            juce::StringArray bad;

            for (const auto& name : { "settings.xml", "AudioMidiSettings.xml" })
                if (auto xml = juce::parseXML (appData().getChildFile (name)); xml == nullptr)
                    bad.add (name);

            return bad;
        }
    };

    bool componentExists (TestPortClient& port, const juce::String& id)
    {
        return (bool) port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["exists"];
    }
}

class GuiProgramQuitOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

        // On a desktop the window manager runs before the program: its protocol's atoms exist.
        ASSERT_TRUE (velunor::test::WindowCloseRequest::announceProtocol());
    }
};

// Each options window, open at the quit, goes while the model lives: the program ends with 0, the
// audio and MIDI window has written its device settings, and the settings files read back whole.
TEST_F (GuiProgramQuitOnJack, WithEachOptionsWindowOpenTheExitCommandAndTheWindowManagersCloseEndTheProgramCleanly)
{
    struct Window { const char* name; const char* commandId; const char* shownBy; };
    const Window windows[] {
        { "audio and MIDI options",  "0x100510", "audio-midi-options-tab-0" },
        { "program options",         "0x100530", "openLastProject" },
        { "project options",         "0x100531", "lblProjectName" },
        { "OSC control options",     "0x100503", "osc-control-enable" },
        { "redundancy options",      "0x100533", "redEnable" },
        { "shortcut editor",         "0x100540", "mapEditor" },
    };

    for (const auto& window : windows)
    {
        for (const auto byWindowManager : { false, true })
        {
            SCOPED_TRACE (juce::String (window.name) + (byWindowManager ? ", the window manager's close" : ", the Exit command"));

            QuitRun run;
            TestPortClient port;
            ASSERT_TRUE (run.start (port)) << run.output().loadFileAsString();
            ASSERT_TRUE (velunor::test::waitForProgram ([&] { return run.debugLog().existsAsFile(); }, 60000));

            EXPECT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", window.commandId } }))["success"]);
            ASSERT_TRUE (velunor::test::waitForProgram ([&] { return componentExists (port, window.shownBy); }, 30000))
                << window.shownBy;

            if (byWindowManager)
                EXPECT_EQ (velunor::test::WindowCloseRequest::send ("Velunor"), 1);
            else
                EXPECT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", "0x100015" } }))["success"]);

            const auto code = run.runner.waitForExit (60000);

            // A quit that hangs: the stacks of the program's threads say where.
            if (code == -1 && juce::File ("/usr/bin/gdb").existsAsFile())
            {
                juce::ChildProcess gdb;

                if (gdb.start (juce::StringArray { "/usr/bin/gdb", "-p", juce::String (run.runner.getPid()), "-batch", "-nx",
                                                   "-ex", "thread apply all bt 30" }))
                    std::cout << "---- the program's threads ----\n" << gdb.readAllProcessOutput() << std::endl;
            }

            EXPECT_EQ (code, 0) << run.output().loadFileAsString();
            EXPECT_EQ (run.stored ("APPRUNNING"), "") << "a clean quit";
            EXPECT_FALSE (run.debugLog().exists()) << "a clean quit removes the debug log";
            EXPECT_TRUE (run.appData().getChildFile ("AudioMidiSettings.xml").existsAsFile());
            EXPECT_EQ (run.unreadableFiles(), juce::StringArray());

            if (juce::String (window.name).startsWith ("audio"))
            {
                EXPECT_TRUE (run.appData().getChildFile ("AudioMidiSettings.xml").loadFileAsString().contains ("JACK"))
                    << "the device the window's settings were written for";
            }
        }
    }
}

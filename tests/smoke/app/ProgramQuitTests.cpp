// The real program quit while one of its options windows is open: through the "Exit" command on
// its test port (the way OSC remote control and a controller's program action reach it) and
// through the window manager's close request on its main window, which reaches the window past
// the dialog's modal state. The program runs on the AddressSanitizer core where the build has
// that copy, so that any freed object touched on the way out fails the run.
#include <gtest/gtest.h>

#include "rig/JackServer.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "rig/WindowCloseRequest.h"
#include "smoke/app/ProgramWait.h"
#include "smoke/app/SanitizedProgramRun.h"

using velunor::test::TestPortClient;

namespace
{
    /** The program whose settings files are read back whole after it ended. */
    struct QuitRun : velunor::test::SanitizedProgramRun
    {
        /** The XML files the program keeps in its application-data folder that do not read back
            whole. */
        juce::StringArray unreadableFiles() const
        {
            juce::StringArray bad;

            for (const auto& name : { "settings.xml", "AudioMidiSettings.xml" })
                if (auto xml = juce::parseXML (appData().getChildFile (name)); xml == nullptr)
                    bad.add (name);

            return bad;
        }
    };

    bool quitTestComponentExists (TestPortClient& port, const juce::String& id)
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
            ASSERT_TRUE (velunor::test::waitForProgram ([&] { return quitTestComponentExists (port, window.shownBy); }, 30000))
                << window.shownBy;

            if (byWindowManager)
                EXPECT_EQ (velunor::test::WindowCloseRequest::send ("Velunor"), 1);
            else
                EXPECT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", "0x100015" } }))["success"]);

            EXPECT_EQ (run.waitForExit (60000), 0) << run.output().loadFileAsString();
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

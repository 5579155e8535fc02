// A lighting desk runs the show: the real program on the test's Xvfb and JACK server, driven
// through its windows (real pointer and keys), and an OSC client that this project did not write,
// liblo's oscsend, as the desk. Remote control switched on in "OSC Control Options" allows it at
// the machine, so the show saved with it on has it on again after a restart; a list and a cue
// numbered in their windows are fired by "/Cue/Recall"; an address that names no list is
// answered with why and logged.
#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

#include "control/OscPeer.h"
#include "rig/JackServer.h"
#include "rig/RealPointer.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramHome.h"
#include "smoke/app/ProgramWait.h"

#include <iostream>

using velunor::test::TestPortClient;

namespace desk_program_tests
{
    struct DeskWindows
    {
        TestPortClient& port;

        juce::var state (const juce::String& id) const
        {
            return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
        }

        bool exists (const juce::String& id) const        { return (bool) state (id)["exists"]; }
        bool showing (const juce::String& id) const       { return (bool) state (id)["showing"]; }
        juce::String text (const juce::String& id) const  { return state (id)["text"].toString(); }

        bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000) const
        {
            return velunor::test::waitForProgram (condition, timeoutMs);
        }

        bool waitForShowing (const juce::String& id) const   { return waitUntil ([&] { return showing (id); }); }

        bool key (const juce::String& keyDescription, const juce::String& id = "project-name-label") const
        {
            return (bool) port.send ("key-press", TestPortClient::args ({ { "key", keyDescription }, { "component-id", id } }))["success"];
        }

        bool command (const juce::String& hexId) const
        {
            return (bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", hexId } }))["success"];
        }

        juce::Rectangle<int> screenBounds (const juce::String& id) const
        {
            const auto parts = juce::StringArray::fromTokens (state (id)["screen-bounds"].toString(), " ", {});
            return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue())
                                     : juce::Rectangle<int>();
        }

        bool pointerClick (const juce::String& id) const
        {
            const auto bounds = screenBounds (id);
            return ! bounds.isEmpty() && velunor::test::clickPointerAt (bounds.getCentre());
        }

        /** Clicks into the field, selects what it holds and types over it, as the user does. */
        bool typeInto (const juce::String& id, const juce::String& newText) const
        {
            for (int attempt = 0; attempt < 3; ++attempt)
                if (pointerClick (id)
                    && waitUntil ([&] { return (bool) state (id)["focused"]; }, 5000)
                    && velunor::test::runXdotool ({ "key", "ctrl+a" })
                    && velunor::test::runXdotool ({ "type", "--delay", "30", newText })
                    && waitUntil ([&] { return text (id) == newText; }, 5000))
                    return true;

            return false;
        }

        /** Closes a call-out by a click beside it. */
        bool closeCallOut (const juce::String& contentId) const
        {
            const auto content = screenBounds (contentId);
            const auto beside = content.getCentreX() > 640 ? juce::Point<int> (content.getX() - 40, content.getCentreY())
                                                           : juce::Point<int> (content.getRight() + 40, content.getCentreY());
            return velunor::test::clickPointerAt (beside) && waitUntil ([&] { return ! exists (contentId); });
        }
    };

    bool deskScreen (const juce::String& name)
    {
        juce::ChildProcess capture;
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("GuiDeskProgram-" + name + ".png");
        file.deleteFile();
        return capture.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() })
               && capture.waitForProcessToFinish (20000) && file.existsAsFile();
    }

    /** The component as the program paints it, into the pictures folder. */
    bool deskPicture (TestPortClient& port, const juce::String& id, const juce::String& name)
    {
        const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", id } }));
        juce::MemoryOutputStream png;

        if (! (bool) shot["success"] || ! juce::Base64::convertFromBase64 (png, shot["image"].toString()))
            return false;

        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("GuiDeskProgram-" + name + ".png");
        return file.replaceWithData (png.getData(), png.getDataSize());
    }

    int deskFreeUdpPort()
    {
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    /** liblo's oscsend: "oscsend 127.0.0.1 <port> <address> <types> <values...>"; its exit code. */
    int oscsend (int port, const juce::String& address, const juce::String& types = {}, const juce::StringArray& values = {})
    {
        juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port), address };

        if (types.isNotEmpty())
            command.add (types);

        command.addArray (values);
        juce::ChildProcess process;

        if (! process.start (command, 0) || ! process.waitForProcessToFinish (10000))
            return -1;

        return (int) process.getExitCode();
    }

    juce::StringArray deskAnswers (const velunor::test::OscPeer& desk, const juce::String& address)
    {
        juce::StringArray texts;

        for (auto& message : desk.getReceived (address))
            if (message.size() > 0 && message[0].isString())
                texts.add (message[0].getString());

        return texts;
    }
}

class GuiDeskProgramOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

        if (! juce::File ("/usr/bin/oscsend").existsAsFile())
            GTEST_SKIP() << "liblo-tools is not installed (scripts/setup.sh installs it)";
    }
};

TEST_F (GuiDeskProgramOnJack, RemoteControlSwitchedOnStaysOnAfterARestartAndOscsendFiresTheNumberedCue)
{
    using namespace desk_program_tests;

    velunor::test::ProgramHome program ("vdk");
    program.presetSettings ({ { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
    const auto show = program.home.getChildFile ("Desk Show.rack2");
    velunor::test::OscPeer desk;
    const auto controlPort = deskFreeUdpPort();
    ASSERT_GT (controlPort, 0);

    {
        TestPortClient port;
        ASSERT_TRUE (program.start (port)) << program.output().loadFileAsString();
        DeskWindows ui { port };
        ASSERT_TRUE (ui.waitForShowing ("project-name-label"));
        EXPECT_EQ (ui.text ("osc-remote-state"), "OSC Off") << "the application bar shows remote control off";
        EXPECT_TRUE (deskPicture (port, "controller-edit-bar", "0-ControllersSectionOff"));

        // A list from the Cue Lists panel's "+" (its window opens), a group dropped on its tree.
        ASSERT_TRUE (ui.pointerClick ("cue-list-createbutton"));
        ASSERT_TRUE (ui.waitForShowing ("cue-tree"));
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Cue Group").getCentre(), ui.screenBounds ("cue-tree").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Cue"));

        // New, neither has a number: the fields say where one goes.
        ASSERT_TRUE (ui.pointerClick ("settingsButton"));
        ASSERT_TRUE (ui.waitForShowing ("numberEditor"));
        EXPECT_EQ (ui.text ("numberEditor"), "");
        EXPECT_TRUE (deskScreen ("1-ListWithoutNumber"));
        ASSERT_TRUE (ui.typeInto ("numberEditor", "5"));
        ASSERT_TRUE (ui.key ("return", "numberEditor"));
        ASSERT_TRUE (ui.closeCallOut ("cue-list-settings"));

        ASSERT_TRUE (ui.pointerClick ("cue-row-Cue"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) port.send ("click-component", TestPortClient::args ({ { "component-id", "cue-editor-tab-Cue" } }))["success"]
                                                 && ui.showing ("editCueNumber"); }));
        EXPECT_TRUE (deskScreen ("2-CueWithoutNumber"));
        ASSERT_TRUE (ui.typeInto ("editCueNumber", "7"));
        ASSERT_TRUE (ui.key ("return", "editCueNumber"));

        // "OSC Control Options" from the Controllers menu: the desk's address and ports, switched on.
        ASSERT_TRUE (ui.command ("0x100503"));
        ASSERT_TRUE (ui.waitForShowing ("osc-control-enable"));
        EXPECT_FALSE ((bool) ui.state ("osc-control-allowed")["toggled"]) << "a new machine has not allowed remote control";

        for (auto [field, typed] : { std::pair<const char*, juce::String> { "osc-control-address", "127.0.0.1" },
                                     { "osc-control-input-port", juce::String (controlPort) },
                                     { "osc-control-output-port", juce::String (desk.getPort()) } })
        {
            ASSERT_TRUE (ui.typeInto (field, typed));
            ASSERT_TRUE (ui.key ("return", field));
        }

        ASSERT_TRUE (ui.pointerClick ("osc-control-enable"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-control-status").contains ("Input connected"); }))
            << ui.text ("osc-control-status");
        EXPECT_TRUE ((bool) ui.state ("osc-control-allowed")["toggled"]) << "switching it on allows it at this machine";
        EXPECT_TRUE (deskScreen ("3-OscControlOn"));
        ASSERT_TRUE (ui.pointerClick ("osc-control-ok"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("osc-control-enable"); }));
        EXPECT_EQ (ui.text ("osc-remote-state"), "OSC On");

        // Saved as "Desk Show", quit.
        ASSERT_TRUE ((bool) port.send ("ChooseFile", TestPortClient::args ({ { "path", show.getFullPathName() } }))["success"]);
        ASSERT_TRUE (ui.key ("ctrl + S"));
        ASSERT_TRUE (ui.waitUntil ([&] { return show.existsAsFile() && ui.text ("project-name-label") == "Desk Show"; }))
            << ui.text ("project-name-label");
        ASSERT_TRUE (ui.key ("ctrl + Q"));
        ASSERT_EQ (program.runner.waitForExit (30000), 0);
    }

    EXPECT_EQ (program.stored ("OscRemoteAllowed"), "1") << "a setting of the machine";

    // Started again with the show: remote control is on again, on the same port.
    TestPortClient port;
    ASSERT_TRUE (program.startDriven (port, { "--nosplash", show.getFullPathName() })) << program.output().loadFileAsString();
    DeskWindows ui { port };
    ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("project-name-label") == "Desk Show"; }, 60000)) << ui.text ("project-name-label");
    ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-remote-state") == "OSC On"; }, 10000)) << ui.text ("osc-remote-state");
    EXPECT_TRUE (deskScreen ("4-Restarted"));
    EXPECT_TRUE (deskPicture (port, "controller-edit-bar", "4-ControllersSectionOn"));

    // The desk fires list 5, cue 7 (int32 and int32, as a desk's programmer types them first).
    ASSERT_EQ (oscsend (controlPort, "/Cue/Recall", "ii", { "5", "7" }), 0);
    EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("active-cue-label") == "7"; }, 10000)) << ui.text ("active-cue-label");
    EXPECT_TRUE (ui.waitUntil ([&] { return deskAnswers (desk, "/CueLists/ActiveCue").contains ("7"); }))
        << deskAnswers (desk, "/CueLists/ActiveCue").joinIntoString (" | ");

    // A list that does not exist, and a float list number (no list is numbered by one): each
    // answered with why, and logged.
    ASSERT_EQ (oscsend (controlPort, "/Cue/Recall", "ii", { "9", "7" }), 0);
    ASSERT_EQ (oscsend (controlPort, "/Cue/Recall", "fi", { "5.5", "7" }), 0);
    EXPECT_TRUE (ui.waitUntil ([&] { return deskAnswers (desk, "/CueLists/NotFound").size() >= 2; }, 10000));
    const auto answers = deskAnswers (desk, "/CueLists/NotFound");
    std::cout << "[ desk     ] " << answers.joinIntoString ("\n[ desk     ] ") << std::endl;
    EXPECT_TRUE (answers[0].startsWith ("No cue list is numbered \"9\"; a list's number is typed in its settings")) << answers[0];
    EXPECT_TRUE (answers[1].startsWith ("No cue list was named")) << answers[1];
    EXPECT_TRUE (program.debugLog().loadFileAsString().contains ("/Cue/Recall: No cue list is numbered \"9\""));
    EXPECT_EQ (ui.text ("active-cue-label"), "7") << "nothing else fired";

    ASSERT_TRUE (ui.key ("ctrl + Q"));
    EXPECT_EQ (program.runner.waitForExit (30000), 0);
}

// The patch grid's five show/hide switches across restarts of the real program: each start
// shows the stored state and stores it back unchanged.
#include <gtest/gtest.h>

#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramWait.h"
#include <unistd.h>

using velunor::test::TestPortClient;

namespace patch_grid_program_tests
{
    /** The program with a home folder of its own, on the test's display and JACK server. */
    struct PatchGridProgram
    {
        PatchGridProgram()
        {
            // The process id keeps parallel test runs apart, and a number is appended when the
            // name is already taken.
            home = juce::File ("/tmp").getNonexistentChildFile ("vpg" + juce::String ((int) getpid()), {}, false);
            home.createDirectory();
        }

        ~PatchGridProgram()
        {
            // The program must be gone before its home is deleted, or it could still write into
            // the folder. This also covers a test that ends early on a failed assertion.
            runner.stop();
            home.deleteRecursively();
        }

        // Has to lie below the XDG_CONFIG_HOME that start() passes on, since the presets are
        // written here and the token is read from here.
        juce::File appData() const        { return home.getChildFile (".config/marvessa/Velunor 2"); }
        juce::File settingsFile() const   { return appData().getChildFile ("settings.xml"); }
        juce::File output() const         { return home.getChildFile ("program-output.txt"); }

        // Writes the whole settings file in the layout of a JUCE properties file, one VALUE
        // element with name and val for each key. It replaces the file, so it belongs before
        // start().
        void presetSettings (const juce::StringPairArray& values)
        {
            juce::XmlElement root ("PROPERTIES");

            for (auto& key : values.getAllKeys())
            {
                auto* entry = root.createNewChildElement ("VALUE");
                entry->setAttribute ("name", key);
                entry->setAttribute ("val", values[key]);
            }

            appData().createDirectory();
            root.writeTo (settingsFile());
        }

        /** A setting as the program left it on disk; "(absent)" for none. */
        juce::String stored (const juce::String& key) const
        {
            // A missing or unreadable file parses to null and ends in "(absent)" as well, which
            // equals none of the "0" and "1" values the test expects.
            if (const auto xml = juce::parseXML (settingsFile()))
                for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                    if (value->getStringAttribute ("name") == key)
                        return value->getStringAttribute ("val");

            return "(absent)";
        }

        bool start (TestPortClient& port)
        {
            // HOME and the XDG folders keep the program off the user's own settings.
            // JACK_NO_START_SERVER keeps the JACK library from launching a server of its own, so
            // the program can only join the one the test has running.
            const juce::StringArray env { "HOME=" + home.getFullPathName(),
                                          "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                          "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                          "JACK_NO_START_SERVER=1",
                                          "JACK_NO_AUDIO_RESERVATION=1" };

            // The order matters: the program learns the port from its command line, connects back
            // within 30 seconds, and only then is the token file read from its data folder. The
            // first step that fails skips the rest and makes the result false.
            return runner.start ({ VELUNOR_PROGRAM_PATH, "--nosplash", port.getOption() }, env, output())
                   && port.acceptConnection (30000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        bool quit (TestPortClient& port)
        {
            // The reply is not looked at; the exit code decides. True means that the program ended
            // by itself with code 0 within 20 seconds.
            port.send ("key-press", TestPortClient::args ({ { "key", "ctrl + Q" }, { "component-id", "project-name-label" } }));
            return runner.waitForExit (20000) == 0;
        }

        juce::File home;
        velunor::test::ChildProcessRunner runner;
    };
}

using namespace patch_grid_program_tests;

TEST (GuiPatchGridProgramOnJack, FiveRestartsShowTheStoredSwitchesAndChangeNoneOfThem)
{
    juce::String error;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

    // Two groups hidden, three shown; the plug-in images question answered already.
    juce::StringPairArray values;
    values.set ("CreatePluginThumnails", "0");
    values.set ("PatchGridShowHWI", "1");
    values.set ("PatchGridShowHWO", "0");
    values.set ("PatchGridShowChainIn", "1");
    values.set ("PatchGridShowChainOut", "0");
    values.set ("PatchGridShowAudioCue", "1");

    // Each stored key with the component id of its button, used for the check on screen and the
    // check on disk.
    const std::pair<const char*, const char*> switches[] = {
        { "PatchGridShowHWI", "showHwInputsButton" },         { "PatchGridShowHWO", "showHwOutputsButton" },
        { "PatchGridShowChainIn", "showChainInputsButton" },  { "PatchGridShowChainOut", "showChainOutputsButton" },
        { "PatchGridShowAudioCue", "showAudiocueOutputsButton" },
    };

    // One home for all five runs, preset once: from the second start on, the program reads what
    // its previous run left, so a value changed by any run is noticed.
    PatchGridProgram program;
    program.presetSettings (values);

    for (int run = 1; run <= 5; ++run)
    {
        SCOPED_TRACE ("start " + juce::String (run));
        TestPortClient port;
        ASSERT_TRUE (program.start (port)) << program.output().loadFileAsString();

        // The patch grid (F7): each switch is on while its group is hidden.
        port.send ("key-press", TestPortClient::args ({ { "key", "F7" }, { "component-id", "project-name-label" } }));

        for (const auto& [key, button] : switches)
        {
            // Asks the program anew on each call, which the wait below depends on. The id is
            // copied by an init-capture because C++17 lambdas cannot capture a structured binding
            // by name.
            const auto state = [&port, id = button] { return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } })); };
            EXPECT_TRUE (velunor::test::waitForProgram ([&] { return (bool) state()["exists"]; }, 20000)) << button;
            // The button is the inverse of the setting: PatchGridShowHWO is "0", so its button
            // must be on, while PatchGridShowHWI is "1" and its button off.
            EXPECT_EQ ((bool) state()["toggled"], values[key] == "0") << button;
        }

        // The settings are compared only after the program has exited, so that whatever it saves
        // while closing is on disk.
        ASSERT_TRUE (program.quit (port)) << program.output().loadFileAsString();

        for (const auto& [key, button] : switches)
            EXPECT_EQ (program.stored (key), values[key]) << key;
    }
}

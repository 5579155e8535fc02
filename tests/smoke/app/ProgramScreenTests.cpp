// The real program on screens of its users' sizes and without a JACK server: the application
// bar at 1280 × 800 and 1920 × 1080 (each on a private Xvfb of that size, pictures in
// build/test-shots), its JACK client and ports under the program's name, and a start with no
// JACK server running.
#include <gtest/gtest.h>

#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramWait.h"

#include <unistd.h>

using velunor::test::TestPortClient;

namespace program_screen_tests
{
    /** The program with a home folder of its own, on the given display. */
    struct ScreenProgram
    {
        ScreenProgram()
        {
            // The process id keeps parallel test processes apart, and a number is appended if the
            // name is taken, so the folder is new to this run and holds no settings or token from
            // an earlier one.
            home = juce::File ("/tmp").getNonexistentChildFile ("vns" + juce::String ((int) getpid()), {}, false);
            home.createDirectory();

            // The plug-in images question of a first start is answered already.
            juce::XmlElement settings ("PROPERTIES");
            auto* entry = settings.createNewChildElement ("VALUE");
            entry->setAttribute ("name", "CreatePluginThumnails");
            entry->setAttribute ("val", "0");
            // Creates the parent folders too. It has to come before the write, which does not make
            // folders and whose result is not checked here.
            appData().createDirectory();
            settings.writeTo (appData().getChildFile ("settings.xml"));
        }

        // The program has to be stopped first: it keeps its settings and output inside the folder
        // that is then deleted.
        ~ScreenProgram()
        {
            runner.stop();
            home.deleteRecursively();
        }

        juce::File appData() const    { return home.getChildFile (".config/marvessa/Velunor 2"); }
        juce::File output() const     { return home.getChildFile ("program-output.txt"); }
        juce::File debugLog() const   { return appData().getChildFile ("CrashLogs/debuglog.log"); }

        // The steps run in this order and the first failure ends them: launch the process, wait up
        // to 30 s for it to connect back to the port named in its arguments, then sign in. The
        // home folder is new, so the token file read last can only come from this launch.
        bool start (TestPortClient& port, const juce::StringArray& environment)
        {
            // JACK_NO_START_SERVER keeps the JACK library from launching a server by itself, which
            // the test without a server depends on.
            juce::StringArray env { "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                    "JACK_NO_START_SERVER=1",
                                    "JACK_NO_AUDIO_RESERVATION=1" };
            env.addArray (environment);

            return runner.start ({ VELUNOR_PROGRAM_PATH, "--nosplash", port.getOption() }, env, output())
                   && port.acceptConnection (30000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        // The reply to the key press is ignored, since the program may be gone before it answers.
        // Only an exit code of 0 within 20 s counts as success.
        bool quit (TestPortClient& port)
        {
            port.send ("key-press", TestPortClient::args ({ { "key", "ctrl + Q" }, { "component-id", "project-name-label" } }));
            return runner.waitForExit (20000) == 0;
        }

        juce::File home;
        velunor::test::ChildProcessRunner runner;
    };

    // A property missing from the reply reads as false or as empty text, so a wait can ask for a
    // component before it exists.
    juce::var screenComponentState (TestPortClient& port, const juce::String& id)
    {
        return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
    }

    bool screenWaitFor (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return velunor::test::waitForProgram (condition, timeoutMs);
    }

    /** The component's picture from the program, saved into the test pictures folder. */
    juce::Image saveScreenShot (TestPortClient& port, const juce::String& id, const juce::String& name)
    {
        const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", id } }));
        juce::MemoryOutputStream png;

        // A refused request or undecodable data gives a null image, whose width of 0 fails the
        // caller's comparison with the bar's width.
        if (! (bool) shot["success"] || ! juce::Base64::convertFromBase64 (png, shot["image"].toString()))
            return {};

        velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name + ".png").replaceWithData (png.getData(), png.getDataSize());
        return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    }

    // Expects "x y width height": "0 0 1280 60" gives a right edge of 1280. Missing parts read as
    // 0, so a component without bounds comes back empty and fails a minimum width check.
    juce::Rectangle<int> screenBoundsOf (TestPortClient& port, const juce::String& id)
    {
        const auto values = juce::StringArray::fromTokens (screenComponentState (port, id)["screen-bounds"].toString(), " ", {});
        return { values[0].getIntValue(), values[1].getIntValue(), values[2].getIntValue(), values[3].getIntValue() };
    }
}

using namespace program_screen_tests;

TEST (GuiProgramOnJackScreens, TheBarKeepsEverySectionReadableAt1280x800And1920x1080AndJackListsTheProgramByName)
{
    juce::String error;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;

    struct Screen { int width, height; };

    for (const auto screen : { Screen { 1280, 800 }, Screen { 1920, 1080 } })
    {
        const auto size = juce::String (screen.width) + "x" + juce::String (screen.height);
        SCOPED_TRACE (size.toStdString());

        // Declared before the program and the port, so it is destroyed after them at the end of
        // each pass: the screen outlives the program drawn on it.
        velunor::test::ExtraDisplay display (screen.width, screen.height);
        ASSERT_TRUE (display.isRunning());

        ScreenProgram program;
        TestPortClient port;
        ASSERT_TRUE (program.start (port, { "DISPLAY=" + display.getName() })) << program.output().loadFileAsString();
        ASSERT_TRUE (screenWaitFor ([&] { return (bool) screenComponentState (port, "app-bar")["visible"]; }));
        // Empty text does not end with "@48K", so the measurements below wait until the label is
        // filled in.
        ASSERT_TRUE (screenWaitFor ([&] { return screenComponentState (port, "buffer-label")["text"].toString().endsWith ("@48K"); }));
        juce::Thread::sleep (500);   // the first paint of every section

        const auto bar = screenBoundsOf (port, "app-bar");
        // The right edge is x plus width, so a bar that starts at 0 and fills a 1280 pixel screen
        // gives exactly 1280 and passes.
        EXPECT_LE (bar.getRight(), screen.width) << "the bar is on the screen";

        // Every section keeps at least the width the bar's layout promises it, inside the bar.
        struct Section { const char* id; int minWidth; };
        // The minimum widths add up to 794 pixels, which leaves 486 of the narrower screen's 1280
        // for gaps and wider sections.
        for (const auto& section : { Section { "selected-processor-bar", 60 }, Section { "project-status-bar", 100 },
                                     Section { "audio-status-bar", 100 }, Section { "controller-edit-bar", 140 },
                                     Section { "cue-list-bar", 60 }, Section { "global-snapshot-bar", 60 },
                                     Section { "tempo-bar", 50 }, Section { "view-mode-selector", 224 } })
        {
            const auto bounds = screenBoundsOf (port, section.id);
            EXPECT_GE (bounds.getWidth(), section.minWidth) << section.id;
            EXPECT_LE (bounds.getRight(), bar.getRight()) << section.id;
        }

        const auto barImage = saveScreenShot (port, "app-bar", "program-app-bar-" + size);
        EXPECT_EQ (barImage.getWidth(), bar.getWidth());
        saveScreenShot (port, "main-window", "program-main-window-" + size);

        if (screen.width == 1280)
        {
            // The program's JACK client and its ports carry its name in a patchbay.
            juce::ChildProcess lsp;
            // The tool is pointed at the test server by name, and runs while the program is still
            // up because a client's ports vanish when it exits.
            ASSERT_TRUE (lsp.start (juce::StringArray { "jack_lsp", "-s", velunor::test::JackServer::getName() }));
            const auto ports = juce::StringArray::fromLines (lsp.readAllProcessOutput());
            // Matches a whole line, so "Velunor 2:out_10" alone would not do. The "JUCEJack" check
            // below joins the lines again to search inside every name.
            EXPECT_TRUE (ports.contains ("Velunor 2:out_1")) << ports.joinIntoString (", ");
            EXPECT_TRUE (ports.contains ("Velunor 2:in_1")) << ports.joinIntoString (", ");
            EXPECT_FALSE (ports.joinIntoString ("\n").contains ("JUCEJack"));
        }

        EXPECT_TRUE (program.quit (port)) << program.output().loadFileAsString();
    }
}

TEST (GuiProgramWithoutJackServer, StartsWithNoDeviceSaysJackWasNotRunningAndWorks)
{
    ScreenProgram program;
    TestPortClient port;

    // A server name no JACK server runs under; ALSA lists no device on these machines.
    const auto noServer = "velunor-none-" + juce::String ((int) getpid());
    // JACK_DEFAULT_SERVER is the server a client looks for when it names none itself.
    ASSERT_TRUE (program.start (port, { "JACK_DEFAULT_SERVER=" + noServer })) << program.output().loadFileAsString();
    ASSERT_TRUE (screenWaitFor ([&] { return (bool) screenComponentState (port, "app-bar")["visible"]; }));

    EXPECT_EQ (screenComponentState (port, "processing-time-label")["text"].toString(), "No Device");
    EXPECT_EQ (screenComponentState (port, "latency-label")["text"].toString(), "No JACK");
    // The log has to be read before the quit, because a clean quit removes it. A log not yet
    // written reads as empty text, so the wait simply goes on.
    EXPECT_TRUE (screenWaitFor ([&] { return program.debugLog().loadFileAsString().contains ("JACK was not running"); }))
        << program.debugLog().loadFileAsString();
    saveScreenShot (port, "app-bar", "program-app-bar-without-jack");

    // The window works: a view mode is chosen by its button, and the program quits cleanly.
    EXPECT_TRUE ((bool) port.send ("click-component", TestPortClient::args ({ { "component-id", "patch-grid-mode-button" } }))["success"]);
    // The click's success is only the port's answer; the button's toggled state shows that the
    // view mode was really taken.
    EXPECT_TRUE (screenWaitFor ([&] { return (bool) screenComponentState (port, "patch-grid-mode-button")["toggled"]; }));
    // Checked apart from the quit, so that a program that died after the click is told from one
    // that fails to exit properly.
    EXPECT_TRUE (program.runner.isRunning());
    EXPECT_TRUE (program.quit (port)) << program.output().loadFileAsString();
}

// A show built through the real program's windows on JACK dummy, as a new user builds it: the
// audio and MIDI options, a scan in the plug-in manager, chains made in "Chain Settings" and
// filled from the plug-in chooser, a stand-alone plug-in from the wire view's menu. Keys and
// clicks go through the test port; text is typed and cells are clicked with the real pointer
// (xdotool); after each step a picture of the whole screen, dialogs included, goes to the
// pictures folder.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/RealPointer.h"
#include "rig/TestPlugins.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramHome.h"
#include "smoke/app/ProgramWait.h"

#include <iostream>
#include <unistd.h>

using velunor::test::TestPlugins;
using velunor::test::TestPortClient;

namespace show_program_tests
{
    /** The program with a home folder of its own, on the test's display and JACK server. */
    struct ShowProgram : velunor::test::ProgramHome
    {
        ShowProgram() : ProgramHome ("vsh") {}
    };

    /** The program's windows as the test port shows them. */
    struct ShowWindows
    {
        TestPortClient& port;

        juce::var state (const juce::String& id) const
        {
            return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
        }

        bool exists (const juce::String& id) const     { return (bool) state (id)["exists"]; }
        bool showing (const juce::String& id) const    { return (bool) state (id)["showing"]; }
        juce::String text (const juce::String& id) const { return state (id)["text"].toString(); }

        bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000) const
        {
            return velunor::test::waitForProgram (condition, timeoutMs);
        }

        bool waitForShowing (const juce::String& id, int timeoutMs = 20000) const
        {
            return waitUntil ([&] { return showing (id); }, timeoutMs);
        }

        bool click (const juce::String& id) const
        {
            return (bool) port.send ("click-component", TestPortClient::args ({ { "component-id", id } }))["success"];
        }

        /** A key as the keyboard delivers it to the window of the component. */
        bool key (const juce::String& keyDescription, const juce::String& id = "project-name-label") const
        {
            return (bool) port.send ("key-press", TestPortClient::args ({ { "key", keyDescription }, { "component-id", id } }))["success"];
        }

        /** A program command picked from its menu. */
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

        /** The width of the program's frontmost window (a menu is narrow); 0 when unknown. */
        int frontmostWindowWidth() const
        {
            const auto shot = port.send ("get-screenshot");
            juce::MemoryOutputStream png;

            if (! (bool) shot["success"] || ! juce::Base64::convertFromBase64 (png, shot["image"].toString()))
                return 0;

            return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize()).getWidth();
        }

        /** The real pointer clicks the middle of the component. */
        bool pointerClick (const juce::String& id) const
        {
            const auto bounds = screenBounds (id);
            return ! bounds.isEmpty() && velunor::test::clickPointerAt (bounds.getCentre());
        }

        /** Clicks into a text field with the real pointer, selects what it holds and types the
            text over it, as the user does; true once the field shows the text. */
        bool typeInto (const juce::String& id, const juce::String& newText) const
        {
            // A window that has just appeared may get the window system's focus only after the
            // first keys went elsewhere: the user looks and types again.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (pointerClick (id)
                    && waitUntil ([&] { return (bool) state (id)["focused"]; }, 5000)
                    && velunor::test::runXdotool ({ "key", "ctrl+a" })
                    && velunor::test::runXdotool ({ "type", "--delay", "30", newText })
                    && waitUntil ([&] { return text (id) == newText; }, 5000))
                    return true;

                std::cout << "typing into " << id << " showed \"" << text (id) << "\"; again" << std::endl;
            }

            return false;
        }
    };

    /** The whole screen into the pictures folder: dialogs and plug-in editors are windows of
        their own, which a picture of the main window leaves out. */
    bool showProgramScreen (const juce::String& name)
    {
        juce::ChildProcess capture;
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("GuiShowProgram-" + name + ".png");
        file.deleteFile();
        return capture.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() })
               && capture.waitForProcessToFinish (20000) && file.existsAsFile();
    }

    /** The name a VST2 file's plug-in shows in the chooser (its descriptive name), read as the
        scanner reads it; empty when the file holds none. */
    juce::String showProgramPluginName (const juce::File& file)
    {
        juce::VSTPluginFormat vst;
        juce::OwnedArray<juce::PluginDescription> found;
        vst.findAllTypesForFile (found, file.getFullPathName());
        return found.isEmpty() ? juce::String() : found.getFirst()->descriptiveName;
    }

    /** Seconds since the start, for the step times the test reports. */
    double showProgramSecondsSince (juce::uint32 start)
    {
        return (double) (juce::Time::getMillisecondCounter() - start) / 1000.0;
    }
}

using namespace show_program_tests;

class GuiShowProgramOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    }

    /** Notes how long a step took, in the test's properties and its output. */
    void measureStep (const char* step, juce::uint32 started)
    {
        const auto seconds = showProgramSecondsSince (started);
        RecordProperty (std::string (step) + "_seconds", juce::String (seconds, 1).toStdString());
        std::cout << "[ measure  ] " << step << ": " << seconds << " s" << std::endl;
    }

    /** Step 1: the audio and MIDI options show JACK at 48 kHz; the plug-in manager scans the
        VST3 fixtures and Debian's VST2 folders with the scanner program. */
    void optionsAndScan (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("ctrl + M"));
        ASSERT_TRUE (ui.waitForShowing ("audio-sample-rate-dropdown"));
        EXPECT_EQ (ui.text ("audio-device-type-dropdown"), "JACK");
        EXPECT_EQ (ui.text ("audio-sample-rate-dropdown"), "48000 Hz");
        EXPECT_EQ (ui.text ("audio-buffer-size-dropdown").upToFirstOccurrenceOf (" ", false, false), "256");
        EXPECT_TRUE (showProgramScreen ("1-AudioMidiOptions"));
        ASSERT_TRUE (ui.key ("escape", "audio-sample-rate-dropdown"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("audio-sample-rate-dropdown"); }));

        ASSERT_TRUE (ui.command ("0x100500"));
        ASSERT_TRUE (ui.waitForShowing ("plugin-manager-scan-button"));

        struct Scan { const char* format; int itemsDown; };

        for (const auto& scan : { Scan { "VST3", 2 }, Scan { "VST", 1 } })
        {
            SCOPED_TRACE (scan.format);
            const auto started = juce::Time::getMillisecondCounter();

            // The scan menu by keys, then "Scan" in the folders dialog, which has the focus.
            ASSERT_TRUE (ui.click ("plugin-manager-scan-button"));

            for (int i = 0; i < scan.itemsDown; ++i)
                ASSERT_TRUE (ui.key ("cursor down", "plugin-manager-scan-button"));

            ASSERT_TRUE (ui.key ("return", "plugin-manager-scan-button"));
            ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("scan-folders-scan-button")["focused"]; }));
            EXPECT_TRUE (showProgramScreen (juce::String ("1-ScanFolders-") + scan.format));
            ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));

            ASSERT_TRUE (ui.waitUntil ([&] { return ui.exists ("scan-results-headline"); }, 600000));
            measureStep ((juce::String ("scan_") + scan.format).toRawUTF8(), started);
            EXPECT_EQ (ui.text ("scan-results-headline"), "Scan of " + juce::String (scan.format) + " plug-ins complete");
            EXPECT_TRUE (showProgramScreen (juce::String ("1-ScanResults-") + scan.format));
            ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("scan-results-ok-button")["focused"]; }));
            ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
            ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("scan-results-headline"); }));
        }

        EXPECT_TRUE (ui.text ("plugin-manager-tab-0").startsWith ("Active Plugins ("));
        EXPECT_TRUE (showProgramScreen ("1-PluginManager"));
        ASSERT_TRUE (ui.click ("plugin-manager-close-button"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("plugin-manager"); }));
    }

    /** A new chain named in "Chain Settings", from the chain view's add-chain button. */
    void addChain (ShowWindows& ui, const juce::String& name)
    {
        ASSERT_TRUE (ui.click ("add-new-chain-button"));
        ASSERT_TRUE (ui.waitForShowing ("chain-name-editor"));
        ASSERT_TRUE (ui.typeInto ("chain-name-editor", name)) << ui.text ("chain-name-editor");
        EXPECT_TRUE (showProgramScreen ("2-ChainSettings-" + name));
        ASSERT_TRUE (ui.click ("ok-button"));
        ASSERT_TRUE (ui.waitForShowing ("add-plugin-button-" + name + "-1"));
    }

    /** The plug-in picked in the chooser from a chain's last add button: its name typed into the
        search field, its cell clicked. */
    void addToChain (ShowWindows& ui, const juce::String& chain, int pluginsBefore, const juce::String& search, const juce::String& pluginName)
    {
        SCOPED_TRACE (pluginName);
        ASSERT_TRUE (ui.click ("add-plugin-button-" + chain + "-" + juce::String (pluginsBefore + 1)));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("plugin-chooser-search")["focused"]; }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "30", search }));
        ASSERT_TRUE (ui.waitForShowing ("plugin-cell-" + pluginName)) << ui.text ("plugin-chooser-search");
        EXPECT_TRUE (showProgramScreen ("2-Chooser-" + pluginName));
        ASSERT_TRUE (ui.pointerClick ("plugin-cell-" + pluginName));
        ASSERT_TRUE (ui.waitForShowing ("add-plugin-button-" + chain + "-" + juce::String (pluginsBefore + 2)));
    }

    /** A stand-alone plug-in from the wire view's "Add new plugin" on its background. */
    void addStandalone (ShowWindows& ui, const juce::String& search, const juce::String& pluginName)
    {
        ASSERT_TRUE (ui.key ("F8"));
        ASSERT_TRUE (ui.waitForShowing ("wire-graph"));
        // The graph is larger than the view: its background at the bottom right of what shows.
        const auto shown = ui.screenBounds ("wire-graph").getIntersection (ui.screenBounds ("wire-view"));
        EXPECT_TRUE (showProgramScreen ("2-WireViewBefore"));
        ASSERT_TRUE (velunor::test::clickPointerAt ({ shown.getRight() - 80, shown.getBottom() - 80 }, { 3, 1, {} }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.frontmostWindowWidth() > 0 && ui.frontmostWindowWidth() < 400; }))
            << "the menu: the frontmost window is " << ui.frontmostWindowWidth() << " wide";
        EXPECT_TRUE (showProgramScreen ("2-WireViewMenu"));

        // Keys go to the menu, the modal window.
        ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", "cursor down" } }))["key-used"]);
        ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", "return" } }))["success"]);
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("plugin-chooser-search")["focused"]; }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "30", search }));
        ASSERT_TRUE (ui.waitForShowing ("plugin-cell-" + pluginName)) << ui.text ("plugin-chooser-search");
        ASSERT_TRUE (ui.pointerClick ("plugin-cell-" + pluginName));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("selected-processor-name") == pluginName; }))
            << ui.text ("selected-processor-name");
        EXPECT_TRUE (showProgramScreen ("2-WireView"));
    }
};

// Not in the suite yet: the plug-in editors, which open as each plug-in is added, can cover the
// wire view's background where the test opens its menu, so the run depends on where they land.
TEST_F (GuiShowProgramOnJack, DISABLED_AShowBuiltThroughTheWindows)
{
    ShowProgram program;

    // What a new user's machine holds after the first start's questions: plug-in images are not
    // made; LSP's update notice was seen; quitting does not ask to save. VST2 plug-ins are
    // scanned in the default folders (Debian's); the fixture VST3s are in the build folder,
    // which the user adds for VST3.
    ShowProgram::writeProperties (program.appData().getChildFile ("settings.xml"), { { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
    ShowProgram::writeProperties (program.appData().getChildFile ("PluginsX64.xml"),
                                  { { "lastPluginScanPath_VST3", TestPlugins::vst3Folder().getFullPathName() } });
    const auto lspConfig = program.home.getChildFile (".config/lsp-plugins/lsp-plugins.cfg");
    ASSERT_TRUE (lspConfig.getParentDirectory().createDirectory());
    ASSERT_TRUE (lspConfig.replaceWithText ("lsp_plugins_version = \"1.2.5\"\n"));

    TestPortClient port;
    ASSERT_TRUE (program.start (port)) << program.output().loadFileAsString();
    ShowWindows ui { port };
    ASSERT_TRUE (ui.waitForShowing ("project-name-label"));

    auto started = juce::Time::getMillisecondCounter();
    {
        SCOPED_TRACE ("step 1: options and scan");
        optionsAndScan (ui);
        if (HasFatalFailure())
            return;
        measureStep ("step1", started);
    }

    started = juce::Time::getMillisecondCounter();
    {
        SCOPED_TRACE ("step 2: chains and a stand-alone plug-in from the chooser");
        ASSERT_TRUE (ui.key ("F5"));
        addChain (ui, "Band");
        if (HasFatalFailure())
            return;
        addToChain (ui, "Band", 0, "3 Band EQ", "3 Band EQ");
        if (HasFatalFailure())
            return;
        addToChain (ui, "Band", 1, "Ping Pong", "Ping Pong Pan");
        if (HasFatalFailure())
            return;
        addChain (ui, "Room");
        if (HasFatalFailure())
            return;
        addToChain (ui, "Room", 0, "Dragonfly Room", "Dragonfly Room Reverb");
        if (HasFatalFailure())
            return;
        EXPECT_TRUE (showProgramScreen ("2-Chains"));

        const auto oscillator = showProgramPluginName (juce::File ("/usr/lib/vst/lsp-plugins/oscillator-mono.so"));
        ASSERT_TRUE (oscillator.isNotEmpty());
        addStandalone (ui, "Oscillator Mono", oscillator);
        if (HasFatalFailure())
            return;
        measureStep ("step2", started);
    }

    EXPECT_TRUE (program.runner.isRunning()) << program.output().loadFileAsString();
    ASSERT_TRUE (ui.key ("ctrl + Q"));
    EXPECT_EQ (program.runner.waitForExit (30000), 0) << program.output().loadFileAsString();
}

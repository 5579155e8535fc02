// The real program scans plug-ins as its user does: the plug-in manager from its command, the
// scan menu by keys, Return typed on the display into the folders dialog and the results dialog,
// its scanner program through Debian's VST2s (with LSP's library file, which holds no plug-in)
// and the fixture VST3s (with the one that crashes).
#include <gtest/gtest.h>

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

namespace plugin_scan_program_tests
{
    /** The program with a home folder of its own whose plug-in list names the folders to scan. */
    struct ScanProgram : velunor::test::ProgramHome
    {
        ScanProgram() : ProgramHome ("vps") {}
    };

    juce::var scanProgramState (TestPortClient& port, const juce::String& id)
    {
        return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
    }

    bool scanProgramKey (TestPortClient& port, const juce::String& key, const juce::String& id)
    {
        return (bool) port.send ("key-press", TestPortClient::args ({ { "key", key }, { "component-id", id } }))["success"];
    }

    void scanProgramShot (TestPortClient& port, const juce::String& id, const juce::String& name)
    {
        const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", id } }));
        juce::MemoryOutputStream png;

        if ((bool) shot["success"] && juce::Base64::convertFromBase64 (png, shot["image"].toString()))
            velunor::test::VirtualDisplay::getShotsFolder().getChildFile (name + ".png").replaceWithData (png.getData(), png.getDataSize());
    }
}

using namespace plugin_scan_program_tests;

TEST (GuiProgramPluginScanOnJack, ScansBothFormatsThroughTheScannerAndLivesThroughTheCrashingPlugin)
{
    juce::String error;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

    ScanProgram program;
    const auto vst2 = program.home.getChildFile ("vst2");
    vst2.createDirectory();

    for (const auto& plugin : { TestPlugins::dpfThreeBandEq(), TestPlugins::dpfPingPongPan(), TestPlugins::lspLibrary() })
        ASSERT_TRUE (plugin.createSymbolicLink (vst2.getChildFile (plugin.getFileName()), true));

    // The plug-in images question of a first start is answered already.
    ScanProgram::writeProperties (program.appData().getChildFile ("settings.xml"), { { "CreatePluginThumnails", "0" } });
    ScanProgram::writeProperties (program.appData().getChildFile ("PluginsX64.xml"),
                                  { { "lastPluginScanPath_VST", vst2.getFullPathName() },
                                    { "lastPluginScanPath_VST3", TestPlugins::vst3Folder().getFullPathName() } });

    TestPortClient port;
    ASSERT_TRUE (program.start (port)) << program.output().loadFileAsString();
    ASSERT_TRUE ((bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", "0x100500" } }))["success"]);
    ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "plugin-manager-scan-button")["exists"]; }, 20000));

    struct Scan { const char* format; int itemsDown; };

    for (const auto& scan : { Scan { "VST3", 2 }, Scan { "VST", 1 } })
    {
        SCOPED_TRACE (scan.format);
        const auto started = juce::Time::getMillisecondCounter();

        // The scan menu, by keys: the format's item, then "Scan" in the folders dialog. A popup
        // menu closes itself while the program's windows lack the keyboard, so the menu is opened
        // once the manager has it (it opens, and comes back from a closing dialog, a moment later).
        ASSERT_TRUE (velunor::test::waitForKeyboardOn ("Plugin Manager"));
        ASSERT_TRUE ((bool) port.send ("click-component", TestPortClient::args ({ { "component-id", "plugin-manager-scan-button" } }))["success"]);

        for (int i = 0; i < scan.itemsDown; ++i)
            ASSERT_TRUE (scanProgramKey (port, "cursor down", "plugin-manager-scan-button"));

        ASSERT_TRUE (scanProgramKey (port, "return", "plugin-manager-scan-button"));
        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "scan-folders-scan-button")["exists"]; }, 20000));

        // Return typed on the display once the dialog has the keyboard, its "Scan" button the focus.
        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "scan-folders-scan-button")["focused"]; }, 20000))
            << juce::JSON::toString (scanProgramState (port, "scan-folders-scan-button"));
        ASSERT_TRUE (velunor::test::waitForKeyboardOn ("Folders to scan"));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return ! (bool) scanProgramState (port, "scan-folders-scan-button")["exists"]; }, 20000))
            << "Return left the folders dialog open; its button: " << juce::JSON::toString (scanProgramState (port, "scan-folders-scan-button"))
            << "\nthe manager's: " << juce::JSON::toString (scanProgramState (port, "plugin-manager-scan-button"))
            << "\n" << velunor::test::describeXWindows();

        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "scan-results-headline")["exists"]; }, 300000));
        const auto seconds = (double) (juce::Time::getMillisecondCounter() - started) / 1000.0;
        RecordProperty (juce::String (scan.format).toStdString() + "_scan_seconds", juce::String (seconds, 1).toStdString());
        std::cout << "[ measure  ] scan of " << scan.format << ": " << seconds << " s" << std::endl;

        EXPECT_EQ (scanProgramState (port, "scan-results-headline")["text"].toString(), "Scan of " + juce::String (scan.format) + " plug-ins complete");
        scanProgramShot (port, "plugin-scan-results", juce::String ("GuiProgramPluginScan-Results-") + scan.format);
        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "scan-results-ok-button")["focused"]; }, 20000))
            << juce::JSON::toString (scanProgramState (port, "scan-results-ok-button"));
        ASSERT_TRUE (velunor::test::waitForKeyboardOn ("Scan results"));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
        ASSERT_TRUE (velunor::test::waitForProgram ([&] { return ! (bool) scanProgramState (port, "scan-results-headline")["exists"]; }, 20000))
            << juce::JSON::toString (scanProgramState (port, "scan-results-ok-button"));
    }

    // Everything found (four fixture VST3s, two DPF plug-ins), the crashing VST3 "Crashed" and
    // LSP's library file failed; the program lives.
    EXPECT_TRUE (program.runner.isRunning());
    EXPECT_EQ (scanProgramState (port, "plugin-manager-tab-0")["text"].toString(), "Active Plugins (6)");
    EXPECT_EQ (scanProgramState (port, "plugin-manager-tab-1")["text"].toString(), "Disabled Plugins (0)");
    EXPECT_EQ (scanProgramState (port, "plugin-manager-tab-2")["text"].toString(), "Failed Plugins (2)");
    ASSERT_TRUE ((bool) port.send ("click-component", TestPortClient::args ({ { "component-id", "plugin-manager-tab-2" } }))["success"]);
    ASSERT_TRUE (velunor::test::waitForProgram ([&] { return (bool) scanProgramState (port, "plugin-manager-tab-2")["toggled"]; }, 20000));
    scanProgramShot (port, "plugin-manager", "GuiProgramPluginScan-FailedTab");

    // The catalogue is written when the manager closes.
    ASSERT_TRUE ((bool) port.send ("click-component", TestPortClient::args ({ { "component-id", "plugin-manager-close-button" } }))["success"]);
    ASSERT_TRUE (velunor::test::waitForProgram ([&] { return ! (bool) scanProgramState (port, "plugin-manager")["exists"]; }, 20000));

    const auto list = juce::parseXML (program.appData().getChildFile ("PluginsX64.xml"));
    ASSERT_NE (list, nullptr);
    juce::String known, failed;

    for (auto* value : list->getChildWithTagNameIterator ("VALUE"))
    {
        // A value that is XML itself is stored as the entry's child element.
        if (value->getStringAttribute ("name") == "KnownPluginList")  known = value->toString();
        if (value->getStringAttribute ("name") == "FailedPluginList") failed = value->toString();
    }

    EXPECT_TRUE (known.contains (TestPlugins::testCrash().getFileName())) << "blacklisted as crashed";
    EXPECT_TRUE (failed.contains (TestPlugins::lspLibrary().getFileName()));
    EXPECT_FALSE (failed.contains (TestPlugins::testCrash().getFileName()));
}

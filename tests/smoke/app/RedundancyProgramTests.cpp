// Two real programs on one host as a redundant pair: each with its own application-data folder,
// device id and crossed discovery ports on loopback (no other address), the same key file, driven
// through their test ports. They pair from their stored settings; a stopped primary is taken
// over by its backup (the time is measured and recorded); the woken primary sees the take-over
// and takes the backup back with "Force Resync"; a machine with another key never pairs. The
// primary's changes reach the backup: a loaded project, a tempo and a fired cue's next cue (sent
// by an OSC desk on loopback, read from each program's application bar) and an added plug-in,
// which the backup hosts as a placeholder when it does not know it.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/OSCcontroller.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/TestPlugins.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/KnownPluginsFile.h"
#include "storage/StoredFileWriter.h"

#include <csignal>
#include <sys/stat.h>

using velunor::test::TestPortClient;

namespace
{
    const char* const pairKeyText = "0123456789abcdef-the pair's key for the redundancy test";

    /** One program of the pair with its private home folder and its test port. */
    struct RedundantProgram
    {
        explicit RedundantProgram (const juce::File& homeFolder) : home (homeFolder) {}

        juce::File appData() const   { return home.getChildFile (".config/marvessa/Velunor 2"); }

        void prepare (std::initializer_list<std::pair<const char*, juce::String>> settings, const juce::String& key)
        {
            appData().createDirectory();

            juce::XmlElement root ("PROPERTIES");
            for (auto& [name, value] : settings)
            {
                auto* entry = root.createNewChildElement ("VALUE");
                entry->setAttribute ("name", name);
                entry->setAttribute ("val", value);
            }
            root.writeTo (appData().getChildFile ("settings.xml"));

            // The options page opens on ctrl + shift + R.
            juce::XmlElement keys ("KEYMAPPINGS");
            keys.setAttribute ("basedOnDefaults", 1);
            auto* mapping = keys.createNewChildElement ("MAPPING");
            mapping->setAttribute ("commandId", juce::String::toHexString (0x100533));
            mapping->setAttribute ("description", "Redundancy Options");
            mapping->setAttribute ("key", "ctrl + shift + R");
            keys.writeTo (appData().getChildFile ("KeyCommands.xml"));

            const auto keyFile = appData().getChildFile ("RedundancyKey");
            keyFile.replaceWithText (key);
            ::chmod (keyFile.getFullPathName().toRawUTF8(), 0600);
        }

        bool start()
        {
            juce::StringArray args { VELUNOR_PROGRAM_PATH, "--nosplash", port.getOption() };
            juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                            "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                                            "JACK_NO_START_SERVER=1",
                                            "JACK_NO_AUDIO_RESERVATION=1" };
            return runner.start (args, environment, home.getChildFile ("program-output.txt"))
                   && port.acceptConnection (30000)
                   && port.authenticateWithTokenFile (appData().getChildFile ("TestPortToken"));
        }

        bool openOptions()
        {
            port.send ("key-press", TestPortClient::args ({ { "key", "ctrl + shift + R" }, { "component-id", "project-name-label" } }));
            return waitUntil ([this] { return status().isNotEmpty(); }, 10000);
        }

        juce::String text (const char* id)
        {
            return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }), 5000)["text"].toString();
        }

        juce::String status()   { return text ("redStatus"); }

        static bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                juce::Thread::sleep (100);
            }

            return true;
        }

        /** A known-plug-in list of the one VST2 file; the type's name, empty when it cannot be read. */
        juce::String knowOnly (const juce::File& pluginFile) const
        {
            return velunor::test::writeKnownPluginsFile (pluginFile, appData());
        }

        const juce::File home;
        TestPortClient port;
        velunor::test::ChildProcessRunner runner;
    };

    /** A UDP port on loopback that nothing holds at the moment. */
    int freeLoopbackUdpPort()
    {
        juce::DatagramSocket probe (false);
        return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : 0;
    }

    /** A show for the primary: an OSC desk "Desk" on the given loopback port (its remote
        control is the user's to switch on, in the program), and a cue list of three cues. */
    void writeRedundancyShow (const juce::File& file, int deskPort)
    {
        DataModule::Ptr model (new DataModule());
        UiComponent content (model.get());
        auto& controllers = *model->getControllerManager();
        auto* desk = dynamic_cast<OSCcontroller*> (controllers.addController (std::make_unique<OSCcontroller> (&controllers)));
        ASSERT_NE (desk, nullptr);
        desk->setName ("Desk");
        desk->setHostIp ("127.0.0.1");
        desk->setInputPort (deskPort);

        auto* list = model->getCueListManager()->addCueList();

        for (auto* name : { "Intro", "Verse", "Chorus" })
        {
            auto* cue = new Cue();
            cue->setName (name);
            list->insertCue (cue, -1, true);
        }

        model->getCueListManager()->setSelectedCueList (list, true);

        juce::ValueTree root (Project::projectFileType);
        model->getProjectManager()->getProject().writeState (root);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }
}

class GuiRedundancyProgramOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

        // Ports of this run only, so that parallel runs do not hear each other.
        const auto base = 41000 + juce::Random::getSystemRandom().nextInt (4000) * 4;
        primaryDiscoveryPort = base;
        backupDiscoveryPort = base + 1;
        syncPort = base + 2;
    }

    void TearDown() override
    {
        primary.reset();
        backup.reset();

        for (auto& home : homes)
            home.deleteRecursively();
    }

    std::unique_ptr<RedundantProgram> makeProgram()
    {
        auto home = juce::File ("/tmp").getNonexistentChildFile ("vnr", {}, false);
        home.createDirectory();
        homes.add (home);
        return std::make_unique<RedundantProgram> (home);
    }

    void preparePair (const juce::String& backupKey)
    {
        primary = makeProgram();
        backup = makeProgram();

        primary->prepare ({ { "CreatePluginThumnails", "0" }, { "red_enable", "1" }, { "red_role", "1" },
                            { "red_backupid", "vn-test-backup" }, { "red_backupdevice", "backup" },
                            { "red_ownid", "vn-test-primary" }, { "red_broadcastaddress", "127.0.0.1" },
                            { "red_discoveryport", juce::String (primaryDiscoveryPort) },
                            { "red_discoverypeerport", juce::String (backupDiscoveryPort) },
                            { "red_syncport", juce::String (syncPort) } },
                          pairKeyText);

        backup->prepare ({ { "CreatePluginThumnails", "0" }, { "red_enable", "1" }, { "red_role", "2" },
                           { "red_ownid", "vn-test-backup" }, { "red_broadcastaddress", "127.0.0.1" },
                           { "red_discoveryport", juce::String (backupDiscoveryPort) },
                           { "red_discoverypeerport", juce::String (primaryDiscoveryPort) },
                           { "red_syncport", juce::String (syncPort) } },
                         backupKey);
    }

    /** Starts the backup, then the primary, shows each one's redundancy page and waits until
        they are paired and the sync link is up. The primary asks again every 2 s while the link
        is down; on a busy two-core machine the first attempts can miss, hence the long waits. */
    void startLinkedPair()
    {
        ASSERT_TRUE (backup->start());
        ASSERT_TRUE (primary->start());
        ASSERT_TRUE (primary->openOptions());
        ASSERT_TRUE (backup->openOptions());
        ASSERT_TRUE (RedundantProgram::waitUntil ([&] { return primary->status().startsWith ("primary machine with backup on"); }, 20000))
            << primary->status() << "\n" << primary->text ("redDiagnostics");
        ASSERT_TRUE (RedundantProgram::waitUntil ([&] { return backup->text ("redDiagnostics").contains ("TCP sync link: connected"); }, 15000))
            << backup->status() << "\n" << backup->text ("redDiagnostics");
    }

    int primaryDiscoveryPort = 0, backupDiscoveryPort = 0, syncPort = 0;
    std::unique_ptr<RedundantProgram> primary, backup;
    juce::Array<juce::File> homes;
};

TEST_F (GuiRedundancyProgramOnJack, TheBackupTakesOverAStoppedPrimaryAndForceResyncTakesItBack)
{
    preparePair (pairKeyText);
    startLinkedPair();
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return backup->status().startsWith ("Syncing data from"); }, 5000))
        << backup->status();

    // The primary stops answering: the backup takes over.
    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    primary->runner.sendSignal (SIGSTOP);
    const auto tookOver = RedundantProgram::waitUntil ([&] { return backup->status().startsWith ("Backup has taken over for"); }, 20000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - stopped) / 1000.0;
    RecordProperty ("takeOverSeconds", juce::String (seconds, 2).toStdString());
    std::cout << "[ measure  ] backup took over " << juce::String (seconds, 2) << " s after the primary stopped" << std::endl;
    ASSERT_TRUE (tookOver) << backup->status();
    EXPECT_GE (seconds, 2.5);
    EXPECT_LE (seconds, 10.0) << "3 to 5 s expected";
    EXPECT_TRUE (backup->text ("redDiagnostics").contains ("TCP sync link: disconnected"));

    // Woken, the primary sees the take-over; the backup stays its own master.
    primary->runner.sendSignal (SIGCONT);
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return primary->status().endsWith ("has taken over (resync needed)"); }, 10000))
        << primary->status();
    juce::Thread::sleep (3000);
    EXPECT_TRUE (backup->status().startsWith ("Backup has taken over for")) << backup->status();
    EXPECT_TRUE (backup->text ("redDiagnostics").contains ("TCP sync link: disconnected"));

    // Force Resync takes the backup back.
    primary->port.send ("click-component", TestPortClient::args ({ { "component-id", "redForceResync" } }));
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return backup->status().startsWith ("Syncing data from"); }, 10000))
        << backup->status();
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return primary->status().startsWith ("primary machine with backup on"); }, 10000))
        << primary->status();
}

TEST_F (GuiRedundancyProgramOnJack, AMachineWithAnotherKeyNeverPairs)
{
    preparePair ("fedcba9876543210-another key entirely");
    ASSERT_TRUE (backup->start());
    ASSERT_TRUE (primary->start());
    ASSERT_TRUE (primary->openOptions());
    ASSERT_TRUE (backup->openOptions());

    juce::Thread::sleep (8000);
    EXPECT_EQ (primary->status(), "primary machine, backup backup offline");
    EXPECT_EQ (backup->status(), "idle backup, waiting for primary");
    EXPECT_TRUE (primary->text ("redDiagnostics").contains ("Discovery heartbeat: not in device list"));
}

TEST_F (GuiRedundancyProgramOnJack, ThePrimarysProjectTempoNextCueAndNewPluginReachTheBackupWhichFiresNothing)
{
    preparePair (pairKeyText);
    const auto eqName = primary->knowOnly (velunor::test::TestPlugins::dpfThreeBandEq());
    ASSERT_TRUE (eqName.isNotEmpty());
    ASSERT_TRUE (backup->knowOnly (velunor::test::TestPlugins::dpfPingPongPan()).isNotEmpty());

    const auto deskPort = freeLoopbackUdpPort();
    ASSERT_GT (deskPort, 0);
    const auto show = primary->home.getChildFile ("shows/Sync Show.rack2");
    writeRedundancyShow (show, deskPort);

    startLinkedPair();
    ASSERT_FALSE (HasFatalFailure());

    // A project loaded on the primary goes over whole (the cue fired below finds its list on
    // the backup). A show received this way has no file there, so its name stays "No Project".
    EXPECT_TRUE ((bool) primary->port.send ("LoadProject", TestPortClient::args ({ { "projectPath", show.getFullPathName() } }))["success"]);
    EXPECT_EQ (primary->port.send ("ProjectName")["projectname"].toString(), "Sync Show");
    EXPECT_TRUE ((bool) primary->port.send ("OscControllerRemoteControl", TestPortClient::args ({ { "name", "Desk" }, { "value", "true" } }))["success"])
        << "the user lets the desk drive the primary";
    juce::Thread::sleep (1500);

    // The show's OSC desk drives the primary; the backup, which loaded the same desk, cannot
    // take its port.
    juce::OSCSender desk;
    ASSERT_TRUE (desk.connect ("127.0.0.1", deskPort));

    // A tempo set on the primary reaches the backup within 2 s.
    ASSERT_TRUE (desk.send (juce::OSCMessage ("/Transport/Tempo", 98.5f)));
    ASSERT_TRUE (RedundantProgram::waitUntil ([&] { return primary->text ("tempo-label") == "98.5"; }, 3000))
        << "the primary's tempo: " << primary->text ("tempo-label");
    const auto tempoSet = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return backup->text ("tempo-label") == "98.5"; }, 2000))
        << "the backup's tempo: " << backup->text ("tempo-label");
    std::cout << "[ measure  ] the tempo reached the backup within " << juce::String ((juce::Time::getMillisecondCounterHiRes() - tempoSet) / 1000.0, 2)
              << " s of the primary showing it" << std::endl;

    // A cue fired on the primary: the backup's next cue follows, and nothing fires there.
    ASSERT_TRUE (desk.send (juce::OSCMessage ("/Cue/Recall")));
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return primary->text ("active-cue-label") == "Intro"; }, 3000))
        << "the primary's active cue: " << primary->text ("active-cue-label");
    EXPECT_EQ (primary->text ("next-cue-label"), "Verse");
    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return backup->text ("next-cue-label") == "Verse"; }, 3000))
        << "the backup's next cue: " << backup->text ("next-cue-label");
    juce::Thread::sleep (500);
    EXPECT_NE (backup->text ("active-cue-label"), "Intro") << "the backup fired the cue itself";

    // A plug-in added on the primary: one whole project about 3 s later, a placeholder on the
    // backup, which does not know the type.
    const auto added = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE ((bool) primary->port.send ("LoadPlugin", TestPortClient::args ({ { "pluginName", "band eq" } }))["success"]);
    const auto arrived = RedundantProgram::waitUntil ([&] { return backup->port.send ("PluginCount")["plugincount"].toString() == "1"; }, 10000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - added) / 1000.0;
    ASSERT_TRUE (arrived);
    EXPECT_GE (seconds, 2.5) << "the resync waits 3 s for quiet";
    EXPECT_LE (seconds, 6.0);
    EXPECT_EQ (backup->text ("next-cue-label"), "Verse") << "the project sent whole keeps the next cue";

    const auto exists = [] (RedundantProgram& p, const char* id)
    {
        return (bool) p.port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }))["exists"];
    };

    if (! exists (*backup, "missing-plugins-view"))
        backup->port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", "0x100720" } }));

    EXPECT_TRUE (RedundantProgram::waitUntil ([&] { return exists (*backup, "replace-button-0"); }, 5000))
        << "the backup lists the plug-in as a placeholder";
    EXPECT_FALSE (exists (*primary, "replace-button-0"));
    EXPECT_EQ (primary->port.send ("PluginCount")["plugincount"].toString(), "1");
}

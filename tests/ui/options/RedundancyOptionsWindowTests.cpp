// The redundancy options page operated through its components, with a module on a fake
// discovery and link: enabling and choosing the role, choosing the backup among the listed
// devices, resync and force resync, the masked key entry, and a picture of each state.
#include <gtest/gtest.h>

#include "app/services/SettingsKeys.h"
#include "project/FakeRedundancyParts.h"
#include "project/NullSyncModel.h"
#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/RedundancyOptionsWindow.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace velunor::test;

namespace
{
    struct OptionsFixture
    {
        OptionsFixture()
        {
            keyFolder.createDirectory();
            auto d = std::make_unique<FakeDiscovery>();
            discovery = d.get();

            RedundancyModule::Parts parts;
            parts.settings = &settings;
            parts.discovery = std::move (d);
            parts.syncModel = std::make_unique<velunor::test::NullSyncModel>();
            parts.syncLink = std::make_unique<QuietSyncLink>();
            parts.clock = [this] { return now; };
            parts.runTimers = false;
            parts.machineName = "FOH";
            module = std::make_unique<RedundancyModule> (std::move (parts));
            window = std::make_unique<RedundancyOptionsWindow> (*module, keyFolder.getChildFile ("RedundancyKey"));
        }

        ~OptionsFixture()
        {
            window.reset();
            keyFolder.deleteRecursively();
        }

        template <typename Type>
        Type& child (const char* id)
        {
            auto* c = dynamic_cast<Type*> (window->findChildWithID (id));
            EXPECT_NE (c, nullptr) << id;
            return *c;
        }

        void click (const char* id)
        {
            auto& button = child<juce::Button> (id);
            EXPECT_TRUE (button.isEnabled()) << id;
            button.triggerClick();
            pumpFor (50);
        }

        void chooseRole (int role)
        {
            child<juce::ComboBox> ("redRole").setSelectedId (role + 1, juce::sendNotificationSync);
        }

        juce::String shot (const char* name)
        {
            window->refresh();
            const auto file = VirtualDisplay::saveSnapshot (*window, name);
            EXPECT_TRUE (file.existsAsFile()) << name;
            return child<juce::Label> ("redStatus").getText();
        }

        juce::uint32 now = 50000;
        juce::PropertySet settings;
        juce::File keyFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("redundancy-options" + juce::String ((int) getpid()), "");
        FakeDiscovery* discovery = nullptr;
        std::unique_ptr<RedundancyModule> module;
        std::unique_ptr<RedundancyOptionsWindow> window;
    };
}

TEST (GuiRedundancyOptionsWindow, APrimaryIsEnabledPairedAndTakenBackThroughThePage)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    OptionsFixture f;
    EXPECT_EQ (f.shot ("redundancy-1-standalone-disabled"), "Standalone");

    f.click ("redEnable");
    EXPECT_TRUE (f.module->isEnabled());
    EXPECT_TRUE (f.settings.getBoolValue (SettingsKeys::redundancyEnable));

    f.chooseRole (1);
    EXPECT_EQ (f.module->getRole(), 1);
    EXPECT_EQ (f.shot ("redundancy-2-primary-no-backup"), "primary machine with no backup selected");
    EXPECT_FALSE (f.child<juce::Button> ("redSelectBackup").isEnabled()) << "no device chosen";

    f.discovery->devices = { fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2),
                             fakeNetworkDevice ("X9", "Office PC", "10.0.0.77", "Standalone", 0) };
    f.window->refresh();
    f.child<juce::ListBox> ("redDevices").selectRow (0);
    f.click ("redSelectBackup");
    EXPECT_EQ (f.module->getBondedPeer().id, "B1");
    EXPECT_TRUE (f.discovery->sent.contains ("RequestBackup@10.0.0.2"));
    EXPECT_EQ (f.shot ("redundancy-3-primary-backup-offline"), "primary machine, backup Stage Right offline");

    f.module->handleGenericMessage ("BackupAccepted", f.discovery->devices[0]);
    EXPECT_EQ (f.shot ("redundancy-4-primary-with-backup"), "primary machine with backup on Stage Right");

    f.discovery->devices[0] = fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Backup Take Over", 4);
    f.module->checkPeer();
    EXPECT_EQ (f.shot ("redundancy-5-primary-backup-took-over"), "primary machine, backup Stage Right has taken over (resync needed)");
    EXPECT_TRUE (f.child<juce::TextEditor> ("redDiagnostics").getText().contains ("TAKEN OVER"));

    f.discovery->sent.clear();
    f.click ("redForceResync");
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("ForceResync@10.0.0.2"));
    EXPECT_FALSE (f.module->hasBackupTakenOver());

    f.child<juce::ListBox> ("redDevices").selectRow (1);
    f.click ("redForget");
    EXPECT_EQ (f.discovery->devices.size(), 1u);
    EXPECT_EQ (f.module->getBondedPeer().id, "B1") << "forgetting another device keeps the bond";
}

TEST (GuiRedundancyOptionsWindow, ABackupShowsItsSyncAndItsTakeOver)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    OptionsFixture f;
    f.click ("redEnable");
    f.chooseRole (2);
    EXPECT_EQ (f.shot ("redundancy-6-idle-backup"), "idle backup, waiting for primary");
    EXPECT_FALSE (f.child<juce::Button> ("redResync").isEnabled()) << "no primary to ask";

    const auto primary = fakeNetworkDevice ("P1", "Stage Left", "10.0.0.1", "Primary", 1);
    f.discovery->devices = { primary };
    f.module->handleGenericMessage ("RequestBackup", primary);
    EXPECT_EQ (f.shot ("redundancy-7-backup-syncing"), "Syncing data from Stage Left");

    f.discovery->sent.clear();
    f.click ("redResync");
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestProjectRefresh@10.0.0.1"));

    f.discovery->devices[0].online = false;

    for (int i = 0; i < 2; ++i)
    {
        f.now += 1000;
        f.module->checkPeer();
    }

    f.shot ("redundancy-8-backup-verifying");
    EXPECT_TRUE (f.child<juce::TextEditor> ("redDiagnostics").getText().contains ("Liveness probe misses: 2 / 3"));

    f.now += 1000;
    f.module->checkPeer();
    EXPECT_EQ (f.shot ("redundancy-9-backup-take-over"), "Backup has taken over for Stage Left");
}

TEST (GuiRedundancyOptionsWindow, TheKeyIsTypedMaskedAndWrittenOwnerOnly)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    OptionsFixture f;
    f.discovery->keyProblem = "no redundancy key: the file is missing";
    f.window->refresh();
    EXPECT_EQ (f.child<juce::Label> ("redKeyStatus").getText(), "no redundancy key: the file is missing");

    auto& editor = f.child<juce::TextEditor> ("redKey");
    EXPECT_NE (editor.getPasswordCharacter(), 0) << "the key is never shown";

    editor.setText ("too short");
    f.click ("redSaveKey");
    const auto keyFile = f.keyFolder.getChildFile ("RedundancyKey");
    EXPECT_FALSE (keyFile.exists());
    EXPECT_TRUE (editor.isEmpty());

    editor.setText ("  a key that both machines share  ");
    f.shot ("redundancy-10-key-entry");
    f.click ("redSaveKey");
    EXPECT_EQ (keyFile.loadFileAsString(), "a key that both machines share");
    EXPECT_TRUE (editor.isEmpty()) << "the typed key does not stay in the page";

    struct stat info {};
    ASSERT_EQ (::stat (keyFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    f.click ("redNewKey");
    EXPECT_EQ (keyFile.loadFileAsString().length(), 64);
    EXPECT_TRUE (f.child<juce::Label> ("redKeyStatus").getText().startsWith ("A new key was written"));
}

// The redundancy options window operated through its components, with a module on a fake
// discovery and link: the controls greyed while redundancy is off, the role buttons, the backup
// box of a primary (machines of status codes 2 to 4 only, a choice matched by the whole id),
// "Refresh Project" and, after a take-over, "Resync Backup", "Forget", "Offline" in dark red,
// diagnostics that keep their scroll and never show a peer heard in the future, the masked key
// entry, and a picture of each state.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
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
    // Builds a real module and window on fake parts and lets a test play the network and the
    // clock. A test fills the discovery's device list or hands the module a message, moves the
    // time by changing now, calls checkPeer() or refresh() itself, and reads the outcome from the
    // window's components, the settings and the messages the fake discovery recorded.
    struct RedundancyWindowFixture
    {
        RedundancyWindowFixture()
        {
            keyFolder.createDirectory();
            auto d = std::make_unique<FakeDiscovery>();
            // The plain pointer is taken before the move below, which leaves d empty.
            discovery = d.get();

            RedundancyModule::Parts parts;
            // The module is given the address of the fixture's own settings, so a test can read
            // back what was stored.
            parts.settings = &settings;
            parts.discovery = std::move (d);
            parts.syncModel = std::make_unique<velunor::test::NullSyncModel>();
            parts.syncLink = std::make_unique<QuietSyncLink>();
            // Captures the fixture and reads now at each call, so adding to now moves the module's
            // time without waiting.
            parts.clock = [this] { return now; };
            // With no timers running, the tests make the periodic calls themselves, which ties
            // each check to a known time.
            parts.runTimers = false;
            parts.machineName = "FOH";
            module = std::make_unique<RedundancyModule> (std::move (parts));
            window = std::make_unique<RedundancyOptionsWindow> (*module, keyFolder.getChildFile ("RedundancyKey"));
        }

        ~RedundancyWindowFixture()
        {
            // The window was built on a key file in this folder, so it goes before the folder is
            // deleted. The module follows later, when the members are destroyed.
            window.reset();
            keyFolder.deleteRecursively();
        }

        // Looks among the window's direct children by component ID. The cast also accepts a base
        // class, so juce::Component or juce::Button can be asked for when the exact control does
        // not matter.
        template <typename Type>
        Type& child (const char* id)
        {
            auto* c = dynamic_cast<Type*> (window->findChildWithID (id));
            EXPECT_NE (c, nullptr) << id;
            return *c;
        }

        // A disabled button ignores triggerClick(), hence the check first. The click is only
        // posted, and pumping the messages delivers it before this returns, so callers can test
        // its effect on the next line.
        void click (const char* id)
        {
            auto& button = child<juce::Button> (id);
            EXPECT_TRUE (button.isEnabled()) << id;
            button.triggerClick();
            pumpPostedMessages();
        }

        /** The devices the discovery lists, shown at once (the real discovery's change message
            would refresh the window). */
        void list (std::vector<RedundancyModule::NetworkDevice> devices)
        {
            discovery->devices = std::move (devices);
            window->refresh();
        }

        juce::StringArray backupBoxItems()
        {
            juce::StringArray items;
            auto& box = child<juce::ComboBox> ("redBackupBox");

            for (int i = 0; i < box.getNumItems(); ++i)
                items.add (box.getItemText (i));

            return items;
        }

        juce::String status()   { return child<juce::Label> ("redStatus").getText(); }

        /** A picture of the window as it is now; the status line. */
        juce::String shot (const char* name)
        {
            // Refreshed first so that the picture and the returned status line show the same,
            // current state.
            window->refresh();
            const auto file = VirtualDisplay::saveSnapshot (*window, name);
            EXPECT_TRUE (file.existsAsFile()) << name;
            return status();
        }

        // In milliseconds: adding 1000 makes the module see one second pass. Peers' lastSeen
        // stamps are real wall-clock times instead and do not follow this value.
        juce::uint32 now = 50000;
        juce::PropertySet settings;
        // Only a name that is not yet taken, with the process id in it so that test programs
        // running at once differ. The constructor creates the folder.
        juce::File keyFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("redundancy-options" + juce::String ((int) getpid()), "");
        // Not owned: the module holds the discovery, so this is valid only as long as the module
        // lives.
        FakeDiscovery* discovery = nullptr;
        // Declared after the settings and before the window, because members are destroyed in
        // reverse: first the window, then the module it refers to, then the settings the module
        // points to.
        std::unique_ptr<RedundancyModule> module;
        std::unique_ptr<RedundancyOptionsWindow> window;
    };

    /** Pixels of the cell that are clearly red (dark red text anti-aliased on the grey rows). */
    int redundancyRedPixelsInCell (juce::TableListBox& table, int columnId, int row)
    {
        // The cell's position is asked for relative to the table, the coordinates that the
        // snapshot expects.
        const auto image = table.createComponentSnapshot (table.getCellPosition (columnId, row, true));
        int count = 0;

        // Red must exceed both green and blue by more than 0x30, that is 48. A pixel of 139, 0, 0
        // counts; a grey of 200, 200, 200 has equal channels and does not, and neither does black
        // text or its blended edges.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > c.getGreen() + 0x30 && c.getRed() > c.getBlue() + 0x30)
                    ++count;

        return count;
    }
}

TEST (GuiRedundancyOptionsWindow, WhileDisabledTheRoleResyncAndSystemsAreGreyedButTheToggleAndKeyAreNot)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.list ({ fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2) });
    // A row is selected before the check, so a greyed "redForget" cannot be put down to an empty
    // selection.
    f.child<juce::TableListBox> ("redSystems").selectRow (0);
    EXPECT_EQ (f.shot ("redundancy-disabled"), "System is running as Standalone");

    // The first list is checked both before and after the toggle is clicked, so a control that is
    // greyed or usable regardless of it fails one of the two loops. The second holds what must
    // work while redundancy is off, so that a key can be entered before switching it on.
    const char* const followTheToggle[] = { "redStandalone", "redPrimary", "redBackup", "redResync", "redSystems", "redForget" };
    const char* const alwaysUsable[] = { "redEnable", "redKey", "redSaveKey", "redNewKey" };

    for (auto* id : followTheToggle)
        EXPECT_FALSE (f.child<juce::Component> (id).isEnabled()) << id;

    for (auto* id : alwaysUsable)
        EXPECT_TRUE (f.child<juce::Component> (id).isEnabled()) << id;

    f.click ("redEnable");
    EXPECT_TRUE (f.module->isEnabled());
    // The toggle has to reach the running module and the stored settings alike.
    EXPECT_TRUE (f.settings.getBoolValue (SettingsKeys::redundancyEnable));

    for (auto* id : followTheToggle)
        EXPECT_TRUE (f.child<juce::Component> (id).isEnabled()) << id;

    EXPECT_TRUE (f.child<juce::Button> ("redStandalone").getToggleState());
    EXPECT_FALSE (f.child<juce::ComboBox> ("redBackupBox").isVisible()) << "a standalone machine has no backup";
    EXPECT_EQ (f.shot ("redundancy-standalone"), "System is running as Standalone");

    f.click ("redEnable");
    EXPECT_FALSE (f.module->isEnabled());
    EXPECT_FALSE (f.child<juce::Component> ("redPrimary").isEnabled());
}

// One continuous story: each step starts from the bond and the list that the previous one left, so
// the order of the blocks matters.
TEST (GuiRedundancyOptionsWindow, APrimaryChoosesAmongTheBackupsOnlyAndTakesItsBackupBackAfterATakeOver)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.click ("redEnable");
    f.click ("redPrimary");
    EXPECT_EQ (f.module->getRole(), 1);
    EXPECT_EQ (f.status(), "System is running as primary machine with no backup selected");
    EXPECT_TRUE (f.child<juce::Button> ("redPrimary").getToggleState());
    EXPECT_TRUE (f.child<juce::ComboBox> ("redBackupBox").isVisible());

    // B1 is at index 2 of the discovery's list but is item 0 of the box, since X9 and P7 are left
    // out there. The lines below use both numbers.
    f.list ({ fakeNetworkDevice ("X9", "Office PC", "10.0.0.77", "Standalone", 0),
              fakeNetworkDevice ("P7", "Other Primary", "10.0.0.7", "Primary", 1),
              fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2),
              fakeNetworkDevice ("S3", "Stage Syncing", "10.0.0.3", "Backup Syncing", 3),
              fakeNetworkDevice ("T4", "Stage Took Over", "10.0.0.4", "Backup Take Over", 4) });
    EXPECT_EQ (f.backupBoxItems(), juce::StringArray ({ "Stage Right", "Stage Syncing", "Stage Took Over" }));
    EXPECT_EQ (f.child<juce::TableListBox> ("redSystems").getNumRows(), 5) << "every system is listed";

    auto& box = f.child<juce::ComboBox> ("redBackupBox");
    // The synchronous notification makes the choice take effect within this call, so the bond, the
    // request and the stored id can be checked at once. The fake records a request as the message
    // name, an @ and the address.
    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (f.module->getBondedPeer().id, "B1");
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestBackup@10.0.0.2"));
    EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId), "B1");
    f.window->refresh();
    EXPECT_EQ (box.getText(), "Stage Right") << "the refilled box shows the backup";

    // Before a take-over the resync button refreshes the project: no "ForceResync".
    EXPECT_EQ (f.child<juce::Button> ("redResync").getButtonText(), "Refresh Project");
    f.click ("redResync");
    EXPECT_FALSE (f.discovery->sent.joinIntoString (" ").contains ("ForceResync"));

    // Plays the backup's answer by handing it straight to the module; until then the backup has
    // only been asked.
    f.module->handleGenericMessage ("BackupAccepted", f.discovery->devices[2]);
    EXPECT_EQ (f.shot ("redundancy-primary"), "System is running as primary machine with backup on Stage Right");

    // The same id now reports status code 4. checkPeer() is what makes the module notice, and the
    // bond itself stays.
    f.discovery->devices[2] = fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Backup Take Over", 4);
    f.module->checkPeer();
    EXPECT_EQ (f.shot ("redundancy-primary-after-take-over"),
               "System is running as primary machine, backup Stage Right has taken over (resync needed)");
    EXPECT_EQ (f.child<juce::Button> ("redResync").getButtonText(), "Resync Backup");

    // Emptied so that the comparison below covers only what this click sends.
    f.discovery->sent.clear();
    f.click ("redResync");
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("ForceResync@10.0.0.2"));
    // Asking for the resync already clears the take-over, without waiting for an answer, so the
    // button goes back to its first text.
    EXPECT_FALSE (f.module->hasBackupTakenOver());
    f.window->refresh();
    EXPECT_EQ (f.child<juce::Button> ("redResync").getButtonText(), "Refresh Project");

    // "Forget": another system leaves the bond as it is; the backup itself ends it.
    auto& table = f.child<juce::TableListBox> ("redSystems");
    table.selectRow (0);
    f.click ("redForget");
    EXPECT_EQ (f.discovery->removed, juce::StringArray ("X9"));
    EXPECT_EQ (f.module->getBondedPeer().id, "B1");

    f.window->refresh();
    // With X9 gone, P7 is row 0 and B1 has moved up from row 2 to row 1.
    table.selectRow (1);
    f.click ("redForget");
    EXPECT_EQ (f.discovery->removed, juce::StringArray ({ "X9", "B1" }));
    // Forgetting the bonded machine also empties the stored id, so the settings no longer name a
    // backup.
    EXPECT_TRUE (f.module->getBondedPeer().id.isEmpty());
    EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId), "");
}

TEST (GuiRedundancyOptionsWindow, OfTwoIdsWithOneHashCodeOnlyTheChosenOneIsBondedAndShown)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    const juce::String left ("vn-Aa"), right ("vn-BB");
    // The hash multiplies by 31 and adds the next character: "Aa" gives 65 * 31 + 97 = 2112 and
    // "BB" gives 66 * 31 + 66 = 2112. With the same prefix the whole ids collide too. The test
    // means nothing without this, hence the ASSERT.
    ASSERT_EQ (left.hashCode(), right.hashCode()) << "the two ids share a hash code";

    RedundancyWindowFixture f;
    f.click ("redEnable");
    f.click ("redPrimary");
    f.list ({ fakeNetworkDevice ("vn-Aa", "Left", "10.0.0.5", "Idle Backup", 2),
              fakeNetworkDevice ("vn-BB", "Right", "10.0.0.6", "Idle Backup", 2) });
    auto& box = f.child<juce::ComboBox> ("redBackupBox");

    struct Case { int item; const char* id; const char* name; const char* request; };

    // The second item goes first: a lookup by hash code that stops at the first match would bond
    // "Left" here. Going back to item 0 then shows that the bond also changes between two ids with
    // equal hashes.
    for (auto c : { Case { 1, "vn-BB", "Right", "RequestBackup@10.0.0.6" }, Case { 0, "vn-Aa", "Left", "RequestBackup@10.0.0.5" } })
    {
        f.discovery->sent.clear();
        box.setSelectedItemIndex (c.item, juce::sendNotificationSync);
        pumpPostedMessages();

        EXPECT_EQ (f.module->getBondedPeer().id, c.id);
        EXPECT_EQ (f.settings.getValue (SettingsKeys::redundancyBackupId), c.id);
        EXPECT_EQ (f.discovery->sent, juce::StringArray (c.request)) << "one machine asked, the one chosen";

        // The refill has to find the selection again by the whole id; by hash code alone it could
        // show the other name.
        f.window->refresh();
        EXPECT_EQ (box.getSelectedItemIndex(), c.item);
        EXPECT_EQ (box.getText(), c.name);
    }
}

TEST (GuiRedundancyOptionsWindow, ASilentSystemStaysListedWithOfflineInDarkRed)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.click ("redEnable");

    auto silent = fakeNetworkDevice ("B2", "Stage Left", "10.0.0.9", "Idle Backup", 2);
    // Only the flag changes; the status text and code still say "Idle Backup", so the cell must
    // take "Offline" from the flag.
    silent.online = false;
    f.list ({ fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2), silent });
    f.shot ("redundancy-offline-system");

    auto& table = f.child<juce::TableListBox> ("redSystems");
    ASSERT_EQ (table.getNumRows(), 2);
    // Column 4 holds the status and row 1 is the silent system. Anti-aliasing makes the exact
    // number of red pixels uncertain, so more than 10 is enough here, while the cells that must
    // not be red are held to exactly 0.
    EXPECT_GT (redundancyRedPixelsInCell (table, 4, 1), 10) << "\"Offline\" in dark red";
    EXPECT_EQ (redundancyRedPixelsInCell (table, 4, 0), 0) << "an online system's status in black";
    EXPECT_EQ (redundancyRedPixelsInCell (table, 1, 1), 0) << "only the status is red";
}

TEST (GuiRedundancyOptionsWindow, ABackupShowsItsRoleAsksItsPrimaryForTheProjectAndTakesOver)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.click ("redEnable");
    f.click ("redBackup");
    EXPECT_EQ (f.status(), "System is running as idle backup, waiting for primary");
    EXPECT_TRUE (f.child<juce::Button> ("redBackup").getToggleState());
    EXPECT_FALSE (f.child<juce::Button> ("redPrimary").getToggleState());
    EXPECT_FALSE (f.child<juce::ComboBox> ("redBackupBox").isVisible());
    EXPECT_FALSE (f.child<juce::Label> ("redBackupLabel").isVisible());

    const auto primary = fakeNetworkDevice ("P1", "Stage Left", "10.0.0.1", "Primary", 1);
    f.list ({ primary });
    // The primary's request is what bonds an idle backup; being in the list is not enough, as the
    // status line shows the primary only from here on.
    f.module->handleGenericMessage ("RequestBackup", primary);
    EXPECT_EQ (f.shot ("redundancy-backup"), "System is running as Syncing data from Stage Left");

    f.discovery->sent.clear();
    f.click ("redResync");
    EXPECT_EQ (f.discovery->sent, juce::StringArray ("RequestProjectRefresh@10.0.0.1"));

    f.discovery->devices[0].online = false;

    // Three checks one second apart, from 50000 to 53000, with the primary offline in the list. No
    // real time passes.
    for (int i = 0; i < 3; ++i)
    {
        f.now += 1000;
        f.module->checkPeer();
    }

    EXPECT_EQ (f.shot ("redundancy-backup-take-over"), "System is running as Backup has taken over for Stage Left");
    EXPECT_EQ (f.child<juce::Button> ("redResync").getButtonText(), "Refresh Project") << "only a primary forces a resync";
}

TEST (GuiRedundancyOptionsWindow, TheDiagnosticsKeepTheirScrollAndSelectionWhileTheyAreRefreshed)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    // 43 characters repeated 40 times make 1720, enough for the report to overflow its box and be
    // scrolled.
    f.discovery->keyProblem = juce::String::repeatedString ("the key file is missing or cannot be read; ", 40);
    f.click ("redEnable");
    f.click ("redBackup");
    // Stamps the primary as heard at 50000, the starting point for the age checked at the end.
    f.module->handleGenericMessage ("RequestBackup", fakeNetworkDevice ("P1", "Stage Left", "10.0.0.1", "Primary", 1));
    f.window->refresh();

    auto& text = f.child<juce::TextEditor> ("redDiagnostics");
    juce::Viewport* viewport = nullptr;
    // The editor offers no access to its viewport, so it is found among the child components.
    for (auto* c : text.getChildren())
        if (auto* v = dynamic_cast<juce::Viewport*> (c))
            viewport = v;
    ASSERT_NE (viewport, nullptr);
    // The content must exceed the view by more than 40 pixels, or the viewport would limit the
    // position set below to less than 40.
    ASSERT_GT (viewport->getViewedComponent()->getHeight(), viewport->getViewHeight() + 40) << "a report longer than the box";

    // The selection comes before the scroll position, because setting it moves the caret and the
    // editor scrolls to keep the caret visible.
    text.setHighlightedRegion ({ 5, 20 });
    viewport->setViewPosition (0, 40);

    // What the 2 Hz timer and a change message run, with nothing changed.
    f.window->updateDiagnostics();
    f.window->refresh();
    EXPECT_EQ (viewport->getViewPositionY(), 40);
    EXPECT_EQ (text.getHighlightedRegion(), juce::Range<int> (5, 20));

    // A changed report is shown at the same place.
    f.now += 1000;
    f.window->updateDiagnostics();
    EXPECT_TRUE (text.getText().contains ("Last heard from primary: 1000 ms ago")) << text.getText();
    EXPECT_EQ (viewport->getViewPositionY(), 40);
}

TEST (GuiRedundancyOptionsWindow, TheDiagnosticsNeverShowTheBackupHeardInTheFuture)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.click ("redEnable");
    f.click ("redPrimary");
    f.list ({ fakeNetworkDevice ("B1", "Stage Right", "10.0.0.2", "Idle Backup", 2) });
    f.child<juce::ComboBox> ("redBackupBox").setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_EQ (f.module->getBondedPeer().id, "B1");

    auto& text = f.child<juce::TextEditor> ("redDiagnostics");
    // Stamps the peer, refreshes the report and cuts the age out between its two markers. Only
    // digits are accepted, so a minus sign fails the check, and so does a missing marker, which
    // leaves the text empty.
    const auto ageShown = [&] (juce::RelativeTime heardBeforeNow)
    {
        f.discovery->devices[0].lastSeen = juce::Time::getCurrentTime() - heardBeforeNow;
        f.window->updateDiagnostics();
        const auto age = text.getText().fromFirstOccurrenceOf ("(last seen ", false, false).upToFirstOccurrenceOf (" ms ago)", false, false);
        EXPECT_TRUE (age.isNotEmpty() && age.containsOnly ("0123456789")) << text.getText();
        return age.getLargeIntValue();
    };

    // Discovery stamps a peer with this machine's clock; set back an hour since, the stamp lies
    // ahead: heard just now.
    EXPECT_EQ (ageShown (juce::RelativeTime::hours (-1)), 0);
    // Real time goes on between the stamp and the reading, so the age may come out above 2500 but
    // not below. The wide upper limit allows for a slow machine.
    EXPECT_GE (ageShown (juce::RelativeTime::milliseconds (2500)), 2500);
    EXPECT_LT (ageShown (juce::RelativeTime::milliseconds (2500)), 60000);
}

TEST (GuiRedundancyOptionsWindow, TheKeyIsTypedMaskedAndWrittenOwnerOnly)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    RedundancyWindowFixture f;
    f.discovery->keyProblem = "no redundancy key: the file is missing";
    f.window->refresh();
    EXPECT_EQ (f.child<juce::Label> ("redKeyStatus").getText(), "no redundancy key: the file is missing");

    auto& editor = f.child<juce::TextEditor> ("redKey");
    EXPECT_NE (editor.getPasswordCharacter(), 0) << "the key is never shown";

    // A refused key leaves no file behind, and the entry is emptied all the same.
    editor.setText ("too short");
    f.click ("redSaveKey");
    const auto keyFile = f.keyFolder.getChildFile ("RedundancyKey");
    EXPECT_FALSE (keyFile.exists());
    EXPECT_TRUE (editor.isEmpty());

    // The spaces at both ends must not reach the file, or two machines given the same key could
    // end up with different ones.
    editor.setText ("  a key that both machines share  ");
    f.shot ("redundancy-key-entry");
    f.click ("redSaveKey");
    EXPECT_EQ (keyFile.loadFileAsString(), "a key that both machines share");
    EXPECT_TRUE (editor.isEmpty()) << "the typed key does not stay in the window";

    struct stat info {};
    ASSERT_EQ (::stat (keyFile.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Writes over the key saved above: the file now holds 64 characters instead of the typed
    // phrase.
    f.click ("redNewKey");
    EXPECT_EQ (keyFile.loadFileAsString().length(), 64);
    EXPECT_TRUE (f.child<juce::Label> ("redKeyStatus").getText().startsWith ("A new key was written"));
}

// The auto-save driven tick by tick: numbered backups kept to the count, none for an untitled
// or loading project, the settings and their defaults, and the backups found by their numbers
// whatever the counter has reached.
#include <gtest/gtest.h>

#include <limits>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/AutoSave.h"
#include "project/ProjectManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

using namespace velunor::test;

namespace
{
    // Names the project file but does not create it; only its folder is made. Every test passes a
    // folder name of its own, so the backups of one test never turn up in the searches of another.
    juce::File autoSaveProjectIn (const juce::String& folderName)
    {
        const auto folder = TestEnvironment::getScratchFolder().getChildFile (folderName);
        folder.createDirectory();
        return folder.getChildFile ("Gig.rack2");
    }

    void autoSaveSetting (const juce::Identifier& key, const juce::var& value)
    {
        TestAppContext::settings().setValue (key.toString(), value);
    }

    // Writes an empty project tree if the file is missing, then stamps it with a time relative to
    // now; negative seconds lie in the past. The tests set the age of projects and backups this
    // way instead of waiting.
    void autoSaveTouch (const juce::File& file, int secondsFromNow)
    {
        file.getParentDirectory().createDirectory();
        if (! file.existsAsFile())
        {
            EXPECT_TRUE (StoredFileWriter::writeTree (file, juce::ValueTree (Project::projectFileType)).wasOk());
        }
        // The stamp comes last, because writing the file would set its time back to now.
        EXPECT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (secondsFromNow)));
    }

    // Lists whatever lies in the backup folder, well-formed backup or not, so a test also sees
    // files that should have been left alone. The sort is by text and ignores case, which gives a
    // fixed order that findChildFiles does not promise.
    juce::StringArray autoSaveBackupNames (const juce::File& project)
    {
        juce::StringArray names;
        for (const auto& f : AutoSave::getBackupFolder (project).findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }
}

//==============================================================================
TEST (AutoSave, ATickWritesBackupCounterAndDeletesTheOneCountNumbersOlder)
{
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    auto& autoSave = projects.getAutoSave();
    const auto file = autoSaveProjectIn ("tick");
    // The project needs a file before the tick, since an untitled one gets no backup.
    ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));

    autoSaveSetting (SettingsKeys::autoSaveCount, 3);
    autoSave.setEnabled (true);
    autoSave.setCounter (7);

    // With a count of 3 and the counter at 7, the tick writes 7 and deletes 7 - 3 = 4. Number 3 is
    // put there to show that exactly one number goes, not everything below it.
    for (int n : { 3, 4, 5, 6 })
        autoSaveTouch (AutoSave::getBackupFile (file, n), -100);

    // Clearing the flag serves two checks: the backup is written without any change pending, and
    // the flag must still be clear afterwards.
    projects.getProject().setChanged (false);
    autoSave.saveBackupNow();

    EXPECT_EQ (autoSave.getCounter(), 8);
    EXPECT_EQ (autoSaveBackupNames (file), juce::StringArray ({ "Gig_Backup_3.rack2", "Gig_Backup_5.rack2",
                                                                "Gig_Backup_6.rack2", "Gig_Backup_7.rack2" }))
        << "an unchanged project is backed up too; only backup 4 goes";

    juce::String error;
    const auto backup = StoredFileReader::readTree (AutoSave::getBackupFile (file, 7), error);
    ASSERT_TRUE (Project::isProjectTree (backup)) << error;
    // A missing property would pass as well, because a void var converts to false.
    EXPECT_FALSE ((bool) backup["isTemplate"]);
    // The backup holds its own number, 7, although the counter reads 8 once the tick is over: the
    // tree carries the number from before the step forward.
    EXPECT_EQ (backup.getChildWithName ("projectSettings")["AutoSaveCounter"], juce::var (7));

    // A backup touches nothing of the project's own.
    EXPECT_EQ (projects.getProject().getFile(), file);
    EXPECT_EQ (projects.getRecentProjectFile (0), file);
    EXPECT_FALSE (projects.getProject().hasChanged());

    // Paused: nothing.
    autoSave.setPaused (true);
    autoSave.saveBackupNow();
    // A written backup would have moved the counter to 9, so 8 shows that the paused tick did
    // nothing.
    EXPECT_EQ (autoSave.getCounter(), 8);
    autoSave.setPaused (false);
}

TEST (AutoSave, TheCounterStaysWithinOneAndItsLimitAndStopsThere)
{
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    auto& autoSave = projects.getAutoSave();
    const auto file = autoSaveProjectIn ("limit");
    ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));

    struct Case { int set, expected; };
    // Values below the range become 1 and values above it become maxCounter. The row with
    // maxCounter must stay last, because the backup after the loop starts from the number it
    // leaves behind.
    for (const auto& c : { Case { 0, 1 }, Case { -7, 1 }, Case { std::numeric_limits<int>::max(), AutoSave::maxCounter },
                           Case { AutoSave::maxCounter, AutoSave::maxCounter } })
    {
        autoSave.setCounter (c.set);
        EXPECT_EQ (autoSave.getCounter(), c.expected) << c.set;
    }

    // At the limit a backup keeps the number (and never overflows).
    autoSave.saveBackupNow();
    EXPECT_EQ (autoSave.getCounter(), AutoSave::maxCounter);
    EXPECT_TRUE (AutoSave::getBackupFile (file, AutoSave::maxCounter).existsAsFile());
}

TEST (AutoSave, BackupsUpToTheCountersLimitAreFoundAndNoneBeyond)
{
    // Every number the counter can reach names a backup that is found, offered and discarded;
    // numbers past it (which the counter never writes, or which overflow an int) name none.
    struct Case { juce::String number; bool found; };
    // 4294967297 is 2^32 + 1: cut down to 32 bits it would read as 1, a valid number, so the
    // parser has to reject it rather than wrap. The row with a leading zero shows that padding
    // does not disqualify a number within the limit.
    const Case cases[] =
    {
        { "1",                                          true },
        { juce::String (AutoSave::maxCounter - 1),      true },
        { juce::String (AutoSave::maxCounter),          true },
        { "0" + juce::String (AutoSave::maxCounter / 10), true },
        { juce::String (AutoSave::maxCounter + 1),      false },
        { "4294967297",                                 false },
        { "99999999999",                                false },
        { "-1",                                         false },
        { "",                                           false },
    };

    for (const auto& c : cases)
    {
        // Each number gets its own folder, so the search has a single candidate and the expected
        // size is either 1 or 0.
        const auto file = autoSaveProjectIn ("names" + c.number);
        // The project is 1000 seconds old and the backup 10, so the backup is newer in every row
        // and only its number decides whether it is found.
        autoSaveTouch (file, -1000);
        // The name is put together by hand because some of these numbers do not fit the int that
        // getBackupFile is given elsewhere.
        const auto backup = AutoSave::getBackupFolder (file).getChildFile ("Gig_Backup_" + c.number + ".rack2");
        autoSaveTouch (backup, -10);

        EXPECT_EQ (AutoSave::hasNewerBackup (file), c.found) << c.number;
        // With no backup found, the answer is the project file itself, not an empty file.
        EXPECT_EQ (AutoSave::getNewestBackup (file), c.found ? backup : file) << c.number;
        EXPECT_EQ (AutoSave::findBackups (file).size(), c.found ? 1 : 0) << c.number;

        AutoSave::discardNewerBackups (file);
        // The two values must differ: a backup that was found is gone after the discard, and one
        // that was not found still exists.
        EXPECT_NE (backup.existsAsFile(), c.found) << c.number;
    }

    // The writer at its limit: the last two numbers it gives are found, newest first.
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    auto& autoSave = projects.getAutoSave();
    const auto file = autoSaveProjectIn ("atLimit");
    ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));
    // The project is moved 100 seconds back so that the backups written next are clearly newer,
    // even on a file system with coarse time stamps.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (100)));

    // The first backup takes maxCounter - 1 and moves the counter to the limit; the second takes
    // maxCounter and leaves the counter there.
    autoSave.setCounter (AutoSave::maxCounter - 1);
    autoSave.saveBackupNow();
    autoSave.saveBackupNow();

    EXPECT_EQ (AutoSave::findBackups (file), juce::Array<juce::File> ({ AutoSave::getBackupFile (file, AutoSave::maxCounter),
                                                                        AutoSave::getBackupFile (file, AutoSave::maxCounter - 1) }));
    EXPECT_EQ (AutoSave::getNewestBackup (file), AutoSave::getBackupFile (file, AutoSave::maxCounter));
    AutoSave::discardNewerBackups (file);
    EXPECT_FALSE (AutoSave::hasNewerBackup (file));
    EXPECT_TRUE (autoSaveBackupNames (file).isEmpty());
}

TEST (AutoSave, NoBackupForAnUntitledProjectNorWhileAProjectLoads)
{
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    auto& autoSave = projects.getAutoSave();
    autoSave.setEnabled (true);

    autoSave.saveBackupNow();
    // The counter moves on with a written backup, so a counter still at 1 means none was made.
    EXPECT_EQ (autoSave.getCounter(), 1) << "untitled";

    // In the middle of a load (its questions run the message loop, and with it the timer).
    const auto file = autoSaveProjectIn ("loading");
    ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));
    // The tree carries the file path so that the project being loaded has a file. Without it, the
    // rule for untitled projects could explain the missing backup.
    juce::ValueTree root (Project::projectFileType);
    root.setProperty (Project::filePathKey, file.getFullPathName(), nullptr);

    int triedDuringLoad = 0;
    // The status callback is the way into the middle of the load: it is called while loadProject
    // runs, and tries a backup whenever the load state is not idle.
    projects.setStatusMessageCallback ([&] (const juce::String&)
    {
        if (projects.getProject().getLoadState() != Project::idle)
        {
            ++triedDuringLoad;
            autoSave.saveBackupNow();
        }
    });

    projects.getProject().loadProject (root, true);
    // The callback holds references to locals that are destroyed before the fixture, so it is
    // removed as soon as the load is over.
    projects.setStatusMessageCallback (nullptr);

    // Without at least one attempt during the load, the check on the folder below would prove
    // nothing.
    EXPECT_GT (triedDuringLoad, 0);
    EXPECT_FALSE (AutoSave::getBackupFolder (file).exists());
}

TEST (AutoSave, SettingsGiveTheTimerAndCountWithDefaultsOfThreeMinutesAndThreeCopies)
{
    ManagerFixture f;
    auto& autoSave = f.model->getProjectManager()->getAutoSave();

    // A void interval or count stands for a setting that was never stored, which is where the
    // defaults apply.
    struct Case { const char* what; juce::var enable, interval, count; bool running; int intervalMs, expectedCount; };
    const Case cases[] = {
        { "off",                   false, 5,  4,  false, 0,          3 },
        { "on, nothing stored",    true,  {}, {}, true,  3 * 60000,  3 },
        { "on, 5 minutes, keep 4", true,  5,  4,  true,  5 * 60000,  4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the row before left behind. The second row would otherwise read the 5 and 4
        // of the first instead of the defaults.
        for (auto* key : { &SettingsKeys::autoSaveEnable, &SettingsKeys::autoSaveInterval, &SettingsKeys::autoSaveCount })
            TestAppContext::settings().removeValue (key->toString());

        autoSaveSetting (SettingsKeys::autoSaveEnable, c.enable);
        if (! c.interval.isVoid()) autoSaveSetting (SettingsKeys::autoSaveInterval, c.interval);
        if (! c.count.isVoid())    autoSaveSetting (SettingsKeys::autoSaveCount, c.count);

        // Starts each row from a stopped timer, so a running one afterwards can only come from
        // readSettings.
        autoSave.setEnabled (false);
        autoSave.readSettings();

        EXPECT_EQ (autoSave.isRunning(), c.running);
        EXPECT_EQ (autoSave.getIntervalMs(), c.intervalMs);
        if (c.running)
        {
            EXPECT_EQ (autoSave.getCount(), c.expectedCount);
        }
    }

    // A changed interval takes effect at restart; pausing stops the timer, resuming restarts it.
    autoSaveSetting (SettingsKeys::autoSaveInterval, 1);
    autoSave.restart();
    EXPECT_EQ (autoSave.getIntervalMs(), 60000);
    autoSave.setPaused (true);
    EXPECT_FALSE (autoSave.isRunning());
    autoSave.setPaused (false);
    EXPECT_TRUE (autoSave.isRunning());
}

//==============================================================================
TEST (AutoSave, TheNewestNewerBackupIsFoundByNumberWhateverTheCounterReached)
{
    const auto file = autoSaveProjectIn ("find");
    autoSaveTouch (file, -1000);

    // Numbers past 2 x count, "10" after "9" by number (not by text), one backup older than the
    // project, and files that only look like backups.
    autoSaveTouch (AutoSave::getBackupFile (file, 9), -500);
    autoSaveTouch (AutoSave::getBackupFile (file, 10), -600);
    autoSaveTouch (AutoSave::getBackupFile (file, 2), -400);
    autoSaveTouch (AutoSave::getBackupFile (file, 11), -2000);
    // The three lookalikes have the latest times and two have higher numbers, so any of them would
    // stand out if accepted. Each fails in one part of the name: the number, the project name or
    // the extension.
    autoSaveTouch (AutoSave::getBackupFolder (file).getChildFile ("Gig_Backup_x.rack2"), -10);
    autoSaveTouch (AutoSave::getBackupFolder (file).getChildFile ("Other_Backup_12.rack2"), -10);
    autoSaveTouch (AutoSave::getBackupFolder (file).getChildFile ("Gig_Backup_13.chain"), -10);

    EXPECT_TRUE (AutoSave::hasNewerBackup (file));
    EXPECT_EQ (AutoSave::getNewestBackup (file), AutoSave::getBackupFile (file, 10));

    AutoSave::discardNewerBackups (file);

    EXPECT_FALSE (AutoSave::hasNewerBackup (file));
    EXPECT_EQ (AutoSave::getNewestBackup (file), file);
    // The discard takes 2, 9 and 10. Backup 11 stays because it is older than the project, and the
    // lookalikes stay because they are not this project's backups.
    EXPECT_EQ (autoSaveBackupNames (file), juce::StringArray ({ "Gig_Backup_11.rack2", "Gig_Backup_13.chain",
                                                                "Gig_Backup_x.rack2", "Other_Backup_12.rack2" }));

    // A project file that does not exist has no backups.
    const auto missing = file.getSiblingFile ("Missing.rack2");
    EXPECT_FALSE (AutoSave::hasNewerBackup (missing));
    EXPECT_EQ (AutoSave::getNewestBackup (missing), missing);
}

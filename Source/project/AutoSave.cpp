/*
 * Runs the backup timer and decides which backup files are kept, offered or thrown away.
 * setEnabled is the one place that starts the timer; construction, restart and resuming all pass
 * through it, and each tick leads to saveBackupNow. The static functions hold no state: they
 * derive paths from the project file and compare modification times with it. Writing and finding
 * share one naming scheme, so both must change together.
 */
#include "project/AutoSave.h"

#include "services/SettingsKeys.h"
#include "project/ProjectManager.h"

namespace
{
    const juce::String backupInfix ("_Backup_");

    // Missing settings and a missing key both give the default; limits are applied by the callers.
    int readSettingInt (const juce::PropertySet* settings, const juce::Identifier& key, int defaultValue)
    {
        return settings != nullptr ? settings->getIntValue (key.toString(), defaultValue) : defaultValue;
    }

    /** The backup number in a file name "<name>_Backup_<n>.rack2", n from 0 up to the counter's
        limit, so that every number the counter can give is found; -1 when the name is not one. */
    int backupNumberOf (const juce::File& backup, const juce::String& projectName)
    {
        const auto name = backup.getFileNameWithoutExtension();
        const auto prefix = projectName + backupInfix;

        // The prefix includes the infix, so for project "Show" a file "Show2_Backup_1.rack2" does
        // not match.
        if (! backup.hasFileExtension ("rack2") || ! name.startsWith (prefix))
            return -1;

        const auto digits = name.substring (prefix.length());
        static const auto maxDigits = juce::String (AutoSave::maxCounter).length();

        // Digits alone are accepted: "Show_Backup_1_Backup_3" belongs to a project
        // "Show_Backup_1", and for "Show" the rest "1_Backup_3" fails here. The length limit, 10
        // for the present maxCounter, keeps the conversion below within 64 bits.
        if (digits.isEmpty() || digits.length() > maxDigits || ! digits.containsOnly ("0123456789"))
            return -1;

        // Ten digits can reach 9999999999, beyond int, so the value is read as 64 bits and
        // narrowed only after the limit test.
        const auto number = digits.getLargeIntValue();
        return number <= AutoSave::maxCounter ? (int) number : -1;
    }
}

AutoSave::AutoSave (ProjectManager& owner)
    : projectManager (owner)
{
    // Uses the owner during construction, so its settings must already be readable.
    readSettings();
}

AutoSave::~AutoSave()
{
    stopTimer();
}

void AutoSave::readSettings()
{
    auto* settings = projectManager.getSettings();
    setEnabled (settings != nullptr && settings->getBoolValue (SettingsKeys::autoSaveEnable.toString(), false));
}

void AutoSave::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;

    if (! enabled)
    {
        stopTimer();
        return;
    }

    // At least 1, because with 0 saveBackupNow would delete the very file it has just written.
    count = juce::jmax (1, readSettingInt (projectManager.getSettings(), SettingsKeys::autoSaveCount, defaultCount));

    // Minutes become milliseconds: 3 gives 180000. While paused just the count is taken up, and
    // setPaused starts the timer later.
    if (! paused)
        startTimer (juce::jmax (1, readSettingInt (projectManager.getSettings(), SettingsKeys::autoSaveInterval, defaultIntervalMinutes)) * 60000);
}

void AutoSave::restart()
{
    if (enabled)
    {
        setEnabled (false);
        setEnabled (true);
    }
}

void AutoSave::setPaused (bool shouldBePaused)
{
    // Set before setEnabled is called, since that tests paused before starting the timer.
    paused = shouldBePaused;

    if (paused)
        stopTimer();
    else if (enabled)
        setEnabled (true);
}

void AutoSave::timerCallback()
{
    saveBackupNow();
}

void AutoSave::saveBackupNow()
{
    // The timer is already stopped while paused; this test covers direct calls.
    if (paused)
        return;

    auto& project = projectManager.getProject();

    if (project.getLoadState() != Project::idle)
        return;

    const auto projectFile = project.getFile();

    if (! projectFile.existsAsFile())
        return;

    const auto folder = getBackupFolder (projectFile);

    if (! folder.isDirectory())
        folder.createDirectory();

    // Kept apart because the deletion below needs the number just written, after the counter has
    // moved on.
    const int number = counter;
    projectManager.saveBackupToFile (getBackupFile (projectFile, number));
    counter = juce::jmin (number + 1, maxCounter);

    // With count 3 and number 5, backup 2 goes and 3, 4 and 5 remain. For number 2 the result is
    // -1, a name that is never written, so nothing is deleted.
    const auto oldest = getBackupFile (projectFile, number - count);

    if (oldest.existsAsFile())
        oldest.deleteFile();
}

//==============================================================================
juce::File AutoSave::getBackupFolder (const juce::File& projectFile)
{
    return projectFile.getParentDirectory().getChildFile ("AutoBackup");
}

juce::File AutoSave::getBackupFile (const juce::File& projectFile, int number)
{
    return getBackupFolder (projectFile).getChildFile (projectFile.getFileNameWithoutExtension() + backupInfix
                                                       + juce::String (number) + ".rack2");
}

juce::Array<juce::File> AutoSave::findBackups (const juce::File& projectFile)
{
    struct Found { int number; juce::Time modified; juce::File file; };
    std::vector<Found> found;
    const auto projectName = projectFile.getFileNameWithoutExtension();

    for (const auto& entry : juce::RangedDirectoryIterator (getBackupFolder (projectFile), false,
                                                            "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto number = backupNumberOf (file, projectName);

        if (number >= 0)
            found.push_back ({ number, file.getLastModificationTime(), file });
    }

    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b)
    {
        // Two files can share a number, since "3" and "03" both read as 3; the time then decides.
        return a.number != b.number ? a.number > b.number : a.modified > b.modified;
    });

    juce::Array<juce::File> files;

    for (const auto& f : found)
        files.add (f.file);

    return files;
}

juce::File AutoSave::getNewestBackup (const juce::File& projectFile)
{
    if (! projectFile.existsAsFile())
        return projectFile;

    const auto projectTime = projectFile.getLastModificationTime();

    // The first match has the highest number, not necessarily the latest time. If 7 is older than
    // the project file and 6 is newer, 6 is returned. An equal time does not count as newer.
    for (const auto& backup : findBackups (projectFile))
        if (backup.existsAsFile() && backup.getLastModificationTime() > projectTime)
            return backup;

    return projectFile;
}

bool AutoSave::hasNewerBackup (const juce::File& projectFile)
{
    if (! projectFile.existsAsFile())
        return false;

    const auto newest = getNewestBackup (projectFile);
    // Getting the project file itself back means that there is no newer backup.
    return newest != projectFile && newest.existsAsFile()
           && newest.getLastModificationTime() > projectFile.getLastModificationTime();
}

void AutoSave::discardNewerBackups (const juce::File& projectFile)
{
    if (! projectFile.existsAsFile())
        return;

    const auto projectTime = projectFile.getLastModificationTime();

    // Deleting during the loop is possible because findBackups returns a finished list. Backups as
    // old as the project file or older stay.
    for (const auto& backup : findBackups (projectFile))
        if (backup.existsAsFile() && backup.getLastModificationTime() > projectTime)
            backup.deleteFile();
}

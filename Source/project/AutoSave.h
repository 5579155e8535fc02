#pragma once

#include <juce_events/juce_events.h>

class ProjectManager;

/** Writes numbered backups of the open project into "AutoBackup" beside its file.

    While "autoSaveEnable" is on, every "autoSaveInterval" minutes (default 3) the project is
    written as "<name>_Backup_<n>.rack2", n being the counter, which then advances; the backup
    "autoSaveCount" (default 3) numbers older is deleted, so the newest few remain. An untitled
    project gets none, and neither does a project while it loads or empties: a half-built model
    never becomes the newest backup.

    The backups of a project are found by listing the folder and reading their numbers, so
    whatever the counter has reached, the newest backup newer than the project file is the one
    offered at an open and every backup newer than the file is the one a close without saving
    throws away.

    Message thread only.
*/
class AutoSave final : private juce::Timer
{
public:
    /** The interval and the number of backups kept while "autoSaveInterval" and "autoSaveCount"
        are not stored; the program options show the same. */
    static constexpr int defaultIntervalMinutes = 3;
    static constexpr int defaultCount = 3;

    explicit AutoSave (ProjectManager& owner);
    ~AutoSave() override;

    /** Reads the setting "autoSaveEnable" and starts or stops the timer by it. */
    void readSettings();

    /** On: the timer runs every "autoSaveInterval" minutes and count is read from
        "autoSaveCount". Off: the timer stops. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept                 { return enabled; }

    /** Takes changed settings up: off and on again when enabled. */
    void restart();

    /** Pausing stops a running timer; resuming starts it again (from zero) when enabled. */
    void setPaused (bool shouldBePaused);
    bool isPaused() const noexcept                  { return paused; }

    /** True while the timer runs. */
    bool isRunning() const noexcept                 { return isTimerRunning(); }

    /** The timer period in milliseconds (0 when stopped). */
    int getIntervalMs() const noexcept              { return getTimerInterval(); }

    /** How many backups remain after each write. */
    int getCount() const noexcept                   { return count; }

    /** The highest backup number: a backup a minute reaches it after some 1900 years, and the
        number stays clear of the int overflow. The counter stops there. */
    static constexpr int maxCounter = 1000000000;

    /** The number the next backup gets, from 1 to maxCounter (a number outside is clamped). */
    int getCounter() const noexcept                 { return counter; }
    void setCounter (int nextNumber) noexcept       { counter = juce::jlimit (1, maxCounter, nextNumber); }

    /** One auto-save step, as the timer runs it: writes backup counter, advances the counter and
        deletes the backup count numbers older. Nothing while paused, for an untitled project
        or while the project loads or empties. */
    void saveBackupNow();

    //==============================================================================
    /** The folder of the backups of a project file. */
    static juce::File getBackupFolder (const juce::File& projectFile);

    /** The backup number n of a project file. */
    static juce::File getBackupFile (const juce::File& projectFile, int number);

    /** The backup files of a project file that exist, newest number first (same number: the
        later modification time first). */
    static juce::Array<juce::File> findBackups (const juce::File& projectFile);

    /** The newest backup that is newer than the project file; the file itself when there is none. */
    static juce::File getNewestBackup (const juce::File& projectFile);

    /** True when a backup newer than the project file exists. */
    static bool hasNewerBackup (const juce::File& projectFile);

    /** Deletes every backup of the project file that is newer than the file. */
    static void discardNewerBackups (const juce::File& projectFile);

private:
    void timerCallback() override;

    bool enabled = false;
    int count = defaultCount;
    ProjectManager& projectManager;
    int counter = 1;
    bool paused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoSave)
};

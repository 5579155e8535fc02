#pragma once

#include <juce_core/juce_core.h>

#include "model/FailedPluginEntry.h"

#include <vector>

/** The step log of a project load and the list of plug-ins the load could only host as
    placeholders.

    While active, every step of the load is written into "ProjectLoad.xml" in the
    application-data folder before it runs, so that a load that crashes leaves the step behind;
    the next load can then offer to skip that very step.

    The processor manager asks it the skip question for each plug-in and adds the plug-ins it
    could only host as placeholders to its missing-plug-in list.

    Message thread only.
*/
class ProjectLoadLogger final
{
public:
    /** crashedStep is the step a previous load crashed in (readCrashedStep); empty when the last
        load ended normally. */
    explicit ProjectLoadLogger (const juce::String& crashedStep = {});
    ~ProjectLoadLogger();

    /** "ProjectLoad.xml" in the application-data folder. */
    static juce::File getLogFile();

    /** The "lastAction" recorded in the log file; empty when there is no readable file. */
    static juce::String readCrashedStep();

    void setActive (bool shouldBeActive) noexcept   { active = shouldBeActive; }
    bool isActive() const noexcept                  { return active; }

    /** While active, writes the log file with a root whose "lastAction" is the step. */
    void logAction (const juce::String& step);

    /** False unless the step is the one the previous load crashed in. Then true without asking
        once the user agreed before in this load or while the setting "silentProjectLoad" is on;
        otherwise the user is asked "Potential problem?" and Yes gives true (and is remembered
        for the rest of the load). */
    bool shouldSkip (const juce::String& step);

    /** Keeps a copy of the entry for the missing-plug-ins view. */
    void addMissingPlugin (const FailedPluginEntry& entry);
    const std::vector<FailedPluginEntry>& getMissingPlugins() const noexcept   { return missingPlugins; }

private:
    juce::String crashedStep;
    bool active = false;
    bool userAgreedToSkip = false;
    std::vector<FailedPluginEntry> missingPlugins;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectLoadLogger)
};

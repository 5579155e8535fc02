#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "model/FailedPluginEntry.h"

#include <functional>
#include <vector>

/** The crash guard of a project load: the step log and the list of plug-ins the load could only
    host as placeholders.

    Between beginLoad and endLoad every step of the load is written into "ProjectLoad.xml" in the
    application-data folder (a "root" element whose "lastAction" is the step) before it runs, so
    that a load that crashes leaves the step behind. beginLoad reads the step a previous load left
    there; when this load reaches a step of that very name, shouldSkip offers to skip it.

    The processor manager logs and asks about each plug-in (also those inside chains) and adds
    the plug-ins it could only host as placeholders to the missing-plug-in list.

    Message thread only.
*/
class ProjectLoadLogger final
{
public:
    /** crashedStep is the step a previous load crashed in; empty when the last load ended
        normally. beginLoad replaces it with what the step file holds. settings is the settings
        store whose "silentProjectLoad" shouldSkip reads (none: the setting counts as off). */
    explicit ProjectLoadLogger (const juce::String& crashedStep = {}, const juce::PropertySet* settings = nullptr);
    ~ProjectLoadLogger();

    /** "ProjectLoad.xml" in the application-data folder. */
    static juce::File getLogFile();

    /** The "lastAction" recorded in the step file; empty when there is no readable file. */
    static juce::String readCrashedStep();

    //==============================================================================
    /** Starts a load: the skip answer and the missing-plug-in list are cleared, the step a
        previous load left in the file is read (empty when there is no readable file), the log
        becomes active, and that step is returned. A silent load is one nobody is asked about
        (a load sent by a peer): it holds until the next beginLoad. */
    juce::String beginLoad (bool silentLoad = false);

    /** True while the load begun last is silent. */
    bool isSilentLoad() const noexcept              { return silent; }

    /** Ends a load that completed: the step file is deleted and later logAction calls write
        nothing. */
    void endLoad();

    void setActive (bool shouldBeActive) noexcept   { active = shouldBeActive; }
    bool isActive() const noexcept                  { return active; }

    /** While active, writes the step file with a root whose "lastAction" is the step, then tells
        the step callback. A write that fails is not reported; the load goes on. */
    void logAction (const juce::String& step);

    /** Called with every step logged while active (the project shows them as its progress). */
    void setStepCallback (std::function<void (const juce::String&)> callback)   { stepCallback = std::move (callback); }

    /** False unless the step is exactly the one the previous load crashed in. Then true without
        asking once the user agreed before in this load, in a silent load or while the setting
        "silentProjectLoad" is on; otherwise the user is asked "Potential problem?" and Yes gives
        true (and is remembered for the rest of the load). */
    bool shouldSkip (const juce::String& step);

    //==============================================================================
    /** Keeps a copy of the entry for the missing-plug-ins view. */
    void addMissingPlugin (const FailedPluginEntry& entry);

    /** Removes every entry with that processor id (its placeholder was replaced). */
    void removeMissingPlugin (int processorId);

    const std::vector<FailedPluginEntry>& getMissingPlugins() const noexcept   { return missingPlugins; }

private:
    juce::String crashedStep;
    const juce::PropertySet* settings = nullptr;
    bool active = false;
    bool silent = false;
    bool userAgreedToSkip = false;
    std::vector<FailedPluginEntry> missingPlugins;
    std::function<void (const juce::String&)> stepCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectLoadLogger)
};

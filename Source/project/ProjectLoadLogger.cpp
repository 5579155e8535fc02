/*
 * Keeps a one-step journal of a project load on disk, so that a load that dies tells the next one
 * where. beginLoad takes the step left in the file before the first logAction overwrites it,
 * shouldSkip compares the coming steps with it, and endLoad deletes the file, which marks the load
 * as completed. The skip answer and the silent flag hold for one load.
 */
#include "project/ProjectLoadLogger.h"

#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

#include <algorithm>

namespace
{
    const juce::Identifier stepFileTag ("root");
    const juce::Identifier lastActionKey ("lastAction");

    /** The step file is tiny: anything larger is not one. */
    PlainXmlLimits stepFileLimits()
    {
        PlainXmlLimits limits;
        limits.maxBytes = 64 * 1024;
        return limits;
    }
}

ProjectLoadLogger::ProjectLoadLogger (const juce::String& step, const juce::PropertySet* settingsToRead)
    : crashedStep (step),
      settings (settingsToRead)
{
}

ProjectLoadLogger::~ProjectLoadLogger() = default;

juce::File ProjectLoadLogger::getLogFile()
{
    return getAppDataFile ("ProjectLoad.xml");
}

juce::String ProjectLoadLogger::readCrashedStep()
{
    const auto file = getLogFile();

    if (! file.existsAsFile())
        return {};

    juce::String error;

    // Unreadable XML and a foreign root tag both end in the empty string, which shouldSkip takes
    // as no crash.
    if (auto xml = StoredFileReader::readXml (file, error, stepFileLimits()))
        if (xml->hasTagName (stepFileTag.toString()))
            return xml->getStringAttribute (lastActionKey);

    return {};
}

//==============================================================================
juce::String ProjectLoadLogger::beginLoad (bool silentLoad)
{
    silent = silentLoad;
    userAgreedToSkip = false;
    missingPlugins.clear();
    crashedStep = readCrashedStep();
    active = true;
    return crashedStep;
}

void ProjectLoadLogger::endLoad()
{
    // A load that never gets here leaves its last logged step behind for the next beginLoad to
    // find.
    getLogFile().deleteFile();
    active = false;
}

void ProjectLoadLogger::logAction (const juce::String& step)
{
    // A step written outside a load would stay in the file and look like a crash to the next load.
    if (! active)
        return;

    juce::XmlElement root (stepFileTag);
    root.setAttribute (lastActionKey, step);
    StoredFileWriter::writeXml (getLogFile(), root);

    if (stepCallback)
        stepCallback (step);
}

bool ProjectLoadLogger::shouldSkip (const juce::String& step)
{
    if (crashedStep.isEmpty() || step != crashedStep)
        return false;

    const auto skipped = [&step] (bool skip)
    {
        juce::Logger::writeToLog ("Project load: " + step.quoted() + ", the step the last load crashed in, was "
                                  + (skip ? "skipped." : "run again."));
        return skip;
    };

    // An earlier Yes counts again when the same name returns, as with two plug-ins of one name
    // that are both logged as "plugin Reverb".
    if (userAgreedToSkip || silent)
        return skipped (true);

    if (settings != nullptr && settings->getBoolValue (SettingsKeys::silentProjectLoad, false))
        return skipped (true);

    juce::Logger::writeToLog ("Project load: the last load crashed in " + step.quoted() + "; asking whether to skip it.");
    // A No is not remembered: the flag stays false, so a later step of the same name asks again.
    userAgreedToSkip = ModalPrompts::showOkCancel ({}, juce::translate ("Potential problem?"),
                                                   juce::translate ("The system seems to have crashed last time it tried to load: ")
                                                       + step + juce::translate (". Do you want to skip this?"),
                                                   "Yes", "No");
    return skipped (userAgreedToSkip);
}

//==============================================================================
void ProjectLoadLogger::addMissingPlugin (const FailedPluginEntry& entry)
{
    missingPlugins.push_back (entry);
}

void ProjectLoadLogger::removeMissingPlugin (int processorId)
{
    missingPlugins.erase (std::remove_if (missingPlugins.begin(), missingPlugins.end(),
                                          [processorId] (const FailedPluginEntry& e) { return e.processorId == processorId; }),
                          missingPlugins.end());
}

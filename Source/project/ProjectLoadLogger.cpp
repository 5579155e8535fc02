#include "project/ProjectLoadLogger.h"

#include "app/AppDataFiles.h"
#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "storage/StoredFileWriter.h"

namespace
{
    const juce::Identifier lastActionKey ("lastAction");
}

ProjectLoadLogger::ProjectLoadLogger (const juce::String& step)
    : crashedStep (step)
{
}

ProjectLoadLogger::~ProjectLoadLogger() = default;

juce::File ProjectLoadLogger::getLogFile()
{
    return getAppDataFile ("ProjectLoad.xml");
}

juce::String ProjectLoadLogger::readCrashedStep()
{
    if (auto xml = AppDataFiles::readXml (getLogFile(), "ProjectLoad"))
        return xml->getStringAttribute (lastActionKey);

    return {};
}

void ProjectLoadLogger::logAction (const juce::String& step)
{
    if (! active)
        return;

    juce::XmlElement root ("ProjectLoad");
    root.setAttribute (lastActionKey, step);
    StoredFileWriter::writeXml (getLogFile(), root);
}

bool ProjectLoadLogger::shouldSkip (const juce::String& step)
{
    if (crashedStep.isEmpty() || step != crashedStep)
        return false;

    if (userAgreedToSkip || (appProperties != nullptr && appProperties->getBoolValue ("silentProjectLoad", false)))
        return true;

    userAgreedToSkip = ModalPrompts::showOkCancel (juce::translate ("Potential problem?"),
                                                   juce::translate ("The system seems to have crashed last time it tried to load: ")
                                                       + step + juce::translate (". Do you want to skip this?"),
                                                   "Yes", "No");
    return userAgreedToSkip;
}

void ProjectLoadLogger::addMissingPlugin (const FailedPluginEntry& entry)
{
    missingPlugins.push_back (entry);
}

#include "model/PluginScanner.h"

#include "app/services/AppDataFiles.h"
#include "model/PluginTypeManager.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

#if JUCE_LINUX
 #include <csignal>
 #include <sys/prctl.h>
#endif

namespace PluginScannerFiles
{
    static juce::File& chosenProgram()
    {
        static juce::File program;
        return program;
    }

    static juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, const juce::String& formatName)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                return format;

        return nullptr;
    }

    static bool isInFailedList (const juce::XmlElement& failedList, const juce::String& fileOrIdentifier)
    {
        for (auto* entry : failedList.getChildIterator())
            if (entry->getStringAttribute ("file") == fileOrIdentifier)
                return true;

        return false;
    }

    static void writeLists (juce::PropertiesFile& listFile, const juce::KnownPluginList& known, const juce::XmlElement& failedList)
    {
        if (auto xml = known.createXml())
            listFile.setValue ("KnownPluginList", xml->toString());

        listFile.setValue ("FailedPluginList", &failedList);

        if (! listFile.saveIfNeeded())
            juce::Logger::writeToLog ("PluginScanner: could not write " + listFile.getFile().getFullPathName());
    }
}

//==============================================================================
int PluginScanner::run (const juce::StringArray& arguments)
{
    if (arguments.size() >= 2 && arguments[0] == "childProcessMode" && arguments[1].startsWith ("scan"))
        return scanFormat (arguments[1].substring (4));

    if (arguments.size() == 4 && arguments[0] == "scanFile")
        return scanOneFile (arguments[1], arguments[2],
                            juce::File::getCurrentWorkingDirectory().getChildFile (arguments[3]));

    return badArgumentsExitCode;
}

juce::File PluginScanner::getProgram()
{
    const auto& chosen = PluginScannerFiles::chosenProgram();

    if (chosen != juce::File())
        return chosen;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("PluginScannerX64");
}

void PluginScanner::setProgram (const juce::File& program)
{
    PluginScannerFiles::chosenProgram() = program;
}

juce::StringArray PluginScanner::getScanArguments (const juce::File& scannerProgram, const juce::String& formatName)
{
    return { scannerProgram.getFullPathName(), "childProcessMode", "scan" + formatName, "quitOnceScanned" };
}

//==============================================================================
int PluginScanner::scanFormat (const juce::String& formatName)
{
    using namespace PluginScannerFiles;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = findFormat (formats, formatName);

    if (format == nullptr || ! format->canScanForPlugins())
        return badArgumentsExitCode;

    auto listFile = PluginTypeManager::createKnownPluginsFile();

    if (listFile == nullptr || ! listFile->isValidFile())
        return noListFileExitCode;

    juce::KnownPluginList known;

    if (auto xml = AppDataFiles::readXmlSetting (*listFile, "KnownPluginList"))
        PluginTypeManager::restoreKnownList (known, *xml);

    juce::XmlElement failedList ("FailedPluginList");

    if (auto xml = AppDataFiles::readXmlSetting (*listFile, "FailedPluginList"))
        failedList = *xml;

    const auto storedPath = listFile->getValue (getSearchPathKey (formatName));
    const auto searchPath = storedPath.isNotEmpty() ? juce::FileSearchPath (storedPath)
                                                    : format->getDefaultLocationsToSearch();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    const auto files = format->searchPathsForPlugins (searchPath, true, false);

    for (int index = 0; index < files.size(); ++index)
    {
        const auto& file = files[index];

        if (known.getBlacklistedFiles().contains (file) || isInFailedList (failedList, file)
             || known.isListingUpToDate (file, *format))
            continue;

        listFile->setValue (currentFileKey, file);
        listFile->setValue (progressKey, juce::String (index + 1) + "/" + juce::String (files.size()));
        listFile->saveIfNeeded();

        auto result = examineInChild (self, formatName, file);

        switch (result.outcome)
        {
            case FileResult::Outcome::found:
                for (auto* type : result.types)
                    known.addType (*type);
                break;

            case FileResult::Outcome::failed:
            {
                auto* entry = failedList.createNewChildElement ("FailedPlugin");
                entry->setAttribute ("name", juce::File::createFileWithoutCheckingPath (file).getFileNameWithoutExtension());
                entry->setAttribute ("file", file);
                entry->setAttribute ("message", result.message);
                break;
            }

            case FileResult::Outcome::crashed:
                known.addToBlacklist (file);
                break;
        }

        juce::Logger::writeToLog ("PluginScanner: " + file + ": " + result.message);
        writeLists (*listFile, known, failedList);
    }

    listFile->setValue (currentFileKey, juce::String());
    listFile->setValue (progressKey, juce::String());
    writeLists (*listFile, known, failedList);
    return scanCompleteExitCode;
}

//==============================================================================
PluginScanner::FileResult PluginScanner::examineInChild (const juce::File& scannerProgram,
                                                         const juce::String& formatName,
                                                         const juce::String& fileOrIdentifier,
                                                         int timeoutMs)
{
    FileResult result;
    // A name of its own: other processes examine plug-ins in the same temporary folder.
    const auto resultFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("VelunorPluginScan-" + juce::Uuid().toString() + ".xml");

    juce::ChildProcess child;
    const juce::StringArray arguments { scannerProgram.getFullPathName(), "scanFile", formatName,
                                        fileOrIdentifier, resultFile.getFullPathName() };

    // A fork whose program is missing still "starts": look first.
    if (! scannerProgram.existsAsFile() || ! child.start (arguments, 0))
    {
        result.outcome = FileResult::Outcome::failed;
        result.message = "The scanner could not be started: " + scannerProgram.getFullPathName();
        return result;
    }

    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        child.waitForProcessToFinish (5000);
        resultFile.deleteFile();
        result.message = "Crashed (did not finish within " + juce::String (timeoutMs / 1000) + " s)";
        return result;
    }

    juce::String error;
    auto xml = resultFile.existsAsFile() ? StoredFileReader::readXml (resultFile, error) : nullptr;
    resultFile.deleteFile();

    if (xml == nullptr || ! xml->hasTagName ("ScanResult"))
    {
        result.message = "Crashed";
        return result;
    }

    result.message = xml->getStringAttribute ("message");

    for (auto* element : xml->getChildWithTagNameIterator ("PLUGIN"))
    {
        auto type = std::make_unique<juce::PluginDescription>();

        if (type->loadFromXml (*element))
            result.types.add (type.release());
    }

    result.outcome = result.types.isEmpty() ? FileResult::Outcome::failed : FileResult::Outcome::found;
    return result;
}

int PluginScanner::scanOneFile (const juce::String& formatName, const juce::String& fileOrIdentifier, const juce::File& resultFile)
{
   #if JUCE_LINUX
    // A scan that is ended (cancelled) takes the file being examined down with it.
    prctl (PR_SET_PDEATHSIG, SIGKILL);
   #endif

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::XmlElement result ("ScanResult");

    if (auto* format = PluginScannerFiles::findFormat (formats, formatName))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, fileOrIdentifier);

        for (auto* type : found)
            result.addChildElement (type->createXml().release());

        result.setAttribute ("message", found.isEmpty() ? juce::String ("Not a plug-in, or it failed to load")
                                                        : juce::String (found.size()) + " plug-in(s) found");
    }
    else
    {
        result.setAttribute ("message", "Unknown plug-in format: " + formatName);
    }

    return StoredFileWriter::writeXml (resultFile, result).wasOk() ? 0 : 1;
}

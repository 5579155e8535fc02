/*
 * Examines plug-in files in child processes and records the outcome in the settings file of known
 * plug-ins. A format scan walks the files found on the search path, skips those already settled
 * and starts this same executable once per remaining file. That child loads the plug-in and writes
 * an XML answer to a temporary file, which the parent reads, filters and sorts into found, failed
 * or crashed. A plug-in that crashes therefore ends only its child. Both roles enter through run,
 * and the lists are saved after each examined file, so a scan that is ended early keeps its
 * earlier results.
 */
#include "model/PluginScanner.h"

#include "services/AppDataFiles.h"
#include "services/ChildProgram.h"
#include "model/PluginTypeManager.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/prctl.h>
#endif

namespace PluginScannerFiles
{
    // Returned by reference so that setProgram can assign to it; a default juce::File means no
    // program was chosen.
    static juce::File& chosenProgram()
    {
        static juce::File program;
        return program;
    }

    // The returned format belongs to the manager, which must outlive its use. An unknown name
    // gives nullptr.
    static juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, const juce::String& formatName)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == formatName)
                return format;

        return nullptr;
    }

    // Entries are matched by their "file" attribute, the same text scanFormat stores when a file
    // fails, so a failed file is skipped by later scans for as long as its entry stays in the
    // list.
    static bool isInFailedList (const juce::XmlElement& failedList, const juce::String& fileOrIdentifier)
    {
        for (auto* entry : failedList.getChildIterator())
            if (entry->getStringAttribute ("file") == fileOrIdentifier)
                return true;

        return false;
    }

    /** The known list as the scan builds it: the types in a map keyed by identifier, so that
        adding one costs the same however long the list is (juce::KnownPluginList compares each
        new type with every known one and inserts it at the front). It reads and writes the XML
        of juce::KnownPluginList, in its order: types added by this scan first, the newest first,
        then the stored ones. */
    class ScannedPluginList
    {
    public:
        void restore (const juce::XmlElement& knownListXml)
        {
            // The stored list reads back in the order written (see PluginTypeManager::restoreKnownList).
            for (auto* child : knownListXml.getChildIterator())
            {
                if (child->hasTagName ("BLACKLISTED"))
                {
                    addToBlacklist (child->getStringAttribute ("id"));
                    continue;
                }

                juce::PluginDescription type;

                if (type.loadFromXml (*child))
                    put (type, stored);
            }
        }

        void addType (const juce::PluginDescription& type)   { put (type, added); }

        void addToBlacklist (const juce::String& file)
        {
            // The set answers whether the file is new, and the array keeps the order for the XML,
            // so a repeated file is written once.
            if (blacklistSet.insert (file).second)
                blacklist.add (file);
        }

        bool isBlacklisted (const juce::String& file) const   { return blacklistSet.count (file) > 0; }

        /** True when the file has types in the list and none of them needs scanning again. */
        bool isListingUpToDate (const juce::String& file, juce::AudioPluginFormat& format) const
        {
            // A file without listed types counts as not up to date, which sends new files to be
            // examined. One outdated type is enough to have the whole file examined again, since a
            // child reports on a file and not on a single type.
            const auto found = byFile.find (file);

            if (found == byFile.end() || found->second.empty())
                return false;

            for (const auto& key : found->second)
                if (const auto* type = find (key); type != nullptr && format.pluginNeedsRescanning (*type))
                    return false;

            return true;
        }

        std::unique_ptr<juce::XmlElement> createXml() const
        {
            auto xml = std::make_unique<juce::XmlElement> ("KNOWNPLUGINS");

            // Types are appended as they are found, so walking backwards puts the newest first: A,
            // then B, then C added are written as C, B, A.
            for (auto it = added.rbegin(); it != added.rend(); ++it)
                xml->addChildElement (it->createXml().release());

            for (const auto& type : stored)
                if (! addedKeys.count (key (type)))
                    xml->addChildElement (type.createXml().release());

            for (const auto& file : blacklist)
                xml->createNewChildElement ("BLACKLISTED")->setAttribute ("id", file);

            return xml;
        }

    private:
        // What juce::PluginDescription::isDuplicateOf compares.
        static juce::String key (const juce::PluginDescription& type)
        {
            // The line feed keeps the parts apart: without it, ids 1 and 23 would give the same
            // text as 12 and 3.
            return type.fileOrIdentifier + "\n" + juce::String (type.deprecatedUid) + "\n" + juce::String (type.uniqueId);
        }

        // The target must be one of the two member vectors, as its address decides which one the
        // index records. Suppose A and B were restored as stored[0] and stored[1]. Finding A again
        // overwrites stored[0] and leaves the index alone, while a new type C becomes added[0] and
        // is indexed as (true, 0).
        void put (const juce::PluginDescription& type, std::vector<juce::PluginDescription>& into)
        {
            const auto k = key (type);

            if (const auto found = index.find (k); found != index.end())
            {
                // A type found again replaces what the list had, in its place.
                auto& list = found->second.first ? added : stored;
                list[found->second.second] = type;
                return;
            }

            const bool isAdded = &into == &added;
            // The size is taken before push_back, so it is the position the new type is about to
            // get.
            index.emplace (k, std::make_pair (isAdded, into.size()));
            into.push_back (type);
            // Reached only for a new key, so a file's key list holds no duplicates.
            byFile[type.fileOrIdentifier].push_back (k);

            if (isAdded)
                addedKeys.insert (k);
        }

        // The pointer leads into a vector, so it is good only until the next type is appended.
        const juce::PluginDescription* find (const juce::String& k) const
        {
            const auto found = index.find (k);

            if (found == index.end())
                return nullptr;

            return &(found->second.first ? added : stored)[found->second.second];
        }

        struct StringHash
        {
            size_t operator() (const juce::String& text) const noexcept   { return (size_t) text.hashCode64(); }
        };

        std::vector<juce::PluginDescription> stored, added;
        // Maps a type's key to its place: true for added or false for stored, then the position.
        // Positions stay right because types are only appended or overwritten, never erased or
        // reordered.
        std::unordered_map<juce::String, std::pair<bool, size_t>, StringHash> index;
        // Leads from a file to the keys of its types, so checking one file does not walk the whole
        // list.
        std::unordered_map<juce::String, std::vector<juce::String>, StringHash> byFile;
        std::unordered_set<juce::String, StringHash> addedKeys, blacklistSet;
        juce::StringArray blacklist;
    };

    static void writeLists (juce::PropertiesFile& listFile, const ScannedPluginList& known, const juce::XmlElement& failedList)
    {
        if (auto xml = known.createXml())
            listFile.setValue ("KnownPluginList", xml->toString());

        listFile.setValue ("FailedPluginList", &failedList);

        // A failed write is logged and the scan goes on; the lists are still in memory and are
        // written again after the next examined file.
        if (! listFile.saveIfNeeded())
            juce::Logger::writeToLog ("PluginScanner: could not write " + listFile.getFile().getFullPathName());
    }
}

//==============================================================================
int PluginScanner::run (const juce::StringArray& arguments)
{
    // The format name follows the four letters of "scan", so "scanVST3" gives "VST3". Further
    // arguments are accepted here, while scanFile needs exactly four in all.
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
    // The program's path comes first, as a process launcher expects; run is given the arguments
    // without it. The second word must keep its "scan" prefix, which run cuts off to get the
    // format name.
    return { scannerProgram.getFullPathName(), "childProcessMode", "scan" + formatName, "quitOnceScanned" };
}

//==============================================================================
int PluginScanner::scanFormat (const juce::String& formatName)
{
    using namespace PluginScannerFiles;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = findFormat (formats, formatName);

    // Exit codes tell the caller why nothing was scanned: an unknown or unscannable format is
    // treated as a bad argument, before the list file is opened.
    if (format == nullptr || ! format->canScanForPlugins())
        return badArgumentsExitCode;

    auto listFile = PluginTypeManager::createKnownPluginsFile();

    if (listFile == nullptr || ! listFile->isValidFile())
        return noListFileExitCode;

    ScannedPluginList known;

    // The stored types have to be restored before the first file is looked at, as the skip test
    // below and the final order in the XML both depend on them.
    if (auto xml = AppDataFiles::readXmlSetting (*listFile, "KnownPluginList"))
        known.restore (*xml);

    juce::XmlElement failedList ("FailedPluginList");

    if (auto xml = AppDataFiles::readXmlSetting (*listFile, "FailedPluginList"))
        failedList = *xml;

    // A search path saved for this format replaces the format's default locations; it does not add
    // to them.
    const auto storedPath = listFile->getValue (getSearchPathKey (formatName));
    const auto searchPath = storedPath.isNotEmpty() ? juce::FileSearchPath (storedPath)
                                                    : format->getDefaultLocationsToSearch();
    // The child is started from the running executable, so parent and child agree on the arguments
    // and the XML answer.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    const auto files = format->searchPathsForPlugins (searchPath, true, false);

    for (int index = 0; index < files.size(); ++index)
    {
        const auto& file = files[index];

        // Files that crashed or failed before are not tried again while their entries remain.
        // Files with up-to-date types are skipped as well, which makes a repeated scan short.
        if (known.isBlacklisted (file) || isInFailedList (failedList, file)
             || known.isListingUpToDate (file, *format))
            continue;

        // Saved before the child starts, so the list file names the file under examination while
        // it is running. The count covers skipped files too: if the first seven of twelve are
        // skipped, the first progress written is "8/12".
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
                // A format may identify plug-ins by something other than a path, so the name is
                // taken without checking that the text is an absolute one.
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

    // Both progress entries are cleared once the loop ends, and the lists are written even when
    // every file was skipped.
    listFile->setValue (currentFileKey, juce::String());
    listFile->setValue (progressKey, juce::String());
    writeLists (*listFile, known, failedList);
    return scanCompleteExitCode;
}

//==============================================================================
PluginScanner::FileResult PluginScanner::examineInChild (const juce::File& scannerProgram,
                                                         const juce::String& formatName,
                                                         const juce::String& fileOrIdentifier,
                                                         int timeoutMs,
                                                         const std::function<bool()>& shouldStop)
{
    // The outcome is set explicitly only when the child could not be started or gave a readable
    // answer. The timeout, stop and missing-answer returns set the message and leave the outcome
    // at its initial value.
    FileResult result;
    // A name of its own: other processes examine plug-ins in the same temporary folder.
    const auto resultFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("VelunorPluginScan-" + juce::Uuid().toString() + ".xml");

    ChildProgram child;
    const juce::StringArray arguments { scannerProgram.getFullPathName(), "scanFile", formatName,
                                        fileOrIdentifier, resultFile.getFullPathName() };

    // A fork whose program is missing still "starts": look first.
    if (! scannerProgram.existsAsFile() || ! child.start (arguments))
    {
        result.outcome = FileResult::Outcome::failed;
        result.message = "The scanner could not be started: " + scannerProgram.getFullPathName();
        return result;
    }

    // The deadline is in milliseconds on the same counter the loop reads, fixed once so that the
    // polling time counts towards it.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    bool stopped = false;

    while (child.isRunning())
    {
        // Asked on every round, about every 5 ms, so a stop request is noticed soon. It is tested
        // before the deadline and wins if both apply.
        stopped = shouldStop != nullptr && shouldStop();

        if (stopped || juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            // Killed, then waited for: a child that is never waited for stays behind as a zombie.
            child.kill();
            child.waitForProcessToFinish (5000);
            resultFile.deleteFile();
            // The seconds come from an integer division, so a limit of 30000 reads "30 s" and one
            // of 1500 reads "1 s".
            result.message = stopped ? juce::String ("Stopped")
                                     : "Crashed (did not finish within " + juce::String (timeoutMs / 1000) + " s)";
            return result;
        }

        juce::Thread::sleep (5);
    }

    juce::String error;
    // Read only after the child has ended, so the answer is not picked up half written. The file
    // is deleted whether or not it could be parsed.
    auto xml = resultFile.existsAsFile() ? StoredFileReader::readXml (resultFile, error) : nullptr;
    resultFile.deleteFile();

    // A child that crashed in the plug-in's code never got to write its answer, so a missing or
    // unreadable file is reported as a crash.
    if (xml == nullptr || ! xml->hasTagName ("ScanResult"))
    {
        result.message = "Crashed";
        return result;
    }

    // Cut to 500 characters because the text goes on into the log and, for a failed file, into the
    // stored list.
    result.message = xml->getStringAttribute ("message").substring (0, 500);

    // The answer was written by a process that ran the plug-in's own code: a type that names
    // another module would have the program load that module, and an endless answer would fill
    // the catalogue. Only the examined file's types are kept, and only so many.
    for (auto* element : xml->getChildWithTagNameIterator ("PLUGIN"))
    {
        // Compares the types kept so far, so foreign or unreadable entries do not use up the
        // limit. Once it is reached, later entries are counted without being parsed.
        if (result.types.size() >= maxTypesPerFile)
        {
            ++result.numBeyondLimit;
            continue;
        }

        auto type = std::make_unique<juce::PluginDescription>();

        if (! type->loadFromXml (*element))
            continue;

        if (! isTypeOfFile (*type, formatName, fileOrIdentifier))
        {
            ++result.numForeign;
            continue;
        }

        result.types.add (type.release());
    }

    if (result.numForeign > 0)
        result.message << "; " << result.numForeign << " type(s) that named another file or format left out";

    if (result.numBeyondLimit > 0)
        result.message << "; " << result.numBeyondLimit << " type(s) past the limit of " << maxTypesPerFile
                       << " a file left out";

    // An answer whose types were all left out counts as failed, and the notes added to the message
    // say why.
    result.outcome = result.types.isEmpty() ? FileResult::Outcome::failed : FileResult::Outcome::found;
    return result;
}

bool PluginScanner::isTypeOfFile (const juce::PluginDescription& type, const juce::String& formatName,
                                  const juce::String& fileOrIdentifier)
{
    if (type.pluginFormatName != formatName)
        return false;

    if (type.fileOrIdentifier == fileOrIdentifier)
        return true;

    // The same file written another way ("a/b/../c", a trailing separator).
    return juce::File::isAbsolutePath (type.fileOrIdentifier) && juce::File::isAbsolutePath (fileOrIdentifier)
        && juce::File (type.fileOrIdentifier) == juce::File (fileOrIdentifier);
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
        // The plug-in's own code runs in this process from here on. If it crashes or hangs, no
        // result file is written, and the parent sees the missing file or its own timeout.
        format->findAllTypesForFile (found, fileOrIdentifier);

        for (auto* type : found)
            result.addChildElement (type->createXml().release());

        result.setAttribute ("message", found.isEmpty() ? juce::String ("Not a plug-in, or it failed to load")
                                                        : juce::String (found.size()) + " plug-in(s) found");
    }
    else
    {
        // An answer is written for an unknown format as well; without types the parent records it
        // as failed, not as a crash.
        result.setAttribute ("message", "Unknown plug-in format: " + formatName);
    }

    // The parent judges by the result file and does not look at this exit code.
    return StoredFileWriter::writeXml (resultFile, result).wasOk() ? 0 : 1;
}

/*
 * Keeps the catalogue of scanned plug-ins and answers lookups and instance requests from it. New
 * paths go from addTypes to a FileExaminer job on a single worker thread, which has a child
 * process examine each file and posts the results to the message thread, where addExaminedTypes
 * merges them. The types and the recent plug-ins share one properties file, edited through
 * editListFile; hidden plug-ins and high-DPI flags have an XML file each. The types are written on
 * destruction, the rest when it changes.
 */
#include "model/PluginTypeManager.h"

#include "services/AppDataFiles.h"
#include "services/ModalPrompts.h"
#include "services/SettingsStore.h"
#include "model/DataModule.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginPictureStore.h"
#include "model/PluginScanner.h"
#include "storage/StoredFileWriter.h"

namespace PluginTypeManagerFiles
{
    static constexpr int maxRecentPlugins = 5;

    static juce::String recentPluginKey (int index)
    {
        return "RecentPlugin" + juce::String (index);
    }

    /** The identifier split at every "-", empty pieces included; no pieces for an empty text. */
    static juce::StringArray splitIdentifier (const juce::String& identifier)
    {
        // Empty pieces are kept because the lookup reads the pieces by position: "VST3--1a2b-77"
        // gives "VST3", "", "1a2b" and "77", so the uid is still piece 3. A trailing "-" likewise
        // adds an empty last piece.
        juce::StringArray pieces;

        if (identifier.isEmpty())
            return pieces;

        int start = 0;

        for (;;)
        {
            const auto dash = identifier.indexOfChar (start, '-');

            if (dash < 0)
            {
                pieces.add (identifier.substring (start));
                return pieces;
            }

            pieces.add (identifier.substring (start, dash));
            // Continues behind the dash. For "VST3-Echo" the dash is at 4, so the next piece
            // starts at 5; a start at the end of the text finds no further dash and ends the loop
            // with an empty piece.
            start = dash + 1;
        }
    }

    /** The identifier without its last "-" part (all of it when it has no "-"). */
    static juce::String withoutLastPiece (const juce::String& identifier)
    {
        const auto dash = identifier.lastIndexOfChar ('-');
        return dash < 0 ? identifier : identifier.substring (0, dash);
    }

    // The key depends on the file or identifier alone, so all types in one module share a flag.
    // The "plug" prefix is needed because the key becomes an XML attribute name, which must not
    // begin with a digit as a hex number may.
    static juce::String hiDpiPropertyName (const juce::PluginDescription& description)
    {
        return "plug" + juce::String::toHexString (description.fileOrIdentifier.hashCode64());
    }

    /** The tree stored in the file, or an invalid tree when the file is missing or damaged (a
        damaged file, also one holding a tree of another type, is moved aside and reported). */
    static juce::ValueTree readTree (const juce::File& file, const juce::Identifier& expectedType)
    {
        if (auto xml = AppDataFiles::readXml (file, expectedType.toString()))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    /** JUCE's list puts every type it reads in front of the ones before it, so reading a stored
        list reverses it, and every restart would flip the order in which the lookup tries the
        types. The copy holds the types the other way round, so that the list reads back in the
        order it was written; blacklisted files keep their order. */
    static juce::XmlElement withTypesReversed (const juce::XmlElement& knownList)
    {
        // The tag name has to be kept, since JUCE reads a known list only from an element with its
        // own tag. Stored types A, B, C are copied as C, B, A; JUCE puts each in front of the last
        // and ends with A, B, C again.
        juce::XmlElement copy (knownList.getTagName());

        for (int i = knownList.getNumChildElements(); --i >= 0;)
            if (auto* child = knownList.getChildElement (i); ! child->hasTagName ("BLACKLISTED"))
                copy.addChildElement (new juce::XmlElement (*child));

        for (auto* child : knownList.getChildWithTagNameIterator ("BLACKLISTED"))
            copy.addChildElement (new juce::XmlElement (*child));

        return copy;
    }

    // A failure is only logged: the tree in memory keeps the change, and the next successful write
    // stores it along with later ones.
    static void writeTree (const juce::ValueTree& tree, const juce::File& file)
    {
        if (auto xml = tree.createXml())
            if (StoredFileWriter::writeXml (file, *xml).wasOk())
                return;

        juce::Logger::writeToLog ("PluginTypeManager: could not write " + file.getFullPathName());
    }
}

//==============================================================================
PluginTypeManager::PluginTypeManager (DataModule* root)
    : dataModule (root)
{
    // The formats come first: loadKnownPluginList asks the format manager whether each type still
    // exists, and without a registered format the answer is no, which would empty the list.
    formatManager.addDefaultFormats();
    databaseController = std::make_unique<PluginDatabaseController> (PluginImageTransport::createDefault(),
                                                                     dataModule != nullptr ? dataModule->getSettings() : nullptr);
    loadKnownPluginList();
}

PluginTypeManager::~PluginTypeManager()
{
    // Files still being examined: their children are ended and nothing is added.
    examiners.reset();

    // Writes the types only after the examiners have stopped, so the stored list is final.
    if (pluginListFile != nullptr)
        editListFile ([this] (juce::PropertiesFile& file)
                      {
                          if (auto xml = knownPluginList.createXml())
                              file.setValue ("KnownPluginList", xml->toString());
                      });

    databaseController.reset();
}

// Opens the file anew for each edit, so the change is applied to what is on disk now and keys the
// edit does not touch keep their current values. When the file cannot be opened the edit is not
// run and the result is false.
bool PluginTypeManager::editListFile (const std::function<void (juce::PropertiesFile&)>& edit)
{
    auto file = createKnownPluginsFile();

    if (file == nullptr)
        return false;

    edit (*file);
    const bool saved = file->saveIfNeeded();

    if (! saved)
        juce::Logger::writeToLog ("PluginTypeManager: could not write " + file->getFile().getFullPathName());

    // The newly read copy replaces the old one even after a failed save, so later reads through
    // pluginListFile see the edited values.
    pluginListFile = std::move (file);
    return saved;
}

//==============================================================================
juce::File PluginTypeManager::getAppDataFile (const juce::String& relativePath)
{
    return ::getAppDataFile (relativePath);
}

std::unique_ptr<juce::PropertiesFile> PluginTypeManager::createKnownPluginsFile()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;

    return AppDataFiles::openPropertiesFile (getAppDataFile ("PluginsX64.xml"), options);
}

// Replaces whatever the list held, blacklist included, and undoes the reversal that JUCE's reading
// causes.
void PluginTypeManager::restoreKnownList (juce::KnownPluginList& list, const juce::XmlElement& knownListXml)
{
    list.recreateFromXml (PluginTypeManagerFiles::withTypesReversed (knownListXml));
}

void PluginTypeManager::loadKnownPluginList()
{
    pluginListFile = createKnownPluginsFile();

    if (auto xml = AppDataFiles::readXmlSetting (*pluginListFile, "KnownPluginList"))
        restoreKnownList (knownPluginList, *xml);

    // The order matters: types can be checked only once the list is restored, and the recent
    // plug-ins are read from the pluginListFile opened above.
    removeMissingTypes();
    loadRecentPlugins();
    loadHiddenPlugins();
    loadNonHiDpiAwarePlugins();

    sendChangeMessage();
}

void PluginTypeManager::removeMissingTypes()
{
    // getTypes returns a copy of the list, so removing a type inside the loop does not disturb the
    // iteration.
    for (const auto& type : knownPluginList.getTypes())
        if (! formatManager.doesPluginStillExist (type))
            knownPluginList.removeType (type);
}

/** What examining one path came to: the path and its result. */
struct PluginTypeManager::ExaminedFile
{
    juce::String path;
    std::shared_ptr<PluginScanner::FileResult> result;
};

/** Examines the files of one addTypes call on a thread of the pool, each in a child process,
    and hands what it found to the message thread. */
class PluginTypeManager::FileExaminer final : public juce::ThreadPoolJob
{
public:
    FileExaminer (juce::WeakReference<PluginTypeManager> catalogueToTell, juce::StringArray pathsToExamine,
                  std::function<void()> whenDone)
        : juce::ThreadPoolJob ("PluginFileExaminer"),
          catalogue (std::move (catalogueToTell)), paths (std::move (pathsToExamine)), onDone (std::move (whenDone))
    {
        // The job has a format manager of its own, so the worker thread does not use the one the
        // catalogue works with on the message thread.
        formats.addDefaultFormats();
    }

    JobStatus runJob() override
    {
        for (const auto& path : paths)
            examine (path, 0);

        // A job told to stop drops everything it has found so far: no types are added and the
        // callback is not called.
        if (shouldExit())
            return jobHasFinished;

        juce::MessageManager::callAsync ([target = catalogue, found = std::move (examined), done = std::move (onDone)]
                                         {
                                             // The weak reference is resolved on the message
                                             // thread, when the message is handled. If the
                                             // catalogue was destroyed in the meantime, both the
                                             // results and the callback are dropped. Otherwise the
                                             // callback runs after the merge and can already look
                                             // up the new types.
                                             if (auto* owner = target.get())
                                             {
                                                 owner->addExaminedTypes (found);

                                                 if (done != nullptr)
                                                     done();
                                             }
                                         });
        return jobHasFinished;
    }

private:
    // Depth-first search from one path. The formats are asked before the folder test, because a
    // plug-in may itself be a folder (a VST3 bundle, for example) and must be examined as a whole
    // rather than searched.
    void examine (const juce::String& path, int depth)
    {
        if (shouldExit())
            return;

        for (auto* format : formats.getFormats())
        {
            if (! format->fileMightContainThisPluginType (path))
                continue;

            auto result = PluginScanner::examineInChild (PluginScanner::getProgram(), format->getName(), path,
                                                         PluginScanner::defaultFileTimeoutMs,
                                                         [this] { return shouldExit(); });
            examined.push_back ({ path, std::make_shared<PluginScanner::FileResult> (std::move (result)) });
            // The first format that accepts the path settles it; later formats are not tried, even
            // when the examination found nothing.
            return;
        }

        // A folder that is no plug-in is searched (links to folders are not followed into loops:
        // the depth is bounded).
        const auto folder = juce::File::createFileWithoutCheckingPath (path);

        // The path given to addTypes has depth 0, so folders are opened at depths 0 to 15 and a
        // file at depth 16 is the deepest one examined. Identifiers that are not absolute paths
        // are not searched.
        if (depth < 16 && juce::File::isAbsolutePath (path) && folder.isDirectory())
            for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                examine (child.getFullPathName(), depth + 1);
    }

    juce::WeakReference<PluginTypeManager> catalogue;
    juce::StringArray paths;
    std::function<void()> onDone;
    juce::AudioPluginFormatManager formats;
    std::vector<ExaminedFile> examined;
};

void PluginTypeManager::addTypes (const juce::StringArray& pluginFiles, std::function<void()> onDone)
{
    // Naming a file again gives it another chance: its blacklist entry goes now and returns in
    // addExaminedTypes if the examination crashes once more.
    for (const auto& file : pluginFiles)
        knownPluginList.removeFromBlacklist (file);

    // One thread means that batches, and the files within them, are examined one after another in
    // the order they were added.
    if (examiners == nullptr)
        examiners = std::make_unique<juce::ThreadPool> (1);

    // Counted up once per call and down once in addExaminedTypes, so that function has to run
    // exactly once for a finished batch. The pool deletes the job, as the true passed to addJob
    // asks.
    ++numAddsPending;
    examiners->addJob (new FileExaminer (juce::WeakReference<PluginTypeManager> (this), pluginFiles, std::move (onDone)), true);
}

void PluginTypeManager::addExaminedTypes (const std::vector<ExaminedFile>& examined)
{
    for (const auto& file : examined)
    {
        if (file.result->outcome == PluginScanner::FileResult::Outcome::crashed)
            knownPluginList.addToBlacklist (file.path);

        // Also logs files that did yield types when some of their contents were left out, so a
        // partial result leaves a trace.
        if (file.result->outcome != PluginScanner::FileResult::Outcome::found
             || file.result->numForeign > 0 || file.result->numBeyondLimit > 0)
            juce::Logger::writeToLog ("PluginTypeManager: " + file.path + ": " + file.result->message);

        // Adding a type that JUCE regards as a duplicate updates the existing entry, so examining
        // a file again does not list it twice.
        for (auto* type : file.result->types)
            knownPluginList.addType (*type);
    }

    // Lowered before the messages go out, so listeners see the new count; it is kept from falling
    // below zero.
    numAddsPending = juce::jmax (0, numAddsPending - 1);
    knownPluginList.sendChangeMessage();
    sendChangeMessage();
}

//==============================================================================
std::unique_ptr<juce::PluginDescription> PluginTypeManager::getTypeForIdentifier (const juce::String& identifier) const
{
    using namespace PluginTypeManagerFiles;

    // An identifier reads format, name, file hash, uid, joined by "-". After the exact match come
    // two looser ones, for plug-ins that were moved or updated since the identifier was stored. In
    // each of them the first fitting type in list order wins, not the best one, which is why the
    // stored order is preserved.
    if (auto exact = knownPluginList.getTypeForIdentifierString (identifier))
        return exact;

    const auto types = knownPluginList.getTypes();
    const auto pieces = splitIdentifier (identifier);

    for (const auto& type : types)
    {
        int score = 0;

        if (pieces.size() >= 1 && pieces[0] == type.pluginFormatName)
            ++score;

        if (pieces.size() >= 2 && pieces[1].isNotEmpty() && pieces[1] == type.name)
            ++score;

        if (pieces.size() >= 4 && pieces[3] != "0"
             && (pieces[3] == juce::String::toHexString (type.deprecatedUid)
                  || pieces[3] == juce::String::toHexString (type.uniqueId)))
            ++score;

        // Two of format, name and uid are enough. "VST3-Echo-1a2b-77" finds a VST3 "Echo" whose
        // file hash and uid have both changed, since format and name already give 2. A uid of "0"
        // does not count.
        if (score >= 2)
            return std::make_unique<juce::PluginDescription> (type);
    }

    // Catches names that contain a "-". "VST3-Mid-Side-1a2b-77" splits into five pieces, so piece
    // 1 is "Mid" and piece 3 the file hash, and the score stays at 1. Cutting the uid leaves
    // "VST3-Mid-Side-1a2b", which still finds the type after its uid changed.
    const auto shortened = withoutLastPiece (identifier);

    for (const auto& type : types)
        if (withoutLastPiece (type.createIdentifierString()) == shortened)
            return std::make_unique<juce::PluginDescription> (type);

    return nullptr;
}

// All four fields must agree. The name is not compared, so a renamed type is still found, and the
// result is the catalogue's own description rather than the caller's.
std::unique_ptr<juce::PluginDescription> PluginTypeManager::findKnownType (const juce::PluginDescription& description) const
{
    for (const auto& type : knownPluginList.getTypes())
        if (type.pluginFormatName == description.pluginFormatName
             && type.fileOrIdentifier == description.fileOrIdentifier
             && type.uniqueId == description.uniqueId
             && type.deprecatedUid == description.deprecatedUid)
            return std::make_unique<juce::PluginDescription> (type);

    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> PluginTypeManager::createPluginInstance (const juce::PluginDescription& description,
                                                                                    double sampleRate,
                                                                                    int blockSize,
                                                                                    juce::String& errorMessage)
{
    // Only what a scan found is loaded: the description of a project or chain file names a
    // type, it does not choose the module on disk.
    const auto known = findKnownType (description);

    if (known == nullptr)
    {
        errorMessage = juce::translate ("The plugin is not in the list of scanned plugins") + ": "
                     + description.name + " (" + description.pluginFormatName + ", "
                     + description.fileOrIdentifier + ")";
        return nullptr;
    }

    // Clears text left from an earlier attempt; after this a message can only come from the format
    // manager, which is given the catalogue's description.
    errorMessage.clear();
    return formatManager.createPluginInstance (*known, sampleRate, blockSize, errorMessage);
}

//==============================================================================
void PluginTypeManager::addToRecentPlugins (const juce::PluginDescription& description)
{
    const auto identifier = description.createIdentifierString();

    // A plug-in already listed keeps its place and nothing is written. A new one goes to the
    // front: adding F to A, B, C, D, E gives F, A, B, C, D.
    if (recentPlugins.contains (identifier))
        return;

    recentPlugins.insert (0, identifier);

    while (recentPlugins.size() > PluginTypeManagerFiles::maxRecentPlugins)
        recentPlugins.remove (recentPlugins.size() - 1);

    saveRecentPlugins();
}

juce::StringArray PluginTypeManager::getRecentPlugins() const
{
    return recentPlugins;
}

void PluginTypeManager::loadRecentPlugins()
{
    using namespace PluginTypeManagerFiles;

    recentPlugins.clear();

    // Gaps are closed while reading: stored values A, empty, A, B, empty become the list A, B. The
    // next save writes these to keys 0 and 1 and removes the others.
    for (int i = 0; i < maxRecentPlugins; ++i)
    {
        const auto identifier = pluginListFile->getValue (recentPluginKey (i));

        // A hand-edited or half-written file may repeat an entry: the list holds each once.
        if (identifier.isNotEmpty())
            recentPlugins.addIfNotAlreadyThere (identifier);
    }
}

void PluginTypeManager::saveRecentPlugins()
{
    using namespace PluginTypeManagerFiles;

    if (pluginListFile == nullptr)
        return;

    editListFile ([this] (juce::PropertiesFile& file)
                  {
                      for (int i = 0; i < recentPlugins.size(); ++i)
                          file.setValue (recentPluginKey (i), recentPlugins[i]);

                      // Keys left over from a file with gaps would otherwise come back as repeats
                      // at the next load.
                      for (int i = recentPlugins.size(); i < maxRecentPlugins; ++i)
                          if (file.containsKey (recentPluginKey (i)))
                              file.removeValue (recentPluginKey (i));
                  });
}

//==============================================================================
bool PluginTypeManager::isHidden (const juce::PluginDescription& description) const
{
    return hiddenPlugins.getChildWithProperty ("plugid", description.createIdentifierString()).isValid();
}

// Hiding twice adds no second entry, which matters because showing the plug-in again removes just
// one.
void PluginTypeManager::setHidden (const juce::String& identifier, bool hide)
{
    const auto existing = hiddenPlugins.getChildWithProperty ("plugid", identifier);

    if (hide && ! existing.isValid())
    {
        juce::ValueTree child ("plugin");
        child.setProperty ("plugid", identifier, nullptr);
        hiddenPlugins.appendChild (child, nullptr);
    }
    else if (! hide && existing.isValid())
    {
        hiddenPlugins.removeChild (existing, nullptr);
    }

    saveHiddenPlugins();
    knownPluginList.sendChangeMessage();
}

bool PluginTypeManager::isVendorException (const juce::PluginDescription&) const
{
    return false;
}

void PluginTypeManager::loadHiddenPlugins()
{
    // A missing or damaged file gives an invalid tree, and then the current tree stays, so its
    // type remains right for later saves.
    if (auto tree = PluginTypeManagerFiles::readTree (getAppDataFile ("HiddenPlugins.xml"), hiddenPlugins.getType());
        tree.isValid())
        hiddenPlugins = tree;
}

void PluginTypeManager::saveHiddenPlugins()
{
    PluginTypeManagerFiles::writeTree (hiddenPlugins, getAppDataFile ("HiddenPlugins.xml"));
    knownPluginList.sendChangeMessage();
}

//==============================================================================
bool PluginTypeManager::isHiDpiAware (const juce::PluginDescription& description) const
{
    // A plug-in without an entry counts as aware. Setting it back to aware stores true instead of
    // removing the entry, which reads the same.
    return nonHiDpiAwarePlugins.getProperty (PluginTypeManagerFiles::hiDpiPropertyName (description), true);
}

void PluginTypeManager::setHiDpiAware (const juce::PluginDescription& description, bool aware)
{
    nonHiDpiAwarePlugins.setProperty (PluginTypeManagerFiles::hiDpiPropertyName (description), aware, nullptr);
    saveNonHiDpiAwarePlugins();
}

void PluginTypeManager::toggleHiDpiAware (const juce::PluginDescription& description)
{
    setHiDpiAware (description, ! isHiDpiAware (description));
}

void PluginTypeManager::loadNonHiDpiAwarePlugins()
{
    if (auto tree = PluginTypeManagerFiles::readTree (getAppDataFile ("NonHighDpiAwarePlugins.xml"), nonHiDpiAwarePlugins.getType());
        tree.isValid())
        nonHiDpiAwarePlugins = tree;
}

void PluginTypeManager::saveNonHiDpiAwarePlugins()
{
    PluginTypeManagerFiles::writeTree (nonHiDpiAwarePlugins, getAppDataFile ("NonHighDpiAwarePlugins.xml"));
}

//==============================================================================
void PluginTypeManager::clearPluginThumbnails()
{
    // The catalogue lives as long as the model; it uses nothing else afterwards.
    if (! ModalPrompts::showOkCancel ({}, juce::translate ("Clear Plugin Thumbnails"),
                                      juce::translate ("Do you want to clear the plugin images in the plugin menu?")))
        return;

    PluginPictureStore::clear();
}

void PluginTypeManager::checkThumbnails()
{
    databaseController->startThumbnailCheck (knownPluginList);
}

bool PluginTypeManager::isThumbnailCheckRunning() const
{
    return databaseController->isBusy();
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class DataModule;
class PluginDatabaseController;

/** The catalogue of plug-in types known on this machine.

    It owns JUCE's plug-in format manager (VST2, then VST3) and the list of known plug-in types,
    keeps both in "PluginsX64.xml" in the application-data folder, and around them three small
    lists of its own, each in its own file there:
    - the plug-ins the user hid from the plug-in menus ("HiddenPlugins.xml"),
    - the plug-ins whose windows open without HiDPI awareness ("NonHighDpiAwarePlugins.xml"),
    - the five most recently created plug-ins (keys "RecentPlugin0".."RecentPlugin4" of
      "PluginsX64.xml").

    It resolves the plug-in identifier stored in a project to a known type, even when the stored
    identifier no longer matches exactly, and creates plug-in instances. Only types of the known
    list (the ones a scan found) are ever handed to a plug-in format for loading: a description
    that comes from a project or chain file decides nothing about which module on disk is
    loaded.

    It owns the plug-in image client and offers the plug-in manager the commands that clear and
    fetch plug-in images.

    The catalogue broadcasts a change after loadKnownPluginList and addTypes; the known list
    broadcasts after every change of its content and after every setHidden.

    Message thread only.
*/
class PluginTypeManager final : public juce::ChangeBroadcaster
{
public:
    /** Adds the default formats, creates the image client and loads everything from disk.
        The model root may be null (tests). */
    explicit PluginTypeManager (DataModule* dataModule);

    /** Writes the known list into the open plug-in list file and saves it, then stops the image
        client. */
    ~PluginTypeManager() override;

    //==============================================================================
    /** A new properties file on "PluginsX64.xml" (XML, per user), read afresh from disk; the
        caller owns it. The plug-in manager opens its own instance through this too. */
    static std::unique_ptr<juce::PropertiesFile> createKnownPluginsFile();

    /** Fills the list from the XML of a "KnownPluginList" value, in the order it was written. */
    static void restoreKnownList (juce::KnownPluginList& list, const juce::XmlElement& knownListXml);

    /** Reopens the plug-in list file and reloads the known list (a missing "KnownPluginList"
        keeps the list as it is), drops the types whose plug-in files are gone, and reloads the
        recent, hidden and HiDPI lists. Broadcasts a change. */
    void loadKnownPluginList();

    /** Removes every known type whose plug-in no longer exists (a type of a format that is not
        registered counts as gone). The plug-in list file is not written. */
    void removeMissingTypes();

    /** Takes each plug-in file off the blacklist and has the scanner program examine each in a
        child process of its own (PluginScanner::examineInChild: a plug-in that crashes ends that
        child, not this program, and goes on the blacklist). A path that no format takes as a
        plug-in and that is a folder has its content examined the same way, sub-folders
        included. Returns at once: the examining runs on a thread of its own, one call after the
        other, and the types found are added to the known list on the message thread; then the
        list and the catalogue broadcast a change and onDone runs. A catalogue destroyed first
        ends the children and adds nothing. */
    void addTypes (const juce::StringArray& pluginFiles, std::function<void()> onDone = {});

    /** True while files handed to addTypes are still being examined or their types added. */
    bool isAddingTypes() const noexcept   { return numAddsPending > 0; }

    /** Writes into the plug-in list file: the open instance is replaced by a fresh one read from
        disk, the edit is made on it and the file is saved at once. Every writer of this program
        goes through here, so that no older copy puts back what the scanner or another edit
        wrote (the scanner, a process of its own, writes the file too). False when the file
        could not be opened or saved. */
    bool editListFile (const std::function<void (juce::PropertiesFile&)>& edit);

    /** The known type a stored identifier string names, or null. First JUCE's own match; then
        the first type on which two of format name, name and unique id agree; then the first type
        whose identifier without its last "-" part is the same. Case-sensitive. */
    std::unique_ptr<juce::PluginDescription> getTypeForIdentifier (const juce::String& identifier) const;

    /** Creates an instance of a known type, synchronously. A description that matches no type
        of the known list (same format, file or identifier, and unique id) is refused: the result
        is null and errorMessage says why. Otherwise the known type is loaded and a failure gives
        null with JUCE's error text. */
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (const juce::PluginDescription& description,
                                                                     double sampleRate,
                                                                     int blockSize,
                                                                     juce::String& errorMessage);

    //==============================================================================
    /** Puts the type first in the recently created plug-ins (at most five, newest first) and
        saves the list; a type already in the list changes nothing. */
    void addToRecentPlugins (const juce::PluginDescription& description);

    /** The identifier strings of the recently created plug-ins, newest first. */
    juce::StringArray getRecentPlugins() const;

    //==============================================================================
    /** True when the type is hidden from the plug-in menus. */
    bool isHidden (const juce::PluginDescription& description) const;

    /** Hides or shows the type with that identifier string, writes "HiddenPlugins.xml" and lets
        the known list broadcast a change. */
    void setHidden (const juce::String& identifier, bool hide);

    /** Types the plug-in menus leave out besides the hidden ones: none. */
    bool isVendorException (const juce::PluginDescription& description) const;

    //==============================================================================
    /** False when the plug-in's windows must open without HiDPI awareness; a plug-in that was
        never marked is HiDPI aware. */
    bool isHiDpiAware (const juce::PluginDescription& description) const;

    /** Marks the plug-in as HiDPI aware or not and writes "NonHighDpiAwarePlugins.xml". */
    void setHiDpiAware (const juce::PluginDescription& description, bool aware);

    /** Flips the HiDPI mark of the plug-in. */
    void toggleHiDpiAware (const juce::PluginDescription& description);

    //==============================================================================
    /** Asks whether to clear the plug-in images and, on OK, empties the "Thumbnails" folder. */
    void clearPluginThumbnails();

    /** Starts the image client's check (and download) of missing plug-in images. */
    void checkThumbnails();

    /** True while a check or a download of plug-in images is under way. */
    bool isThumbnailCheckRunning() const;

    //==============================================================================
    /** The file of that relative path in the program's application-data folder
        ("marvessa/Velunor 2/"); its parent folder is created when missing. */
    static juce::File getAppDataFile (const juce::String& relativePath);

    juce::KnownPluginList& getKnownPluginList() noexcept                  { return knownPluginList; }
    const juce::KnownPluginList& getKnownPluginList() const noexcept      { return knownPluginList; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept           { return formatManager; }
    const juce::AudioPluginFormatManager& getFormatManager() const noexcept { return formatManager; }

    //==============================================================================
    // The plug-in manager works on these directly (it clears and edits the list and its
    // blacklist, and writes "KnownPluginList" and "FailedPluginList" into the open file).

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPluginList;

    /** The open plug-in list file; replaced by a fresh instance on every reload and every write
        (editListFile). */
    std::unique_ptr<juce::PropertiesFile> pluginListFile;

private:
    struct ExaminedFile;
    class FileExaminer;

    void addExaminedTypes (const std::vector<ExaminedFile>& examined);
    void loadRecentPlugins();
    void saveRecentPlugins();
    void loadHiddenPlugins();
    void saveHiddenPlugins();
    void loadNonHiDpiAwarePlugins();
    void saveNonHiDpiAwarePlugins();

    /** The type of the known list that the description names, if any. */
    std::unique_ptr<juce::PluginDescription> findKnownType (const juce::PluginDescription& description) const;

    juce::ValueTree hiddenPlugins { "HiddenPlugins" };
    DataModule* dataModule = nullptr;
    juce::StringArray recentPlugins;
    std::unique_ptr<PluginDatabaseController> databaseController;
    juce::ValueTree nonHiDpiAwarePlugins { "nonHiDpiAwarePluginsList" };
    int numAddsPending = 0;
    std::unique_ptr<juce::ThreadPool> examiners;   // last: its jobs end before the rest goes

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginTypeManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginTypeManager)
};

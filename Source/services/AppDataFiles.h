#pragma once

#include "storage/StoredFileReader.h"

#include <juce_data_structures/juce_data_structures.h>

/** The program's own files in the application-data folder ("settings.xml", "PluginsX64.xml",
    "KeyCommands.xml", ...), read through the guarded way in (StoredFileReader).

    A damaged file (not a regular file, too large, not plain XML, or holding another document)
    is moved aside to "<name>.unusable<ext>" beside it (a free name: an older copy stays), so
    nothing the program writes later replaces it, and reported once in the log and with a
    message. A missing file is not damaged: it reads as nothing, quietly.

    Message thread.
*/
class AppDataFiles final
{
public:
    /** Largest application-data file that is read. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** The document element of the file when its tag is expectedTag (any tag when empty);
        nullptr for a missing or damaged file. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, const juce::String& expectedTag);

    /** Opens a settings store on the file once the file is checked: a damaged file is set
        aside first, so JUCE never reads it and the store starts empty. In the application-data
        folder the store is opened on the path itself, so that saving replaces a link standing
        there with the program's own file; elsewhere on the file a link leads to. */
    static std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& file,
                                                                     const juce::PropertiesFile::Options& options);

    /** As openPropertiesFile, without a report: a damaged file is set aside and problem says
        why, keptAs where it went (the caller reports it in its own words). */
    static std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& file,
                                                                     const juce::PropertiesFile::Options& options,
                                                                     juce::String& problem, juce::File& keptAs);

    /** Empty when the file is missing or a plain XML document whose tag is expectedTag (any
        when empty), the reason otherwise. */
    static juce::String checkXmlFile (const juce::File& file, const juce::String& expectedTag);

    /** A setting's value read as plain XML: nullptr when the key is missing or its value is
        not plain XML. */
    static std::unique_ptr<juce::XmlElement> getXmlSetting (const juce::PropertySet& settings, const juce::String& key);

    /** As getXmlSetting, for a value the store's file holds: a value that is there but not
        plain XML is reported, and the file is kept as a copy first, since the store writes
        over it when it next saves. */
    static std::unique_ptr<juce::XmlElement> readXmlSetting (juce::PropertiesFile& store, const juce::String& key);

    /** Moves what stands at the path (file, link, folder or device node) to the free name
        "<name>.unusable<ext>" beside it and returns that; juce::File() when it could not be
        moved. */
    static juce::File setAside (const juce::File& file);

    /** A copy of the file at the free name "<name>.unusable<ext>"; juce::File() when none was
        made. The file stays where it is. */
    static juce::File keepCopy (const juce::File& file);

    /** Logs the problem and shows it. A file that could not be set aside is reported once per
        run (every later read finds it again). */
    static void reportDamaged (const juce::File& file, const juce::String& problem, const juce::File& keptAs);

private:
    AppDataFiles() = delete;
};

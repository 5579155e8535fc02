/*
 * Reads XML files and settings stores, and keeps damaged ones under another name where that is
 * possible. A missing file is no error and gives an empty result without a message; one that
 * cannot be parsed or has the wrong root tag counts as damaged. A damaged file is renamed, while a
 * store with one bad entry is copied, and reportDamaged() then logs and shows what happened. The
 * list of reported paths is the only state kept between calls.
 */
#include "services/AppDataFiles.h"

#include "services/ModalPrompts.h"
#include "storage/StoredFileWriter.h"

#include <cstdio>

namespace
{
    // Puts the mark before the extension: "settings.xml" becomes "settings.unusable.xml". If that
    // name is taken, a numbered one is used, so an earlier kept file is not replaced.
    juce::File unusableSibling (const juce::File& file)
    {
        const auto wanted = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unusable" + file.getFileExtension());
        return wanted.exists() || wanted.isSymbolicLink() ? wanted.getNonexistentSibling (true) : wanted;
    }

    PlainXmlParser::Limits appDataLimits()
    {
        PlainXmlParser::Limits limits;
        limits.maxBytes = AppDataFiles::maxFileBytes;
        return limits;
    }

    /** The paths reported in this run. */
    juce::StringArray& reportedFiles()
    {
        static juce::StringArray files;
        return files;
    }
}

juce::String AppDataFiles::checkXmlFile (const juce::File& file, const juce::String& expectedTag)
{
    // exists() follows links, so a link that leads nowhere looks missing to it. The second test
    // sends such a link on to the reader instead of passing it over as an absent file.
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    juce::String error;
    const auto xml = StoredFileReader::readXml (file, error, appDataLimits());

    if (xml == nullptr)
        return error;

    // An empty expectedTag accepts any root element.
    if (expectedTag.isNotEmpty() && ! xml->hasTagName (expectedTag))
        return "The file " + file.getFullPathName().quoted() + " holds a " + xml->getTagName().quoted()
             + " document, not a " + expectedTag.quoted() + " one.";

    return {};
}

// Null has two meanings here: the file was missing, which stays silent, or it was damaged, which
// has been reported by then.
std::unique_ptr<juce::XmlElement> AppDataFiles::readXml (const juce::File& file, const juce::String& expectedTag)
{
    if (! file.exists() && ! file.isSymbolicLink())
        return {};

    juce::String error;
    auto xml = StoredFileReader::readXml (file, error, appDataLimits());

    if (xml != nullptr && expectedTag.isNotEmpty() && ! xml->hasTagName (expectedTag))
    {
        error = "The file " + file.getFullPathName().quoted() + " holds a " + xml->getTagName().quoted()
              + " document, not a " + expectedTag.quoted() + " one.";
        xml.reset();
    }

    // setAside() runs before the report, as its result tells the user where the file went. Once it
    // is moved, the next read finds nothing at the path and returns null silently.
    if (xml == nullptr)
        reportDamaged (file, error, setAside (file));

    return xml;
}

std::unique_ptr<juce::PropertiesFile> AppDataFiles::openPropertiesFile (const juce::File& file,
                                                                        const juce::PropertiesFile::Options& options,
                                                                        juce::String& problem, juce::File& keptAs)
{
    keptAs = juce::File();
    problem = checkXmlFile (file, "PROPERTIES");

    // After a successful move the path is free, so the store opened at the end starts empty and
    // can save there under the usual name.
    if (problem.isNotEmpty())
        keptAs = setAside (file);

    // A damaged file that could not be moved stays unread: the store is opened on a path that
    // does not exist, so JUCE reads nothing, and it does not save over the file.
    if (problem.isNotEmpty() && keptAs == juce::File())
    {
        auto readOnly = options;
        // Changes to this store last only as long as the object does.
        readOnly.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (file.getSiblingFile (file.getFileName() + ".unread").getNonexistentSibling(),
                                                       readOnly);
    }

    return std::make_unique<juce::PropertiesFile> (StoredFileWriter::resolveTarget (file), options);
}

// Reports the damage itself; the overload with problem and keptAs shows nothing and leaves that to
// its caller.
std::unique_ptr<juce::PropertiesFile> AppDataFiles::openPropertiesFile (const juce::File& file,
                                                                        const juce::PropertiesFile::Options& options)
{
    juce::String problem;
    juce::File keptAs;
    auto store = openPropertiesFile (file, options, problem, keptAs);

    if (problem.isNotEmpty())
        reportDamaged (file, problem, keptAs);

    return store;
}

// A plain PropertySet has no file to keep or name, so damage is not reported: a missing entry and
// an unreadable one both give null.
std::unique_ptr<juce::XmlElement> AppDataFiles::getXmlSetting (const juce::PropertySet& settings, const juce::String& key)
{
    if (! settings.containsKey (key))
        return {};

    juce::String error;
    PlainXmlParser::Limits limits;
    limits.maxBytes = maxFileBytes;
    return StoredFileReader::parseXmlText (settings.getValue (key), error, limits);
}

std::unique_ptr<juce::XmlElement> AppDataFiles::readXmlSetting (juce::PropertiesFile& store, const juce::String& key)
{
    if (! store.containsKey (key))
        return {};

    juce::String error;
    PlainXmlParser::Limits limits;
    limits.maxBytes = maxFileBytes;
    auto xml = StoredFileReader::parseXmlText (store.getValue (key), error, limits);

    // Copied and not moved, because the store's other entries remain in use. The copy holds what
    // is on disk, without changes the store has not saved yet.
    if (xml == nullptr)
        reportDamaged (store.getFile(), "Its entry " + key.quoted() + " is damaged (" + error + ").", keepCopy (store.getFile()));

    return xml;
}

juce::File AppDataFiles::setAside (const juce::File& file)
{
    // A rename moves whatever stands at the path, also a link that leads nowhere (which
    // juce::File's move refuses as a missing file).
    const auto destination = unusableSibling (file);
    // The destination is in the same folder, so the rename does not have to cross file systems. An
    // empty File tells the caller that the damaged file is still in place.
    return std::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0 ? destination : juce::File();
}

juce::File AppDataFiles::keepCopy (const juce::File& file)
{
    if (! RegularFileReader::isRegularFile (file))
        return {};

    const auto destination = unusableSibling (file);
    return file.copyFileTo (destination) ? destination : juce::File();
}

void AppDataFiles::reportDamaged (const juce::File& file, const juce::String& problem, const juce::File& keptAs)
{
    // A file that could not be kept may still be at its path and be found damaged at every read,
    // so it is reported once per run. With a kept file there is a new name to tell, so those
    // reports are not held back.
    if (keptAs == juce::File())
    {
        auto& reported = reportedFiles();

        if (reported.contains (file.getFullPathName()))
            return;

        reported.add (file.getFullPathName());
    }

    const auto kept = keptAs != juce::File() ? " It was kept as " + keptAs.getFullPathName().quoted() + "."
                                             : juce::String (" No copy of it could be kept.");
    const auto message = problem + " What it held was not used." + kept;

    juce::Logger::writeToLog ("AppDataFiles: " + file.getFileName() + ": " + message);
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                    juce::translate ("Damaged file") + ": " + file.getFileName(),
                                    message);
}

/*
 * Places files below the program's data folder, opens the settings store there and clears single
 * keys in an opened store.
 */
#include "services/SettingsStore.h"

#include "services/AppDataFiles.h"
#include "storage/StoredFileWriter.h"

juce::File getAppDataFile (const juce::String& relativePath)
{
    // JUCE's getChildFile takes a path with a leading slash as absolute and would leave the
    // folder, so "/a/b.xml" is looked up as "a/b.xml".
    const auto file = StoredFileWriter::getOwnedFolder().getChildFile (relativePath.trimCharactersAtStart ("/\\"));

    if (! file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();

    return file;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;

    // Checked before JUCE reads it: a damaged file is moved aside and reported.
    return AppDataFiles::openPropertiesFile (getAppDataFile ("settings.xml"), options);
}

void clearSetting (juce::PropertiesFile& settings, const juce::Identifier& key)
{
    // The typed null picks the XML overload of setValue, which stores empty text for it.
    settings.setValue (key.toString(), static_cast<const juce::XmlElement*> (nullptr));
}

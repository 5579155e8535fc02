#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The file of that relative path in the program's application-data folder
    ("marvessa/Velunor 2/" under the user's application-data directory). Its parent folder is
    created when it does not exist; a leading slash names the same file as without it. */
juce::File getAppDataFile (const juce::String& relativePath);

/** Opens the settings store, "settings.xml" in the application-data folder, with the program's
    options (XML, per user, case-sensitive keys, 3 s automatic save, no inter-process lock),
    through AppDataFiles: a damaged "settings.xml" is moved aside and reported, and the store
    starts empty. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

/** Clears a setting: stores it with an empty value, so the key stays and reads as false, 0 or
    empty text rather than as the reader's default. */
void clearSetting (juce::PropertiesFile& settings, const juce::Identifier& key);

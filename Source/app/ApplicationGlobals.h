#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The file of that relative path in the program's application-data folder
    ("marvessa/Velunor 2/" under the user's application-data directory). Its parent folder is
    created when it does not exist; a leading slash names the same file as without it. */
juce::File getAppDataFile (const juce::String& relativePath);

/** The program's settings store, "settings.xml" in the application-data folder: created by the
    main window before the model root and read and written by every subsystem on the message
    thread. Null while no main window exists (code that reads it checks). */
extern juce::PropertiesFile* appProperties;

/** Opens the settings store with the program's options (XML, per user, case-sensitive keys,
    3 s automatic save, no inter-process lock). */
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

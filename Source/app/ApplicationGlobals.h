#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace juce
{
    class ApplicationCommandManager;
}

class ApiController;
class ApplicationWindow;
class MeterUpdater;
class SpecialLooks;

/** The file of that relative path in the program's application-data folder
    ("marvessa/Velunor 2/" under the user's application-data directory). Its parent folder is
    created when it does not exist; a leading slash names the same file as without it. */
juce::File getAppDataFile (const juce::String& relativePath);

//==============================================================================
// The program-wide objects. Each is created and deleted in a fixed order by the application
// object (VelunorApplication) or the main window (ApplicationWindow), on the message thread;
// each is null while it does not exist, and code that reads one checks.

/** The settings store, "settings.xml" in the application-data folder: created by the main
    window before the model root and read and written by every subsystem on the message thread. */
extern juce::PropertiesFile* appProperties;

/** The command manager with every program command and the key mappings. */
extern juce::ApplicationCommandManager* appCommandManager;

/** The one clock of all level meters (12 updates per second). */
extern MeterUpdater* appMeterUpdater;

/** The main window (not owned here: the application object owns it). */
extern ApplicationWindow* appMainWindow;

extern juce::UndoManager* appUndoManager;

/** The debug log "CrashLogs/debuglog.log" (not owned here). */
extern juce::FileLogger* appFileLogger;

/** The look-and-feel of the options dialogs. */
extern SpecialLooks* appSpecialLooks;

/** The model interface of the main window (not owned here). */
extern ApiController* appApiController;

//==============================================================================
/** Opens the settings store with the program's options (XML, per user, case-sensitive keys,
    3 s automatic save, no inter-process lock), through AppDataFiles: a damaged "settings.xml"
    is moved aside and reported, and the store starts empty. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

/** Clears a setting: stores it with an empty value, so the key stays and reads as false, 0 or
    empty text rather than as the reader's default. */
void clearSetting (juce::PropertiesFile& settings, const juce::Identifier& key);

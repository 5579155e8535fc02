#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "services/SettingsStore.h"

namespace juce
{
    class ApplicationCommandManager;
}

class ApiController;
class ApplicationWindow;
class MeterUpdater;

//==============================================================================
// The program-wide objects of the shell and the views. Each is created and deleted in a fixed
// order by the application object (VelunorApplication) or the main window (ApplicationWindow),
// on the message thread; each is null while it does not exist, and code that reads one checks.
// The model below the views never reads them: it gets what it needs through its AppContext.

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

/** The model interface of the main window (not owned here). */
extern ApiController* appApiController;

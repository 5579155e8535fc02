/*
 * Defines the program-wide pointers, each null from program start until the object behind it is
 * created and assigned.
 */
#include "app/ApplicationGlobals.h"

juce::PropertiesFile* appProperties = nullptr;
juce::ApplicationCommandManager* appCommandManager = nullptr;
MeterUpdater* appMeterUpdater = nullptr;
ApplicationWindow* appMainWindow = nullptr;
juce::UndoManager* appUndoManager = nullptr;
juce::FileLogger* appFileLogger = nullptr;
ApiController* appApiController = nullptr;

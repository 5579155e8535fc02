#include "app/VelunorApplication.h"

#include "app/ApplicationGlobals.h"
#include "app/ApplicationWindow.h"
#include "app/ModelViews.h"
#include "app/CommandLineArguments.h"
#include "app/InstanceSocket.h"
#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "app/TestCommandHandler.h"
#include "app/TestHarnessCentre.h"
#include "control/TestMidiPorts.h"
#include "app/UiComponent.h"
#include "app/VnSplashScreen.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"
#include "project/RedundancyModule.h"
#include "storage/StoredFileWriter.h"
#include "ui/panels/MeterUpdater.h"

#include <iostream>
#include <utility>

VelunorApplication::VelunorApplication() = default;

VelunorApplication::~VelunorApplication()
{
    testCentre.reset();
    testHandler.reset();
    mainWindow.reset();
    logger.reset();
}

//==============================================================================
bool VelunorApplication::hasDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY, JUCE would quietly try ":0", which may belong to someone else.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
   #endif

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

bool VelunorApplication::wantsSplashScreen (const CommandLineArguments& commandLine)
{
    return ! commandLine.asksForNoSplashScreen();
}

bool VelunorApplication::readAllowMultipleInstances()
{
    const auto settings = openSettingsFile();
    return settings->getBoolValue (SettingsKeys::allowMultipleInstances, false);
}

juce::File VelunorApplication::getDebugLogFile()
{
    return getAppDataFile ("/CrashLogs/debuglog.log");
}

bool VelunorApplication::moreThanOneInstanceAllowed()
{
   #if JUCE_LINUX
    // JUCE's lock on Linux is one file for every user of the machine and delivers no command
    // line: the program's own instance socket decides (initialise).
    return true;
   #else
    return readAllowMultipleInstances();
   #endif
}

bool VelunorApplication::handOverToRunningInstance (const CommandLineArguments& commandLine)
{
    instanceSocket = std::make_unique<InstanceSocket> (InstanceSocket::getDefaultSocketFile(), InstanceSocket::getDefaultLockFile());

    const auto result = instanceSocket->start (commandLine.getArguments(), [] (const juce::StringArray& handedOver)
    {
        if (auto* app = dynamic_cast<VelunorApplication*> (juce::JUCEApplication::getInstance()))
            app->openHandedOver (CommandLineArguments (handedOver));
    });

    if (result == InstanceSocket::StartResult::serving || result == InstanceSocket::StartResult::notSupported)
        return false;

    instanceSocket.reset();

    if (result == InstanceSocket::StartResult::failed)
    {
        std::cerr << "Velunor 2: another instance is running but did not take the command line; "
                     "close it, or set \"AllowMulitpleInstances\" to run several." << std::endl;
        setApplicationReturnValue (1);
    }

    quit();
    return true;
}

//==============================================================================
void VelunorApplication::initialise (const juce::String&)
{
    // The arguments as the system split them, not the line JUCE joins them into: an option is
    // only ever a whole argument.
    const auto commandLine = CommandLineArguments::ofProcess();

    if (! readAllowMultipleInstances() && handOverToRunningInstance (commandLine))
        return;

    if (! hasDisplay())
    {
        std::cerr << "Velunor 2: no display found (is DISPLAY set?); the program needs a desktop to run." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    testCentre = std::make_unique<TestHarnessCentre> (commandLine.getTestPort());

    // The plug-in chooser and the controllers' dialogs, which the model opens.
    ModelViews::install();

    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    if (wantsSplashScreen (commandLine))
        splash = new VnSplashScreen();

    appCommandManager = new juce::ApplicationCommandManager();
    appCommandManager->registerAllCommandsForTarget (this);
    appCommandManager->getKeyMappings()->resetToDefaultMappings();
    appCommandManager->setFirstCommandTarget (this);

    appMeterUpdater = new MeterUpdater (12);
    appUndoManager = new juce::UndoManager (30000, 30);

    mainWindow.reset();
    // Under the test port the MIDI devices open test ports, which the port's client plays into
    // and reads (this machine may have no MIDI at all).
    if (testCentre->isEnabled())
        testMidiPorts = TestMidiPorts::createForProgram();

    mainWindow = std::make_unique<ApplicationWindow> (testMidiPorts);

    if (auto* splashScreen = splash.getComponent())
    {
        if (appProperties->getBoolValue (SettingsKeys::openProjectOnStartup, false))
            splashScreen->setAlwaysOnTop (false);

        splashScreen->deleteAfterDelay (juce::RelativeTime (6.0), true);
    }

    appMainWindow = mainWindow.get();
    appMeterUpdater->setActive (true);

    // A no-op on Linux (JUCE leaves the process priority alone there).
    juce::Process::setPriority (juce::Process::RealtimePriority);

    if (appProperties->getBoolValue (SettingsKeys::minimizeOnStartUp, false))
        mainWindow->setMinimised (true);

    mainWindow->getContent()->openFromCommandLine (commandLine);

    // Command lines handed over while the window was still being built.
    for (const auto& handedOver : std::exchange (earlyCommandLines, {}))
        openHandedOver (handedOver);

    // The logger appends in place: a link or FIFO standing where the log goes is removed first.
    StoredFileWriter::removeForeignEntry (getDebugLogFile());
    logger = std::make_unique<juce::FileLogger> (getDebugLogFile(), "DebugLog", maxInitialLogSize);
    appFileLogger = logger.get();
    juce::Logger::setCurrentLogger (logger.get());

    // The audio device opened before the log file: a start without JACK is written there too.
    if (auto* model = mainWindow->getDataModule())
        if (const auto notice = model->getAudioCore()->getJackFallbackMessage(); notice.isNotEmpty())
            juce::Logger::writeToLog (notice);

    testHandler = std::make_unique<TestCommandHandler> (mainWindow->getDataModule(), testMidiPorts);
    testCentre->addCommandHandler (testHandler.get());
    testCentre->startConnecting();
}

void VelunorApplication::shutdown()
{
    testCentre.reset();
    testHandler.reset();

    juce::Logger::setCurrentLogger (nullptr);
    appFileLogger = nullptr;

    if (appMeterUpdater != nullptr)
        appMeterUpdater->setActive (false);

    appMainWindow = nullptr;
    mainWindow.reset();
    instanceSocket.reset();

    delete appUndoManager;      appUndoManager = nullptr;
    delete appMeterUpdater;     appMeterUpdater = nullptr;
    delete appProperties;       appProperties = nullptr;
    delete appCommandManager;   appCommandManager = nullptr;

    delete splash.getComponent();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Only a run that kept the log removes it: a start that ended early (no display, a second
    // instance) leaves the log of a crashed run where it is.
    if (logger != nullptr && getDebugLogFile().existsAsFile())
        getDebugLogFile().deleteFile();
}

void VelunorApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    // JUCE's own hand-over (Windows, macOS) gives the line as one text.
    openHandedOver (CommandLineArguments::fromText (commandLine));
}

void VelunorApplication::openHandedOver (const CommandLineArguments& commandLine)
{
    if (mainWindow == nullptr || mainWindow->getContent() == nullptr)
    {
        // The window is still being built: initialise opens it afterwards.
        earlyCommandLines.push_back (commandLine);
        return;
    }

    mainWindow->getContent()->openFromCommandLine (commandLine);
}

//==============================================================================
void VelunorApplication::systemRequestedQuit()
{
    if (appProperties == nullptr || ! appProperties->getBoolValue (SettingsKeys::warnOnClose, false))
    {
        performQuit();
        return;
    }

    ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Quit?", "Do you want to shutdown the application?",
                            { { "Yes", 1 }, { "No", 0 } },
                            [] (int result)
                            {
                                if (result == 1)
                                    if (auto* app = dynamic_cast<VelunorApplication*> (juce::JUCEApplication::getInstance()))
                                        app->performQuit();
                            });
}

void VelunorApplication::performQuit()
{
    if (quitting)
        return;

    if (mainWindow == nullptr || appProperties == nullptr)
    {
        quit();
        return;
    }

    quitting = true;

    if (! closeForQuit (*appProperties, *mainWindow->getDataModule(), appMeterUpdater))
    {
        quitting = false;
        return;
    }

    // The dialogs and call-outs still open close now, while the model lives (their content may
    // write settings as it goes); JUCE deletes them on the message loop.
    ApplicationWindow::dismissOpenDialogs();

    // Messages go on being dispatched for 500 ms, then the loop ends. The main loop does the
    // waiting, not a nested one: on Linux (JUCE 7.0.5) a quit asked for from a message callback
    // right after a nested dispatch loop was seen to be lost, leaving the program running. A
    // window opened meanwhile (by a remote command) is dismissed too, before the quit message.
    juce::Timer::callAfterDelay (500, []
    {
        ApplicationWindow::dismissOpenDialogs();
        quit();
    });
}

bool VelunorApplication::closeForQuit (juce::PropertiesFile& settings, DataModule& model, MeterUpdater* meters)
{
    clearSetting (settings, SettingsKeys::appRunning);
    settings.saveIfNeeded();

    // A primary tells its backup it is leaving and closes the link before the project closes:
    // the backup keeps the show it has, never this machine's empty project.
    auto* redundancy = model.getRedundancyModule();

    if (redundancy != nullptr)
        redundancy->leaveForQuit();

    if (! model.getProjectManager()->closeProject (true))
    {
        if (redundancy != nullptr)
            redundancy->cancelLeaving();

        // The program keeps running: a crash from here on must still count, and still keep
        // "OpenProjectOnStartup" from reopening a project that crashed it.
        settings.setValue (SettingsKeys::appRunning.toString(), true);
        settings.saveIfNeeded();
        return false;
    }

    model.getAudioCore()->stopAudio();

    if (meters != nullptr)
        meters->setActive (false);

    return true;
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/CommandLineArguments.h"
#include "app/VelunorLook.h"

#include <memory>
#include <vector>

class ApplicationWindow;
class DataModule;
class InstanceSocket;
class MeterUpdater;
class TestCommandHandler;
class TestMidiPorts;
class TestHarnessCentre;
class VnSplashScreen;

/** The process's application object: the only place that creates and deletes the program-wide
    objects (look-and-feel, splash screen, command manager, meter updater, main window, undo
    manager, debug log, test port), in a fixed order.

    Start-up: the default look-and-feel, the splash screen (unless the command line contains
    "splash"), the command manager with JUCE's quit command and the default keys, the meter
    updater, the main window (settings, crash bookkeeping, model, content, keys, empty project,
    audio), the undo manager, real-time priority (which JUCE does not provide on Linux), the
    project named on the command line, the debug log "CrashLogs/debuglog.log", the test command
    handler on the test port.

    Quitting clears "APPRUNNING", closes the project (asking to save), stops audio and the
    meters and ends the message loop; shutdown deletes everything in order and removes the debug
    log, which therefore survives only a run that did not end this way.

    Without a display it refuses to start with a clear message and exit code 1. Unless
    "AllowMulitpleInstances" is set, a second start hands its command line to the running
    instance and ends.

    Message thread only.
*/
class VelunorApplication final : public juce::JUCEApplication
{
public:
    VelunorApplication();
    ~VelunorApplication() override;

    const juce::String getApplicationName() override    { return "Velunor 2"; }
    const juce::String getApplicationVersion() override { return "2026.3.0"; }
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    /** The quit sequence; the program keeps running (with "APPRUNNING" stored again) when the
        user cancels the save question. Once it may end, every dialog, call-out and question box
        still open is dismissed while the model lives (ApplicationWindow::dismissOpenDialogs),
        and the message loop ends 500 ms later. A quit asked for while one runs is ignored. */
    void performQuit();

    /** The quit sequence up to the end of the message loop, on the given parts: clears
        "APPRUNNING", lets a redundancy primary leave its backup (RedundancyModule::leaveForQuit),
        closes the project (asking to save) and, when it closed, stops audio and
        the meters; true when the program may end. A cancelled save question stores "APPRUNNING"
        again and lets the primary take its backup back. */
    static bool closeForQuit (juce::PropertiesFile& settings, DataModule& model, MeterUpdater* meters);

    //==============================================================================
    /** True when a display is there to open windows on. */
    static bool hasDisplay();

    /** False when an argument contains "splash" anywhere (case-sensitive). */
    static bool wantsSplashScreen (const CommandLineArguments& commandLine);

    /** Opens what a second start's command line names (its project), now or, while the main
        window is still being built, once it is. */
    void openHandedOver (const CommandLineArguments& commandLine);

    /** The setting "AllowMulitpleInstances", read from a settings file opened for the
        purpose (the program's settings file does not exist yet when it is asked). */
    static bool readAllowMultipleInstances();

    /** "CrashLogs/debuglog.log" in the application-data folder. */
    static juce::File getDebugLogFile();

    static constexpr juce::int64 maxInitialLogSize = 128 * 1024;

private:
    bool handOverToRunningInstance (const CommandLineArguments& commandLine);

    VelunorLook look;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<TestHarnessCentre> testCentre;
    std::unique_ptr<TestCommandHandler> testHandler;
    std::shared_ptr<TestMidiPorts> testMidiPorts;
    std::unique_ptr<ApplicationWindow> mainWindow;
    std::unique_ptr<InstanceSocket> instanceSocket;
    juce::Component::SafePointer<VnSplashScreen> splash;
    bool quitting = false;
    std::vector<CommandLineArguments> earlyCommandLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunorApplication)
};

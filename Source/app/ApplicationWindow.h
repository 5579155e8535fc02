#pragma once

#include "app/MainWindow.h"
#include "app/widgets/ShortcutKeyListener.h"
#include "model/DataModule.h"

#include <memory>

class ApiController;
class MidiPorts;
class UiComponent;

/** The program's main window. Building it is the core of start-up: it opens the settings
    file, keeps the crash bookkeeping in it, creates the model root, the model interface and the
    main content, restores the window state and the user's key mappings, starts an empty
    project with audio running and asks once per installation about plug-in images. Its close
    button stores the window state and asks the application to quit.

    It is the application's first command target: every command travels from it to the main
    content, and every key press in it goes to the command manager's key mappings.

    Message thread only.
*/
class ApplicationWindow final : public MainWindow,
                                public juce::ApplicationCommandTarget
{
public:
    /** The whole start-up sequence of the window. Uses appProperties when it exists, else
        creates it (the application object deletes it at shutdown). The model's MIDI devices
        open the ports given (null: the system's). */
    explicit ApplicationWindow (std::shared_ptr<MidiPorts> midiPorts = nullptr);

    /** Closes the dialogs still open (closeOpenDialogs), then deletes the content, clears
        appApiController and deletes the model interface, then releases the model root, which
        goes with every manager. */
    ~ApplicationWindow() override;

    /** Stores "MainWindowFullScreen" and "MainWindowStateString", then asks the application to
        quit (the values stay stored when the quit is cancelled). */
    void closeButtonPressed() override;

    /** Full screen through the desktop's kiosk mode; the look-and-feel's title bar with the
        menu bar stays in use either way. */
    void setKioskMode (bool on);

    DataModule* getDataModule() const noexcept      { return dataModule.get(); }
    UiComponent* getContent() const noexcept        { return content; }
    ApiController* getApiController() const noexcept { return apiController.get(); }

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo&) override   { return false; }

    //==============================================================================
    /** What the crash bookkeeping found at a start. */
    struct CrashMarks
    {
        bool previousRunEndedUncleanly = false;     // "APPRUNNING" was still set
        bool previousRunEndedWhileLoading = false;  // ... and "PROJECTLOADING" too
    };

    /** The crash bookkeeping of a start, on the settings file: a version mark below the
        current one clears "CrashCounter" and sets the mark; a run that did not reach the quit
        sequence counts one crash, and one that ended during a project load also clears
        "OpenProjectOnStartup"; then "APPRUNNING" is stored true and the file written at once. */
    static CrashMarks updateCrashMarks (juce::PropertiesFile& settings);

    /** Asks every modal window to close: the dialogs, call-outs and question boxes launched
        asynchronously (JUCE's modal component manager deletes them, with their content, on the
        message loop), and a synchronous prompt, which answers as cancelled. The quit path calls
        it while the model lives, since such a window's content writes its settings and leaves
        the model's listener lists as it goes. */
    static void dismissOpenDialogs();

    /** Deletes at once every window that JUCE's modal component manager still owns (the
        dialogs, call-outs and question boxes launched asynchronously), each with its content.
        For the end of the program, outside any nested modal loop: the window's destructor calls
        it before the content and the model go. */
    static void closeOpenDialogs();

    /** On the first start of an installation (no window state stored, never asked, no
        "CreatePluginThumnails" key) asks whether plug-in images may be created and shared, and
        stores the answer in appProperties; a box closed without a choice stores "no". */
    static void askAboutPluginImages();

private:
    DataModule::Ptr dataModule;
    std::unique_ptr<ApiController> apiController;
    UiComponent* content = nullptr;   // owned by the window as its content component

    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationWindow)
};

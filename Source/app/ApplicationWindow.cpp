/*
 * Builds the running program around one window and takes it apart again in reverse. The
 * constructor goes from settings to model root, model interface, content and key mappings, and
 * only then starts a project and audio; each step uses what the one before it made. The destructor
 * removes what points at the window or the content before deleting the target. The settings file
 * also carries marks from one run to the next, which tell a start how the last run ended.
 */
#include "app/ApplicationWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "control/GlobalOscController.h"
#include "engine/AudioCore.h"
#include "project/ApiController.h"
#include "project/ProjectManager.h"
#include "ui/panels/MeterUpdater.h"

ApplicationWindow::ApplicationWindow (std::shared_ptr<MidiPorts> midiPorts)
    : MainWindow ("Velunor", juce::Colour (0xFFD3D3D3), juce::DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setComponentID ("main-window");

    // The global pointer takes over the file from the unique_ptr, so the window never deletes it.
    if (appProperties == nullptr)
        appProperties = openSettingsFile().release();

    auto& settings = *appProperties;
    // Runs before the model exists, so that a start-up setting cleared after a failed load is
    // already gone when later code reads it.
    updateCrashMarks (settings);

    AppContext context;
    context.settings = appProperties;
    context.commandManager = appCommandManager;
    context.meterUpdater = appMeterUpdater;
    context.undoManager = appUndoManager;
    context.midiPorts = std::move (midiPorts);
    dataModule = new DataModule (context);

    apiController = std::make_unique<ApiController> (dataModule);
    appApiController = apiController.get();
    // The model root is built before the interface that needs it, so this pointer can only be
    // filled in afterwards.
    dataModule->getContext().remoteApi = apiController.get();

    content = new UiComponent (dataModule.get());
    setContentOwned (content, true);
    setMenuBar (content, menuBarHeight);

    // Centring is the fallback; a stored window state, restored next, replaces this position.
    centreWithSize (getWidth(), getHeight());

    const auto state = settings.getValue (SettingsKeys::mainWindowState, {});
    if (state.isNotEmpty())
        restoreWindowStateFromString (state);

    setVisible (true);

    if (appCommandManager != nullptr)
    {
        appCommandManager->registerAllCommandsForTarget (this);
        appCommandManager->setFirstCommandTarget (this);
        shortcuts = std::make_unique<ShortcutKeyListener> (*appCommandManager->getKeyMappings());
        addKeyListener (shortcuts.get());
        // Restoring starts from the default keys of the commands the manager knows, so it has to
        // come after the registration.
        restoreKeyMappings (*appCommandManager->getKeyMappings(), getAppDataFile ("KeyCommands.xml"));
    }

    dataModule->getProjectManager()->startEmptyProject();
    dataModule->getAudioCore()->startAudio();
    dataModule->getGlobalOscController()->refreshCommandList();

    // Applied after the stored state, so this setting has the last word on full screen.
    setFullScreen (settings.getBoolValue (SettingsKeys::mainWindowFullScreen, false));

    askAboutPluginImages();
}

ApplicationWindow::~ApplicationWindow()
{
    // A dialog left open (an options window reached past by the window manager's close button,
    // or open when a remote command quit) goes while the model and the content it reads live.
    closeOpenDialogs();

    if (appCommandManager != nullptr)
    {
        // The listener is a member that dies with the window, so it has to leave the key listener
        // list first.
        if (shortcuts != nullptr)
            removeKeyListener (shortcuts.get());

        // Cleared only while it is still this window, so that a target set by someone else stays
        // in place.
        if (appCommandManager->getFirstCommandTarget (0) == this)
            appCommandManager->setFirstCommandTarget (nullptr);
    }

    // The desktop keeps a plain pointer to the kiosk component, which would dangle once the window
    // is gone.
    if (juce::Desktop::getInstance().getKioskModeComponent() == this)
        juce::Desktop::getInstance().setKioskModeComponent (nullptr, false);

    // The content goes first: its views take their listeners off the model through the model
    // interface, which must still exist then.
    setMenuBar (nullptr);
    clearContentComponent();
    // The content was deleted with the call above, and this plain pointer does not follow by
    // itself.
    content = nullptr;

    if (appApiController == apiController.get())
        appApiController = nullptr;
    // The model still lives at this point, so it must lose its pointer before the interface is
    // deleted.
    dataModule->getContext().remoteApi = nullptr;
    apiController.reset();

    dataModule = nullptr;
}

//==============================================================================
void ApplicationWindow::dismissOpenDialogs()
{
    // Without a manager no modal window was ever opened, and none is created just to cancel
    // nothing.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        modal->cancelAllModalComponents();
}

void ApplicationWindow::closeOpenDialogs()
{
    // The manager owns them: deleting it deletes each window it was told to delete when
    // dismissed, and each call-out with the callback that owns it. A later modal window makes
    // a new manager.
    juce::ModalComponentManager::deleteInstance();
}

//==============================================================================
void ApplicationWindow::closeButtonPressed()
{
    if (appProperties != nullptr)
    {
        appProperties->setValue (SettingsKeys::mainWindowFullScreen.toString(), isFullScreen());
        appProperties->setValue (SettingsKeys::mainWindowState.toString(), getWindowStateAsString());
    }

    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void ApplicationWindow::setKioskMode (bool on)
{
    if (on)
    {
        juce::Desktop::getInstance().setKioskModeComponent (this, true);
    }
    else
    {
        juce::Desktop::getInstance().setKioskModeComponent (nullptr, true);
        setUsingNativeTitleBar (false);
    }
}

//==============================================================================
juce::ApplicationCommandTarget* ApplicationWindow::getNextCommandTarget()
{
    // The window performs no command itself, so each one it is offered moves on to the content.
    return content;
}

void ApplicationWindow::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    fillCommandInfo (commandId, info);
}

//==============================================================================
ApplicationWindow::CrashMarks ApplicationWindow::updateCrashMarks (juce::PropertiesFile& settings)
{
    using namespace SettingsKeys;

    // A missing mark reads as -1. The reset comes before the counting below: with an old mark, a
    // stored counter of 4 and an unclean last run, the counter ends at 1, not 5.
    if (settings.getIntValue (appVersionNumber, -1) < currentAppVersionMark)
    {
        clearSetting (settings, crashCounter);
        settings.setValue (appVersionNumber.toString(), currentAppVersionMark);
    }

    CrashMarks marks;
    marks.previousRunEndedUncleanly = settings.getBoolValue (appRunning, false);
    // A loading mark counts only together with the running mark; left over alone, it says nothing
    // about a crash.
    marks.previousRunEndedWhileLoading = marks.previousRunEndedUncleanly && settings.getBoolValue (projectLoading, false);

    if (marks.previousRunEndedUncleanly)
    {
        settings.setValue (crashCounter.toString(), settings.getIntValue (crashCounter, 0) + 1);

        if (marks.previousRunEndedWhileLoading)
        {
            clearSetting (settings, openProjectOnStartup);
            settings.saveIfNeeded();
        }
    }

    // Set only after the old value was read above, and saved at once, since a crash before the
    // next save would otherwise leave no trace for the next start.
    settings.setValue (appRunning.toString(), true);
    settings.save();
    return marks;
}

void ApplicationWindow::askAboutPluginImages()
{
    using namespace SettingsKeys;

    if (appProperties == nullptr
        || appProperties->getValue (mainWindowState, {}).isNotEmpty()
        || appProperties->getBoolValue (askedAboutPluginImages, false)
        || appProperties->containsKey (createPluginImages))
        return;

    // Stored before the box opens, so a run that ends while the question is still open does not
    // ask again.
    appProperties->setValue (askedAboutPluginImages.toString(), true);
    appProperties->saveIfNeeded();

    ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Plugin Images",
                            "Velunor can create small images of your plugins so they are easier to recognise in the plugin menu."
                            "\n\n"
                            "Would you also like to help improve the shared image database by anonymously contributing these images? "
                            "No personal data is collected, and you can change this any time in the options.",
                            { { "Create and contribute", 1 }, { "Create only", 2 }, { "No thanks", 0 } },
                            [] (int result)
                            {
                                // The answer arrives later from the message loop, when the
                                // settings may already be deleted. The callback captures nothing,
                                // so it does not depend on the window either.
                                if (appProperties == nullptr)
                                    return;

                                // Answer 1 stores true for both keys, 2 stores true and false, and
                                // 0 stores false for both.
                                appProperties->setValue (createPluginImages.toString(), result == 1 || result == 2);
                                appProperties->setValue (uploadPluginImages.toString(), result == 1);
                                appProperties->saveIfNeeded();
                            });
}

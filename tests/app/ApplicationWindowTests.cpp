// Start-up and quit bookkeeping of the main window and the application object, on the settings
// file: crash marks, the one-time plug-in images question, the splash switch and the quit steps.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/ApplicationWindow.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "app/VelunorApplication.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListSettingsWindow.h"
#include "ui/panels/MeterUpdater.h"

#include <map>

namespace
{
    using Settings = std::map<juce::String, juce::String>;

    /** Writes settings.xml with exactly these keys and reopens the test's settings store on it. */
    std::unique_ptr<juce::PropertiesFile> settingsFileWith (const Settings& values)
    {
        auto settings = openSettingsFile();
        // Drops what an earlier row left in the file, so that the store holds these keys and no
        // others.
        settings->clear();
        for (auto& [key, value] : values)
            settings->setValue (key, value);
        // Has to come before the second open, which reads the disk. The first store is destroyed
        // after that and has nothing left to write.
        settings->save();
        return openSettingsFile();
    }

    /** The stored text of a key as a fresh reader of the file sees it; "(absent)" for none. */
    juce::String storedOnDisk (const juce::Identifier& key)
    {
        // A store of its own is opened for each look, so a value that another store holds only in
        // memory does not count. An empty value and a missing key give different texts, and the
        // tests below depend on that difference.
        const auto settings = openSettingsFile();
        return settings->containsKey (key) ? settings->getValue (key) : juce::String ("(absent)");
    }
}

// Runs the start-up bookkeeping on settings as an earlier run may have left them. APPRUNNING still
// set means that run did not quit cleanly; PROJECTLOADING matters only together with it.
TEST (CrashBookkeeping, EachStartCountsTheRunsThatDidNotQuitCleanly)
{
    using namespace SettingsKeys;

    struct Case
    {
        const char* name;
        // Keys and values in the file before the start; empty means that there is no file at all.
        Settings before;
        // Expected in the marks that updateCrashMarks returns.
        bool crashed, crashedWhileLoading;
        // "" is a counter that was reset, "(absent)" one that was never written.
        const char* counter;          // "CrashCounter" on disk afterwards
        const char* openOnStartup;    // "OpenProjectOnStartup" on disk afterwards
    };

    // With version mark 57, a counter of 2 and APPRUNNING set, the counter becomes 3. With mark 56
    // the old 9 is dropped first, so a crash gives 1 and not 10, and a clean run leaves the
    // counter empty. The first start, which has no mark, resets it in the same way.
    const Case cases[] =
    {
        { "first start: no settings file",
          {}, false, false, "", "(absent)" },
        { "last run quit cleanly (APPRUNNING cleared)",
          { { "AppVerionNumber", "57" }, { "CrashCounter", "2" }, { "APPRUNNING", "" }, { "OpenProjectOnStartup", "1" } },
          false, false, "2", "1" },
        { "APPRUNNING left: one more crash, the project is still reopened",
          { { "AppVerionNumber", "57" }, { "CrashCounter", "2" }, { "APPRUNNING", "1" }, { "OpenProjectOnStartup", "1" } },
          true, false, "3", "1" },
        { "crash while a project loaded: the project is not reopened",
          { { "AppVerionNumber", "57" }, { "APPRUNNING", "1" }, { "PROJECTLOADING", "1" }, { "OpenProjectOnStartup", "1" } },
          true, true, "1", "" },
        { "PROJECTLOADING left from a clean run counts nothing",
          { { "AppVerionNumber", "57" }, { "APPRUNNING", "" }, { "PROJECTLOADING", "1" }, { "OpenProjectOnStartup", "1" } },
          false, false, "(absent)", "1" },
        { "older version mark 56 with 9 crashes, then a crash",
          { { "AppVerionNumber", "56" }, { "CrashCounter", "9" }, { "APPRUNNING", "1" } },
          true, false, "1", "(absent)" },
        { "older version mark 56 with 9 crashes, clean",
          { { "AppVerionNumber", "56" }, { "CrashCounter", "9" } },
          false, false, "", "(absent)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first row needs a folder without the file, and every later row must not inherit the
        // marks of the one before.
        getAppDataFile ("settings.xml").deleteFile();
        // settingsFileWith would save a file even for an empty map, so the first start does not go
        // through it.
        auto settings = c.before.empty() ? openSettingsFile() : settingsFileWith (c.before);

        // The test does not save the store afterwards: the checks read the disk, so the call
        // itself has to get its marks there.
        const auto marks = ApplicationWindow::updateCrashMarks (*settings);

        EXPECT_EQ (marks.previousRunEndedUncleanly, c.crashed);
        EXPECT_EQ (marks.previousRunEndedWhileLoading, c.crashedWhileLoading);
        EXPECT_EQ (storedOnDisk (crashCounter), c.counter);
        EXPECT_EQ (storedOnDisk (openProjectOnStartup), c.openOnStartup);
        // Whatever mark was found, 57 is stored, so the reset for an older mark happens once.
        EXPECT_EQ (storedOnDisk (appVersionNumber), "57");
        EXPECT_EQ (storedOnDisk (appRunning), "1") << "written before the model is built";
        // The loading mark stays as it was found, even in the row where it counted.
        EXPECT_EQ (storedOnDisk (projectLoading), c.before.count ("PROJECTLOADING") ? "1" : "(absent)")
            << "the next project load rewrites it";
    }
}

// Goes through the states in which the question may or may not appear. A stored window state, the
// mark that it was asked, or an images setting of either value is each enough to suppress it.
TEST (PluginImagesQuestion, IsAskedOnlyOnTheFirstStartAndStoresEachAnswer)
{
    using namespace SettingsKeys;

    struct Case
    {
        const char* name;
        Settings before;
        // The result value of the chosen button, not its position in the box.
        int answer;                    // -1: not asked
        // Expected on disk afterwards; in rows without a question this is just what the row
        // started with.
        const char* create;
        const char* upload;
    };

    // Result 1 stores "1" for both settings, 2 stores "1" for creating and "0" for uploading, and
    // 0 stores "0" for both.
    const Case cases[] =
    {
        { "first start, create and contribute", {}, 1, "1", "1" },
        { "first start, create only",           {}, 2, "1", "0" },
        { "first start, no thanks",             {}, 0, "0", "0" },
        { "a window state is stored",           { { "MainWindowStateString", "0 0 800 600" } }, -1, "(absent)", "(absent)" },
        { "already asked",                      { { "AskedAboutPluginThumnails", "1" } }, -1, "(absent)", "(absent)" },
        { "images switched off in the options", { { "CreatePluginThumnails", "0" } }, -1, "0", "(absent)" },
        { "images switched on in the options",  { { "CreatePluginThumnails", "1" } }, -1, "1", "(absent)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& prompts = velunor::test::ScriptedPrompts::current();
        // One prompt recorder serves all rows, so each row measures the increase from here.
        const auto asked = prompts.countOf (ModalPrompts::Kind::asyncQuestion);

        auto settings = settingsFileWith (c.before);
        // askAboutPluginImages takes no store and works on the global one. The setter is declared
        // after the store, so the old pointer is back before this store is destroyed.
        const juce::ScopedValueSetter<juce::PropertiesFile*> global (appProperties, settings.get());

        // An answer is scripted only where the question is due, because one that is never used
        // fails the test at its end.
        if (c.answer >= 0)
            prompts.expectAsyncAnswer (c.answer);

        ApplicationWindow::askAboutPluginImages();
        // True at once in the rows that script nothing; the posted messages are run next in every
        // row, before the questions are counted.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
        ASSERT_TRUE (velunor::test::pumpPostedMessages());

        EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::asyncQuestion), asked + (c.answer >= 0 ? 1 : 0));
        EXPECT_EQ (storedOnDisk (createPluginImages), c.create);
        EXPECT_EQ (storedOnDisk (uploadPluginImages), c.upload);

        if (c.answer >= 0)
        {
            EXPECT_EQ (storedOnDisk (askedAboutPluginImages), "1");
            const auto& question = prompts.getRequests().back();
            EXPECT_EQ (question.title, "Plugin Images");
            EXPECT_EQ (question.buttons, juce::StringArray ({ "Create and contribute", "Create only", "No thanks" }));
            // Pairs with the button texts by position: the third button, "No thanks", gives 0.
            EXPECT_EQ (question.buttonResults, juce::Array<int> ({ 1, 2, 0 }));
        }
    }
}

// Separates the two moments of the question: the mark that it was asked is on disk as soon as the
// call returns, while the choice is stored only once the message loop delivers the answer.
TEST (PluginImagesQuestion, AnAnswerArrivesLaterThroughTheMessageLoop)
{
    velunor::test::ScriptedPrompts::current().expectAsyncAnswer (2);

    ApplicationWindow::askAboutPluginImages();
    EXPECT_FALSE (appProperties->containsKey (SettingsKeys::createPluginImages)) << "the box is asynchronous";
    EXPECT_EQ (storedOnDisk (SettingsKeys::askedAboutPluginImages), "1") << "asked is stored before the answer";

    // Waits for the key and not for the prompt, since the key is what the answer's callback
    // writes.
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return appProperties->containsKey (SettingsKeys::createPluginImages); }));
    // Answer 2 is "Create only", which switches creating on.
    EXPECT_TRUE (appProperties->getBoolValue (SettingsKeys::createPluginImages, false));
}

// The switch is the lower-case text "splash" anywhere in the arguments, not a fixed option.
TEST (SplashScreen, IsLeftOutWhenTheCommandLineSaysSplashAnywhere)
{
    struct Case { const char* commandLine; bool shown; };
    // "--nosplash" and the folder in "/shows/splash/tour.rack2" both contain the text and hide the
    // screen. "Splash" and "SPLASH" differ in case and "spl ash" is broken by the space, so these
    // leave it shown.
    const Case cases[] =
    {
        { "", true },
        { "--nosplash", false },
        { "/shows/splash/tour.rack2", false },
        { "--e2e-test-port=4000 splash", false },
        { "Splash", true },
        { "SPLASH", true },
        { "spl ash", true },
    };

    for (auto& c : cases)
        EXPECT_EQ (VelunorApplication::wantsSplashScreen (CommandLineArguments::fromText (c.commandLine)), c.shown) << c.commandLine;
}

// Cancel must leave no trace of the attempt: closeForQuit returns false, and whatever it would
// stop or clear has to wait until the save question is settled.
TEST (QuitSequence, ACancelledSaveQuestionKeepsEverythingRunningAndTheCrashMark)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    MeterUpdater meters (12);
    meters.setActive (true);
    // Set by hand, as no main window is built here that would go through the start-up bookkeeping.
    appProperties->setValue (SettingsKeys::appRunning.toString(), true);
    // An unsaved change is what brings up the save question.
    model->getProjectManager()->getProject().setChanged (true);

    // 0 is Cancel in this box; the tests below use 1 for Yes and 2 for No.
    velunor::test::ScriptedPrompts::current().expectYesNoCancel (0);
    EXPECT_FALSE (VelunorApplication::closeForQuit (*appProperties, *model, &meters));

    // Looked up on disk, where the next start would find it.
    EXPECT_EQ (storedOnDisk (SettingsKeys::appRunning), "1") << "a crash after the cancelled quit still counts";
    EXPECT_TRUE (meters.isActive());
    EXPECT_TRUE (model->getProjectManager()->getProject().hasChanged()) << "the project stays as it was";
    EXPECT_EQ (velunor::test::ScriptedPrompts::current().getRequests().back().title, "Save Project?");
}

// Covers the two ways to a quit that goes through without saving: nothing to save, and No to the
// question.
TEST (QuitSequence, QuittingClearsTheCrashMarkAndStopsAudioAndMeters)
{
    // An answer of -1 means that no question is expected.
    struct Case { const char* name; bool changed; int answer; };
    const Case cases[] = { { "unchanged project: no question", false, -1 }, { "changed project, No", true, 2 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets a model of its own, because the call below shuts its audio processing
        // down.
        DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
        MeterUpdater meters (12);
        meters.setActive (true);
        appProperties->setValue (SettingsKeys::appRunning.toString(), true);
        model->getProjectManager()->getProject().setChanged (c.changed);

        if (c.answer >= 0)
            velunor::test::ScriptedPrompts::current().expectYesNoCancel (c.answer);

        EXPECT_TRUE (VelunorApplication::closeForQuit (*appProperties, *model, &meters));
        // An empty value is what the crash bookkeeping above takes as a clean quit, so the next
        // start adds nothing to the counter.
        EXPECT_EQ (storedOnDisk (SettingsKeys::appRunning), "") << "cleared, not removed";
        EXPECT_FALSE (meters.isActive());
        EXPECT_FALSE (model->getAudioCore()->isProcessingRunning());
    }
}

// Yes alone is not enough to quit: if the save that follows is given up, closeForQuit returns
// false just as for Cancel.
TEST (QuitSequence, ASaveThatDoesNotHappenKeepsTheProjectOpen)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& project = model->getProjectManager()->getProject();
    project.setChanged (true);

    // Yes on an untitled project asks for a file; the chooser is cancelled.
    velunor::test::ScriptedPrompts::current().expectYesNoCancel (1);
    // Result 0 without a file is a cancelled chooser. Both answers are scripted beforehand,
    // because the two prompts come up within the one call below.
    velunor::test::ScriptedPrompts::current().expect (ModalPrompts::Kind::saveFile, { 0, {}, {} });
    EXPECT_FALSE (VelunorApplication::closeForQuit (*appProperties, *model, nullptr));
    // Still marked as changed, so a later attempt to quit asks again.
    EXPECT_TRUE (project.hasChanged());
    // The last prompt is the chooser, which shows that Yes led on to it.
    EXPECT_EQ (velunor::test::ScriptedPrompts::current().getRequests().back().title, "Save project");
}

//==============================================================================
namespace
{
    /** The program's main window as the application builds it (its own command manager as the
        program's, the plug-in images question already answered), with each options window and
        a view's call-out open, as a user may leave them when the program quits. */
    struct OpenWindowsAtQuit : velunor::test::ScopedCommandManager
    {
        OpenWindowsAtQuit()
        {
            // Must be stored before the window exists: with this key present the plug-in images
            // question is not asked, so no extra box opens.
            appProperties->setValue (SettingsKeys::createPluginImages.toString(), false);
            window = std::make_unique<ApplicationWindow>();
            // Six options windows here and the call-out below make the seven that the tests wait
            // for.
            auto& content = *window->getContent();
            content.showAudioMidiOptions();
            content.showProgramOptions();
            content.showProjectOptions();
            content.showOscControlOptions();
            content.showRedundancyOptions();
            content.showKeyboardShortcuts();

            auto& model = *window->getDataModule();
            // The call-out's content refers to this list and to the model, so it must be gone
            // before the model is.
            auto* list = model.getCueListManager()->addCueList();
            // Opens through the message loop, which is why the tests pump before they count.
            // Without a parent it goes on the desktop, where countOpenWindows looks.
            juce::CallOutBox::launchAsynchronously (std::make_unique<CueListSettingsWindow> (*list, model), { 100, 100, 20, 20 }, nullptr);
        }

        // The window goes while the command manager of the base still lives. If a test has already
        // deleted it, this does nothing.
        ~OpenWindowsAtQuit()
        {
            window.reset();
        }

        /** The dialogs and call-outs on the desktop. */
        static int countOpenWindows()
        {
            // Looks at the desktop's own components only, so a window placed inside another would
            // not be counted.
            int open = 0;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); dynamic_cast<juce::DialogWindow*> (c) != nullptr || dynamic_cast<juce::CallOutBox*> (c) != nullptr)
                    ++open;

            return open;
        }

        // Open to the tests, so that one of them can delete the main window early.
        std::unique_ptr<ApplicationWindow> window;
    };
}

// The quit sequence dismisses the windows while the model lives: the audio and MIDI window writes
// "AudioMidiSettings.xml" as it goes.
TEST (GuiQuitWithWindowsOpen, TheQuitSequenceDismissesEveryDialogAndCallOutWhileTheModelLives)
{
    // Stops here without a display, before any window is created. The test main starts one because
    // the suite's name begins with "Gui".
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    OpenWindowsAtQuit quit;
    // All seven have to be up first; otherwise the later wait for zero could pass with a window
    // that had never opened.
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return OpenWindowsAtQuit::countOpenWindows() == 7; }))
        << OpenWindowsAtQuit::countOpenWindows();

    const auto deviceSettings = getAppDataFile ("AudioMidiSettings.xml");
    // Removed after the windows have opened, so that a file found later can only come from their
    // closing.
    deviceSettings.deleteFile();

    ApplicationWindow::dismissOpenDialogs();
    // The windows close through the message loop, and the main window with its model is still held
    // by the fixture all that time.
    EXPECT_TRUE (velunor::test::pumpUntil ([] { return OpenWindowsAtQuit::countOpenWindows() == 0; }));
    EXPECT_TRUE (deviceSettings.existsAsFile()) << "written by the closing window";
    // It must also parse, so a file that was merely created or cut short does not pass.
    EXPECT_NE (juce::parseXML (deviceSettings), nullptr);
}

// Windows still open when the main window goes (the end of the program) are deleted before its
// content and the model: what JUCE deletes afterwards no longer holds them.
TEST (GuiQuitWithWindowsOpen, TheMainWindowDeletesTheDialogsAndCallOutsLeftOpenBeforeTheModel)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    OpenWindowsAtQuit quit;
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return OpenWindowsAtQuit::countOpenWindows() == 7; }));

    // No messages are pumped between this and the count: the windows must be deleted by the
    // destructor itself, not by something it posts for later.
    quit.window.reset();
    EXPECT_EQ (OpenWindowsAtQuit::countOpenWindows(), 0);

    // As the program's end does next: JUCE deletes its singletons, the modal component manager
    // (with whatever it still owned) among them.
    juce::ModalComponentManager::deleteInstance();
}

// The seam through which the program asks the user: tests answer from a script.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "rig/CapturingLogger.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

using velunor::test::ScriptedPrompts;
using Kind = ModalPrompts::Kind;

TEST (ModalPrompts, ScriptedAnswersReachTheCallerInOrder)
{
    auto& prompts = ScriptedPrompts::current();
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("show.rack2");

    prompts.expectOk();
    prompts.expectYesNoCancel (2);
    prompts.expectName ("Strings");
    prompts.expectFile (Kind::saveFile, file);
    prompts.expectMenuItem (7);

    juce::PopupMenu menu;
    menu.addItem (7, "Seven");
    juce::String name ("Untitled");

    EXPECT_TRUE (ModalPrompts::showOkCancel ("Delete chain?", "This cannot be undone."));
    EXPECT_EQ (ModalPrompts::showYesNoCancel ("Save Project?", "The project has changed."), 2);
    EXPECT_TRUE (ModalPrompts::askForName ("Chain name", {}, name));
    EXPECT_EQ (name, "Strings");
    EXPECT_EQ (ModalPrompts::chooseFileToSave ("Save", {}, "*.rack2"), file);
    EXPECT_EQ (ModalPrompts::showPopupMenu (menu), 7);

    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Load failed", "corrupt");
    EXPECT_EQ (prompts.countOf (Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Load failed");
}

TEST (ModalPrompts, CancelledNameBoxLeavesTheNameAlone)
{
    ScriptedPrompts::current().expect (Kind::nameBox, { 0, "ignored", {} });
    juce::String name ("Keep");
    EXPECT_FALSE (ModalPrompts::askForName ("Name", {}, name));
    EXPECT_EQ (name, "Keep");
}

TEST (ModalPrompts, AnUnscriptedQuestionFailsTheTestAndCountsAsCancel)
{
    bool answer = true;
    EXPECT_NONFATAL_FAILURE (answer = ModalPrompts::showOkCancel ("Really?", "unscripted"), "unexpected prompt");
    EXPECT_FALSE (answer);
}

TEST (TestRig, EachTestHasItsOwnApplicationDataFolderAndLog)
{
    const auto settings = getAppDataFile ("/settings.xml");
    EXPECT_TRUE (settings.isAChildOf (velunor::test::TestEnvironment::getHome()));
    EXPECT_EQ (settings.getParentDirectory().getFileName(), "Velunor 2");
    EXPECT_EQ (settings.getParentDirectory().getParentDirectory().getFileName(), "marvessa");
    EXPECT_TRUE (settings.getParentDirectory().isDirectory());
    EXPECT_FALSE (settings.existsAsFile());
    settings.replaceWithText ("<x/>");   // the next test starts without it

    juce::Logger::writeToLog ("Main::ShutDown");
    EXPECT_TRUE (velunor::test::CapturingLogger::current().contains ("ShutDown"));
}

TEST (TestRig, TheNextTestStartsClean)
{
    EXPECT_FALSE (getAppDataFile ("settings.xml").existsAsFile());
    EXPECT_TRUE (velunor::test::CapturingLogger::current().getLines().isEmpty());
}

TEST (TestRig, EachTestHasAFreshSettingsStoreInItsApplicationDataFolder)
{
    ASSERT_NE (appProperties, nullptr);
    EXPECT_EQ (appProperties->getFile(), getAppDataFile ("settings.xml"));
    EXPECT_FALSE (appProperties->containsKey ("GraphThreadMode"));
    appProperties->setValue ("GraphThreadMode", "semaphore");
    EXPECT_TRUE (appProperties->saveIfNeeded());
    EXPECT_TRUE (getAppDataFile ("settings.xml").existsAsFile());
}

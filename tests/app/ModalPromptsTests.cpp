// The seam through which the program asks the user: tests answer from a script.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

using velunor::test::ScriptedPrompts;
using Kind = ModalPrompts::Kind;

TEST (ModalPrompts, ScriptedAnswersReachTheCallerInOrder)
{
    auto& prompts = ScriptedPrompts::current();
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("show.rack2");

    // Answers are used up in the order they are queued, so these five lines have to match the
    // order of the five questions below.
    prompts.expectOk();
    prompts.expectYesNoCancel (2);
    prompts.expectName ("Strings");
    prompts.expectFile (Kind::saveFile, file);
    prompts.expectMenuItem (7);

    juce::PopupMenu menu;
    menu.addItem (7, "Seven");
    // The name goes in as the suggestion and comes back as the answer, but only when the box is
    // confirmed.
    juce::String name ("Untitled");

    EXPECT_TRUE (ModalPrompts::showOkCancel ("Delete chain?", "This cannot be undone."));
    EXPECT_EQ (ModalPrompts::showYesNoCancel ("Save Project?", "The project has changed."), 2);
    EXPECT_TRUE (ModalPrompts::askForName ("Chain name", {}, name));
    EXPECT_EQ (name, "Strings");
    EXPECT_EQ (ModalPrompts::chooseFileToSave ("Save", {}, "*.rack2"), file);
    EXPECT_EQ (ModalPrompts::showPopupMenu (menu), 7);

    // A message asks nothing, so it needs no scripted answer; it is only recorded, and as the
    // latest request it is the last in the list.
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Load failed", "corrupt");
    EXPECT_EQ (prompts.countOf (Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Load failed");
}

TEST (ModalPrompts, CancelledNameBoxLeavesTheNameAlone)
{
    // The 0 is the cancel result. The text beside it is there to show that it is dropped and does
    // not reach the caller's string.
    ScriptedPrompts::current().expect (Kind::nameBox, { 0, "ignored", {} });
    juce::String name ("Keep");
    EXPECT_FALSE (ModalPrompts::askForName ("Name", {}, name));
    EXPECT_EQ (name, "Keep");
}

TEST (ModalPrompts, AnUnscriptedQuestionFailsTheTestAndCountsAsCancel)
{
    // It starts as true, so the false checked below can only come from the call.
    bool answer = true;
    // The macro passes only if the statement causes exactly one non-fatal failure containing this
    // text, and it keeps that failure from counting against this test.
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
    // The folder is there from the start, but the file is not: a test begins without saved
    // settings.
    EXPECT_FALSE (settings.existsAsFile());
    settings.replaceWithText ("<x/>");   // the next test starts without it

    juce::Logger::writeToLog ("Main::ShutDown");
    EXPECT_TRUE (velunor::test::CapturingLogger::current().contains ("ShutDown"));
}

// This works as a pair with the test above, which leaves a settings file and a log line behind.
// Run alone, or shuffled ahead of it, this test passes without having anything to detect.
TEST (TestRig, TheNextTestStartsClean)
{
    EXPECT_FALSE (getAppDataFile ("settings.xml").existsAsFile());
    EXPECT_TRUE (velunor::test::CapturingLogger::current().getLines().isEmpty());
}

TEST (TestRig, EachTestHasAFreshSettingsStoreInItsApplicationDataFolder)
{
    ASSERT_NE (appProperties, nullptr);
    EXPECT_EQ (appProperties->getFile(), getAppDataFile ("settings.xml"));
    // The key must be missing before it is set; a value left by an earlier test would show here.
    EXPECT_FALSE (appProperties->containsKey ("GraphThreadMode"));
    appProperties->setValue ("GraphThreadMode", "semaphore");
    EXPECT_TRUE (appProperties->saveIfNeeded());
    EXPECT_TRUE (getAppDataFile ("settings.xml").existsAsFile());
}

TEST (ModalPrompts, AnAsynchronousQuestionIsAnsweredLaterFromTheScript)
{
    auto& prompts = ScriptedPrompts::current();
    prompts.expectAsyncAnswer (2);
    // -1 is none of the button results 0, 1 and 2, so it marks a question not yet answered. The
    // callback writes to this local by reference, so the test has to wait for the answer before it
    // returns.
    int answer = -1;

    ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Plugin Images", "Create images?",
                            { { "Create and contribute", 1 }, { "Create only", 2 }, { "No thanks", 0 } },
                            [&answer] (int result) { answer = result; });

    EXPECT_EQ (answer, -1) << "the caller goes on before the answer";
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return answer == 2; }));
    EXPECT_EQ (prompts.getRequests().back().buttons.size(), 3);
    // The ID is the button's text in lower case, with hyphens for spaces and "-button" at the end.
    // The next test finds its buttons by such IDs.
    EXPECT_EQ (ModalPrompts::getButtonComponentId ("Create and contribute"), "create-and-contribute-button");
    EXPECT_EQ (ModalPrompts::getButtonComponentId ("No"), "no-button");
}

TEST (GuiModalPrompts, TheRealQuestionBoxAnswersWithTheClickedButtonOrZeroWhenClosed)
{
    struct Case { const char* name; std::function<void (juce::Component&)> act; int expected; };
    const Case cases[] =
    {
        { "click on \"Create only\"",
          [] (juce::Component& box) { dynamic_cast<juce::Button*> (box.findChildWithID ("create-only-button"))->triggerClick(); }, 2 },
        { "Escape closes without a choice",
          [] (juce::Component& box) { box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
    };

    // Without a responder the question opens a real box. The script is kept so that it can be put
    // back at the end.
    auto* script = ModalPrompts::getResponder();
    ModalPrompts::setResponder (nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int answer = -1;
        ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Plugin Images", "Create images?",
                                { { "Create and contribute", 1 }, { "Create only", 2 }, { "No thanks", 0 } },
                                [&answer] (int result) { answer = result; });

        // The box is already modal when askAsync returns, so it is fetched without running the
        // message loop first.
        auto* box = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getComponentID(), "question-box");
        ASSERT_NE (box->findChildWithID ("no-thanks-button"), nullptr);

        c.act (*box);
        // triggerClick only posts the click, so messages have to run before the callback comes.
        // Waiting for any answer from 0 up lets a wrong one fail in the comparison below with its
        // value, instead of as a timeout.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return answer >= 0; }));
        EXPECT_EQ (answer, c.expected);
    }

    ModalPrompts::setResponder (script);
}

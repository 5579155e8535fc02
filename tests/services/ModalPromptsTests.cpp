// The seam through which the program asks the user: tests answer from a script.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "app/ApplicationGlobals.h"
#include "services/ModalPrompts.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"

using velunor::test::ScriptedPrompts;
using Kind = ModalPrompts::Kind;

// Answers are queued up front and the ModalPrompts calls below use them up in the same order, so a
// question added to the calls needs its answer queued at the matching place.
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
    // Starts with a name other than the scripted "Strings", so the comparison below passes only if
    // askForName wrote through the reference.
    juce::String name ("Untitled");

    EXPECT_TRUE (ModalPrompts::showOkCancel ({}, "Delete chain?", "This cannot be undone."));
    EXPECT_EQ (ModalPrompts::showYesNoCancel ({}, "Save Project?", "The project has changed."), 2);
    EXPECT_TRUE (ModalPrompts::askForName ({}, "Chain name", {}, name));
    EXPECT_EQ (name, "Strings");
    EXPECT_EQ (ModalPrompts::chooseFileToSave ({}, "Save", {}, "*.rack2"), file);
    EXPECT_EQ (ModalPrompts::showPopupMenu ({}, menu), 7);

    // Nothing was queued for this message because it asks for no answer. It is still recorded, and
    // as the newest request it is the one back() returns.
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Load failed", "corrupt");
    EXPECT_EQ (prompts.countOf (Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Load failed");
}

TEST (ModalPrompts, CancelledNameBoxLeavesTheNameAlone)
{
    // The result 0 means cancel. The text beside it is there to show that a cancelled box does not
    // copy its text into the name.
    ScriptedPrompts::current().expect (Kind::nameBox, { 0, "ignored", {} });
    juce::String name ("Keep");
    EXPECT_FALSE (ModalPrompts::askForName ({}, "Name", {}, name));
    EXPECT_EQ (name, "Keep");
}

TEST (ModalPrompts, AnUnscriptedQuestionFailsTheTestAndCountsAsCancel)
{
    // Starts as true so that the false checked at the end can only have come from the call.
    bool answer = true;
    // The macro absorbs the failure raised inside it, and fails itself unless there is exactly one
    // non-fatal failure containing this text. The non-fatal form can also assign to a local
    // variable, which the fatal form cannot.
    EXPECT_NONFATAL_FAILURE (answer = ModalPrompts::showOkCancel ({}, "Really?", "unscripted"), "unexpected prompt");
    EXPECT_FALSE (answer);
}

// Leaves a settings file and a log line behind on purpose. The test after it checks that neither
// is carried over, so the two belong together in this order.
TEST (TestRig, EachTestHasItsOwnApplicationDataFolderAndLog)
{
    const auto settings = getAppDataFile ("/settings.xml");
    EXPECT_TRUE (settings.isAChildOf (velunor::test::TestEnvironment::getHome()));
    EXPECT_EQ (settings.getParentDirectory().getFileName(), "Velunor 2");
    EXPECT_EQ (settings.getParentDirectory().getParentDirectory().getFileName(), "marvessa");
    EXPECT_TRUE (settings.getParentDirectory().isDirectory());
    // The folder must be there before anything is saved, but the file must not.
    EXPECT_FALSE (settings.existsAsFile());
    settings.replaceWithText ("<x/>");   // the next test starts without it

    juce::Logger::writeToLog ("Main::ShutDown");
    EXPECT_TRUE (velunor::test::CapturingLogger::current().contains ("ShutDown"));
}

TEST (TestRig, TheNextTestStartsClean)
{
    // Asked for without the leading slash used in the test before. Both spellings have to name the
    // same file for this check to mean anything.
    EXPECT_FALSE (getAppDataFile ("settings.xml").existsAsFile());
    EXPECT_TRUE (velunor::test::CapturingLogger::current().getLines().isEmpty());
}

TEST (TestRig, EachTestHasAFreshSettingsStoreInItsApplicationDataFolder)
{
    // An ASSERT, because the lines below go through this pointer.
    ASSERT_NE (appProperties, nullptr);
    EXPECT_EQ (appProperties->getFile(), getAppDataFile ("settings.xml"));
    // The key has to be absent first, which shows that no value came over from another test.
    EXPECT_FALSE (appProperties->containsKey ("GraphThreadMode"));
    appProperties->setValue ("GraphThreadMode", "semaphore");
    EXPECT_TRUE (appProperties->saveIfNeeded());
    EXPECT_TRUE (getAppDataFile ("settings.xml").existsAsFile());
}

TEST (ModalPrompts, AnAsynchronousQuestionIsAnsweredLaterFromTheScript)
{
    auto& prompts = ScriptedPrompts::current();
    prompts.expectAsyncAnswer (2);
    // No button has the result -1, so it stands for "not answered yet".
    int answer = -1;

    // The callback holds a reference to the local answer, so it has to run before this test
    // returns. The pumpUntil below waits for that.
    ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Plugin Images", "Create images?",
                            { { "Create and contribute", 1 }, { "Create only", 2 }, { "No thanks", 0 } },
                            [&answer] (int result) { answer = result; });

    EXPECT_EQ (answer, -1) << "the caller goes on before the answer";
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return answer == 2; }));
    EXPECT_EQ (prompts.getRequests().back().buttons.size(), 3);
    // The ID is the label in lower case with hyphens for spaces and "-button" at the end. The test
    // of the real box finds its buttons by such IDs.
    EXPECT_EQ (ModalPrompts::getButtonComponentId ("Create and contribute"), "create-and-contribute-button");
    EXPECT_EQ (ModalPrompts::getButtonComponentId ("No"), "no-button");
}

TEST (GuiModalPrompts, TheRealQuestionBoxAnswersWithTheClickedButtonOrZeroWhenClosed)
{
    struct Case { const char* name; std::function<void (juce::Component&)> act; int expected; };
    // "Create only" carries the result 2. Escape gives 0, the same number as the "No thanks"
    // button, so a caller cannot tell closing the box from declining.
    const Case cases[] =
    {
        { "click on \"Create only\"",
          [] (juce::Component& box) { dynamic_cast<juce::Button*> (box.findChildWithID ("create-only-button"))->triggerClick(); }, 2 },
        { "Escape closes without a choice",
          [] (juce::Component& box) { box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 0 },
    };

    // With no responder set, the call opens the real box instead of asking the script. The pointer
    // is kept so that the last line can put the script back for later tests.
    auto* script = ModalPrompts::getResponder();
    ModalPrompts::setResponder (nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int answer = -1;
        ModalPrompts::askAsync (juce::MessageBoxIconType::QuestionIcon, "Plugin Images", "Create images?",
                                { { "Create and contribute", 1 }, { "Create only", 2 }, { "No thanks", 0 } },
                                [&answer] (int result) { answer = result; });

        // The box is already modal when askAsync returns, so it can be fetched without pumping
        // messages first.
        auto* box = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getComponentID(), "question-box");
        ASSERT_NE (box->findChildWithID ("no-thanks-button"), nullptr);

        c.act (*box);
        // Waits for any answer, not for the expected one: 0 and 2 both end the wait, and a wrong
        // choice then shows up in the comparison below.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return answer >= 0; }));
        EXPECT_EQ (answer, c.expected);
    }

    ModalPrompts::setResponder (script);
}

TEST (ModalPrompts, TheNameBoxAsksWithTitleLabelAndPresetNameAndKeepsTheNameOnCancel)
{
    auto& script = velunor::test::ScriptedPrompts::current();
    juce::String name ("Strings");

    script.expect (ModalPrompts::Kind::nameBox, { 0, "ignored", {} });
    EXPECT_FALSE (ModalPrompts::runNameBox ({}, "Rename Workspace", "Workspace Name:", name));
    EXPECT_EQ (name, "Strings");

    // An empty name is a valid answer: the box returns true and the name becomes empty, unlike the
    // cancel above, which returns false and keeps "Strings".
    script.expectName ({});
    EXPECT_TRUE (ModalPrompts::runNameBox ({}, "Rename Workspace", "Workspace Name:", name));
    EXPECT_EQ (name, juce::String());

    // This is the first of the two requests, the cancelled one. Its text is the name the box was
    // opened with, not the scripted "ignored".
    const auto& request = script.getRequests().front();
    EXPECT_EQ (request.kind, ModalPrompts::Kind::nameBox);
    EXPECT_EQ (request.title, "Rename Workspace");
    EXPECT_EQ (request.label, "Workspace Name:");
    EXPECT_EQ (request.message, juce::String());
    EXPECT_EQ (request.text, "Strings");
}

TEST (GuiModalPrompts, TheRealNameBoxGivesTheEditedTextOnReturnAndLeavesTheNameOnEscape)
{
    // The answer is what runNameBox must return, and name is what the caller's variable must hold
    // afterwards. With Escape the typed "Pads" is dropped and "Strings" stays.
    struct Case { const char* what; int key; const char* typed; bool answer; const char* name; };
    const Case cases[] {
        { "Return",             juce::KeyPress::returnKey, "Pads",  true,  "Pads" },
        { "Return, empty text", juce::KeyPress::returnKey, "",      true,  "" },
        { "Escape",             juce::KeyPress::escapeKey, "Pads",  false, "Strings" },
    };

    auto* script = ModalPrompts::getResponder();
    ModalPrompts::setResponder (nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The posted function fills shownText and shownTitle while the box is open. It has to be
        // posted before runNameBox, which does not return until the box is closed.
        juce::String name ("Strings"), shownText, shownTitle;

        // The key goes to the box's window as the display would deliver it.
        juce::MessageManager::callAsync ([&]
        {
            auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return;

            shownTitle = box->getName();
            auto* editor = box->getTextEditor ("NameBox");
            // Without an editor the box is closed with 0, so that runNameBox returns and the
            // checks fail instead of the test waiting for a key that never comes.
            if (editor == nullptr)
            {
                box->exitModalState (0);
                return;
            }

            // Read before setText replaces it, since this is the preset name the box opened with.
            shownText = editor->getText();
            editor->setText (c.typed);
            const juce::KeyPress key (c.key);
            // Without a peer there is no window to take the key, so it goes straight to the
            // component. The call through juce::Component is virtual and still reaches the box's
            // own handling.
            if (auto* peer = box->getPeer())
                peer->handleKeyPress (key);
            else
                static_cast<juce::Component*> (box)->keyPressed (key);
        });

        EXPECT_EQ (ModalPrompts::runNameBox ({}, "Rename Workspace", "Workspace Name:", name), c.answer);
        EXPECT_EQ (name, juce::String (c.name));
        EXPECT_EQ (shownTitle, "Rename Workspace");
        EXPECT_EQ (shownText, "Strings");
    }

    ModalPrompts::setResponder (script);
}

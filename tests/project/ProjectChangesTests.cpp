// What makes closing ask "Save Project?": every kind of edit that a save writes, on the real
// model with its main content; and what does not: a load, an empty project, a project received
// from the primary.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "app/UiComponent.h"
#include "app/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "control/GlobalOscController.h"
#include "control/ControllerTestRig.h"
#include "cues/Cue.h"
#include "cues/CueFactory.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueTrigger.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/PluginSnapshotList.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/DataModuleSyncModel.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "ui/plugins/PluginWindowManager.h"

using namespace velunor::test;

namespace
{
    /** A show on the real model with its main content in a window: a plug-in with a snapshot,
        a chain, a cue list with a cue, a global snapshot, a controller map and a controller, a
        workspace; saved to a file that each case opens again. */
    struct ProjectChangesRig : velunor::test::ScopedCommandManager
    {
        // The content is put in a window before the show is filled, so what the user interface
        // adds in answer to the edits gets into the saved file. A failed EXPECT doesn't stop the
        // constructor; a test has to check plugin() and the file itself before it relies on them.
        ProjectChangesRig()
        {
            installTestControllerFactory (*model->getControllerManager());
            shown = std::make_unique<ShownComponent> (*content);
            projects().startEmptyProject();

            auto& processors = *model->getProcessorManager();
            const auto type = scanPluginType (*model->getPluginTypeManager(), TestPlugins::testGain());
            EXPECT_NE (processors.createPlugin (type, 0, nullptr, false), nullptr) << processors.getLastError();
            plugin()->getPluginSnapshotList().addNewSnapshot ("Soft");
            processors.getChainManager()->createChain ("Bus", false, {}, false, nullptr);

            auto* list = model->getCueListManager()->addCueList();
            // release() gives up the unique_ptr's ownership, so the list has to take over the cue.
            list->insertCue (createCueForType (CueTypeIds::plainCue).release(), 0, true);
            model->getGlobalSnapshotList()->createSnapshot ("Verse");
            model->getControllerManager()->addNewMap();
            model->getControllerManager()->addController (std::make_unique<TestController> (model->getControllerManager()));
            content->getWorkspaceManager().addNewWorkspace();

            // What follows the edits by itself (the new plug-in's window, the wire view's new
            // nodes) is part of the show as the user saves it.
            pumpFor (800);
            file = TestEnvironment::getScratchFolder().getChildFile ("Show.rack2");
            EXPECT_TRUE (projects().saveProjectToFile (file, true, false, true));
        }

        // Goes from the outside in: the window was given a reference to the content, and the
        // content a raw pointer to the model, so each must be gone before what it refers to.
        ~ProjectChangesRig()
        {
            shown.reset();
            content.reset();
            model = nullptr;
        }

        ProjectManager& projects() const   { return *model->getProjectManager(); }
        Project& project() const           { return projects().getProject(); }

        // Looked up on each call, so that after openProjectFile() it gives the plug-in of the
        // project just loaded. Null while the manager holds none.
        std::shared_ptr<PluginContainer> plugin() const
        {
            const auto& plugins = model->getProcessorManager()->getPlugins();
            return plugins.isEmpty() ? nullptr : plugins.getFirst();
        }

        // Index 0 is the one list that the constructor added and saved.
        CueList* cueList() const                   { return model->getCueListManager()->getCueList (0); }
        GlobalSnapshot* globalSnapshot() const     { return model->getGlobalSnapshotList()->getSnapshot (0); }
        ControllerManager& controllers() const     { return *model->getControllerManager(); }

        /** Closing asks "Save Project?"; the answer Cancel keeps the project open. */
        bool closingAsks() const
        {
            auto& prompts = ScriptedPrompts::current();
            // Requests add up over the whole test, so the check is for exactly one more than
            // before: with 2 counted here, 3 must be counted after the close.
            const auto asked = prompts.countOf (ModalPrompts::Kind::yesNoCancel);
            // The answer has to be scripted before closeProject(), which raises the question and
            // needs the answer within the call. 0 is JUCE's result for Cancel.
            prompts.expectYesNoCancel (0);
            const auto closed = projects().closeProject (true);
            // The count is compared first: back() is evaluated once a new request is known to
            // exist, so it isn't called on an empty list.
            const auto wasAsked = prompts.countOf (ModalPrompts::Kind::yesNoCancel) == asked + 1
                                  && prompts.getRequests().back().title == "Save Project?";
            // The two must be opposites. Asked and cancelled means not closed; not asked means
            // closed. Equal values would be a close in spite of Cancel, or a refusal without a
            // question.
            EXPECT_NE (closed, wasAsked);
            return wasAsked;
        }

        /** Closing closes at once, asking nothing. */
        bool closingAsksNothing() const
        {
            // On success the project really is closed, so a caller that goes on has to open or
            // create one first. The second count must stay to the right of the &&, where it is
            // read after the close.
            const auto asked = ScriptedPrompts::current().countOf (ModalPrompts::Kind::yesNoCancel);
            return projects().closeProject (true) && ScriptedPrompts::current().countOf (ModalPrompts::Kind::yesNoCancel) == asked;
        }

        // The order of declaration matters: content is initialised from model.get(), so model must
        // come first. shown stays null until the constructor body has the content to put in it.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::unique_ptr<UiComponent> content { std::make_unique<UiComponent> (model.get()) };
        std::unique_ptr<ShownComponent> shown;
        juce::File file;
    };
}

// Opens the saved show anew for each edit, so that a change flag raised by one case can't pass for
// the next one's.
TEST (GuiProjectChanges, EveryKindOfEditThatASaveWritesMakesClosingAsk)
{
    ProjectChangesRig rig;
    // Ends the test here if the rig could not build or save its show, before the cases dereference
    // the plug-in.
    ASSERT_NE (rig.plugin(), nullptr);
    ASSERT_TRUE (rig.file.existsAsFile());

    // The edits capture the rig by reference and fetch their objects when they run, which is after
    // the case's own load. A pointer fetched while the table is built would belong to the project
    // before that load.
    struct Case { const char* kind; std::function<void()> edit; };
    const Case cases[] = {
        { "a cue list added",           [&] { rig.model->getCueListManager()->addCueList(); } },
        { "a cue renamed",              [&] { rig.cueList()->getCue (0)->setName ("Intro"); } },
        { "a cue's trigger switched",   [&] { rig.cueList()->getCue (0)->setTriggerActive (CueTrigger::oscKind, true); } },
        { "a global snapshot added",    [&] { rig.model->getGlobalSnapshotList()->createSnapshot ("Chorus"); } },
        { "a global snapshot's filter", [&] { rig.globalSnapshot()->getFilter().setCategoryIncluded ("SignalChains", true); } },
        { "a plug-in parameter",        [&] { rig.plugin()->getPluginInstance()->getParameters()[0]->setValueNotifyingHost (0.25f); } },
        { "a plug-in renamed",          [&] { rig.plugin()->setName ("Lead", true); } },
        { "a plug-in bypassed",         [&] { rig.plugin()->setBypassed (true, false); } },
        { "a plug-in snapshot added",   [&] { rig.plugin()->getPluginSnapshotList().addNewSnapshot ("Loud"); } },
        { "a chain added",              [&] { rig.model->getProcessorManager()->getChainManager()->createChain ("Drums", false, {}, false, nullptr); } },
        { "a chain renamed",            [&] { rig.model->getProcessorManager()->getChainManager()->getChain (0)->setName ("Main", true); } },
        { "a controller map added",     [&] { rig.controllers().addNewMap(); } },
        { "a controller added",         [&] { rig.controllers().addController (std::make_unique<TestController> (&rig.controllers())); } },
        { "the OSC input port",         [&] { rig.model->getGlobalOscController()->setInputPort (9123); } },
        { "the tempo",                  [&] { rig.model->getAudioCore()->getGraphProcessor().setTempo (133.0); } },
        { "a workspace added",          [&] { rig.content->getWorkspaceManager().addNewWorkspace(); } },
        { "a view set added",           [&] { rig.content->getPluginWindowManager().addViewSet (false); } },
        { "a view set renamed",         [&] { auto& windows = rig.content->getPluginWindowManager();
                                              windows.renameViewSet (windows.getViewSet (0), "Drums"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // The previous case ended with Cancel and left its edited project open; this load replaces
        // it. A failure ends the test, since the later cases would start from the wrong state.
        ASSERT_TRUE (rig.projects().openProjectFile (rig.file, false));
        // Delivers what the load has posted before the flag is checked. A change reported late
        // would otherwise be taken for the edit's.
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        ASSERT_FALSE (rig.project().hasChanged()) << "the load itself is no edit";
        ASSERT_NE (rig.plugin(), nullptr);

        c.edit();
        // Allows for edits that report their change through a message. The result isn't checked:
        // if the flag stays down, the expectations below fail under this case's trace.
        pumpUntil ([&] { return rig.project().hasChanged(); });

        EXPECT_TRUE (rig.closingAsks());
        // Cancel must leave the flag up, or a second attempt to close would drop the edit without
        // a question.
        EXPECT_TRUE (rig.project().hasChanged());
    }

    // Saving takes every edit in: closing asks nothing until the next one.
    ASSERT_TRUE (rig.projects().saveProject());
    // The last case's renamed view set was still unsaved after its Cancel, so the flag was up
    // before this save and has to be taken down by it.
    EXPECT_FALSE (rig.project().hasChanged());
    rig.model->getAudioCore()->getGraphProcessor().setTempo (90.0);
    EXPECT_TRUE (rig.closingAsks());
}

// Takes one rig through the states in turn. Each closingAsksNothing() closes the project, so the
// next stage starts from an empty one.
TEST (GuiProjectChanges, ALoadAnEmptyProjectAndAProjectReceivedFromThePrimaryAskNothing)
{
    ProjectChangesRig rig;
    auto& prompts = ScriptedPrompts::current();

    // A load, also one that asks about the buffer size and changes it.
    ASSERT_TRUE (rig.projects().openProjectFile (rig.file, false));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (rig.project().hasChanged()) << "a load";

    // The empty project that a close leaves, and New Project.
    EXPECT_TRUE (rig.closingAsksNothing()) << "after a load";
    EXPECT_FALSE (rig.project().hasChanged()) << "an empty project";
    rig.projects().newProject();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (rig.closingAsksNothing()) << "after New Project";

    // A project received whole from the primary, after edits of the open one.
    ASSERT_TRUE (rig.projects().openProjectFile (rig.file, false));
    // These two edits stay unsaved, so the open project counts as changed when the received one
    // replaces it: the flag has to be cleared by the load, not just left down.
    rig.plugin()->setName ("Lead", true);
    rig.model->getCueListManager()->addCueList();
    // One model plays both ends: the tree it writes is handed back to it as if it came from the
    // primary. It is written after the edits, so it carries the name "Lead" and the second cue
    // list.
    DataModuleSyncModel sync (*rig.model);
    const auto received = sync.writeProject();
    sync.loadProject (received);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return rig.plugin() != nullptr && rig.plugin()->getName() == "Lead"
                                                        && rig.model->getCueListManager()->getNumCueLists() == 2; }));

    EXPECT_EQ (rig.plugin()->getName(), "Lead") << "the received project is loaded";
    // One list from the saved file and one added above. A load that added to the open project
    // instead of replacing it would give 4.
    EXPECT_EQ (rig.model->getCueListManager()->getNumCueLists(), 2);
    EXPECT_FALSE (rig.project().hasChanged()) << "a received project";
    EXPECT_TRUE (rig.closingAsksNothing()) << "a received project";
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

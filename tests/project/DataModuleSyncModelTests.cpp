// The session syncer's view of the real model: what the backup's apply calls change (the
// next cue of a list found by uid, none when the cue uid is 0, nothing for an unknown list;
// the transport), that a fired cue reports its new next cue, and that every registration goes
// with the view; on the backup, a received project names none of its files, and received
// routing reaches isolated processors too.
#include <gtest/gtest.h>

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "project/DataModuleSyncModel.h"
#include "engine/Router.h"
#include "engine/RoutingTestHelpers.h"
#include "project/FakeRedundancyParts.h"
#include "project/ProjectManager.h"
#include "project/SessionSyncer.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include <unistd.h>

namespace
{
    // Turns every callback into a word in a list and drops the ids. The tests ask whether a word
    // has arrived, not how often, so repeated notifications do no harm.
    struct SyncModelRecorder final : public SyncModel::Listener
    {
        void projectLoaded() override                    { events.add ("loaded"); }
        void projectClosed() override                    { events.add ("closed"); }
        void processorAdded (int) override               { events.add ("added"); }
        void processorRemoved (int) override             { events.add ("removed"); }
        void processorStructureChanged() override        { events.add ("structure"); }
        void processorStateChanged (int) override        { events.add ("state"); }
        void cueListsChanged() override                  { events.add ("cue lists"); }
        void nextCueChanged() override                   { events.add ("next cue"); }
        void transportChanged() override                 { events.add ("transport"); }
        void routingChanged() override                   { events.add ("routing"); }
        void globalSnapshotsChanged() override           { events.add ("snapshots"); }
        void globalSnapshotRecalled (int) override       { events.add ("recalled"); }

        juce::StringArray events;
    };
}

TEST (DataModuleSyncModel, NextCueFollowsTheListByUidAndAnUnknownListChangesNothing)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& cues = *model->getCueListManager();
    auto& first = *cues.addCueList();
    auto& second = *cues.addCueList();
    auto* cueA = velunor::test::addCountingCue (second, "1");
    auto* cueB = velunor::test::addCountingCue (second, "2");
    first.setNextCue (nullptr);

    DataModuleSyncModel view (*model);
    // Applying a next cue also selects its list, so the one call moves the backup to both.
    view.applyNextCue (second.getUid(), cueB->getUid());
    EXPECT_EQ (cues.getSelectedCueList(), &second);
    EXPECT_EQ (second.getNextCue(), cueB);

    juce::int64 listUid = 0, cueUid = 0;
    ASSERT_TRUE (view.readNextCue (listUid, cueUid));
    EXPECT_EQ (listUid, second.getUid());
    EXPECT_EQ (cueUid, cueB->getUid());

    // No list has this uid, but cueA is a real cue of the second list. If the cue were looked up
    // without its list, the next cue would jump from cueB to cueA.
    view.applyNextCue (987654, cueA->getUid());
    EXPECT_EQ (cues.getSelectedCueList(), &second);
    EXPECT_EQ (second.getNextCue(), cueB);

    view.applyNextCue (second.getUid(), 0);
    EXPECT_EQ (second.getNextCue(), nullptr);

    view.applyNextCue (second.getUid(), 424242);
    EXPECT_EQ (second.getNextCue(), nullptr) << "a cue the list does not have: none";
}

TEST (DataModuleSyncModel, AFiredCueReportsTheNextCueItMovedOn)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& cues = *model->getCueListManager();
    auto& list = *cues.addCueList();
    velunor::test::addCountingCue (list, "1");
    auto* second = velunor::test::addCountingCue (list, "2");
    cues.setSelectedCueList (&list, true);
    // Starts at the first cue, so that go has a second one to move on to.
    list.setNextCue (list.getCue (0));

    SyncModelRecorder recorder;
    DataModuleSyncModel view (*model);
    view.setListener (&recorder);

    // GO fires the next cue and moves the next cue on: the backup must hear of the move, or it
    // would fire the same cue again after a take-over.
    list.go();
    // The notification may come through the message loop, so the test pumps until it has arrived
    // instead of checking straight after go.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return recorder.events.contains ("next cue"); }));

    juce::int64 listUid = 0, cueUid = 0;
    ASSERT_TRUE (view.readNextCue (listUid, cueUid));
    EXPECT_EQ (cueUid, second->getUid());
}

TEST (DataModuleSyncModel, TransportIsAppliedAndEveryRegistrationGoesWithTheView)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& graph = model->getAudioCore()->getGraphProcessor();
    // Declared outside the block so that it outlives the view: the view holds a pointer to it, and
    // its events are read after the view is gone.
    SyncModelRecorder recorder;

    {
        DataModuleSyncModel view (*model);
        view.setListener (&recorder);
        view.applyTransport ({ 98.5, false, 7, 8 });
        EXPECT_EQ (graph.getTempo(), 98.5);
        EXPECT_EQ (graph.getTimeSigNumerator(), 7);
        EXPECT_EQ (graph.getTimeSigDenominator(), 8);
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return recorder.events.contains ("transport"); }));

        model->getCueListManager()->addCueList();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return recorder.events.contains ("cue lists"); }));
    }

    // From here the view no longer exists. The same kinds of change that were recorded above, a
    // transport change and a new cue list, must now leave the list empty; a registration left
    // behind would call into a destroyed object.
    recorder.events.clear();
    graph.setTempo (77.0);
    model->getCueListManager()->addCueList();
    // Delivers whatever is still queued before the check, so that a late notification cannot slip
    // past it.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (", ");
}

namespace
{
    /** A backup's syncer on the real model, its link a quiet fake. */
    struct SyncModelBackup
    {
        SyncModelBackup() : view (*model), syncer (view, std::make_unique<velunor::test::QuietSyncLink>(), 0, {}, false)
        {
            syncer.setEnabled (true);
            syncer.startAsBackup ("127.0.0.1");
        }

        // Wraps the payload in an envelope named after the payload's own type and hands it
        // straight to the syncer, as if it had come over the link. No network takes part, and the
        // effect on the model can be checked right after the call.
        void receive (const juce::ValueTree& payload)
        {
            syncer.handleMessage (SyncEnvelope::write ({ payload.getType(), {}, payload, 1 }));
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        DataModuleSyncModel view;
        SessionSyncer syncer;
    };
}

TEST (DataModuleSyncModel, AProjectFromThePrimaryNamesNoFileOnTheBackupAndASaveThereLeavesThatFileAlone)
{
    // The process id in the name keeps test runs going on side by side out of each other's
    // folders.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vnsync" + juce::String ((int) getpid()), {});
    ASSERT_TRUE (folder.createDirectory());
    const auto named = folder.getChildFile ("Main.rack2");
    // Plain text instead of a project, so that any save over this file would show in the
    // comparison at the end.
    ASSERT_TRUE (named.replaceWithText ("the backup's own show"));

    DataModule::Ptr primaryModel (new DataModule (velunor::test::TestAppContext::make()));
    DataModuleSyncModel primaryView (*primaryModel);
    auto project = primaryView.writeProject();
    // Sets the path by hand, so the received project names a file that really exists on the
    // backup's side. That is the case in which a save could overwrite something.
    project.setProperty ("ProjectFilePath", named.getFullPathName(), nullptr);

    SyncModelBackup backup;
    backup.receive (project);
    auto& backupProject = backup.model->getProjectManager()->getProject();
    // An empty File means the project counts as untitled, which is why the save below has to ask.
    EXPECT_EQ (backupProject.getFile(), juce::File());

    // A save on the backup asks for a file (cancelled here) rather than writing the named one.
    backupProject.setChanged (true);
    // The answer has to be queued before saveProject runs, because the prompt is answered from the
    // script while the save is in progress.
    velunor::test::ScriptedPrompts::current().expect (ModalPrompts::Kind::saveFile, { 0, {}, {} });
    EXPECT_FALSE (backup.model->getProjectManager()->saveProject());
    EXPECT_EQ (named.loadFileAsString(), "the backup's own show");
    folder.deleteRecursively();
}

TEST (DataModuleSyncModel, RoutingFromThePrimaryReachesAProcessorIsolatedOnTheBackup)
{
    // The backup mirrors the primary's routing as it is; isolation, which holds a processor's
    // patch during recalls, already did its part on the primary.
    DataModule::Ptr primaryModel (new DataModule (velunor::test::TestAppContext::make()));
    auto& primaryRouter = primaryModel->getAudioCore()->getRouter();
    // Both sides use the ids 100 and 101. Only the routing is sent, not the processors, so its
    // connections find their ends on the backup by these ids.
    auto primaryA = velunor::test::addProcessor (primaryRouter, 100, "A", 2, 2);
    auto primaryB = velunor::test::addProcessor (primaryRouter, 101, "B", 2, 2);
    velunor::test::connectAll (primaryRouter, { { 100, 0, 101, 0 }, { 100, 1, 101, 1 } });
    DataModuleSyncModel primaryView (*primaryModel);
    const auto routing = primaryView.writeRouting();

    SyncModelBackup backup;
    auto& backupRouter = backup.model->getAudioCore()->getRouter();
    auto backupA = velunor::test::addProcessor (backupRouter, 100, "A", 2, 2);
    auto backupB = velunor::test::addProcessor (backupRouter, 101, "B", 2, 2);
    // The backup starts with channel 0 of A going to channel 1 of B, which the primary does not
    // have. The test can then tell replaced routing from routing that was merely added to.
    velunor::test::connectAll (backupRouter, { { 100, 0, 101, 1 } });
    // B is the destination of every connection here, so if isolation held back received routing,
    // neither new connection would appear and the old one would remain.
    backupB->setIsolated (true, false);

    backup.receive (routing);
    const auto routes = velunor::test::routesOf (backupRouter);
    // Looks for a route anywhere in the list, so the checks do not depend on the order in which
    // the router returns them.
    const auto has = [&routes] (velunor::test::Route r) { return std::find (routes.begin(), routes.end(), r) != routes.end(); };
    EXPECT_TRUE (has ({ 100, 0, 101, 0 }));
    EXPECT_TRUE (has ({ 100, 1, 101, 1 }));
    EXPECT_FALSE (has ({ 100, 0, 101, 1 })) << "the old connection of the source channel is replaced";
}

// Cue-control cues acting on a second list of the same manager.
#include <gtest/gtest.h>

#include "cues/CueControlCue.h"
#include "cues/CueTestHelpers.h"
#include "cues/RigCueHelpers.h"

using namespace velunor::test;

namespace
{
    /** A manager with the list "target": cues 1, 2, a group 3 holding cue 3.1, then cue 4. */
    struct ControlledList
    {
        // The order of these calls is the order in the list, and the tests rely on it: the cue
        // after two, for example, must be the group.
        ControlledList()
        {
            target = lists.manager.addCueList();
            one = addCountingCue (*target, "1");
            two = addCountingCue (*target, "2");
            group = addGroup (*target, "3");
            inGroup = addCountingCue (*group, "3.1");
            four = addCountingCue (*target, "4");
        }

        /** Runs a control cue with that action and cue uid against the target list. */
        void control (int action, int cueUid)
        {
            // Each call uses a new control cue, so no action or uid carries over from the last
            // one. The list is named by uid and looked up through the manager handed to the step.
            CueControlCue cue;
            cue.setControlAction (action);
            cue.setExternalListId (target->getUid());
            cue.setExternalCueId (cueUid);
            cue.start (nullptr);
            cue.performActionStep (&lists.manager, nullptr);
            EXPECT_TRUE (cue.isActionDone());
        }

        // Must stay declared before lists, which is initialised from the rig's model and has to be
        // destroyed before it.
        GlobalSnapshotRig rig;
        RigCueLists lists { *rig.model };
        CueList* target = nullptr;
        CueGroup* group = nullptr;
        CountingCue *one = nullptr, *two = nullptr, *inGroup = nullptr, *four = nullptr;
    };
}

TEST (CueControlCue, GoFireSetNextAndArmActOnTheNamedList)
{
    {
        ControlledList c;
        // Not the first cue, so a GO that ignored the next cue would start one and fail here.
        c.target->setNextCue (c.two);
        c.control (CueControlCue::goNext, 0);
        EXPECT_TRUE (c.two->isActive());
        EXPECT_FALSE (c.one->isActive());
    }
    {
        ControlledList c;
        c.control (CueControlCue::fireCue, c.two->getUid());
        EXPECT_TRUE (c.two->isActive());
        EXPECT_EQ (c.target->getNextCue(), c.group) << "firing advances the next cue";
    }
    {
        ControlledList c;
        c.control (CueControlCue::fireCue, c.inGroup->getUid());
        EXPECT_FALSE (c.inGroup->isActive()) << "only the list's own children are found";
    }
    {
        ControlledList c;
        c.control (CueControlCue::setNextCue, c.four->getUid());
        EXPECT_EQ (c.target->getNextCue(), c.four);

        // A cue uid of 0 clears the next cue instead of leaving it on four.
        c.control (CueControlCue::setNextCue, 0);
        EXPECT_EQ (c.target->getNextCue(), nullptr);
        c.target->go();
        EXPECT_TRUE (c.one->isActive()) << "the next GO starts from the first cue";
    }
    {
        ControlledList c;
        // Another list is selected first, so arming has something to change.
        c.lists.manager.setSelectedCueList (c.lists.list, true);
        c.control (CueControlCue::armList, 0);
        EXPECT_EQ (c.lists.manager.getSelectedCueList(), c.target);
    }
}

TEST (CueControlCue, AnUnknownActionOrAMissingListDoesNothing)
{
    ControlledList c;
    CueControlCue cue;
    cue.setControlAction (CueControlCue::setNextCue);
    // 5 is none of the known actions, so the name stays as the previous call left it.
    cue.setControlAction (5);
    EXPECT_EQ (cue.getName(), "Set Next Cue");

    c.target->setNextCue (c.two);
    // List and cue uid are valid here, so only the unknown action can explain why the next cue
    // stays on two.
    c.control (5, c.four->getUid());
    EXPECT_EQ (c.target->getNextCue(), c.two);

    CueControlCue orphan;
    // No list has this uid. The action must still end after its single step, or the cue would
    // never finish.
    orphan.setExternalListId (12345);
    orphan.start (nullptr);
    orphan.performActionStep (&c.lists.manager, nullptr);
    EXPECT_TRUE (orphan.isActionDone());
    EXPECT_FALSE (c.one->isActive() || c.two->isActive());
}

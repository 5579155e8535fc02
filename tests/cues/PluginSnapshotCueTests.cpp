// Plug-in snapshot cues on real plug-ins: the loose VST3 "Velunor Test Gain" of the global
// snapshot rig, its parameter "Gain" faded between two of its snapshots.
#include <gtest/gtest.h>

#include <cmath>

#include "cues/CueFactory.h"
#include "cues/PluginSnapshotCue.h"
#include "cues/RigCueHelpers.h"
#include "model/PluginSnapshot.h"
#include "model/SnapshotListBase.h"

using namespace velunor::test;

namespace
{
    /** The rig with two snapshots of the loose gain plug-in: "Quiet" (gain 0.2) and "Loud"
        (gain 0.8); the plug-in is left at gain 0.8. */
    struct SnapshotCueRig
    {
        // Each snapshot takes the values the plug-in holds at that moment, so the parameters must
        // be set before addNewSnapshot(). The side chain gain is 0.4 both times, which leaves the
        // gain as the difference between the two.
        SnapshotCueRig()
        {
            gain = parameterNamed (*rig.loose, "Gain");
            sideChain = parameterNamed (*rig.loose, "Side Chain Gain");

            gain->setValue (0.2f);
            sideChain->setValue (0.4f);
            list().addNewSnapshot ("Quiet");
            quiet = snapshotNamed ("Quiet");

            gain->setValue (0.8f);
            sideChain->setValue (0.4f);
            list().addNewSnapshot ("Loud");
            loud = snapshotNamed ("Loud");
        }

        SnapshotListBase& list() const   { return *rig.loose->getSnapshotList(); }

        // Returns the first snapshot with that name, or null if there is none or it is not a
        // PluginSnapshot.
        PluginSnapshot* snapshotNamed (const juce::String& name) const
        {
            for (int i = 0; i < list().getNumSnapshots(); ++i)
                if (list().getSnapshot (i)->getName() == name)
                    return dynamic_cast<PluginSnapshot*> (list().getSnapshot (i));

            return nullptr;
        }

        // The caller owns the cue, which is neither started nor put in a list. A null snapshot is
        // allowed and gives a cue without a target snapshot.
        std::unique_ptr<PluginSnapshotCue> cueFor (SnapshotBase* snapshot, juce::int64 fadeMs, bool loadChunks) const
        {
            auto cue = std::make_unique<PluginSnapshotCue>();
            cue->setPluginId (rig.loose->getProcessorId(), false);
            cue->setFadeTime (fadeMs);
            cue->setLoadChunks (loadChunks, false);
            cue->setSnapshot (snapshot, false);
            return cue;
        }

        int indexOf (const SnapshotBase* snapshot) const
        {
            for (int i = 0; i < list().getNumSnapshots(); ++i)
                if (list().getSnapshot (i) == snapshot)
                    return i;

            return -1;
        }

        // Position in the plug-in's parameter list, which is also the index that stored values and
        // parameter filters go by.
        int gainIndex() const   { return rig.loose->getPluginParameters().indexOf (gain); }

        // The pointers below refer to objects of this rig and do not own them, so they are valid
        // only as long as it lives.
        GlobalSnapshotRig rig;
        juce::AudioProcessorParameter* gain = nullptr;
        juce::AudioProcessorParameter* sideChain = nullptr;
        PluginSnapshot* quiet = nullptr;
        PluginSnapshot* loud = nullptr;
    };
}

TEST (PluginSnapshotCue, AFadeTakesOneEqualStepPerTickAndEndsOneStepAfterReachingTheSnapshot)
{
    // From gain 0.8 to the stored 0.2: ceil(fade / 5) steps, then the final step.
    struct Case { juce::int64 fadeMs; int steps; int reachedOnStep; int doneOnStep; };
    // The step size and the step count round differently. For 12 ms each step is 0.6 / 2 = 0.3, so
    // the gain goes 0.8, 0.5, 0.2 and is there on step 2, but ceil(12 / 5) = 3 fade steps still
    // run before the final one, which makes 4.
    const Case cases[] {
        { 1000, 200, 200, 201 },
        {   12,   2,   2,   4 },   // the third step changes nothing, the fourth ends
        {    3,   1,   1,   2 },
        {    0,   0,   1,   1 },   // recall at once
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fadeMs);
        SnapshotCueRig r;
        ASSERT_NE (r.quiet, nullptr);
        r.gain->setValue (0.8f);

        auto cue = r.cueFor (r.quiet, c.fadeMs, false);
        int reached = -1;
        float afterFirstStep = -1.0f;

        const auto done = runActionSteps (*cue, *r.rig.model, 1000, [&] (int step)
        {
            if (step == 1)
                afterFirstStep = r.gain->getValue();

            // Only the first arrival is recorded, because later steps leave the gain at the target
            // and would overwrite the number. The tolerance absorbs the rounding of many small
            // float steps.
            if (reached < 0 && std::abs (r.gain->getValue() - 0.2f) < 1.0e-4f)
                reached = step;
        });

        EXPECT_EQ (done, c.doneOnStep);
        EXPECT_EQ (reached, c.reachedOnStep);
        EXPECT_NEAR (r.gain->getValue(), 0.2f, 1.0e-4f);

        // An immediate recall has no step size, and its 0 would be a divisor here. For 1000 ms the
        // first step must give 0.8 - 0.6 / 200 = 0.797.
        if (c.steps > 0)
        {
            EXPECT_NEAR (afterFirstStep, 0.8f - 0.6f / (float) c.steps, 1.0e-4f);
        }

        EXPECT_EQ (r.list().getActiveSnapshot(), r.quiet);
        EXPECT_EQ (r.rig.loose->getTriggeringCue(), nullptr) << "released at the end";
    }
}

TEST (PluginSnapshotCue, TheStateChunkIsRestoredOnTheLastStepOnlyWhenAsked)
{
    // A snapshot of gain 0.2 that holds only its state chunk: the fade steps have no values to
    // move to, so the gain changes only when the chunk is restored.
    for (const bool loadChunks : { true, false })
    {
        SCOPED_TRACE (loadChunks);
        SnapshotCueRig r;
        auto tree = r.quiet->toValueTree();
        // A ValueTree is a handle to shared data, so emptying the child returned here also changes
        // tree, which is then read back into the snapshot.
        tree.getChildWithName ("parameters").removeAllProperties (nullptr);
        r.quiet->fromValueTree (tree, false);
        r.gain->setValue (0.8f);

        auto cue = r.cueFor (r.quiet, 1000, loadChunks);
        bool movedDuringFade = false;

        const auto done = runActionSteps (*cue, *r.rig.model, 1000, [&] (int step)
        {
            // The fade has 1000 / 5 = 200 steps. Step 201 is left out of this check because the
            // chunk may change the gain there.
            if (step <= 200 && std::abs (r.gain->getValue() - 0.8f) > 1.0e-6f)
                movedDuringFade = true;
        });

        EXPECT_EQ (done, 201);
        EXPECT_FALSE (movedDuringFade);
        EXPECT_NEAR (r.gain->getValue(), loadChunks ? 0.2f : 0.8f, 1.0e-4f);
    }
}

// Uses one rig for a snapshot with too few stored values and a second one for a filtered
// parameter, so that neither fade affects the other.
TEST (PluginSnapshotCue, AFadeLeavesParametersBeyondTheStoredOnesAndFilteredOnesAlone)
{
    SnapshotCueRig r;
    const auto gainIndex = r.gainIndex();
    const auto sideIndex = r.rig.loose->getPluginParameters().indexOf (r.sideChain);
    ASSERT_GE (gainIndex, 0);
    // The trimming below keeps the values up to the gain's index, so the side chain gain loses its
    // value only if it comes later.
    ASSERT_GT (sideIndex, gainIndex) << "the side chain gain comes after the gain";

    // A snapshot that stores values up to the gain only, with the side chain gain's value lost.
    auto tree = r.quiet->toValueTree();
    auto values = tree.getChildWithName ("parameters");

    // Runs backwards because removing a property moves the later ones down. A property name is one
    // character followed by the parameter index, so the text after the first character is compared
    // as a number.
    for (int i = values.getNumProperties(); --i >= 0;)
        if (values.getPropertyName (i).toString().substring (1).getIntValue() > gainIndex)
            values.removeProperty (values.getPropertyName (i), nullptr);

    r.quiet->fromValueTree (tree, false);
    ASSERT_EQ (r.quiet->getNumValues(), gainIndex + 1);

    // 0.9 is neither the 0.4 the snapshot was taken with nor 0, so being driven to either would
    // show.
    r.sideChain->setValue (0.9f);
    auto cue = r.cueFor (r.quiet, 100, false);
    // 100 ms make 20 fade steps, and the final step makes 21.
    EXPECT_EQ (runActionSteps (*cue, *r.rig.model), 21);
    EXPECT_NEAR (r.gain->getValue(), 0.2f, 1.0e-4f);
    EXPECT_FLOAT_EQ (r.sideChain->getValue(), 0.9f) << "no stored value: not driven to 0";

    // A filtered gain keeps its value through the fade and the chunk recall.
    SnapshotCueRig f;
    f.gain->setValue (0.6f);
    // Chunks are loaded here on purpose: the chunk holds gain 0.2, so the filter has to hold
    // against the final recall as well as against the fade steps.
    auto filtered = f.cueFor (f.quiet, 100, true);
    filtered->setParameterFiltered (f.gainIndex(), true);
    EXPECT_EQ (runActionSteps (*filtered, *f.rig.model), 21);
    EXPECT_FLOAT_EQ (f.gain->getValue(), 0.6f);
}

// Runs the fade through a cue list, since the cancelled cue has to be stopped and retired by the
// tick passes and not by a direct loop of action steps.
TEST (PluginSnapshotCue, AManualRecallOrAnotherSnapshotCueCancelsTheRunningFade)
{
    for (const bool byCue : { false, true })
    {
        SCOPED_TRACE (byCue ? "another cue" : "manual recall");
        SnapshotCueRig r;
        RigCueLists lists (*r.rig.model);
        // The list takes ownership and the raw pointer is kept only to observe the cue.
        auto* fade = lists.add (r.cueFor (r.quiet, 1000, true));

        lists.list->fireCue (fade, false);

        // Twenty passes cover 100 ms of the 1000 ms fade, so it has started but is far from its
        // end.
        for (int i = 0; i < 20; ++i)
            lists.pass();

        ASSERT_TRUE (fade->hasActionStarted());
        ASSERT_FALSE (fade->isActionDone());
        EXPECT_EQ (r.rig.loose->getTriggeringCue(), fade);

        if (byCue)
        {
            // With a fade time of 0 this cue recalls "Loud" in its first step. It runs outside the
            // list, so only its effect on the plug-in can reach the running fade.
            auto other = r.cueFor (r.loud, 0, true);
            runActionSteps (*other, *r.rig.model);
        }
        else
        {
            r.list().recallSnapshot (r.indexOf (r.loud), true);
        }

        EXPECT_TRUE (fade->isStopRequested());
        EXPECT_FLOAT_EQ (r.gain->getValue(), 0.8f);

        // 300 passes are more than the 201 steps of the whole fade, so a fade that had gone on
        // would have pulled the gain to 0.2 by now.
        for (int i = 0; i < 300; ++i)
            lists.pass();

        EXPECT_FALSE (fade->isActive());
        EXPECT_FLOAT_EQ (r.gain->getValue(), 0.8f) << "no further steps, no final recall";
        EXPECT_EQ (r.list().getActiveSnapshot(), r.loud);
    }
}

TEST (PluginSnapshotCue, MissingTargetSnapshotOrIsolationEndOnTheFirstStepWithoutChange)
{
    SnapshotCueRig r;
    // Neither snapshot holds 0.5, so a recall by one of the three cues below would be seen in the
    // last check.
    r.gain->setValue (0.5f);

    auto noSnapshot = r.cueFor (nullptr, 100, true);
    EXPECT_EQ (runActionSteps (*noSnapshot, *r.rig.model), 1);

    auto chain = r.cueFor (r.quiet, 100, true);
    // The snapshot belongs to the loose plug-in but the id now names the drums, so the cue finds
    // no fitting target and must leave the loose plug-in alone too.
    chain->setPluginId (r.rig.drums->getProcessorId(), false);
    EXPECT_EQ (runActionSteps (*chain, *r.rig.model), 1);

    r.rig.loose->setIsolated (true, false);
    // The fade time is 0, so without the isolation this cue would change the gain in its only
    // step.
    auto isolated = r.cueFor (r.quiet, 0, true);
    EXPECT_EQ (runActionSteps (*isolated, *r.rig.model), 1);

    EXPECT_FLOAT_EQ (r.gain->getValue(), 0.5f);
}

TEST (PluginSnapshotCue, StoredFormRoundTripsAndAnOldFilteredCueLoadsChunks)
{
    PluginSnapshotCue cue;
    cue.setPluginId (77, false);
    cue.setLoadChunks (false, false);
    cue.setParameterFiltered (3, true);
    cue.setParameterFiltered (5, false);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    EXPECT_EQ (tree["version"].toString(), "2.0");

    auto copy = createCueForType (CueTypeIds::pluginSnapshot);
    copy->load (tree, true);
    auto* loaded = dynamic_cast<PluginSnapshotCue*> (copy.get());
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getPluginId(), 77);
    EXPECT_FALSE (loaded->getLoadChunks());
    EXPECT_TRUE (loaded->isParameterFiltered (3));
    EXPECT_FALSE (loaded->isParameterFiltered (5));

    struct Case { const char* version; bool loadChunksStored; bool expected; };
    // The stored flag is false in each case, so a result of true can come only from the version:
    // "1.0" and a missing version override the flag, while "2.0" takes it as stored.
    const Case cases[] { { "1.0", false, true }, { "2.0", false, false }, { nullptr, false, true } };

    for (const auto& c : cases)
    {
        // The copy is deep, so removing or replacing the version in one case does not carry over
        // to the next.
        auto old = tree.createCopy();
        old.setProperty ("LoadChunks", c.loadChunksStored, nullptr);

        if (c.version != nullptr)
            old.setProperty ("version", c.version, nullptr);
        else
            old.removeProperty ("version", nullptr);

        PluginSnapshotCue fromOld;
        fromOld.load (old, false);
        EXPECT_EQ (fromOld.getLoadChunks(), c.expected) << (c.version != nullptr ? c.version : "no version");
    }
}

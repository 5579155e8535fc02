// Audio cues, their level matrices, fade and stop cues, as the audio-cue engine and its players
// use them: points and durations from real files, the playing step, stored forms, a fade in 5 ms
// steps and a stop cue on nested groups.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "cues/AudioFadeCue.h"
#include "cues/AudioStopCue.h"
#include "cues/CueFactory.h"
#include "cues/CueList.h"
#include "cues/CueTestHelpers.h"
#include "engine/AudioCueTestFiles.h"
#include "engine/AudioCueTestRig.h"
#include "model/DataModule.h"
#include "rig/TestAppContext.h"

using velunor::test::AudioCueRig;
using velunor::test::makeAudioFile;
using velunor::test::ManualTick;
using velunor::test::addCountingCue;
using velunor::test::addGroup;

TEST (AudioCueLevelMatrix, GainsInterpolationAndStoredForm)
{
    AudioCueLevelMatrix matrix;
    EXPECT_EQ (matrix.getMasterLevel(), 1.0);

    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ (matrix.getChannelGain (ch), 1.0f);

    matrix.setMasterLevel (0.5, false);
    matrix.setChannelLevel (3, 0.8f, false);
    matrix.setChannelLevel (16, 0.3f, false);   // outside the table: ignored
    EXPECT_FLOAT_EQ (matrix.getChannelGain (3), 0.4f);
    EXPECT_EQ (matrix.getChannelGain (16), 0.0f);
    EXPECT_EQ (matrix.getChannelGain (-1), 0.0f);
    EXPECT_EQ (matrix.getChannelLevel (16), 0.0f);

    AudioCueLevelMatrix other;
    other.setMasterLevel (0.0, false);
    EXPECT_FLOAT_EQ (matrix.getInterpolatedGain (3, 0.25f, &other), 0.3f);
    EXPECT_FLOAT_EQ (matrix.getInterpolatedGain (3, 0.25f, nullptr), 0.4f);
    EXPECT_FLOAT_EQ (matrix.getInterpolatedGain (3, 1.5f, &other), -0.2f);   // progress past 1 as given

    struct Case { float x; double master; float level3; };

    for (const auto& c : { Case { 0.0f, 0.5, 0.8f }, Case { 1.0f, 0.0, 1.0f }, Case { 0.5f, 0.25, 0.9f } })
    {
        AudioCueLevelMatrix blended;
        blended.copyFrom (matrix);
        blended.interpolateFrom (other, c.x);
        EXPECT_DOUBLE_EQ (blended.getMasterLevel(), c.master) << c.x;
        EXPECT_FLOAT_EQ (blended.getChannelLevel (3), c.level3) << c.x;
    }

    // Saved and loaded: every level; what is missing or not a finite number keeps its value.
    juce::ValueTree tree ("AudioCueLevels");
    matrix.save (tree);
    EXPECT_EQ ((double) tree["MasterLevel"], 0.5);
    EXPECT_FLOAT_EQ ((float) (double) tree["ChMaster3"], 0.8f);
    EXPECT_EQ (tree.getNumProperties(), 17);

    tree.setProperty ("ChMaster5", "loud", nullptr);
    tree.setProperty ("ChMaster6", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.removeProperty ("ChMaster7", nullptr);

    AudioCueLevelMatrix loaded;
    loaded.setChannelLevel (5, 0.1f, false);
    loaded.setChannelLevel (7, 0.2f, false);
    loaded.load (tree);
    EXPECT_EQ (loaded.getMasterLevel(), 0.5);
    EXPECT_FLOAT_EQ (loaded.getChannelLevel (3), 0.8f);
    EXPECT_FLOAT_EQ (loaded.getChannelLevel (5), 0.1f);
    EXPECT_FLOAT_EQ (loaded.getChannelLevel (6), 1.0f);
    EXPECT_FLOAT_EQ (loaded.getChannelLevel (7), 0.2f);
}

TEST (AudioCue, PointsFollowTheFileInItsPlayer)
{
    AudioCue fresh;
    EXPECT_EQ (fresh.getTypeId(), 31);
    EXPECT_EQ (fresh.getFile(), juce::File());
    EXPECT_EQ (fresh.getInPoint(), 0.0);
    EXPECT_EQ (fresh.getOutPoint(), 0.0);
    EXPECT_EQ (fresh.getDuration(), 0);
    EXPECT_EQ (fresh.getPlayer(), nullptr);
    EXPECT_EQ (fresh.getNumChannels(), 0);
    EXPECT_EQ (fresh.getProgress(), 0.0f);

    const auto file = makeAudioFile ({ "two-seconds", "wav", 48000.0, 2.0, "square", 0.0, { 0.5, 0.5 } });
    AudioCueRig rig;
    AudioCue cue;
    cue.setFile (nullptr, file);

    // Without a player the points are stored as given; an out point of 0 means the file's end.
    cue.setInPoint (-1.0);
    EXPECT_EQ (cue.getInPoint(), 0.0);
    cue.setOutPoint (5.0);
    cue.setInPoint (10.0);
    EXPECT_EQ (cue.getInPoint(), 5.0);
    cue.setInPoint (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (cue.getInPoint(), 5.0);

    // With the file in a player, the points are limited to its length.
    cue.setOutPoint (0.0);
    cue.setInPoint (0.5);
    ASSERT_TRUE (rig.engine.assignPlayer (cue));
    EXPECT_EQ (cue.getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 2.0);   // 0 became the length
    cue.setOutPoint (20.0);
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 2.0);
    cue.setOutPoint (1.5);
    EXPECT_EQ (cue.getDuration(), 1000);
    cue.setInPoint (3.0);
    EXPECT_EQ (cue.getInPoint(), 1.5);

    // The player plays the cue's points.
    cue.setInPoint (1.0);
    rig.engine.playCue (cue);
    EXPECT_DOUBLE_EQ (cue.getPlayer()->getCurrentPosition(), 1.0);
    EXPECT_FLOAT_EQ (cue.getProgress(), 0.0f);
    rig.render (23);   // 11776 of the 24000 frames from 1.0 s to 1.5 s
    EXPECT_NEAR (cue.getProgress(), 11776.0f / 24000.0f, 1.0e-4f);
}

TEST (AudioCue, TakesLengthAndChannelsFromTheModelsEngineAndStopsWithTheProject)
{
    const auto file = makeAudioFile ({ "three-channels", "flac", 44100.0, 1.5, "square", 0.0, { 0.5, 0.5, 0.5 } });
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto* engine = model->getAudioCueEngine();
    ASSERT_NE (engine, nullptr);

    {
        AudioCue cue;
        cue.setFile (model.get(), file);

        // Read through a player, which the cue gives back at once.
        EXPECT_EQ (cue.getFile(), file);
        EXPECT_EQ (cue.getDuration(), 1500);
        EXPECT_DOUBLE_EQ (cue.getOutPoint(), 1.5);
        EXPECT_EQ (cue.getNumChannels(), 3);
        EXPECT_EQ (cue.getPlayer(), nullptr);

        engine->playCue (cue);
        EXPECT_TRUE (cue.isPlayerActive());

        model->clearProject();
        EXPECT_FALSE (cue.isPlayerActive());
        EXPECT_TRUE (cue.isActionDone());
    }

    model = nullptr;
}

TEST (AudioFadeCue, DrivesItsTargetsPlayerInFiveMillisecondSteps)
{
    const auto file = makeAudioFile ({ "one", "wav", 48000.0, 1.0, "square", 0.0, { 1.0 } });

    // 1000 ms to silence: progress 0.005 after the first step, 1.0 after step 200; with
    // fade-and-stop step 201 stops the target and ends the action. A fade time of 0 goes to the
    // levels at once.
    struct Case { juce::int64 fadeTime; bool fadeAndStop; int steps; float levelAfterFirst; };

    for (const auto& c : { Case { 1000, true, 201, 0.995f }, Case { 1000, false, 201, 0.995f }, Case { 0, true, 1, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.fadeTime) + (c.fadeAndStop ? " and stop" : ""));
        AudioCueRig rig;
        auto target = AudioCueRig::makeCue (file, 0.0, 0.0, true);
        rig.engine.playCue (*target);
        auto* player = target->getPlayer();
        ASSERT_NE (player, nullptr);

        AudioFadeCue fade;
        fade.setFadeTime (c.fadeTime);
        fade.setFadeAndStop (c.fadeAndStop);
        fade.getLevelMatrix().setMasterLevel (0.0, false);
        fade.startOnTarget (target.get());

        int steps = 0;
        bool done = false;

        while (! done && steps < 1000)
        {
            done = fade.tickAction (nullptr, nullptr);
            ++steps;

            if (steps == 1 && c.steps > 1)
            {
                EXPECT_NEAR (rig.renderBlock().getSample (0, 0), c.levelAfterFirst, 1.0e-6f);
            }

            if (steps == 100)
            {
                EXPECT_NEAR (rig.renderBlock().getSample (0, 0), 0.5f, 1.0e-6f);
            }
        }

        EXPECT_EQ (steps, c.steps);
        EXPECT_EQ (player->isPlaying(), ! c.fadeAndStop);
        EXPECT_EQ (rig.renderBlock().getSample (0, 0), 0.0f);
    }

    // A fade whose target is missing, or went, ends at once without effect.
    AudioFadeCue orphan;
    orphan.setFadeTime (1000);
    orphan.startOnTarget (nullptr);
    EXPECT_TRUE (orphan.tickAction (nullptr, nullptr));

    {
        auto gone = std::make_unique<AudioCue>();
        orphan.startOnTarget (gone.get());
    }

    EXPECT_TRUE (orphan.tickAction (nullptr, nullptr));
}

TEST (AudioCue, StoredFormKeepsFilePointsFlagsAndLevels)
{
    AudioCue fresh;
    EXPECT_EQ (fresh.getDefaultName(), "Audio Cue");
    EXPECT_EQ (AudioFadeCue().getDefaultName(), "Fade Audio Cue");
    EXPECT_EQ (AudioStopCue().getDefaultName(), "Stop Audio Cue");
    EXPECT_EQ (AudioStopCue().getTypeId(), 32);

    const auto file = makeAudioFile ({ "stored", "wav", 48000.0, 3.0, "square", 0.0, { 0.5, 0.5 } });
    AudioCue cue;
    cue.setFile (nullptr, file);
    EXPECT_EQ (cue.getName(), "stored") << "named after the file";
    cue.setOutPoint (2.5);
    cue.setInPoint (0.75);
    cue.getDuration();
    cue.setStopOthers (true);
    cue.setLooping (true);
    cue.getLevelMatrix().setMasterLevel (0.5, false);

    for (int ch = 0; ch < 16; ++ch)
        cue.getLevelMatrix().setChannelLevel (ch, (float) ch / 16.0f, false);

    juce::ValueTree tree ("VNCue");
    cue.save (tree);
    EXPECT_EQ (tree["AudioFileName"].toString(), file.getFullPathName());
    EXPECT_EQ ((juce::int64) tree["AudioFileDuration"], 1750);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1).getType().toString(), "AudioCueLevels");

    const auto copy = createCueForType (CueTypeIds::audio);
    copy->load (tree, true);
    auto& loaded = dynamic_cast<AudioCue&> (*copy);
    EXPECT_EQ (loaded.getFile(), file);
    EXPECT_EQ (loaded.getInPoint(), 0.75);
    EXPECT_EQ (loaded.getOutPoint(), 2.5);
    EXPECT_EQ (loaded.getDuration(), 1750);
    EXPECT_TRUE (loaded.getStopOthers());
    EXPECT_TRUE (loaded.isLooping());
    EXPECT_EQ (loaded.getLevelMatrix().getMasterLevel(), 0.5);

    for (int ch = 0; ch < 16; ++ch)
        EXPECT_FLOAT_EQ (loaded.getLevelMatrix().getChannelLevel (ch), (float) ch / 16.0f) << ch;

    // An out point of 0 is the in point plus the stored duration; missing flags are off.
    juce::ValueTree old ("VNCue");
    old.setProperty ("AudioFileName", file.getFullPathName(), nullptr);
    old.setProperty ("AudioInPoint", 1.5, nullptr);
    old.setProperty ("AudioOutPoint", 0.0, nullptr);
    old.setProperty ("AudioFileDuration", 3000, nullptr);
    AudioCue fromOld;
    fromOld.load (old, false);
    EXPECT_DOUBLE_EQ (fromOld.getOutPoint(), 4.5);
    EXPECT_FALSE (fromOld.getStopOthers() || fromOld.isLooping());

    // A stored path that is not absolute names no file.
    old.setProperty ("AudioFileName", "relative/take.wav", nullptr);
    fromOld.load (old, false);
    EXPECT_EQ (fromOld.getFile(), juce::File());
}

TEST (AudioCue, ItsActionPlaysFromTheInPointToTheOutPointOnce)
{
    // A constant 0.5 for 2 s; the cue plays 0.5 s to 1.0 s: 24000 frames.
    const auto file = makeAudioFile ({ "points", "wav", 48000.0, 2.0, "square", 0.0, { 0.5 } });
    AudioCueRig rig;
    auto cue = AudioCueRig::makeCue (file, 0.5, 1.0);
    EXPECT_EQ (cue->getDuration(), 500);

    EXPECT_FALSE (cue->playStep (&rig.engine)) << "the first step assigns a player and plays";
    ASSERT_NE (cue->getPlayer(), nullptr);
    EXPECT_DOUBLE_EQ (cue->getPlayPosition(), 0.5);

    int frames = 0;
    int blocks = 0;
    bool done = false;

    while (! done && blocks++ < 200)
    {
        const auto& block = rig.renderBlock();

        for (int i = 0; i < block.getNumSamples(); ++i)
            frames += block.getSample (0, i) != 0.0f ? 1 : 0;

        velunor::test::pumpFor (2);   // the end of playback is handled on the message thread
        done = cue->playStep (&rig.engine);
    }

    // The engine does not play the block that reaches the out point.
    EXPECT_GT (frames, 24000 - rig.blockSize);
    EXPECT_LE (frames, 24000);
    EXPECT_TRUE (cue->isActionDone());
    EXPECT_TRUE (cue->playStep (&rig.engine)) << "a late step does not play a finished cue again";
    EXPECT_FALSE (cue->isPlayerActive());

    // Stopping a playing cue stops its player and moves it back to the start.
    cue->resetRunState();
    cue->playStep (&rig.engine);
    rig.render (4);
    cue->stop();
    EXPECT_FALSE (cue->isPlayerActive());
    EXPECT_DOUBLE_EQ (cue->getPlayPosition(), 0.0);

    // No engine and no player: done at once, without sound.
    AudioCue unplayable;
    EXPECT_TRUE (unplayable.playStep (nullptr));
}

TEST (AudioFadeCue, TakesItsTargetsLevelsAndKeepsItsOwnInItsStoredForm)
{
    ManualTick tick;
    auto& list = *tick.manager.addCueList();
    auto* target = new AudioCue();
    list.insertCue (target, -1, false);
    target->getLevelMatrix().setMasterLevel (0.25, false);
    target->getLevelMatrix().setChannelLevel (2, 0.5f, false);

    auto* fade = new AudioFadeCue();
    list.insertCue (fade, -1, false);
    fade->setTargetCueId (target->getUid());
    EXPECT_EQ (fade->getLevelMatrix().getMasterLevel(), 0.25);
    EXPECT_FLOAT_EQ (fade->getLevelMatrix().getChannelLevel (2), 0.5f);
    fade->setFadeAndStop (true);
    fade->setFadeTime (1000);

    juce::ValueTree tree ("VNCue");
    fade->save (tree);
    EXPECT_EQ ((juce::int64) tree["TargetCue"], (juce::int64) (juce::uint32) target->getUid());
    EXPECT_TRUE ((bool) tree["FadeAndStop"]);
    EXPECT_EQ ((double) tree["MasterLevel"], 0.25);
    EXPECT_EQ ((double) tree["ChMaster2"], 0.5);

    AudioFadeCue loaded;
    loaded.load (tree, true);
    EXPECT_EQ (loaded.getTargetCueId(), target->getUid());
    EXPECT_TRUE (loaded.getFadeAndStop());
    EXPECT_EQ (loaded.getFadeTime(), 1000);
    EXPECT_FLOAT_EQ (loaded.getLevelMatrix().getChannelLevel (2), 0.5f);
    EXPECT_EQ (loaded.getDefaultName(), "Fade Audio Cue");

    // A target that is no audio cue gives a fade without effect.
    auto* comment = addCountingCue (list, "9");
    fade->setTargetCueId (comment->getUid());
    fade->start (nullptr);
    EXPECT_TRUE (fade->tickAction (nullptr, nullptr));
}

TEST (AudioStopCue, StopsEveryAudioCueInAGroupAndItsSubgroups)
{
    const auto file = makeAudioFile ({ "stop-me", "wav", 48000.0, 2.0, "square", 0.0, { 0.5 } });
    AudioCueRig rig;
    ManualTick tick;
    auto& list = *tick.manager.addCueList();

    auto* group = addGroup (list, "1");
    auto* nested = addGroup (*group, "1.2");
    auto* outside = new AudioCue();
    auto* inGroup = new AudioCue();
    auto* inNested = new AudioCue();
    list.insertCue (outside, -1, false);
    group->insertCue (inGroup, 0, false);
    nested->insertCue (inNested, -1, false);

    for (auto* cue : { outside, inGroup, inNested })
    {
        cue->setFile (nullptr, file);
        rig.engine.playCue (*cue);
        ASSERT_TRUE (cue->isPlayerActive());
    }

    auto* stop = new AudioStopCue();
    list.insertCue (stop, -1, false);
    group->setName ("Band");
    stop->setTargetCueId (group->getUid());
    EXPECT_EQ (stop->getDefaultName(), "Stop Band");

    list.fireCue (group, false);
    EXPECT_TRUE (group->isActive());
    EXPECT_TRUE (stop->tickAction (&tick.manager, nullptr));

    EXPECT_FALSE (inGroup->isPlayerActive());
    EXPECT_FALSE (inNested->isPlayerActive());
    EXPECT_TRUE (outside->isPlayerActive()) << "only the group's cues";
    EXPECT_FALSE (group->isActive());

    // A single audio cue as the target; a target that is gone does nothing.
    stop->setTargetCueId (outside->getUid());
    stop->tickAction (&tick.manager, nullptr);
    EXPECT_FALSE (outside->isPlayerActive());

    stop->setTargetCueId (12345);
    EXPECT_EQ (stop->getDefaultName(), "Stop Audio Cue");
    EXPECT_TRUE (stop->tickAction (&tick.manager, nullptr));

    juce::ValueTree tree ("VNCue");
    stop->save (tree);
    AudioStopCue loaded;
    loaded.load (tree, false);
    EXPECT_EQ (loaded.getTargetCueId(), 12345);
}

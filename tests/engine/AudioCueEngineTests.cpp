// The audio-cue engine: node 159 with its pool of players, offline and, in the Concurrency
// suite, with an audio thread rendering while the message thread plays, fades and stops cues.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/AudioCueTestFiles.h"
#include "engine/AudioCueTestRig.h"
#include "engine/Router.h"

#include <atomic>
#include <random>
#include <thread>

using velunor::test::AudioCueRig;
using velunor::test::makeAudioFile;
using velunor::test::pumpFor;
using velunor::test::pumpUntil;

// Built without a device, the engine is checked as a plain object first, then as the instance that
// AudioCore hands to its router.
TEST (AudioCueEngine, IsNode159WithSixteenOutputsAndSixteenPlayers)
{
    AudioCueEngine engine (nullptr);

    EXPECT_EQ (engine.getProcessorId(), 159);
    EXPECT_EQ (engine.getName(), "Audio Cues");
    EXPECT_EQ (engine.getColour(), juce::Colour ((juce::uint8) 98, (juce::uint8) 204, (juce::uint8) 202, (juce::uint8) 255));
    EXPECT_EQ (engine.getControllableType(), "AudioCueEngine");
    EXPECT_EQ (engine.getProcessorType(), VnProcessorBase::builtInNode);
    EXPECT_EQ (engine.getParameterName (VnProcessorBase::audioMuteId), "");
    EXPECT_EQ (engine.getParameterText (VnProcessorBase::audioMuteId), "");
    EXPECT_EQ (engine.getTotalNumInputChannels(), 0);
    EXPECT_EQ (engine.getTotalNumOutputChannels(), 16);
    EXPECT_FALSE (engine.hasAudioInput());
    EXPECT_TRUE (engine.hasAudioOutput());
    EXPECT_FALSE (engine.hasMidiInput());
    EXPECT_FALSE (engine.acceptsMidi());
    EXPECT_EQ (engine.getNumPlayers(), 16);
    // Player indices run from 0 to 15 here, so 16 is the first one past the end and gives null
    // rather than a new player.
    EXPECT_EQ (engine.getPlayer (16), nullptr);

    // The audio core shares it with the router as node 159.
    AudioCore core (nullptr);
    auto* node = core.getRouter().getNodeForId (AudioCueEngine::processorId);
    ASSERT_NE (node, nullptr);
    // The pointer comparison shows that the graph renders the core's own engine. An equal id would
    // not rule out a second instance.
    EXPECT_EQ (node->getProcessor(), core.getAudioCueEngine().get());
    EXPECT_EQ (node->getProcessor()->getTotalNumOutputChannels(), 16);
}

TEST (AudioCueEngine, PoolGrowsFromSixteenToSixtyFourAndThe65thCueFindsNone)
{
    // 1/128 each: the 64 cues that play sum to 0.5 on every output.
    const auto file = makeAudioFile ({ "small", "wav", 48000.0, 1.0, "square", 0.0, { 1.0 / 128.0 } });
    ASSERT_TRUE (file.existsAsFile());

    AudioCueRig rig;
    std::vector<std::unique_ptr<AudioCue>> cues;

    for (int i = 0; i < 65; ++i)
    {
        // The cues loop, so none reaches its end and frees a player while the pool is being
        // filled.
        cues.push_back (AudioCueRig::makeCue (file, 0.0, 0.0, true));
        rig.engine.playCue (*cues.back());

        if (i < 64)
        {
            ASSERT_TRUE (cues.back()->isLoadedInPlayer()) << "cue " << i;
            // The pool grows by one player at a time, and only once the existing ones are busy: i
            // = 3 still gives 16, i = 16 gives 17.
            EXPECT_EQ (rig.engine.getNumPlayers(), juce::jmax (16, i + 1)) << "cue " << i;
        }
    }

    // Every player is busy: the 65th has none, and nobody was pushed out for it.
    EXPECT_EQ (rig.engine.getNumPlayers(), 64);
    EXPECT_EQ (cues[64]->getPlayer(), nullptr);
    EXPECT_FALSE (cues[64]->isLoadedInPlayer());
    EXPECT_EQ (rig.engine.getFreePlayer(), nullptr);

    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (cues[(size_t) i]->isPlayerActive()) << "cue " << i;

    const auto out = rig.render (4);

    for (int ch = 0; ch < 16; ++ch)
    {
        // Minimum and maximum must both be 0.5, so a single sample where one cue drops out or
        // plays twice would show.
        const auto range = out.findMinMax (ch, 0, out.getNumSamples());
        EXPECT_NEAR (range.getStart(), 0.5f, 1.0e-5f) << "output " << ch;
        EXPECT_NEAR (range.getEnd(), 0.5f, 1.0e-5f) << "output " << ch;
    }

    EXPECT_EQ (rig.getTotalUnderruns(), 0);

    // Once one stops, its player goes to the next cue.
    cues[10]->getPlayer()->stop();
    // A stopped cue stays linked to its player until another cue needs it. Taking the player
    // clears cue 10's link, and the pool stays at 64.
    rig.engine.playCue (*cues[64]);
    EXPECT_TRUE (cues[64]->isLoadedInPlayer());
    EXPECT_FALSE (cues[10]->isLoadedInPlayer());
    EXPECT_EQ (cues[10]->getPlayer(), nullptr);
    EXPECT_EQ (rig.engine.getNumPlayers(), 64);
}

TEST (AudioCueEngine, StopOthersAndStopAllCues)
{
    const auto file = makeAudioFile ({ "quarter", "wav", 48000.0, 1.0, "square", 0.0, { 0.25 } });

    AudioCueRig rig;
    auto a = AudioCueRig::makeCue (file, 0.0, 0.0, true);
    auto b = AudioCueRig::makeCue (file, 0.0, 0.0, true);
    auto c = AudioCueRig::makeCue (file, 0.0, 0.0, true);
    c->setStopOthers (true);

    rig.engine.playCue (*a);
    rig.engine.playCue (*b);
    EXPECT_NEAR (rig.renderBlock().getSample (0, 0), 0.5f, 1.0e-6f);

    // c stops a and b, which keep their players (and files) for their next start.
    rig.engine.playCue (*c);
    EXPECT_FALSE (a->isPlayerActive());
    EXPECT_FALSE (b->isPlayerActive());
    EXPECT_TRUE (a->isActionDone());
    EXPECT_TRUE (a->isLoadedInPlayer());
    EXPECT_TRUE (c->isPlayerActive());
    EXPECT_NEAR (rig.renderBlock().getSample (0, 0), 0.25f, 1.0e-6f);

    // The stop-others flag acts when its own cue is started. Starting a, which has no such flag,
    // leaves c playing, hence 0.25 + 0.25.
    rig.engine.playCue (*a);
    EXPECT_NEAR (rig.renderBlock().getSample (0, 0), 0.5f, 1.0e-6f);

    rig.engine.stopAllCues();

    for (auto* cue : { a.get(), b.get(), c.get() })
    {
        EXPECT_FALSE (cue->isPlayerActive());
        EXPECT_TRUE (cue->isActionDone());
    }

    EXPECT_EQ (rig.renderBlock().getMagnitude (0, rig.blockSize), 0.0f);
    EXPECT_EQ (rig.getTotalUnderruns(), 0);
}

//==============================================================================
TEST (AudioCueEngineConcurrency, MessageThreadPlaysFadesAndStopsCuesWhileTheAudioThreadRenders)
{
    const juce::File files[] {
        makeAudioFile ({ "mono", "wav", 48000.0, 0.3, "sine", 440.0, { 0.1 } }),
        makeAudioFile ({ "stereo", "flac", 44100.0, 0.3, "sine", 660.0, { 0.1, 0.05 } }),
    };

    for (auto& f : files)
        ASSERT_TRUE (f.existsAsFile());

    AudioCueEngine engine (nullptr);
    // The engine is prepared before the thread exists, so processBlock never runs ahead of it.
    engine.prepareToPlay (48000.0, 128);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> violations { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (16, 128);
        juce::MidiBuffer midi;

        while (running.load())
        {
            {
                // The guard lives in an inner scope so that it covers the rendering but not the
                // sleep below. Violations are summed up and judged after the thread has ended.
                velunor::test::RealtimeGuard guard (velunor::test::RealtimeGuard::OnViolation::countOnly);
                engine.processBlock (buffer, midi);
                violations += guard.getViolationCount();
            }

            ++blocks;
            // A block of 128 samples lasts about 2.7 ms at 48 kHz, so a pause of 0.2 ms makes
            // blocks come much faster than on a device and meet more of the message thread's
            // changes.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The fixed seed repeats the same numbers in each run, but thread timing still decides which
    // cues have a player, and so what the numbers are used for.
    std::mt19937 random (1234);
    // Gives 0 to n - 1. n must not be 0, which is why the loop below checks for an empty list
    // first.
    const auto pick = [&random] (size_t n) { return (size_t) (random() % n); };
    std::vector<std::unique_ptr<AudioCue>> cues;
    std::vector<AudioCueLevelMatrix::Ptr> fadeTargets;

    // The pool grows to 64 while the audio thread walks it.
    for (int i = 0; i < 64; ++i)
    {
        cues.push_back (AudioCueRig::makeCue (files[pick (2)], 0.0, 0.0, true));
        engine.playCue (*cues.back());
        pumpFor (1);
    }

    EXPECT_EQ (engine.getNumPlayers(), 64);

    for (int round = 0; round < 400; ++round)
    {
        // Tops the list up to 70 cues, more than the 64 players, so some cues find no player.
        if (cues.size() < 70)
        {
            cues.push_back (AudioCueRig::makeCue (files[pick (2)], 0.01 * (double) pick (5), 0.0, pick (2) == 0));
            engine.playCue (*cues.back());
        }

        if (! cues.empty())
        {
            auto& cue = *cues[pick (cues.size())];

            // A cue may have no player, and the player must still name this cue before it is given
            // a command.
            if (auto* player = cue.getPlayer(); player != nullptr && player->getCue() == &cue)
            {
                switch (pick (7))
                {
                    case 0:
                        fadeTargets.push_back (new AudioCueLevelMatrix());
                        fadeTargets.back()->setMasterLevel (0.5, false);
                        player->startFade (fadeTargets.back());
                        break;
                    // Progress runs from 0 to 1.29, so it also overshoots the end of a fade, and
                    // may be set when no fade was started.
                    case 1:  player->setFadeProgress ((float) pick (130) / 100.0f); break;
                    case 2:  player->pause(); break;
                    case 3:  engine.playCue (cue); break;
                    case 4:  player->setPosition (0.01 * (double) pick (20)); break;
                    case 5:  cue.setLooping (! cue.isLooping()); break;
                    default: player->stop(); break;
                }
            }

            // Levels are edited whether or not the cue has a player, possibly while the audio
            // thread is reading them.
            cue.getLevelMatrix().setChannelLevel ((int) pick (16), (float) pick (100) / 100.0f, false);
        }

        if (round % 25 == 24)
        {
            // Cues and fade targets deleted while their players may still use their levels.
            cues.erase (cues.begin(), cues.begin() + (long) juce::jmin ((size_t) 10, cues.size()));
            fadeTargets.clear();
        }

        // Rounds 99, 199, 299 and 399 also delete cues just above, so this stop comes right after
        // a deletion.
        if (round % 100 == 99)
            engine.stopAllCues();

        pumpFor (1);
    }

    cues.clear();
    const auto target = blocks.load() + 20;
    // This is an EXPECT because a failing ASSERT would return before the join, and destroying a
    // joinable std::thread ends the whole program.
    EXPECT_TRUE (pumpUntil ([&] { return blocks.load() >= target; }));

    running.store (false);
    // The join must come before the engine and the atomics go out of scope, since the thread uses
    // them by reference. It also makes the counts below final.
    audioThread.join();

    EXPECT_EQ (violations.load(), 0u);
    EXPECT_GT (blocks.load(), 0);
}

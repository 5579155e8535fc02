// The players of the audio-cue engine, rendered offline: files made with sox and lame, the
// engine's processBlock called directly under the real-time guard.
#include <gtest/gtest.h>

#include "engine/AudioCueTestFiles.h"
#include "engine/AudioCueTestRig.h"
#include "rig/ChangeCounter.h"

using velunor::test::AudioCueRig;
using velunor::test::AudioFileRecipe;
using velunor::test::ChangeCounter;
using velunor::test::makeAudioFile;
using velunor::test::pumpUntil;
using velunor::test::readAudioFile;

namespace
{
    /** A 2 s stereo sine at 997 Hz (0.5 left, 0.25 right): every sample differs from its
        neighbours, so a block taken from the wrong place shows. */
    juce::File makeToneFile()
    {
        return makeAudioFile ({ "tone", "wav", 48000.0, 2.0, "sine", 997.0, { 0.5, 0.25 } });
    }

    /** The block of the file's samples at frame, or the first mismatch as a text. */
    juce::String compareWithFile (const juce::AudioBuffer<float>& rendered, int renderedStart,
                                  const juce::AudioBuffer<float>& file, int fileFrame, int numSamples)
    {
        for (int ch = 0; ch < AudioCueEngine::numOutputs; ++ch)
        {
            const auto fileChannel = ch % file.getNumChannels();

            for (int i = 0; i < numSamples; ++i)
            {
                const auto expected = file.getSample (fileChannel, fileFrame + i);
                const auto actual = rendered.getSample (ch, renderedStart + i);

                if (expected != actual)
                    return "channel " + juce::String (ch) + " sample " + juce::String (i) + ": expected file frame "
                           + juce::String (fileFrame + i) + " = " + juce::String (expected) + ", got " + juce::String (actual);
            }
        }

        return {};
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer, int start, int num)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (buffer.getMagnitude (ch, start, num) != 0.0f)
                return false;

        return true;
    }
}

//==============================================================================
TEST (AudioCuePlayer, MapsFileChannelsOntoTheSixteenOutputsThroughTheLevels)
{
    // Constant levels per file channel make the mapping visible: output c plays file channel
    // c modulo the file's channel count, times master × the level of c.
    struct Case { const char* name; std::vector<double> fileLevels; };

    for (const auto& c : { Case { "mono", { 0.5 } },
                           Case { "stereo", { 0.5, 0.25 } },
                           Case { "three", { 0.5, 0.25, 0.125 } } })
    {
        SCOPED_TRACE (c.name);
        const auto file = makeAudioFile ({ c.name, "wav", 48000.0, 1.0, "square", 0.0, c.fileLevels });
        ASSERT_TRUE (file.existsAsFile());

        AudioCueRig rig;
        auto cue = AudioCueRig::makeCue (file);
        cue->getLevelMatrix().setMasterLevel (0.5, false);

        for (int ch = 0; ch < 16; ++ch)
            cue->getLevelMatrix().setChannelLevel (ch, (float) (ch + 1) / 16.0f, false);

        rig.engine.playCue (*cue);
        ASSERT_TRUE (cue->isLoadedInPlayer());
        EXPECT_EQ (cue->getNumChannels(), (int) c.fileLevels.size());

        const auto out = rig.render (4);

        for (int ch = 0; ch < 16; ++ch)
        {
            const auto expected = c.fileLevels[(size_t) ch % c.fileLevels.size()] * 0.5 * (ch + 1) / 16.0;
            const auto range = out.findMinMax (ch, 0, out.getNumSamples());
            EXPECT_NEAR (range.getStart(), expected, 1.0e-6) << "output " << ch;
            EXPECT_NEAR (range.getEnd(), expected, 1.0e-6) << "output " << ch;
        }

        EXPECT_EQ (rig.getTotalUnderruns(), 0);
    }
}

TEST (AudioCuePlayer, PlaysWavAiffFlacAndMp3AtTheDeviceRate)
{
    // A 1 kHz sine, 0.5 on the left and 0.25 on the right (mono: 0.5), played from 0.25 s
    // (past an MP3's encoder delay) into an engine at 48 kHz: every output has the file
    // channel's level and the tone's pitch, files at other rates included.
    struct Case { const char* format; double rate; int channels; double toleranceDb; };

    for (const auto& c : { Case { "wav", 48000.0, 2, 0.05 },  Case { "wav", 44100.0, 2, 0.1 },
                           Case { "aiff", 48000.0, 1, 0.05 }, Case { "aiff", 96000.0, 2, 0.1 },
                           Case { "flac", 48000.0, 2, 0.05 }, Case { "flac", 44100.0, 1, 0.1 },
                           Case { "mp3", 48000.0, 2, 0.5 },   Case { "mp3", 44100.0, 1, 0.5 } })
    {
        const auto name = juce::String (c.format) + "-" + juce::String ((int) c.rate) + "-" + juce::String (c.channels);
        SCOPED_TRACE (name);

        const std::vector<double> levels = c.channels == 1 ? std::vector<double> { 0.5 } : std::vector<double> { 0.5, 0.25 };
        const auto file = makeAudioFile ({ name, c.format, c.rate, 1.5, "sine", 1000.0, levels });
        ASSERT_TRUE (file.existsAsFile());

        AudioCueRig rig;
        auto cue = AudioCueRig::makeCue (file, 0.25);
        rig.engine.playCue (*cue);
        ASSERT_TRUE (cue->isLoadedInPlayer());
        EXPECT_NEAR (cue->getPlayer()->getLengthInSeconds(), 1.5, 0.06);

        const auto out = rig.render (48);   // 0.512 s

        for (int ch = 0; ch < 4; ++ch)
        {
            const auto expectedRms = levels[(size_t) ch % levels.size()] / std::sqrt (2.0);
            const auto measured = velunor::test::rms (out, ch, 1024, out.getNumSamples() - 2048);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (measured / expectedRms), 0.0, c.toleranceDb) << "output " << ch;
            EXPECT_NEAR (velunor::test::frequencyOf (out, ch, 0, out.getNumSamples(), rig.sampleRate), 1000.0, 2.0) << "output " << ch;
        }

        EXPECT_EQ (rig.getTotalUnderruns(), 0);
        EXPECT_TRUE (cue->getPlayer()->isPlaying());
    }
}

TEST (AudioCuePlayer, PlaysSampleExactFromTheInPointAndStopsAtTheOutPointWithAChangeMessage)
{
    const auto file = makeToneFile();
    const auto samples = readAudioFile (file);
    ASSERT_EQ (samples.getNumSamples(), 96000);

    // An out point before the end keeps the file loaded for the next start; running to the end
    // of the file gives the player back to the pool.
    struct Case { double outPoint; bool playerKept; };

    for (const auto& c : { Case { 1.0, true }, Case { 0.0, false } })
    {
        SCOPED_TRACE (c.outPoint);
        AudioCueRig rig;
        auto cue = AudioCueRig::makeCue (file, 0.5, c.outPoint);
        ChangeCounter changes (*cue);

        // Given a player, the cue is read ahead from its in point, and starts from there at once.
        ASSERT_TRUE (rig.engine.assignPlayer (*cue));
        auto* player = cue->getPlayer();
        ASSERT_TRUE (pumpUntil ([&] { return player->getNumBufferedSamples() >= 4 * rig.blockSize; }));
        rig.engine.playCue (*cue);
        EXPECT_GE (player->getNumBufferedSamples(), 4 * rig.blockSize);
        ASSERT_TRUE (player->isPlaying());
        EXPECT_FALSE (cue->isActionDone());
        ASSERT_TRUE (pumpUntil ([&] { return changes.count > 0; }));   // the start's message
        const auto changesWhilePlaying = changes.count;

        const auto inFrame = 24000;
        const auto outFrame = c.outPoint > 0.0 ? (int) (c.outPoint * 48000.0) : 96000;
        const auto audibleBlocks = (outFrame - inFrame - 1) / rig.blockSize;   // blocks that end before the out point

        const auto out = rig.render (audibleBlocks + 2);

        for (int b = 0; b < audibleBlocks; ++b)
            ASSERT_EQ (compareWithFile (out, b * rig.blockSize, samples, inFrame + b * rig.blockSize, rig.blockSize), "") << "block " << b;

        // The block that reaches the out point is not heard, nor anything after it.
        EXPECT_TRUE (isSilent (out, audibleBlocks * rig.blockSize, 2 * rig.blockSize));

        ASSERT_TRUE (pumpUntil ([&] { return ! player->isPlaying() && changes.count > changesWhilePlaying; }));
        EXPECT_TRUE (cue->isActionDone());
        EXPECT_EQ (rig.getTotalUnderruns(), 0);
        EXPECT_EQ (player->isLoaded(), c.playerKept);
        EXPECT_EQ (cue->isLoadedInPlayer(), c.playerKept);
        EXPECT_EQ (player->getCue() == cue.get(), c.playerKept);
        EXPECT_EQ (cue->getPlayer() == player, c.playerKept);

        // Played again: from the in point, at once.
        rig.engine.playCue (*cue);
        ASSERT_TRUE (cue->isLoadedInPlayer());
        EXPECT_FALSE (cue->isActionDone());
        const auto again = rig.render (2);
        EXPECT_EQ (compareWithFile (again, 0, samples, inFrame, 2 * rig.blockSize), "");
    }
}

TEST (AudioCuePlayer, LoopsBetweenInAndOutPointWithOneSilentBlockAtEachJump)
{
    const auto file = makeToneFile();
    const auto samples = readAudioFile (file);

    AudioCueRig rig;
    auto cue = AudioCueRig::makeCue (file, 0.25, 0.5, true);
    rig.engine.playCue (*cue);
    ASSERT_TRUE (cue->isLoadedInPlayer());

    // From 12000 to 24000 at 512 per block: 23 blocks heard, the 24th (which reaches the out
    // point) silent, then again from the in point; four times round.
    constexpr int inFrame = 12000, outFrame = 24000, numBlocks = 4 * 24 + 3;
    const auto out = rig.render (numBlocks);

    int position = inFrame, jumps = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (position + rig.blockSize >= outFrame)
        {
            EXPECT_TRUE (isSilent (out, b * rig.blockSize, rig.blockSize)) << "block " << b;
            position = inFrame;
            ++jumps;
            continue;
        }

        ASSERT_EQ (compareWithFile (out, b * rig.blockSize, samples, position, rig.blockSize), "") << "block " << b;
        position += rig.blockSize;
    }

    EXPECT_EQ (jumps, 4);
    EXPECT_EQ (rig.getTotalUnderruns(), 0);
    EXPECT_TRUE (cue->getPlayer()->isPlaying());
    EXPECT_FALSE (cue->isActionDone());
}

TEST (AudioCuePlayer, APausedPlayerKeepsItsPositionAndIsNotTakenForAnotherCue)
{
    const auto tone = makeToneFile();
    const auto samples = readAudioFile (tone);
    const auto constant = makeAudioFile ({ "constant", "wav", 48000.0, 1.0, "square", 0.0, { 0.5 } });

    AudioCueRig rig;
    auto cue = AudioCueRig::makeCue (tone);
    rig.engine.playCue (*cue);
    auto* player = cue->getPlayer();
    ASSERT_NE (player, nullptr);

    const auto before = rig.render (10);
    EXPECT_EQ (compareWithFile (before, 0, samples, 0, 10 * rig.blockSize), "");

    player->pause();
    EXPECT_TRUE (player->isPaused());
    EXPECT_TRUE (player->isPlaying());
    EXPECT_TRUE (isSilent (rig.render (3), 0, 3 * rig.blockSize));

    // Every other player of the pool busy with a silent looping cue: a new cue gets a new
    // player, not the paused one.
    std::vector<std::unique_ptr<AudioCue>> others;

    for (int i = 1; i < AudioCueEngine::initialNumPlayers; ++i)
    {
        others.push_back (AudioCueRig::makeCue (constant, 0.0, 0.0, true));
        others.back()->getLevelMatrix().setMasterLevel (0.0, false);
        rig.engine.playCue (*others.back());
    }

    auto extra = AudioCueRig::makeCue (tone);
    ASSERT_TRUE (rig.engine.assignPlayer (*extra));
    EXPECT_NE (extra->getPlayer(), player);
    EXPECT_EQ (rig.engine.getNumPlayers(), AudioCueEngine::initialNumPlayers + 1);
    EXPECT_TRUE (player->isPaused());
    EXPECT_TRUE (cue->isLoadedInPlayer());

    // Resumed where it paused.
    rig.engine.playCue (*cue);
    EXPECT_FALSE (player->isPaused());
    const auto after = rig.render (4);
    EXPECT_EQ (compareWithFile (after, 0, samples, 10 * rig.blockSize, 4 * rig.blockSize), "");
    EXPECT_EQ (rig.getTotalUnderruns(), 0);
}

TEST (AudioCuePlayer, ASecondFadeStartsFromTheLevelsHeardAtThatMoment)
{
    const auto file = makeAudioFile ({ "one", "wav", 48000.0, 1.0, "square", 0.0, { 1.0 } });

    AudioCueRig rig;
    auto cue = AudioCueRig::makeCue (file, 0.0, 0.0, true);
    cue->getLevelMatrix().setChannelLevel (1, 0.5f, false);
    rig.engine.playCue (*cue);
    auto* player = cue->getPlayer();
    ASSERT_NE (player, nullptr);

    AudioCueLevelMatrix::Ptr silence (new AudioCueLevelMatrix());
    silence->setMasterLevel (0.0, false);
    AudioCueLevelMatrix::Ptr target (new AudioCueLevelMatrix());
    target->setChannelLevel (0, 0.8f, false);
    target->setChannelLevel (1, 0.2f, false);

    // Output 0 starts at 1.0 and output 1 at 0.5 (the file is a constant 1.0).
    struct Step { const char* what; std::function<void()> action; float out0, out1; };
    const auto full = 1.0f;
    const auto level = [&] (float start, float end, float x) { return start * (1.0f - x) + end * x; };
    const auto heard0 = level (full, 0.0f, 0.4f), heard1 = level (0.5f, 0.0f, 0.4f);

    const std::vector<Step> steps {
        { "before any fade",            [] {},                                                  1.0f, 0.5f },
        { "first fade at 0.4",          [&] { player->startFade (silence); player->setFadeProgress (0.4f); }, heard0, heard1 },
        { "second fade starts",         [&] { player->startFade (target); },                    heard0, heard1 },
        { "second fade at 0.5",         [&] { player->setFadeProgress (0.5f); },                level (heard0, 0.8f, 0.5f), level (heard1, 0.2f, 0.5f) },
        { "overshoot used for a block", [&] { player->setFadeProgress (1.25f); },               level (heard0, 0.8f, 1.25f), level (heard1, 0.2f, 1.25f) },
        { "then the target is in effect", [&] { player->setFadeProgress (3.0f); },              0.8f, 0.2f },
        { "and follows its edits",      [&] { target->setMasterLevel (0.5, false); },           0.4f, 0.1f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        const auto& out = rig.renderBlock();
        EXPECT_NEAR (out.getSample (0, 0), step.out0, 1.0e-5f);
        EXPECT_NEAR (out.getSample (0, rig.blockSize - 1), step.out0, 1.0e-5f);
        EXPECT_NEAR (out.getSample (1, 0), step.out1, 1.0e-5f);
    }

    // The target set goes (its fade cue deleted) while in effect: the player keeps playing
    // with its last levels and releases it later on the message thread.
    target = nullptr;
    EXPECT_NEAR (rig.renderBlock().getSample (0, 0), 0.4f, 1.0e-5f);
}

TEST (AudioCuePlayer, AMissingOrUnreadableFileLeavesTheCueSilent)
{
    const auto folder = velunor::test::TestEnvironment::getScratchFolder();
    folder.createDirectory();
    const auto good = makeAudioFile ({ "good", "wav", 48000.0, 1.0, "square", 0.0, { 0.5 } });

    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF this is not audio at all");
    const auto text = folder.getChildFile ("notes.mp3");
    text.replaceWithText ("neither is this");
    const auto empty = folder.getChildFile ("empty.flac");
    empty.create();
    const auto unknown = folder.getChildFile ("tone.xyz");
    ASSERT_TRUE (good.copyFileTo (unknown));

    for (const auto& file : { folder.getChildFile ("missing.wav"), garbage, text, empty, unknown })
    {
        SCOPED_TRACE (file.getFileName());
        AudioCueRig rig;

        // A player that held a readable file before must not go on playing it for this cue.
        auto first = AudioCueRig::makeCue (good);
        ASSERT_TRUE (rig.engine.assignPlayer (*first));
        auto* player = first->getPlayer();
        ASSERT_TRUE (player->isLoaded());

        auto cue = AudioCueRig::makeCue (file);
        cue->setPlayer (player);
        EXPECT_EQ (first->getPlayer(), nullptr);
        EXPECT_FALSE (player->isLoaded());
        EXPECT_EQ (player->getLengthInSeconds(), 0.0);

        rig.engine.playCue (*cue);
        EXPECT_FALSE (cue->isLoadedInPlayer());
        EXPECT_FALSE (player->isPlaying());
        EXPECT_TRUE (isSilent (rig.render (2), 0, 2 * rig.blockSize));
        EXPECT_EQ (cue->getOutPoint(), 0.0);
    }
}

// Damaged and hostile audio files through the one way in (AudioFileReader) and the players of the
// audio-cue engine, rendered offline under the real-time guard: each is refused with a message
// that names it, or read for the length it really holds, played to that end and ended. The same
// table runs under AddressSanitizer (asan.AudioCueDamagedFiles).
#include <gtest/gtest.h>

#include "engine/AudioCueTestRig.h"
#include "engine/AudioFileReader.h"
#include "engine/DamagedAudioFiles.h"

using namespace velunor::test;

namespace
{
    /** The first sample that is not a finite number, as a text; empty when there is none. */
    juce::String firstNotFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return "channel " + juce::String (ch) + " sample " + juce::String (i);

        return {};
    }
}

TEST (AudioCueDamagedFiles, EachIsRefusedWithAMessageOrReadForTheLengthItHolds)
{
    const auto files = makeDamagedAudioFiles();
    ASSERT_FALSE (files.empty()) << "sox or lame failed";

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.name);
        auto opened = AudioFileReader::open (f.file);

        if (f.refused)
        {
            EXPECT_EQ (opened.reader, nullptr);
            EXPECT_TRUE (opened.error.startsWith ("The audio file " + f.file.getFullPathName().quoted() + " cannot be played: ")) << opened.error;
            continue;
        }

        ASSERT_NE (opened.reader, nullptr) << opened.error;
        auto& reader = *opened.reader;
        const auto seconds = (double) reader.lengthInSamples / reader.sampleRate;
        EXPECT_GE (seconds, f.minSeconds - 1.0e-9);
        EXPECT_LE (seconds, f.maxSeconds + 1.0e-9);

        // Every frame it claims reads as numbers, and so do frames past the end (silence).
        juce::AudioBuffer<float> all ((int) reader.numChannels, (int) reader.lengthInSamples + 1000);
        all.clear();
        EXPECT_TRUE (reader.read (&all, 0, all.getNumSamples(), 0, true, true));
        EXPECT_EQ (firstNotFinite (all), juce::String());
        EXPECT_EQ (all.getMagnitude (0, (int) reader.lengthInSamples, 1000), 0.0f);
    }
}

TEST (AudioCueDamagedFiles, GoOnEachPlaysItToTheEndItReallyHasOrLeavesTheCueSilentWithTheReason)
{
    const auto files = makeDamagedAudioFiles();
    ASSERT_FALSE (files.empty()) << "sox or lame failed";

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.name);
        AudioCueRig rig;
        auto cue = AudioCueRig::makeCue (f.file);

        // As the cue's action does on GO: a player, then play.
        EXPECT_EQ (cue->playStep (&rig.engine), f.refused) << "done at once only when nothing plays";
        auto* player = cue->getPlayer();
        ASSERT_NE (player, nullptr);

        if (f.refused)
        {
            EXPECT_FALSE (cue->isLoadedInPlayer());
            EXPECT_FALSE (player->isPlaying());
            EXPECT_EQ (cue->getFileError(), player->getLoadError());
            EXPECT_TRUE (cue->getFileError().contains (f.file.getFullPathName())) << cue->getFileError();
            EXPECT_EQ (rig.render (2).getMagnitude (0, 2 * rig.blockSize), 0.0f);
            EXPECT_EQ (cue->getOutPoint(), 0.0);
            continue;
        }

        ASSERT_TRUE (cue->isLoadedInPlayer()) << cue->getFileError();
        EXPECT_TRUE (cue->getFileError().isEmpty());
        const auto length = player->getLengthInSeconds();
        EXPECT_GE (length, f.minSeconds - 1.0e-9);
        EXPECT_LE (length, f.maxSeconds + 1.0e-9);
        EXPECT_NEAR (cue->getOutPoint(), length, 1.0e-9) << "the out point is the file's real end";

        // Played to that end (a few blocks more), then ended by itself: nothing it held reaches
        // the outputs as anything but a number.
        const auto numBlocks = (int) std::ceil (length * rig.sampleRate / rig.blockSize) + 4;
        const auto out = rig.render (numBlocks);
        EXPECT_EQ (firstNotFinite (out), juce::String());
        EXPECT_TRUE (pumpUntil ([&] { return ! player->isPlaying(); })) << "still playing after the file's end";
        EXPECT_TRUE (cue->playStep (&rig.engine)) << "the cue's action is done";
        EXPECT_EQ (rig.getTotalUnderruns(), 0);
    }
}

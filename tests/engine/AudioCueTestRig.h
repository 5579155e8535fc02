#pragma once

// Offline rendering of the audio-cue engine outside any graph: blocks are rendered by calling
// processBlock directly, each inside a RealtimeGuard, after the streaming thread has filled the
// read-ahead of every playing player.
#include <gtest/gtest.h>

#include "cues/AudioCue.h"
#include "engine/AudioCueEngine.h"
#include "engine/AudioCuePlayer.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"

#include <cmath>
#include <memory>

namespace velunor::test
{
    struct AudioCueRig
    {
        explicit AudioCueRig (double rate = 48000.0, int samplesPerBlock = 512)
            : sampleRate (rate), blockSize (samplesPerBlock)
        {
            engine.prepareToPlay (sampleRate, blockSize);
            block.setSize (AudioCueEngine::numOutputs, blockSize);
        }

        /** A cue on the file (no player yet). */
        static std::unique_ptr<AudioCue> makeCue (const juce::File& file, double inPoint = 0.0, double outPoint = 0.0, bool loop = false)
        {
            auto cue = std::make_unique<AudioCue>();
            cue->setFile (nullptr, file);
            cue->setOutPoint (outPoint);
            cue->setInPoint (inPoint);
            cue->setLooping (loop);
            return cue;
        }

        /** Every playing player has the audio of its next block ready, or the rest of its
            file. */
        bool readAheadReady() const
        {
            for (int i = 0; i < engine.getNumPlayers(); ++i)
            {
                auto& player = *engine.getPlayer (i);

                if (! player.isLoaded() || ! player.isPlaying() || player.isPaused())
                    continue;

                const auto buffered = player.getNumBufferedSamples();

                if (buffered >= blockSize)
                    continue;

                const auto left = (int) std::floor ((player.getLengthInSeconds() - player.getCurrentPosition()) * sampleRate);

                if (left <= 0 || (buffered > 0 && buffered >= left - 2))
                    continue;

                return false;
            }

            return true;
        }

        bool waitForReadAhead()   { return pumpUntil ([this] { return readAheadReady(); }, 10000); }

        /** One block, rendered under the real-time guard once the read-ahead is ready. */
        const juce::AudioBuffer<float>& renderBlock()
        {
            EXPECT_TRUE (waitForReadAhead());

            {
                RealtimeGuard guard;
                engine.processBlock (block, midi);
            }

            return block;
        }

        /** numBlocks blocks one after the other, in one buffer of the engine's 16 channels. */
        juce::AudioBuffer<float> render (int numBlocks)
        {
            juce::AudioBuffer<float> out (AudioCueEngine::numOutputs, numBlocks * blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                renderBlock();

                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
            }

            return out;
        }

        int getTotalUnderruns() const
        {
            int total = 0;

            for (int i = 0; i < engine.getNumPlayers(); ++i)
                total += engine.getPlayer (i)->getNumUnderruns();

            return total;
        }

        double sampleRate;
        int blockSize;
        AudioCueEngine engine { nullptr };
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
    };

    /** Root mean square of a channel's samples in [start, start + num). */
    inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int num)
    {
        return (double) buffer.getRMSLevel (channel, start, num);
    }

    /** Rising zero crossings per second of a channel's samples in [start, start + num). */
    inline double frequencyOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int num, double sampleRate)
    {
        const auto* data = buffer.getReadPointer (channel, start);
        int first = -1, last = -1, crossings = 0;

        for (int i = 1; i < num; ++i)
        {
            if (data[i - 1] < 0.0f && data[i] >= 0.0f)
            {
                if (first < 0)
                    first = i;
                else
                    ++crossings;

                last = i;
            }
        }

        return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
    }
}

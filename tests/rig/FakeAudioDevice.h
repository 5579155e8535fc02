/*
 * Answers JUCE's questions about an audio device from four values fixed at construction, with no
 * hardware behind it. It reports itself open and playing from the start, and open, close, start
 * and stop change nothing. The callback given to start is ignored, so audio blocks run only when
 * the test calls the callback itself.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace velunor::test
{
    /** A device that only describes itself (channels, rate, block size), so that a device
        callback can be prepared for it; the test then runs the callback's blocks by hand. */
    class FakeAudioDevice final : public juce::AudioIODevice
    {
    public:
        FakeAudioDevice (int numInputs, int numOutputs, double rate, int block)
            : juce::AudioIODevice ("Fake", "Fake"), ins (numInputs), outs (numOutputs), sampleRate (rate), blockSize (block) {}

        juce::StringArray getOutputChannelNames() override   { return names (outs); }
        juce::StringArray getInputChannelNames() override    { return names (ins); }
        /* The single rate and block size on offer are also the current ones, so the answers agree
           with each other. */
        juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override  { return { blockSize }; }
        int getDefaultBufferSize() override                  { return blockSize; }
        /* An empty string means success to JUCE. */
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override                               { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override                            { return true; }
        juce::String getLastError() override                 { return {}; }
        int getCurrentBufferSizeSamples() override           { return blockSize; }
        double getCurrentSampleRate() override               { return sampleRate; }
        int getCurrentBitDepth() override                    { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return bits (outs); }
        juce::BigInteger getActiveInputChannels() const override  { return bits (ins); }
        int getOutputLatencyInSamples() override             { return 0; }
        int getInputLatencyInSamples() override              { return 0; }

    private:
        /* Names count from 1: n = 2 gives "Channel 1" and "Channel 2"; n = 0 gives an empty list. */
        static juce::StringArray names (int n)
        {
            juce::StringArray result;
            for (int i = 0; i < n; ++i)
                result.add ("Channel " + juce::String (i + 1));
            return result;
        }

        /* Marks the first n channels active, from bit 0 up: n = 2 sets bits 0 and 1, the value 3.
           With n = 0 no bit is set. */
        static juce::BigInteger bits (int n)
        {
            juce::BigInteger result;
            if (n > 0)
                result.setRange (0, n, true);
            return result;
        }

        int ins, outs;
        double sampleRate;
        int blockSize;
    };
}

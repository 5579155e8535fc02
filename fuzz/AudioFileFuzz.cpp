// The one way in for audio files: any bytes, taken for a file of any of the program's audio
// extensions (the first byte chooses which), end in a reason or in a reader whose rate, channels
// and length are within the program's limits, whose every frame read is a number, and which reads
// silence past its end.
#include "engine/AudioFileReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
    bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    static const char* const names[] = { "f.wav", "f.aiff", "f.flac", "f.ogg", "f.mp3", "f.bwf", "f.aif", "f.txt" };
    const auto* name = names[data[0] % 8];
    auto stream = std::make_unique<juce::MemoryInputStream> (data + 1, size - 1, false);
    auto opened = AudioFileReader::open (std::move (stream), name);

    if (opened.reader == nullptr)
    {
        if (opened.error.isEmpty())
            __builtin_trap();

        return 0;
    }

    auto& reader = *opened.reader;

    if (! opened.error.isEmpty()
         || ! (reader.sampleRate >= AudioFileReader::minSampleRate && reader.sampleRate <= AudioFileReader::maxSampleRate)
         || reader.numChannels < 1 || reader.numChannels > (unsigned int) AudioFileReader::maxChannels
         || reader.lengthInSamples < 1 || (double) reader.lengthInSamples > AudioFileReader::maxSeconds * reader.sampleRate + 1.0)
        __builtin_trap();

    // The start (at most 64k frames, in the blocks a player asks for), the end and past it; as
    // many channels as a player reads (16 at most).
    constexpr int blockSize = 4096;
    const auto channels = (int) juce::jmin (16u, reader.numChannels);
    juce::AudioBuffer<float> block (channels, blockSize);
    const auto head = juce::jmin (reader.lengthInSamples, (juce::int64) 65536);

    for (juce::int64 start = 0; start < head; start += blockSize)
    {
        block.clear();

        if (! reader.read (&block, 0, blockSize, start, true, true) || ! allFinite (block, blockSize))
            __builtin_trap();
    }

    block.clear();

    if (! reader.read (&block, 0, blockSize, reader.lengthInSamples - 100, true, true) || ! allFinite (block, blockSize))
        __builtin_trap();

    for (int ch = 0; ch < channels; ++ch)
        if (block.getMagnitude (ch, 100, blockSize - 100) != 0.0f)
            __builtin_trap();

    return 0;
}

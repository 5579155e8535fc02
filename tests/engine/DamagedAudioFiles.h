#pragma once

// Damaged and hostile audio files, made at run time in the test's scratch folder from files sox
// and lame make (AudioCueTestFiles.h) and from headers written here byte by byte: cut short in
// the header and in the audio, headers that claim 2^31 frames, a rate of 0, 0 bits, 65 535
// channels, samples that are no numbers, a FIFO and links. Each comes with what the program is
// to make of it: refused, or played for the length the file really holds.
#include "engine/AudioCueTestFiles.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velunor::test
{
    struct DamagedAudioFile
    {
        juce::String name;
        juce::File file;
        bool refused = true;
        double minSeconds = 0.0, maxSeconds = 0.0;   // when played: the length read
    };

    namespace damaged
    {
        inline void writeLE (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.writeByte ((char) ((value >> (8 * i)) & 0xff));
        }

        inline void writeBE (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
        {
            for (int i = bytes; --i >= 0;)
                out.writeByte ((char) ((value >> (8 * i)) & 0xff));
        }

        /** A canonical WAV: its header as given (whatever the numbers), then the data bytes. */
        inline juce::File writeWav (const juce::String& name, int formatTag, juce::uint32 channels, juce::uint32 rate,
                                    juce::uint32 bits, juce::uint32 claimedDataBytes, const juce::MemoryBlock& data)
        {
            juce::MemoryOutputStream out;
            const auto blockAlign = channels * bits / 8;
            out.write ("RIFF", 4);
            writeLE (out, 36 + claimedDataBytes, 4);
            out.write ("WAVEfmt ", 8);
            writeLE (out, 16, 4);
            writeLE (out, (juce::uint32) formatTag, 2);
            writeLE (out, channels, 2);
            writeLE (out, rate, 4);
            writeLE (out, rate * blockAlign, 4);
            writeLE (out, blockAlign, 2);
            writeLE (out, bits, 2);
            out.write ("data", 4);
            writeLE (out, claimedDataBytes, 4);
            out << data;

            const auto file = TestEnvironment::getScratchFolder().getChildFile (name + ".wav");
            file.replaceWithData (out.getData(), out.getDataSize());
            return file;
        }

        /** An AIFF: COMM (with the rate as an 80-bit float) and SSND with the data bytes. */
        inline juce::File writeAiff (const juce::String& name, juce::uint32 channels, double rate, juce::uint32 bits,
                                     juce::uint32 claimedFrames, const juce::MemoryBlock& data)
        {
            juce::MemoryOutputStream out;
            out.write ("FORM", 4);
            writeBE (out, (juce::uint32) (4 + 26 + 16 + data.getSize()), 4);
            out.write ("AIFFCOMM", 8);
            writeBE (out, 18, 4);
            writeBE (out, channels, 2);
            writeBE (out, claimedFrames, 4);
            writeBE (out, bits, 2);

            if (rate > 0.0)
            {
                const auto exponent = (int) std::floor (std::log2 (rate));
                const auto mantissa = (juce::uint64) std::ldexp (rate, 63 - exponent);
                writeBE (out, (juce::uint32) (16383 + exponent), 2);
                writeBE (out, (juce::uint32) (mantissa >> 32), 4);
                writeBE (out, (juce::uint32) (mantissa & 0xffffffffu), 4);
            }
            else
            {
                out.writeRepeatedByte (0, 10);
            }

            out.write ("SSND", 4);
            writeBE (out, (juce::uint32) (8 + data.getSize()), 4);
            writeBE (out, 0, 4);
            writeBE (out, 0, 4);
            out << data;

            const auto file = TestEnvironment::getScratchFolder().getChildFile (name + ".aiff");
            file.replaceWithData (out.getData(), out.getDataSize());
            return file;
        }

        /** The first bytes of a file, as a file of its own. */
        inline juce::File cut (const juce::File& source, const juce::String& name, juce::int64 numBytes)
        {
            juce::MemoryBlock bytes;
            source.loadFileAsData (bytes);
            const auto file = TestEnvironment::getScratchFolder().getChildFile (name + source.getFileExtension());
            file.replaceWithData (bytes.getData(), (size_t) juce::jmin ((juce::int64) bytes.getSize(), numBytes));
            return file;
        }

        /** Where the audio bytes of a WAV ("data") or AIFF ("SSND", after its offset and block
            size) begin. */
        inline juce::int64 audioStart (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto* data = static_cast<const char*> (bytes.getData());

            for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            {
                if (std::memcmp (data + i, "data", 4) == 0)
                    return (juce::int64) i + 8;

                if (std::memcmp (data + i, "SSND", 4) == 0)
                    return (juce::int64) i + 16;
            }

            return 0;
        }

        /** A copy of a FLAC file with fields of its STREAMINFO replaced (negative: kept). */
        inline juce::File patchFlac (const juce::File& source, const juce::String& name, juce::int64 totalSamples, int sampleRate)
        {
            juce::MemoryBlock bytes;
            source.loadFileAsData (bytes);
            auto* data = static_cast<juce::uint8*> (bytes.getData());

            // Bytes 18 to 25: rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
            juce::uint64 fields = 0;

            for (int i = 0; i < 8; ++i)
                fields = (fields << 8) | data[18 + i];

            if (totalSamples >= 0)
                fields = (fields & ~((juce::uint64 (1) << 36) - 1)) | (juce::uint64) totalSamples;

            if (sampleRate >= 0)
                fields = (fields & ((juce::uint64 (1) << 44) - 1)) | ((juce::uint64) sampleRate << 44);

            for (int i = 8; --i >= 0;)
            {
                data[18 + i] = (juce::uint8) (fields & 0xff);
                fields >>= 8;
            }

            const auto file = TestEnvironment::getScratchFolder().getChildFile (name + ".flac");
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        inline juce::MemoryBlock silenceBytes (size_t numBytes)
        {
            juce::MemoryBlock block (numBytes, true);
            return block;
        }
    }

    /** Makes every damaged file in the scratch folder (sox and lame make the good ones they are
        cut from). An empty list when a tool failed. */
    inline std::vector<DamagedAudioFile> makeDamagedAudioFiles()
    {
        using namespace damaged;
        std::vector<DamagedAudioFile> files;
        const auto folder = TestEnvironment::getScratchFolder();
        folder.createDirectory();

        // One second at 48 kHz, stereo (the MP3 mono: lame's frames are then small).
        const auto wav = makeAudioFile ({ "goodWav", "wav", 48000.0, 1.0, "sine", 440.0, { 0.5, 0.5 } });
        const auto aiff = makeAudioFile ({ "goodAiff", "aiff", 48000.0, 1.0, "sine", 440.0, { 0.5, 0.5 } });
        const auto flac = makeAudioFile ({ "goodFlac", "flac", 48000.0, 1.0, "sine", 440.0, { 0.5, 0.5 } });
        const auto mp3 = makeAudioFile ({ "goodMp3", "mp3", 48000.0, 1.0, "sine", 440.0, { 0.5 } });

        if (! (wav.existsAsFile() && aiff.existsAsFile() && flac.existsAsFile() && mp3.existsAsFile()))
            return {};

        const auto refused = [&files] (const juce::String& name, const juce::File& file)
        {
            files.push_back ({ name, file, true, 0.0, 0.0 });
        };

        const auto played = [&files] (const juce::String& name, const juce::File& file, double minSeconds, double maxSeconds)
        {
            files.push_back ({ name, file, false, minSeconds, maxSeconds });
        };

        // Cut short: in the header (refused), and in the audio (played as far as it holds; WAV
        // and AIFF exactly, the compressed ones to a frame the decoder could finish).
        const auto frameBytes = 6;   // 24-bit stereo
        refused ("mp3 of a few dozen bytes", cut (mp3, "cutMp3Header", 40));
        refused ("flac cut in its header", cut (flac, "cutFlacHeader", 30));
        refused ("wav cut in its header", cut (wav, "cutWavHeader", 30));
        refused ("aiff cut in its header", cut (aiff, "cutAiffHeader", 30));
        played ("wav cut after a quarter second", cut (wav, "cutWavAudio", audioStart (wav) + 12000 * frameBytes), 0.25, 0.25);
        played ("aiff cut after a quarter second", cut (aiff, "cutAiffAudio", audioStart (aiff) + 12000 * frameBytes), 0.25, 0.25);
        played ("flac cut in the middle", cut (flac, "cutFlacAudio", flac.getSize() / 2), 0.05, 0.75);
        played ("mp3 cut in the middle", cut (mp3, "cutMp3Audio", mp3.getSize() / 2), 0.05, 0.75);

        // Headers that claim 2^31 frames: 0.1 s of 8-bit mono audio behind them.
        const auto tenth = silenceBytes (4800);
        played ("wav claiming 2^31 frames", writeWav ("claimsWav", 1, 1, 48000, 8, 0x80000000u, tenth), 0.1, 0.1);
        played ("aiff claiming 2^31 frames", writeAiff ("claimsAiff", 1, 48000.0, 8, 0x80000000u, tenth), 0.1, 0.1);
        played ("flac claiming 2^31 frames", patchFlac (flac, "claimsFlac", juce::int64 (1) << 31, -1), 0.9, 1.0);

        // Numbers no audio has.
        refused ("wav at 0 Hz", writeWav ("zeroRateWav", 1, 2, 0, 16, 400, silenceBytes (400)));
        refused ("aiff at 0 Hz", writeAiff ("zeroRateAiff", 2, 0.0, 16, 100, silenceBytes (400)));
        refused ("flac at 0 Hz", patchFlac (flac, "zeroRateFlac", -1, 0));
        refused ("wav of 0 bits", writeWav ("zeroBitsWav", 1, 2, 48000, 0, 400, silenceBytes (400)));
        refused ("aiff of 0 bits", writeAiff ("zeroBitsAiff", 2, 48000.0, 0, 100, silenceBytes (400)));
        refused ("wav of 65535 channels", writeWav ("manyChannelsWav", 1, 65535, 48000, 16, 65535 * 2 * 4, silenceBytes (65535 * 2 * 4)));
        refused ("aiff of 65535 channels", writeAiff ("manyChannelsAiff", 65535, 48000.0, 16, 4, silenceBytes (65535 * 2 * 4)));
        refused ("wav at 4 GHz", writeWav ("hugeRateWav", 1, 2, 0xfffffff0u, 16, 400, silenceBytes (400)));

        // Floating-point samples that are no numbers (NaN, infinities) between good ones: played,
        // those samples as silence.
        {
            juce::MemoryOutputStream samples;

            for (int i = 0; i < 4800; ++i)
            {
                const float values[] = { 0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity() };
                samples.writeFloat (values[i % 4]);
            }

            played ("float wav holding NaN and infinities", writeWav ("notNumbersWav", 3, 1, 48000, 32, 4800 * 4, samples.getMemoryBlock()), 0.1, 0.1);
        }

        // Not regular files, and links.
        const auto fifo = folder.getChildFile ("fifo.wav");
        mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
        refused ("fifo", fifo);

        const auto link = folder.getChildFile ("link.wav");
        wav.createSymbolicLink (link, true);
        played ("link to a good wav", link, 1.0, 1.0);

        const auto linkToFifo = folder.getChildFile ("linkToFifo.wav");
        fifo.createSymbolicLink (linkToFifo, true);
        refused ("link to the fifo", linkToFifo);

        const auto dangling = folder.getChildFile ("dangling.wav");
        folder.getChildFile ("nothing.wav").createSymbolicLink (dangling, true);
        refused ("dangling link", dangling);

        return files;
    }
}

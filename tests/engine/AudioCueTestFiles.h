#pragma once

// Audio files for the audio-cue tests, made at run time with sox (and lame for MP3) in the
// test's scratch folder, and a reader for their samples.
#include <juce_audio_formats/juce_audio_formats.h>

#include "rig/TestEnvironment.h"

#include <vector>

namespace velunor::test
{
    /** Runs a command-line tool and waits for it; true when it ended with exit code 0. */
    inline bool runTool (const juce::StringArray& args)
    {
        juce::ChildProcess process;

        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;

        const auto output = process.readAllProcessOutput();
        return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    }

    /** What the sox synthesiser plays into one channel of a test file. */
    struct AudioFileRecipe
    {
        juce::String name;                 // file name without extension
        juce::String format;               // "wav", "aiff", "flac" or "mp3"
        double sampleRate = 48000.0;
        double seconds = 2.0;
        juce::String wave = "square";      // sox synth type; "square" at 0 Hz is a constant 1.0
        double frequency = 0.0;
        std::vector<double> channelLevels { 0.5 };   // one gain per channel of the file
    };

    /** Makes the file in the scratch folder (24-bit PCM, no dither; MP3 at 320 kbit/s) and
        returns it; a file that does not exist when a tool failed. */
    inline juce::File makeAudioFile (const AudioFileRecipe& recipe)
    {
        const auto folder = TestEnvironment::getScratchFolder();
        folder.createDirectory();

        const bool mp3 = recipe.format == "mp3";
        const auto target = folder.getChildFile (recipe.name + "." + recipe.format);
        const auto pcm = mp3 ? folder.getChildFile (recipe.name + "-source.wav") : target;

        juce::StringArray sox { "sox", "-D", "-n", "-r", juce::String ((int) recipe.sampleRate), "-b", "24",
                                pcm.getFullPathName(), "synth", juce::String (recipe.seconds),
                                recipe.wave, juce::String (recipe.frequency), "remix" };

        for (auto level : recipe.channelLevels)
            sox.add ("1v" + juce::String (level, 9));

        if (! runTool (sox))
            return {};

        if (mp3)
        {
            juce::StringArray lame { "lame", "--quiet", "-b", "320" };

            if (recipe.channelLevels.size() == 1)
                lame.addArray ({ "-m", "m" });

            lame.addArray ({ pcm.getFullPathName(), target.getFullPathName() });

            if (! runTool (lame))
                return {};
        }

        return target;
    }

    /** The file's samples as JUCE reads them (empty when it cannot be read). */
    inline juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);

        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;

        return samples;
    }
}

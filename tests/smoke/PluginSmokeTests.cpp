// Real plug-ins: the project's VST3 fixture and a VST2 plug-in from Debian's packages are scanned
// into a known-plug-in list, instantiated, process a block and round-trip their state.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "model/HostedPluginHelpers.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/TestPlugins.h"

using velunor::test::fill;
using velunor::test::findParameter;
using velunor::test::TestPlugins;

namespace
{
    // Holds what a scan needs and what it yields. The descriptions that scan() hands out belong to
    // found, so they are valid only while this object lives; each test makes its own, which also
    // keeps the lists of the tests apart.
    struct Scanned
    {
        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
        juce::OwnedArray<juce::PluginDescription> found;

        Scanned() { formats.addDefaultFormats(); }

        // Returns the first description that this call added to found, or null when no registered
        // format has that name or the file adds nothing. A file may hold several types; the others
        // stay in found.
        const juce::PluginDescription* scan (const juce::String& formatName, const juce::File& file)
        {
            for (auto* format : formats.getFormats())
                if (format->getName() == formatName)
                {
                    // found keeps its entries from earlier calls, so the old size is the index of
                    // the first new one: with two entries already there, the new one is found[2].
                    const auto before = found.size();
                    known.scanAndAddFile (file.getFullPathName(), true, found, *format);
                    return found.size() > before ? found[before] : nullptr;
                }
            return nullptr;
        }

        std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& d, juce::String& error)
        {
            // The rate and block size are the ones both tests pass to prepareToPlay, so an
            // instance is created for the setup it then runs in.
            return formats.createPluginInstance (d, 48000.0, 512, error);
        }
    };
}

TEST (PluginSmoke, FixtureVst3ScansInstantiatesProcessesAndRoundTripsItsState)
{
    ASSERT_TRUE (TestPlugins::testGain().isDirectory()) << TestPlugins::testGain().getFullPathName();

    Scanned s;
    const auto* description = s.scan ("VST3", TestPlugins::testGain());
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Velunor Test Gain");
    EXPECT_EQ (s.known.getNumTypes(), 1);

    juce::String error;
    auto plugin = s.create (*description, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    auto* gain = findParameter (*plugin, "Gain");
    ASSERT_NE (gain, nullptr);
    // Set before prepareToPlay, so the block below is processed at this gain from its first
    // sample.
    gain->setValueNotifyingHost (0.25f);   // range 0..2: 0.5 linear

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), 512);
    fill (buffer, 0.5f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // An input of 0.5 times a linear gain of 0.5 gives 0.25. The first sample of one channel and
    // the last of the other show that the gain holds across the block and on both channels, with
    // no ramp at its start.
    EXPECT_NEAR (buffer.getSample (0, 0), 0.25f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 511), 0.25f, 1.0e-6f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->releaseResources();

    // A new instance has seen none of the changes above, so a gain of 0.25 in it can only come
    // from the state.
    auto second = s.create (*description, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (findParameter (*second, "Gain")->getValue(), 0.25f, 1.0e-6f);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Byte for byte: saving a restored instance must give the same block, which also covers state
    // other than the gain.
    EXPECT_EQ (state, again);
}

TEST (PluginSmoke, DebianVst2ScansInstantiatesProcessesAndRoundTripsItsState)
{
    ASSERT_TRUE (TestPlugins::dpfThreeBandEq().existsAsFile()) << "dpf-plugins-vst is not installed";

    Scanned s;
    const auto* description = s.scan ("VST", TestPlugins::dpfThreeBandEq());
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->descriptiveName, "3 Band EQ");   // on Linux name is the file name

    juce::String error;
    auto plugin = s.create (*description, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // At its defaults the three bands sum back to the input.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f));
    // Both channels carry the same 1 kHz sine, 48 samples to a period.
    buffer.copyFrom (1, 0, buffer, 0, 0, 512);
    // processBlock writes its output over buffer, so the input is copied first for the comparison.
    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    // Steps of 37 share no factor with the 48-sample period, so the 14 samples compared (0, 37,
    // ... 481) each fall on another phase of the sine.
    for (int i = 0; i < 512; i += 37)
        EXPECT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1.0e-3f) << "sample " << i;

    // Changed only after the audio check, which relies on the defaults.
    auto* low = plugin->getParameters()[0];
    low->setValueNotifyingHost (0.1f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->releaseResources();

    auto second = s.create (*description, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (second->getParameters()[0]->getValue(), 0.1f, 1.0e-4f);
}

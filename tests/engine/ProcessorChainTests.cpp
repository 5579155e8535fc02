// The signal chain's audio path, rendered offline through real plug-in nodes: containers of the
// project's VST3 fixture "Velunor Test Gain" and of a small in-process test plug-in. Every block is
// rendered under the real-time guard.
#include <gtest/gtest.h>

#include "control/ControllerTransformOptions.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ChainTestPlugins.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/TestProcessor.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/TestAppContext.h"

#include <functional>
#include <optional>
#include <thread>

using namespace velunor::test;

namespace
{
    // A power of two, so halving or doubling it is exact in float.
    constexpr float chainInputLevel = 0.25f;

    /** The square-law gain of a fade-out at step k of n over one block, at sample i of len. */
    float fadeOutGain (int k, int n, int i, int len)
    {
        // The straight fade position is squared at both ends of the block. With n = 2, block 0
        // runs from 1 to 0.25 (0.5 squared) and block 1 from 0.25 to 0.
        const auto from = 1.0f - (float) k / (float) n;
        // Limited to 0 before squaring: past the end of the fade the position is negative, and its
        // square would bring the sound back.
        const auto to = juce::jmax (0.0f, 1.0f - (float) (k + 1) / (float) n);
        return rampGain (from * from, to * to, i, len);
    }

    /** The linear gain of a fade-in at step k of n. */
    float fadeInGain (int k, int n, int i, int len)
    {
        // With n = 4 and k = 1 the gain runs from 0.25 to 0.5. The upper limit holds it at 1 once
        // the fade is over.
        return rampGain ((float) k / (float) n, juce::jmin (1.0f, (float) (k + 1) / (float) n), i, len);
    }

    // The highest absolute sample over all channels, so a result of exactly 0 means that every
    // sample is silent.
    float peak (const juce::AudioBuffer<float>& buffer)
    {
        float level = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            level = juce::jmax (level, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

        return level;
    }

    // The cast picks the overload that takes the velocity as a MIDI byte; the other one takes a
    // float from 0 to 1.
    juce::MidiMessage channel1NoteOn (int note)   { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
}

//==============================================================================
TEST (ProcessorChain, StagesRunInOrderAroundThePlugInsAndTheListenBusHearsThePlugInsOutput)
{
    // input → input gain → fixture (× 0.5) → test plug-in (+ 0.1) → listen push → output gain.
    // The offset makes the order of the stages visible in the result.
    struct Case
    {
        const char* what;
        float inputGain, outputGain;
    };

    // Example for "both": 0.25 * 2 * 0.5 + 0.1 = 0.35 after the plug-ins, which the listen bus
    // hears, and 0.35 * 0.25 = 0.0875 at the output. If the offset came before the halving, the
    // first figure would be 0.3.
    const Case cases[] {
        { "unity",                        1.0f, 1.0f },
        { "input gain before the plug-ins", 2.0f, 1.0f },
        { "output gain after the plug-ins", 1.0f, 0.5f },
        { "both",                         2.0f, 0.25f },
    };

    // One model serves all cases, because the listen bus belongs to its audio core and the chains
    // must push to that same bus.
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto listenBus = model->getAudioCore()->getListenProcessor();
    ASSERT_NE (listenBus, nullptr);
    listenBus->prepareToPlay (48000.0, 512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedPlugins plugins;
        ChainRig rig (512, model.get());
        auto fixture = makeGainContainer (plugins, 0.5f, 11, model.get());
        ASSERT_NE (fixture, nullptr);
        TestContainer offset ({ 2, false, 1.0f, 0.1f }, 12, model.get());

        // Index -1 appends, so the fixture runs first and the offset second. The expected values
        // depend on this order.
        rig.chain->insertPlugin (fixture, -1);
        rig.chain->insertPlugin (offset.container, -1);
        rig.chain->setInputGain (c.inputGain, false);
        rig.chain->setOutputGain (c.outputGain, false);
        rig.chain->setListenState (true);

        juce::AudioBuffer<float> heard (2, 512);
        auto busMidi = reservedMidiBuffer();

        for (int block = 0; block < 30; ++block)   // gains glide over the first block; meters settle
        {
            // The chain renders first, since the bus can only play what the chain has already
            // pushed.
            rig.render (chainInputLevel);
            RealtimeGuard guard;
            listenBus->processBlock (heard, busMidi);
        }

        const auto afterPlugins = chainInputLevel * c.inputGain * 0.5f + 0.1f;
        EXPECT_TRUE (everySampleNear (rig.buffer, afterPlugins * c.outputGain));
        EXPECT_TRUE (everySampleNear (heard, afterPlugins)) << "the listen bus hears the chain before its output gain";
        // The input meter reads after the input gain, the output meter after the output gain.
        EXPECT_TRUE (meterShows (rig.chain->getLevel (0, true), chainInputLevel * c.inputGain));
        EXPECT_TRUE (meterShows (rig.chain->getLevel (1, false), afterPlugins * c.outputGain));

        // The model and its bus outlive this case's chain, so the chain stops listening before it
        // is destroyed and the next case starts with a bus of its own.
        rig.chain->setListenState (false);
    }
}

TEST (ProcessorChain, MidiRunsThroughThePlugInsUnlessThruSendsTheFilteredInput)
{
    HostedPlugins plugins;
    ChainRig rig;
    auto fixture = makeGainContainer (plugins, 1.0f, 11);
    ASSERT_NE (fixture, nullptr);
    // The container holds the fixture inside a wrapper, and the parameters are looked up on the
    // inner instance. The cast to a reference throws if the wrapper is of another type.
    auto& instance = dynamic_cast<GuardExemptPlugin&> (*fixture->getPlugin()).getInner();
    // Parameters take values from 0 to 1. The range here is -12 to +12 semitones, so +2 becomes 14
    // / 24, about 0.583.
    findParameter (instance, "Transpose")->setValueNotifyingHost ((2.0f + 12.0f) / 24.0f);   // +2 semitones
    rig.chain->insertPlugin (fixture, 0);

    for (const bool thru : { false, true })
    {
        SCOPED_TRACE (thru ? "thru" : "through the plug-in");
        rig.chain->getMidiProperties().setMidiThru (thru);
        // The chain leaves its output in the same MIDI buffer, so the notes of the previous pass
        // have to go first.
        rig.midi.clear();
        rig.midi.addEvent (channel1NoteOn (60), 0);
        rig.render (chainInputLevel);
        // The plug-in turns note 60 into 62. With thru on, the output carries the untransposed 60
        // in its place.
        EXPECT_EQ (noteOns (rig.midi), juce::Array<int> ({ thru ? 60 : 62 }));
    }
}

TEST (ProcessorChain, MuteAtTheInputLetsTailsRingAndKeepsABypassedOrSwitchedOffChainSilent)
{
    // The plug-in plays each block one block late, so what it holds rings on after the input
    // goes silent.
    struct Case
    {
        const char* what;
        bool muteAffectsInput;
        // Takes the plug-in out of the signal path before the mute, or does nothing.
        std::function<void (ProcessorChain&)> dry;
        bool tailRings;   // the third block after the mute still sounds
    };

    const auto none = [] (ProcessorChain&) {};
    const Case cases[] {
        { "mute at the output",                   false, none, false },
        { "mute at the input",                    true,  none, true },
        { "mute at the input, bypassed",          true,  [] (ProcessorChain& c) { c.setBypassed (true, false); }, false },
        { "mute at the input, switched off",      true,  [] (ProcessorChain& c) { c.setProcessingEnabled (false, false); }, false },
        { "mute at the output, bypassed",         false, [] (ProcessorChain& c) { c.setBypassed (true, false); }, false },
        { "mute at the output, switched off",     false, [] (ProcessorChain& c) { c.setProcessingEnabled (false, false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainRig rig;
        TestContainer late ({ 2, false, 1.0f, 0.0f, 0, true }, 21);
        rig.chain->insertPlugin (late.container, 0);
        // This flag is the setting muteAffectsInput: true puts the mute before the plug-ins, false
        // after them.
        rig.chain->setChainFlag (c.muteAffectsInput);
        c.dry (*rig.chain);

        // These blocks let the fade of a bypass or switch-off finish and the late plug-in fill up,
        // so that each case starts the mute from a steady full level.
        for (int block = 0; block < 4; ++block)
            rig.render (chainInputLevel);

        EXPECT_TRUE (everySampleNear (rig.buffer, chainInputLevel));

        rig.chain->setAudioMute (true, false);
        // The mute fades over blocks 0 and 1. Muted at the input, the late plug-in plays the faded
        // input of block 1 during block 2, and from block 3 on it has only silence left. Muted at
        // the output, or with the plug-in out of the path, block 2 is already silent.
        float peaks[6] {};

        for (auto& p : peaks)
            p = peak (rig.render (chainInputLevel));

        EXPECT_GT (peaks[0], 0.0f) << "the mute fades";
        EXPECT_EQ (peaks[2] > 0.0f, c.tailRings);

        // Exactly 0, not merely quiet: after the tail nothing may leak through, whatever the case.
        for (int block = 3; block < 6; ++block)
            EXPECT_EQ (peaks[block], 0.0f) << "block " << block;
    }
}

TEST (ProcessorChain, BypassCrossfadesDryAndProcessedOverAboutTenTwentyFourSamples)
{
    // The fixture halves the signal: processed = 0.5, dry = 1.0 (times the input). A fade-out
    // follows the square law, a fade-in is linear.
    struct Case
    {
        int blockSize, fadeBlocks;
    };

    // The fade length in blocks is 1024 / block size, but at least one for larger blocks: 1024 /
    // 256 = 4, while 2048 still fades over one whole block. With blocks of a single sample no fade
    // is expected and the switch is immediate.
    const Case cases[] { { 256, 4 }, { 1024, 1 }, { 2048, 1 }, { 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block size " + std::to_string (c.blockSize));
        HostedPlugins plugins;
        ChainRig rig (c.blockSize);
        auto fixture = makeGainContainer (plugins, 0.5f, 11);
        ASSERT_NE (fixture, nullptr);
        rig.chain->insertPlugin (fixture, 0);

        const auto dry = chainInputLevel, processed = 0.5f * chainInputLevel;

        // Both directions run on the same chain, so switching bypass off starts from the settled
        // dry signal that the first pass left.
        for (const bool bypass : { true, false })
        {
            SCOPED_TRACE (bypass ? "bypass on" : "bypass off");
            rig.chain->setBypassed (bypass, false);
            const auto from = bypass ? processed : dry;
            const auto to = bypass ? dry : processed;

            for (int k = 0; k < c.fadeBlocks; ++k)
            {
                rig.render (chainInputLevel);
                EXPECT_TRUE (everySampleNear (rig.buffer, [&] (int i)
                {
                    // Both signals sound together during the fade. Example for bypass on with
                    // blocks of 256: the first block starts at 0.125 and heads for 0.125 * 0.5625
                    // + 0.25 * 0.25, about 0.133.
                    return from * fadeOutGain (k, c.fadeBlocks, i, c.blockSize) + to * fadeInGain (k, c.fadeBlocks, i, c.blockSize);
                })) << "fade block " << k;
            }

            rig.render (chainInputLevel);
            EXPECT_TRUE (everySampleNear (rig.buffer, to)) << "after the fade";
        }
    }
}

TEST (ProcessorChain, ManualDelayDelaysTheOutputAndCountsInTheReportedLatency)
{
    struct Case
    {
        float milliseconds;
        int expectedDelay;
    };

    // 1000 ms is the line's whole second: it delays one sample less.
    const Case cases[] { { 0.0f, 0 }, { 10.0f, 480 }, { 1000.0f, 47999 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.milliseconds);
        ChainRig rig;
        // The plug-in reports 32 samples of latency but passes its audio on at once. The impulse
        // below is therefore late by the manual delay alone, while the reported latency is the sum
        // of both.
        TestContainer plugin ({ 2, false, 1.0f, 0.0f, 32 }, 31);
        rig.chain->insertPlugin (plugin.container, 0);
        EXPECT_EQ (rig.chain->getLatencySamples(), 32);

        // At 48 kHz, 10 ms are 480 samples.
        rig.chain->setManualDelayMs (c.milliseconds);
        rig.chain->setDelayMode (ProcessorChain::manualDelay);
        EXPECT_TRUE (rig.chain->isDelayEnabled());
        EXPECT_EQ (rig.chain->getDelaySamples(), c.expectedDelay);
        EXPECT_EQ (rig.chain->getLatencySamples(), 32 + c.expectedDelay);

        // Sends a single impulse and returns the position of the first sample that isn't 0,
        // counted from the start of the first block. The loop has to cover the longest delay: with
        // blocks of 512, sample 47999 falls into block 93.
        const auto impulseAt = [&rig]
        {
            for (int block = 0; block < 100; ++block)
            {
                // Rendering leaves its output in the buffer, so size and content are set afresh
                // for every block; otherwise the output would be fed back in as input.
                rig.buffer.setSize (2, rig.size);
                rig.buffer.clear();

                if (block == 0)
                    rig.buffer.setSample (0, 0, 1.0f);

                rig.renderPrepared();

                for (int i = 0; i < rig.size; ++i)
                    if (rig.buffer.getSample (0, i) != 0.0f)
                        return block * rig.size + i;
            }

            // No impulse within all the blocks. As no expected delay is negative, this fails the
            // comparison.
            return -1;
        };

        EXPECT_EQ (impulseAt(), c.expectedDelay);

        // Mode 0 keeps the line's value but neither delays nor reports it.
        rig.chain->setDelayMode (ProcessorChain::noDelay);
        EXPECT_FALSE (rig.chain->isDelayEnabled());
        EXPECT_EQ (rig.chain->getDelaySamples(), c.expectedDelay);
        EXPECT_EQ (rig.chain->getLatencySamples(), 32);
        EXPECT_EQ (impulseAt(), 0);
    }
}

TEST (ProcessorChain, TimeAlignGroupDelaysEachChainUpToTheGroupsLongestLatency)
{
    // All three chains share one model, since its chain manager is where the members of a group
    // find each other.
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto* chains = model->getProcessorManager()->getChainManager();

    ChainRig a (512, model.get()), b (512, model.get()), c (512, model.get());
    TestContainer pa ({ 2, false, 1.0f, 0.0f, 64 }, 41, model.get());
    TestContainer pb ({ 2, false, 1.0f, 0.0f, 512 }, 42, model.get());
    TestContainer pc ({ 2, false, 1.0f, 0.0f, 100 }, 43, model.get());
    a.chain->insertPlugin (pa.container, 0);
    b.chain->insertPlugin (pb.container, 0);
    c.chain->insertPlugin (pc.container, 0);

    for (auto* rig : { &a, &b, &c })
    {
        chains->addChain (rig->chain);
        // Chains a and b share group 3, with latencies of 64 and 512 samples; c is alone in group
        // 4 with 100.
        rig->chain->setAdcGroup (rig == &c ? 4 : 3);
        rig->chain->setDelayMode (ProcessorChain::timeAlignGroup);
    }

    // The longest latency in group 3 is 512, so a waits 512 - 64 = 448 samples and b doesn't wait.
    // Both then report 512.
    EXPECT_EQ (a.chain->getDelaySamples(), 448);
    EXPECT_EQ (b.chain->getDelaySamples(), 0);
    EXPECT_EQ (c.chain->getDelaySamples(), 0) << "alone in its group";
    EXPECT_EQ (a.chain->getLatencySamples(), 512);
    EXPECT_EQ (b.chain->getLatencySamples(), 512);

    // The delayed chain really plays late.
    a.buffer.setSize (2, 512);
    a.buffer.clear();
    a.buffer.setSample (1, 0, 1.0f);
    a.renderPrepared();
    // The delay of 448 is shorter than the block, so the impulse comes out within the same block,
    // at full level and on the channel it went in on.
    EXPECT_EQ (a.buffer.getSample (1, 448), 1.0f);
    EXPECT_EQ (peak (a.buffer), 1.0f);

    // The long chain moves to group 4: group 3 realigns without it, group 4 with it.
    b.chain->setAdcGroup (4);
    // Left alone, a needs no delay. In group 4, b is now the longest, so c waits 512 - 100 = 412
    // samples.
    EXPECT_EQ (a.chain->getDelaySamples(), 0);
    EXPECT_EQ (c.chain->getDelaySamples(), 412);
    EXPECT_EQ (b.chain->getDelaySamples(), 0);

    // A plug-in switched off no longer counts; its group follows.
    pb.container->setProcessingEnabled (false, false);
    // With its plug-in off, b has no latency of its own. Now c is the longest with 100 samples, so
    // the delay moves from c to b: 100 - 0 = 100.
    EXPECT_EQ (b.chain->getPluginLatencySum(), 0);
    EXPECT_EQ (c.chain->getDelaySamples(), 0);
    EXPECT_EQ (b.chain->getDelaySamples(), 100);

    // Leaving mode 1 realigns the group without the chain.
    c.chain->setDelayMode (ProcessorChain::noDelay);
    // c still has the group number 4 but no longer aligns, so b counts as alone and drops its
    // delay.
    EXPECT_EQ (b.chain->getDelaySamples(), 0);

    // The rigs are destroyed before the model, so the manager lets go of the chains first.
    chains->removeAllChains();
}

// Covers the two mutes that can hold a chain silent, by solo and by the user. Either one is enough
// for silence, and setting a mute to the state it already has must not start a new fade.
TEST (ProcessorChain, SoloMuteFadesAndNeverLeaksOrDips)
{
    // Steps in order; each renders one block and expects the input times a gain ramp.
    struct Step
    {
        const char* what;
        std::function<void (ProcessorChain&)> action;
        std::function<float (int i)> gain;
    };

    // A constant known at compile time, which lets the lambdas below use it without capturing it.
    // At 512 samples a fade takes two blocks.
    const auto n = 512;
    const auto nothing = [] (ProcessorChain&) {};
    const auto full = [] (int) { return 1.0f; };
    const auto silent = [] (int) { return 0.0f; };

    // The order matters, as each step starts from the state the one before it left. A repeated
    // mute must not restart its fade, which would jump from silence back to full level. Soloing
    // skips the fade-in and is at full level from the first sample, even in the middle of a
    // fade-out, whereas lifting the solo mute fades in over two blocks.
    const Step steps[] {
        { "muted by solo: fade-out, first block",   [] (ProcessorChain& c) { c.setMutedBySolo (true); }, [] (int i) { return fadeOutGain (0, 2, i, n); } },
        { "fade-out, second block",                 nothing, [] (int i) { return fadeOutGain (1, 2, i, n); } },
        { "silent",                                 nothing, silent },
        { "muted by solo again: no new fade",       [] (ProcessorChain& c) { c.setMutedBySolo (true); }, silent },
        { "audio mute on top: still silent",        [] (ProcessorChain& c) { c.setAudioMute (true, false); }, silent },
        { "audio mute off while solo holds",        [] (ProcessorChain& c) { c.setAudioMute (false, false); }, silent },
        { "soloed: unmuted at once",                [] (ProcessorChain& c) { c.setSoloed (true); }, full },
        { "muted by solo",                          [] (ProcessorChain& c) { c.setMutedBySolo (true); }, [] (int i) { return fadeOutGain (0, 2, i, n); } },
        { "unmuted by solo: fade-in",               [] (ProcessorChain& c) { c.setMutedBySolo (false); }, [] (int i) { return fadeInGain (0, 2, i, n); } },
        { "fade-in, second block",                  nothing, [] (int i) { return fadeInGain (1, 2, i, n); } },
        { "unmuted again: no dip",                  [] (ProcessorChain& c) { c.setMutedBySolo (false); }, full },
        { "muted by solo, then soloed mid-fade",    [] (ProcessorChain& c) { c.setMutedBySolo (true); }, [] (int i) { return fadeOutGain (0, 2, i, n); } },
        { "full at once",                           [] (ProcessorChain& c) { c.setSoloed (true); }, full },
    };

    HostedPlugins plugins;
    ChainRig rig (n);
    auto fixture = makeGainContainer (plugins, 1.0f, 11);
    ASSERT_NE (fixture, nullptr);
    rig.chain->insertPlugin (fixture, 0);
    // One block at full level before the steps, so that the first fade-out starts from a chain
    // that is already running.
    rig.render (chainInputLevel);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action (*rig.chain);
        rig.render (chainInputLevel);
        EXPECT_TRUE (everySampleNear (rig.buffer, [&] (int i) { return chainInputLevel * step.gain (i); }));
    }

    // The last step soloed a chain that was muted by solo: the solo stays and has cleared that
    // mute.
    EXPECT_TRUE (rig.chain->isSoloed());
    EXPECT_FALSE (rig.chain->isMutedBySolo());
}

TEST (ProcessorChain, MonoSignalsReachBothChannelsOfWiderStagesAndStereoIsKept)
{
    // The graph hands the chain max(inputs, outputs) channels; the input's channel 1 carries 0.3
    // here, which a mono main input must not pass on.
    struct Case
    {
        const char* what;
        int inputs, outputs;
        // Not used when fixtureFirst is set; the VST3 fixture then takes the first place.
        ChainTestPlugin::Options first;
        std::optional<ChainTestPlugin::Options> second;
        bool fixtureFirst;
        float left, right;
    };

    // Channel 0 carries 0.5 and channel 1 carries 0.3. A mono plug-in with gain 2 makes 0.5 * 2 =
    // 1.0, which must appear on both sides. The stereo one keeps them apart: 1.0 on the left and
    // 0.3 * 2 = 0.6 on the right.
    const Case cases[] {
        { "mono chain input feeds the first plug-in on both channels", 1, 2, {}, std::nullopt, true, 0.5f, 0.5f },
        { "a mono plug-in's output reaches both channels of the next", 2, 2, { 1, false, 2.0f }, ChainTestPlugin::Options { 2 }, false, 1.0f, 1.0f },
        { "a stereo plug-in before a wider one keeps its right channel", 2, 2, { 2, false, 2.0f }, ChainTestPlugin::Options { 4 }, false, 1.0f, 0.6f },
        { "a mono last plug-in in a mono-in stereo-out chain fills both outputs", 1, 2, { 1, false, 2.0f }, std::nullopt, false, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedPlugins plugins;
        ChainRig rig (512, nullptr, chainLayout (c.inputs, c.outputs));
        std::vector<std::unique_ptr<TestContainer>> containers;

        if (c.fixtureFirst)
        {
            auto fixture = makeGainContainer (plugins, 1.0f, 11);
            ASSERT_NE (fixture, nullptr);
            rig.chain->insertPlugin (fixture, -1);
        }
        else
        {
            containers.push_back (std::make_unique<TestContainer> (c.first, 51));
            rig.chain->insertPlugin (containers.back()->container, -1);
        }

        if (c.second.has_value())
        {
            containers.push_back (std::make_unique<TestContainer> (*c.second, 52));
            rig.chain->insertPlugin (containers.back()->container, -1);
        }

        // The channel count comes from the rig and not from the input layout, so channel 1 exists
        // and can be filled even when the chain's input is mono.
        rig.buffer.setSize (rig.numChannels(), 512);
        juce::FloatVectorOperations::fill (rig.buffer.getWritePointer (0), 0.5f, 512);
        juce::FloatVectorOperations::fill (rig.buffer.getWritePointer (1), 0.3f, 512);
        rig.renderPrepared();

        // Each side is checked by itself, because a right channel that kept the stray 0.3 is the
        // error to catch.
        EXPECT_TRUE (everySampleNear (rig.buffer, c.left, 0, 1));
        EXPECT_TRUE (everySampleNear (rig.buffer, c.right, 1, 1));
    }
}

TEST (ProcessorChain, RendersOneSilentBlockWhileAnotherThreadHoldsItsLock)
{
    HostedPlugins plugins;
    ChainRig rig;
    auto fixture = makeGainContainer (plugins, 0.5f, 11);
    ASSERT_NE (fixture, nullptr);
    rig.chain->insertPlugin (fixture, 0);
    rig.render (chainInputLevel);
    ASSERT_TRUE (everySampleNear (rig.buffer, 0.5f * chainInputLevel));

    // The first event tells the test that the lock is taken, the second tells the thread to give
    // it back. Without the first, the block could render before the lock is held and the test
    // would prove nothing.
    juce::WaitableEvent held, release;
    std::thread editor ([&]
    {
        const juce::ScopedLock sl (rig.chain->getChainLock());
        held.signal();
        release.wait();
    });

    held.wait();
    rig.midi.clear();
    rig.midi.addEvent (channel1NoteOn (64), 0);
    // The lock is released only after this call returns, so a chain that waited for it would hang
    // here. That the call comes back at all shows the audio path merely tries the lock.
    rig.render (chainInputLevel);
    // Checks the buffer's own cleared flag, then the samples themselves.
    EXPECT_TRUE (rig.buffer.hasBeenCleared());
    EXPECT_EQ (peak (rig.buffer), 0.0f);
    EXPECT_EQ (noteOns (rig.midi), juce::Array<int> ({ 64 })) << "the MIDI passes unchanged";

    // Must come before the join, as the thread keeps waiting until it is signalled.
    release.signal();
    editor.join();

    rig.render (chainInputLevel);
    EXPECT_TRUE (everySampleNear (rig.buffer, 0.5f * chainInputLevel)) << "the next block sounds again";
}

TEST (ProcessorChain, PlugInsProcessExactlyTheBlocksSamples)
{
    ChainRig rig;
    TestContainer plugin ({ 2, false, 3.0f }, 61);
    rig.chain->insertPlugin (plugin.container, 0);

    // Goes back to 512 after the short blocks, to show that a short block doesn't shrink what the
    // plug-in gets later.
    for (const int length : { 512, 100, 1, 512 })
    {
        SCOPED_TRACE (length);
        const auto blocksBefore = plugin.plugin->blocks.load();
        rig.render (chainInputLevel, length);
        // Exactly one more call: the block is neither split up nor skipped.
        EXPECT_EQ (plugin.plugin->blocks.load(), blocksBefore + 1);
        EXPECT_EQ (plugin.plugin->lastNumSamples.load(), length);
        EXPECT_EQ (rig.buffer.getNumSamples(), length);
        EXPECT_TRUE (everySampleNear (rig.buffer, 3.0f * chainInputLevel));
    }

    // A block longer than the chain was prepared for is not run through the plug-ins.
    const auto blocksBefore = plugin.plugin->blocks.load();
    // The block is silenced as a whole instead of being processed up to the prepared length.
    rig.render (chainInputLevel, 600);
    EXPECT_EQ (plugin.plugin->blocks.load(), blocksBefore);
    EXPECT_EQ (peak (rig.buffer), 0.0f);
}

TEST (ProcessorChain, AnEmptyOrSwitchedOffChainPassesItsInputThroughBothStages)
{
    struct Case
    {
        const char* what;
        bool withPlugin, enabled;
        // Without the plug-in 2 * 0.5 = 1; with its gain of 3 in between, 2 * 3 * 0.5 = 3.
        float expected;   // times the input, with input gain 2 and output gain 0.5
    };

    const Case cases[] {
        { "no plug-ins",                  false, true,  1.0f },
        { "switched off: plug-in not run", true,  false, 1.0f },
        { "running",                      true,  true,  3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainRig rig;
        // Created in every case, so that its block counter can be read even when it is not in the
        // chain.
        TestContainer plugin ({ 2, false, 3.0f }, 61);

        if (c.withPlugin)
            rig.chain->insertPlugin (plugin.container, 0);

        rig.chain->setInputGain (2.0f, false);
        rig.chain->setOutputGain (0.5f, false);
        rig.chain->setProcessingEnabled (c.enabled, false);

        for (int block = 0; block < 4; ++block)
            rig.render (chainInputLevel);

        // Read only after the settling blocks, so that plug-in calls during the change of state
        // don't count; from here on a chain that is switched off must leave the plug-in alone.
        const auto blocksBefore = plugin.plugin->blocks.load();
        rig.render (chainInputLevel);
        EXPECT_TRUE (everySampleNear (rig.buffer, c.expected * chainInputLevel));
        EXPECT_EQ (plugin.plugin->blocks.load() > blocksBefore, c.withPlugin && c.enabled);
    }
}

TEST (ProcessorChain, SettingsRoundTripAndOnlyChangedItemsApply)
{
    ChainRig rig;
    // Counts the change messages from the chain; the name count shows whether a setting was really
    // applied or skipped as equal.
    ListenerCounts counts;
    rig.chain->addProcessorListener (&counts);

    ProcessorChain::ChainSettings settings;
    settings.chainName = "Vocals";
    settings.chainColour = juce::Colours::orange;
    settings.busesLayout = chainLayout (1, 2);
    settings.muteAffectsInput = true;
    settings.delayMode = ProcessorChain::manualDelay;
    settings.manualDelayMs = 10.0f;
    settings.adcGroup = 2;
    rig.chain->applySettings (settings, true, false);

    ProcessorChain::ChainSettings read;
    rig.chain->getSettings (read);
    EXPECT_EQ (read.chainName, "Vocals");
    EXPECT_EQ (read.chainColour, juce::Colours::orange);
    EXPECT_EQ (read.busesLayout, chainLayout (1, 2));
    EXPECT_TRUE (read.muteAffectsInput);
    EXPECT_TRUE (rig.chain->getChainFlag());
    EXPECT_EQ (read.delayMode, ProcessorChain::manualDelay);
    EXPECT_EQ (read.adcGroup, 2);
    // 10 ms at 48 kHz are 480 samples, so the settings have reached the delay line and not just
    // the stored values.
    EXPECT_EQ (rig.chain->getDelaySamples(), 480);
    // Follows from the layout of one input and two outputs.
    EXPECT_TRUE (rig.chain->isSpreadingMonoInput());
    EXPECT_EQ (read.firstInputChannel, -1) << "new-chain fields keep their defaults";
    EXPECT_EQ (read.numberOfChains, 1);
    EXPECT_EQ (counts.name, 1);

    // Only what differs is applied: the same name is not set (and not announced) again.
    read.manualDelayMs = 20.0f;
    rig.chain->applySettings (read, true, true);
    EXPECT_EQ (counts.name, 1);
    // The changed delay does get through: 20 ms are 960 samples.
    EXPECT_EQ (rig.chain->getDelaySamples(), 960);

    // counts is destroyed before the chain, which would otherwise be left with a pointer to a
    // listener that no longer exists.
    rig.chain->removeProcessorListener (&counts);
}

TEST (ProcessorChain, ControllersReachListenThroughPflSolo)
{
    ChainRig rig;
    EXPECT_EQ (rig.chain->getControllableType(), "ProcessorChain");
    EXPECT_EQ (rig.chain->getInfoText(), "Chain");

    juce::ValueTree parent ("Root");
    rig.chain->fillParameterTree (parent);
    const auto group = parent.getChildWithProperty ("ctrl_ParameterName", "Processing State");
    ASSERT_TRUE (group.isValid());
    // The listen parameter is expected at the end of its group, so a parameter added after it
    // makes this check fail.
    const auto last = group.getChild (group.getNumChildren() - 1);
    EXPECT_EQ (last["ctrl_ParameterName"].toString(), "PFL/Solo");
    EXPECT_EQ ((int) last["ctrl_ParameterId"], 12296);

    // The value 1 switches listening on and 0 switches it off; the return value tells whether the
    // id was handled, as the refused 12400 below shows.
    EXPECT_TRUE (rig.chain->setParameterValue (12296, 1.0f, nullptr, nullptr));
    EXPECT_TRUE (rig.chain->isListening());
    EXPECT_TRUE (rig.chain->setParameterValue (12296, 0.0f, nullptr, nullptr));
    EXPECT_FALSE (rig.chain->isListening());
    EXPECT_FALSE (rig.chain->setParameterValue (12400, 1.0f, nullptr, nullptr));

    // A plug-in inside the chain is found through the chain.
    TestContainer plugin ({ 2 }, 71);
    rig.chain->insertPlugin (plugin.container, 0);
    // The search matches the chain's own id first and then those of its plug-ins. An id that
    // belongs to neither gives a null pointer.
    EXPECT_EQ (rig.chain->findControllable (rig.chain->getControllableId()), rig.chain.get());
    EXPECT_EQ (rig.chain->findControllable (plugin.container->getControllableId()), plugin.container.get());
    EXPECT_EQ (rig.chain->findControllable ("Processor1"), nullptr);

    // Isolating all reaches the plug-ins inside the chain as well as the chain itself.
    rig.chain->setIsolateAll (true);
    EXPECT_TRUE (rig.chain->isIsolated());
    EXPECT_TRUE (plugin.container->isIsolated());
}

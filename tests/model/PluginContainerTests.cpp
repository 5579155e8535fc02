// The hosted plug-in node with real plug-ins: the project's VST3 fixture "Velunor Test Gain"
// (gain, side chain, MIDI transpose, latency, state chunk) and a Debian VST2 plug-in. Audio blocks
// are rendered offline, each one under the real-time guard.
#include <gtest/gtest.h>

#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "engine/ListenProcessor.h"
#include "model/DataModule.h"
#include "model/DummyPlugin.h"
#include "model/HostedPluginHelpers.h"
#include "model/PluginContainer.h"
#include "model/PluginInstanceDisposal.h"
#include "model/PluginTypeManager.h"
#include "model/TestProcessor.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/TestAppContext.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace velunor::test;

namespace
{
    // Two blocks of 512 make up one 1024-sample fade, so the fade tests check it in two steps, and
    // four blocks are enough to let a switch settle before measuring.
    constexpr int containerBlockSize = 512;   // fades last 1024 samples: two blocks
    // A constant level lets each gain show up as a plain factor in the output. With the largest
    // factor in the first table, 2.0, the output is still only 0.5.
    constexpr float containerInputLevel = 0.25f;

    /** A standalone container of the VST3 fixture, prepared as the graph prepares a node:
        main buses stereo, side chain off, instance gain 0.5. The fixture's own allocations are
        exempt from the real-time guard (GuardExemptPlugin); the node's are not. */
    struct GainFixture
    {
        GainFixture()
        {
            description = plugins.testGain();
            auto instance = plugins.create (description);

            // The early return leaves container null, so ready() reports false and the test stops
            // at its ASSERT_TRUE instead of dereferencing it.
            if (instance == nullptr)
                return;

            // The parameters are looked up before the instance moves into the wrapper and the
            // container. Moving a unique_ptr leaves the object at its address, so these raw
            // pointers stay valid as long as the container keeps the instance.
            gain = findParameter (*instance, "Gain");
            transpose = findParameter (*instance, "Transpose");
            gain->setValueNotifyingHost (0.25f);   // range 0 to 2: 0.5

            container = std::make_unique<PluginContainer> (std::make_unique<GuardExemptPlugin> (std::move (instance)), nullptr);
            // Any recognisable number will do here; the stored-tree test expects to find this one
            // again as pluginUid.
            container->setProcessorId (4711);
            container->addProcessorListener (&counts);
            container->prepareToPlay (48000.0, containerBlockSize);
        }

        ~GainFixture()
        {
            // Members are destroyed in reverse order, so counts goes before container. Without
            // this removal the container would be left with a pointer to a dead listener while it
            // is itself being destroyed.
            if (container != nullptr)
                container->removeProcessorListener (&counts);
        }

        // Tests assert this before touching anything else, because render() and the test bodies
        // use the pointers without further checks.
        bool ready() const   { return container != nullptr && gain != nullptr && transpose != nullptr; }

        /** One block of constant input through the node, under the real-time guard. */
        void render (float value = containerInputLevel)
        {
            // The node works in place, so one buffer has to hold the wider of the input and output
            // sides. It is sized anew for each block because some tests change the bus layout
            // between blocks. Sizing and filling come before the guard, since setSize may
            // allocate.
            buffer.setSize (juce::jmax (container->getTotalNumInputChannels(), container->getTotalNumOutputChannels()), containerBlockSize);
            fill (buffer, value);
            RealtimeGuard guard;
            // midi is not cleared here: what the node leaves in it becomes the input of the next
            // render() unless the test clears it first.
            container->processBlock (buffer, midi);
        }

        void renderBlocks (int count)
        {
            for (int i = 0; i < count; ++i)
                render();
        }

        // Declared first and therefore destroyed last, so the plug-in host outlives the container
        // and the instance inside it.
        HostedPlugins plugins;
        juce::PluginDescription description;
        // Not owned: both parameters belong to the instance that the container holds.
        juce::AudioProcessorParameter* gain = nullptr;
        juce::AudioProcessorParameter* transpose = nullptr;
        std::unique_ptr<PluginContainer> container;
        ListenerCounts counts;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi = reservedMidiBuffer();
    };

}

//==============================================================================
TEST (PluginContainer, GainsSurroundTheInstanceAndMetersShowTheLevelsAtBothEnds)
{
    struct Case
    {
        const char* what;
        float inputGain, outputGain;
        bool twice, bypassed, enabled;
        // The product of the gains that act in this case. With the instance at 0.5, the "twice"
        // row gives 2 * 2 * 0.5 = 2.0. The bypassed and switched-off rows leave the instance out
        // but keep the output gain: 2 * 0.5 = 1.0.
        float expected;   // output for an input of 1.0
    };

    const Case cases[] {
        { "instance alone",                                    1.0f, 1.0f, false, false, true,  0.5f },
        { "input gain reaches the instance",                   2.0f, 1.0f, false, false, true,  1.0f },
        { "output gain follows the instance",                  1.0f, 0.5f, false, false, true,  0.25f },
        { "old projects: the instance gets the input gain twice", 2.0f, 1.0f, true, false, true,  2.0f },
        { "bypassed: the input gain is applied once",          2.0f, 0.5f, true,  true,  true,  1.0f },
        { "switched off: the input-gained block passes",       2.0f, 0.5f, false, false, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each row, so no fade, gain or meter level carries over from the row
        // before.
        GainFixture f;
        ASSERT_TRUE (f.ready());

        f.container->setInputGain (c.inputGain, false);
        f.container->setOutputGain (c.outputGain, false);
        f.container->setApplyInputGainTwice (c.twice);
        f.container->setBypassed (c.bypassed, false);
        f.container->setProcessingEnabled (c.enabled, false);

        f.renderBlocks (4);   // gains glide over the first block, switches fade over two
        EXPECT_TRUE (everySampleNear (f.buffer, containerInputLevel * c.expected));

        // 0.9 to the power of 30 is about 0.04, so even a first peak some twenty times the final
        // level has dropped below it and the meters show only the settled signal.
        f.renderBlocks (30);  // meters fall by 0.9 per block from the louder first blocks
        EXPECT_TRUE (everySampleNear (f.buffer, containerInputLevel * c.expected));
        EXPECT_TRUE (f.container->hasProcessedBlock());

        for (int channel = 0; channel < 2; ++channel)
        {
            // The input meter counts the input gain once, even where the instance receives it
            // twice: in that row it shows 0.25 * 2 = 0.5 although the instance is fed 1.0.
            EXPECT_TRUE (meterShows (f.container->getLevel (channel, true), containerInputLevel * c.inputGain));
            // The output meter reads after the output gain, so it must agree with the samples
            // checked above.
            EXPECT_TRUE (meterShows (f.container->getLevel (channel, false), containerInputLevel * c.expected));
        }
    }
}

TEST (PluginContainer, EnableAndBypassCrossfadeOverTwoBlocksAt512)
{
    // The instance halves the signal: processed = 0.5, dry = 1.0 (times the input). The dry copy
    // is taken before the input gain, so with an input gain of 2 the fade ends on the ungained
    // dry signal and the next, bypassed block carries the gain again.
    struct Case
    {
        const char* what;
        float inputGain;
        // before brings the node into the starting state and is given time to settle; toggle then
        // starts the fade that is measured.
        std::function<void (PluginContainer&)> before, toggle;
        // Factors on the input level: from is the signal that fades out, to the one that fades in,
        // and after the steady output once the fade is over. In the last row after (2.0) differs
        // from to (1.0), so the level jumps when the fade ends.
        float from, to, after;
    };

    const auto none = [] (PluginContainer&) {};
    const Case cases[] {
        { "bypass on: processed to dry",     1.0f, none, [] (PluginContainer& c) { c.setBypassed (true, false); },            0.5f, 1.0f, 1.0f },
        { "bypass off: dry to processed",    1.0f, [] (PluginContainer& c) { c.setBypassed (true, false); },
                                                   [] (PluginContainer& c) { c.setBypassed (false, false); },                 1.0f, 0.5f, 0.5f },
        { "switch off: processed to dry",    1.0f, none, [] (PluginContainer& c) { c.setProcessingEnabled (false, false); }, 0.5f, 1.0f, 1.0f },
        { "switch on: dry to processed",     1.0f, [] (PluginContainer& c) { c.setProcessingEnabled (false, false); },
                                                   [] (PluginContainer& c) { c.setProcessingEnabled (true, false); },         1.0f, 0.5f, 0.5f },
        { "dry copy precedes the input gain", 2.0f, none, [] (PluginContainer& c) { c.setBypassed (true, false); },           1.0f, 1.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainFixture f;
        ASSERT_TRUE (f.ready());

        f.container->setInputGain (c.inputGain, false);
        c.before (*f.container);
        // A switch made by before starts a fade of its own, which takes two blocks. Four blocks
        // make sure it has ended before the next one starts.
        f.renderBlocks (4);

        c.toggle (*f.container);

        // Step k of two: the old signal fades out along a square law, the new one in linearly.
        for (int step = 0; step < 2; ++step)
        {
            f.render();
            // Only the end points of each block are squared. Step 0 runs from 1 to 0.5, squared 1
            // to 0.25; step 1 runs from 0.5 to 0, squared 0.25 to 0.
            const auto outStart = 1.0f - 0.5f * (float) step, outEnd = 0.5f - 0.5f * (float) step;
            // The incoming weight goes from 0 to 0.5 and then from 0.5 to 1. The two weights do
            // not add up to one on the way: at the block boundary they are 0.25 + 0.5 = 0.75.
            const auto inStart = 0.5f * (float) step, inEnd = 0.5f + 0.5f * (float) step;

            EXPECT_TRUE (everySampleNear (f.buffer, [&] (int i)
            {
                // For "bypass on" the factor at the boundary between the blocks is 0.5 * 0.25 +
                // 1.0 * 0.5 = 0.625, which is 0.15625 at the input level of 0.25.
                return containerInputLevel * (c.from * rampGain (outStart * outStart, outEnd * outEnd, i, containerBlockSize)
                                + c.to * rampGain (inStart, inEnd, i, containerBlockSize));
            })) << "step " << step;
        }

        // The third block must already be steady from its first sample, which proves that the fade
        // lasts no longer than 1024 samples.
        f.render();
        EXPECT_TRUE (everySampleNear (f.buffer, containerInputLevel * c.after)) << "after the fade";
    }
}

TEST (PluginContainer, AudioMuteFadesOverTwoBlocksAndMetersStillShowTheOutput)
{
    struct Case
    {
        const char* what;
        bool mutedBefore, mute;
        // Gain at the start and end of each of the two fade blocks, then the steady gain. Each
        // block starts where the one before ended, so a jump at the boundary would fail the
        // comparison.
        float firstStart, firstEnd, secondStart, secondEnd, after;
    };

    // Square-law fade-out, linear fade-in, in two steps of 512 samples.
    const Case cases[] {
        { "mute",   false, true,  1.0f,  0.25f, 0.25f, 0.0f, 0.0f },
        { "unmute", true,  false, 0.0f,  0.5f,  0.5f,  1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainFixture f;
        ASSERT_TRUE (f.ready());

        // The starting state is set and played for four blocks first, so that its own fade is not
        // mixed up with the one under test.
        f.container->setAudioMute (c.mutedBefore, false);
        f.renderBlocks (4);
        f.container->setAudioMute (c.mute, false);

        f.render();
        // The leading 0.5 is the gain of the instance. When unmuting, the first block rises from 0
        // to 0.5 * 0.25 * 0.5 = 0.0625 and the second on to 0.125.
        EXPECT_TRUE (everySampleNear (f.buffer, [&] (int i) { return 0.5f * containerInputLevel * rampGain (c.firstStart, c.firstEnd, i, containerBlockSize); }));
        f.render();
        EXPECT_TRUE (everySampleNear (f.buffer, [&] (int i) { return 0.5f * containerInputLevel * rampGain (c.secondStart, c.secondEnd, i, containerBlockSize); }));
        f.render();
        EXPECT_TRUE (everySampleNear (f.buffer, 0.5f * containerInputLevel * c.after));

        // The meters read the output before the mute.
        EXPECT_TRUE (meterShows (f.container->getLevel (0, false), 0.5f * containerInputLevel));
    }
}

TEST (PluginContainer, MidiThruSendsTheFilteredInputInsteadOfTheInstanceOutput)
{
    GainFixture f;
    ASSERT_TRUE (f.ready());
    f.transpose->setValueNotifyingHost (1.0f);   // +12 semitones

    // The buffer is both input and output, so it is cleared before each note. What noteOns() reads
    // after render() is what the node sent, not what went in.
    const auto block = [&f] (int note)
    {
        f.midi.clear();
        f.midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 10);
        f.render();
        return noteOns (f.midi);
    };

    // The auxiliary input (controllers, cues) joins at sample 0 and reaches the instance too.
    const juce::MidiMessage fromCue = juce::MidiMessage::noteOn (1, 65, 0.8f);
    f.container->addMidiMessage (&fromCue);
    // The cue's note comes first because it joins at sample 0 and the other note sits at sample
    // 10: 65 + 12 = 77, then 60 + 12 = 72.
    EXPECT_EQ (block (60), juce::Array<int> ({ 77, 72 })) << "thru off: the instance's output";
    EXPECT_GT (f.container->getMidiActivity(), 0.0f);

    f.container->getMidiProperties().setMidiThru (true);
    // The note comes back untransposed. The cue's note 65 is missing as well, so an added message
    // is used for one block only.
    EXPECT_EQ (block (60), juce::Array<int> ({ 60 })) << "thru on: the input, not the instance's output";

    f.container->getMidiProperties().setMidiThru (false);
    // The result is ignored because the buffer itself is checked next: neither the input note 62
    // nor its transposed form 74 may appear.
    block (62);
    EXPECT_TRUE (f.midi.isEmpty()) << "the block after thru was switched off sends nothing";

    // 64 + 12 = 76, and nothing else: a note 74 held back from the silent block would show up
    // here.
    EXPECT_EQ (block (64), juce::Array<int> ({ 76 })) << "then the instance's output again";
}

TEST (PluginContainer, SuspendedEmptyOrTooNarrowContainersClearTheBlockAndKeepTheMidi)
{
    struct Case
    {
        const char* what;
        bool withInstance;
        std::function<void (PluginContainer&)> setUp;
        // Width of the block handed to the node. The last row gives one channel to an instance
        // with stereo main buses.
        int channels;
    };

    const Case cases[] {
        { "suspended",                           true,  [] (PluginContainer& c) { c.setSuspended (true); }, 2 },
        { "without an instance",                 false, [] (PluginContainer&) {},                           2 },
        { "block narrower than the instance",    true,  [] (PluginContainer&) {},                           1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedPlugins plugins;
        // The instance goes in without GuardExemptPlugin, so if the node called it after all, any
        // allocation it made would count under the guard.
        auto container = std::make_unique<PluginContainer> (c.withInstance ? plugins.create (plugins.testGain()) : nullptr, nullptr);
        // A plug-in that failed to load would turn the other rows into the "without an instance"
        // case, and they would pass without testing anything of their own.
        ASSERT_EQ (container->getPlugin() != nullptr, c.withInstance);
        container->prepareToPlay (48000.0, containerBlockSize);
        // Runs after prepareToPlay, so the suspended row tests a node that was ready to play and
        // was then stopped.
        c.setUp (*container);

        juce::AudioBuffer<float> buffer (c.channels, containerBlockSize);
        fill (buffer, containerInputLevel);
        auto midi = reservedMidiBuffer();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        {
            RealtimeGuard guard;
            container->processBlock (buffer, midi);
        }

        // The buffer went in at 0.25, so zeros prove that the node wrote silence instead of just
        // leaving the block alone.
        EXPECT_TRUE (everySampleNear (buffer, 0.0f));
        EXPECT_EQ (noteOns (midi), juce::Array<int> ({ 60 }));
        EXPECT_FALSE (container->hasProcessedBlock());
    }
}

TEST (PluginContainer, PinsFollowTheInstanceAndVanishInsideAChain)
{
    HostedPlugins plugins;
    const auto description = plugins.testGain();

    struct Case
    {
        const char* what;
        // The row owns its instance, which is why the table is not const and the loop takes each
        // row by non-const reference to move the instance out.
        std::unique_ptr<juce::AudioPluginInstance> instance;
        bool inChain;
        bool audioIn, audioOut, midiIn, midiOut;
    };

    Case cases[] {
        { "standalone plug-in",           plugins.create (description),                        false, true,  true,  true,  true },
        { "plug-in inside a chain",       plugins.create (description),                        true,  false, false, false, false },
        { "placeholder with buses off",   std::make_unique<DummyPlugin> (description),         false, false, false, true,  true },
        { "no instance",                  nullptr,                                             false, false, false, false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginContainer container (std::move (c.instance), nullptr);
        container.setParentChain (c.inChain, nullptr);

        // Audio pins need channels and not just a bus: a placeholder whose buses are still off has
        // none, yet keeps its MIDI pins. Being in a chain hides all four.
        EXPECT_EQ (container.hasAudioInput(), c.audioIn);
        EXPECT_EQ (container.hasAudioOutput(), c.audioOut);
        EXPECT_EQ (container.hasMidiInput(), c.midiIn);
        EXPECT_EQ (container.hasMidiOutput(), c.midiOut);
        EXPECT_EQ (container.isPartOfChain(), c.inChain);
        EXPECT_EQ (container.getProcessorType(), (int) VnProcessorBase::hostedPlugin);
        // No chain object is passed in any row, so the id stays 0 even in the row that is marked
        // as part of a chain.
        EXPECT_EQ (container.getParentChainId(), 0);
    }
}

TEST (PluginContainer, WithoutAnInstanceEveryAnswerIsNeutral)
{
    PluginContainer container (nullptr, nullptr);
    juce::MemoryBlock state;
    container.getStateInformation (state);

    // Channel counts are never negative, so a sum of zero means that both are zero.
    EXPECT_EQ (container.getTotalNumInputChannels() + container.getTotalNumOutputChannels(), 0);
    EXPECT_EQ (container.getNumPrograms(), 0);
    EXPECT_EQ (container.getProgramName (0), juce::String());
    EXPECT_FALSE (container.acceptsMidi());
    EXPECT_FALSE (container.hasEditor());
    EXPECT_EQ (container.createEditor(), nullptr);
    EXPECT_TRUE (container.canAddBus (true));
    EXPECT_FALSE (container.canRemoveBus (true));
    EXPECT_EQ (container.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (state.isEmpty());
    EXPECT_EQ (container.getPluginIdentifier(), juce::String());
    EXPECT_EQ (container.getControllableType(), "no plugin");
    EXPECT_TRUE (container.getHostedParameters().isEmpty());
    EXPECT_TRUE (container.getPluginParameters().isEmpty());
    EXPECT_EQ (container.getPluginLatencySamples(), 0);
    EXPECT_EQ (container.getMaxSupportedChannels (true, 0), 0);
    EXPECT_TRUE (container.isHiDpiAware());

    // The name is kept by the node itself, so it can be set and read back without an instance.
    container.setName ("Spare", false);
    EXPECT_EQ (container.getName(), "Spare");
}

TEST (PluginContainer, StoredTreeNamesThePluginAndWritesItsBusLayout)
{
    GainFixture f;
    ASSERT_TRUE (f.ready());

    juce::ValueTree tree ("Plugin");
    f.container->writeToValueTree (tree);

    EXPECT_EQ (tree["pluginTypeId"].toString(), f.description.createIdentifierString());
    EXPECT_EQ (tree["pluginTypeName"].toString(), "Velunor Test Gain");
    // The id given to the container in GainFixture, compared as a 64-bit number.
    EXPECT_EQ ((juce::int64) tree["pluginUid"], 4711);
    EXPECT_EQ (f.container->getControllableType(), "plugin-UID" + juce::String (f.description.uniqueId));
    EXPECT_EQ (f.container->getName(), "Velunor Test Gain") << "the descriptive name while the name is empty";

    const auto layout = tree.getChildWithName ("bussesLayout");
    ASSERT_TRUE (layout.isValid());
    // Exactly one child for each direction; the checks below find them by type and their buses by
    // position.
    ASSERT_EQ (layout.getNumChildren(), 2);
    EXPECT_EQ (layout.getChild (0).getType().toString(), "inputBusses");
    EXPECT_EQ (layout.getChild (1).getType().toString(), "outputBusses");

    struct Expected { const char* parent; const char* type; int index; int channels; const char* name; };
    // A bus that is switched off is still written, with 0 channels and an empty layout name. This
    // keeps position and index equal, so the side chain stays bus 1.
    const Expected buses[] {
        { "inputBusses",  "inputBus",  0, 2, "L R" },
        { "inputBusses",  "inputBus",  1, 0, "" },      // the side chain, off
        { "outputBusses", "outputBus", 0, 2, "L R" },
    };

    for (const auto& b : buses)
    {
        // A missing child gives an invalid tree in JUCE, not a crash; its empty type then fails
        // the first comparison.
        const auto bus = layout.getChildWithName (b.parent).getChild (b.index);
        SCOPED_TRACE (juce::String (b.parent) + " " + juce::String (b.index));
        EXPECT_EQ (bus.getType().toString(), b.type);
        EXPECT_EQ ((int) bus["channelCount"], b.channels);
        EXPECT_EQ ((int) bus["index"], b.index);
        EXPECT_EQ (bus["busLayoutName"].toString(), b.name);
    }
}

TEST (PluginContainer, StoredBusLayoutIsRestoredWhereTheInstanceTakesIt)
{
    struct Bus { int index; const char* name; };
    struct Case
    {
        const char* what;
        std::vector<Bus> inputs, outputs;
        const char* expected;
    };

    // An impossible index and a damaged one are treated differently. Bus 2 in the third row ends
    // the restore, and not even the mono main bus before it takes effect. In the last row -1 and
    // 99999 are skipped and the following entry still makes the side chain mono.
    const Case cases[] {
        { "mono main buses and a stereo side chain", { { 0, "C" }, { 1, "L R" } }, { { 0, "C" } },         "in:1 in:2 out:1" },
        { "a layout the instance refuses",           { { 0, "L R C" } },           { { 0, "L R C" } },     "in:2 in:0 out:2" },
        { "a bus the instance cannot add stops it",  { { 0, "C" }, { 2, "C" } },   { { 0, "C" } },         "in:2 in:0 out:2" },
        { "damaged indexes are passed over",         { { -1, "C" }, { 99999, "C" }, { 1, "C" } }, {},       "in:2 in:1 out:2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainFixture f;
        ASSERT_TRUE (f.ready());

        // Built by hand with the types and properties that writeToValueTree() produces, so each
        // row can hold entries that a real project would not contain.
        juce::ValueTree stored ("bussesLayout");
        for (const bool isInput : { true, false })
        {
            juce::ValueTree busses (isInput ? "inputBusses" : "outputBusses");
            // A row with no outputs still gets an empty outputBusses child; the main output then
            // keeps its two channels.
            for (const auto& b : isInput ? c.inputs : c.outputs)
                busses.appendChild (juce::ValueTree (isInput ? "inputBus" : "outputBus", { { "index", b.index }, { "busLayoutName", b.name } }), nullptr);
            stored.appendChild (busses, nullptr);
        }

        f.container->readBusLayout (stored);

        EXPECT_EQ (busWidthsOf (f.container->getBusesLayout()), c.expected);
        // The node keeps a layout of its own, and it must match the instance's whether the stored
        // one was taken or refused.
        EXPECT_EQ (f.container->getBusesLayout(), f.container->getPlugin()->getBusesLayout());
        EXPECT_EQ (f.container->getBusCount (true), 2);
        EXPECT_FALSE (f.container->isSuspended());

        // Prepared again: the next block is processed, main buses at the instance's gain.
        f.render();
        // Expected 0.5 * 0.25 = 0.125 in each row. render() fills the side-chain channels too
        // where that bus is on, and the main output must not change because of them.
        EXPECT_NEAR (f.buffer.getSample (0, containerBlockSize - 1), 0.5f * containerInputLevel, 1.0e-5f);
    }
}

TEST (PluginContainer, BusChannelCountsAreLimitedToWhatTheInstanceSupports)
{
    {
        HostedPlugins plugins;
        // A new container with the side chain still off: bus 1 must report the 2 channels it could
        // take, not the 0 it has now.
        PluginContainer fresh (plugins.create (plugins.testGain()), nullptr);
        EXPECT_EQ (fresh.getMaxSupportedChannels (true, 0), 2);
        EXPECT_EQ (fresh.getMaxSupportedChannels (true, 1), 2);
        EXPECT_EQ (fresh.getMaxSupportedChannels (false, 0), 2);
        EXPECT_EQ (fresh.getMaxSupportedChannels (false, 1), 0) << "no such bus";
    }

    struct Case
    {
        const char* what;
        int channels, bus;
        bool isInput;
        const char* expected;
    };

    // A request is cut down, not refused: 8 channels on the main bus become 2. One channel on the
    // main input also makes the output mono, while a bus that does not exist changes nothing.
    const Case cases[] {
        { "more than the main bus takes",              8, 0, true,  "in:2 in:0 out:2" },
        { "a mono side chain",                         1, 1, true,  "in:2 in:1 out:2" },
        { "mono main input takes the output with it",  1, 0, true,  "in:1 in:0 out:1" },
        { "a bus the instance does not have",          2, 3, true,  "in:2 in:0 out:2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainFixture f;
        ASSERT_TRUE (f.ready());

        // The layout change happens on a node that has already been prepared, so it must leave
        // suspension again and be ready for the block rendered below.
        f.container->setBusChannelCountByIndex (c.channels, c.bus, c.isInput);

        EXPECT_EQ (busWidthsOf (f.container->getBusesLayout()), c.expected);
        EXPECT_EQ (f.container->getBusesLayout(), f.container->getPlugin()->getBusesLayout());
        EXPECT_EQ (f.container->getMainInputChannels(), f.container->getChannelCountOfBus (true, 0));
        EXPECT_EQ (f.container->getMainOutputChannels(), f.container->getChannelCountOfBus (false, 0));
        EXPECT_FALSE (f.container->isSuspended());

        f.render();
        EXPECT_NEAR (f.buffer.getSample (0, 7), 0.5f * containerInputLevel, 1.0e-5f) << "prepared and running again";
    }

    // The largest counts: the fixture's main buses stay stereo; a placeholder takes anything.
    GainFixture f;
    ASSERT_TRUE (f.ready());
    // Raising the counts does not switch the side chain on, although it could take 2 channels.
    f.container->setMaximumChannelCounts();
    EXPECT_EQ (busWidthsOf (f.container->getBusesLayout()), "in:2 in:0 out:2");

    // A new placeholder starts with its buses off, so the call has to enable them as well as widen
    // them to 64 channels.
    PluginContainer placeholder (std::make_unique<DummyPlugin> (f.description), nullptr);
    placeholder.setMaximumChannelCounts();
    EXPECT_EQ (busWidthsOf (placeholder.getBusesLayout()), "in:64 out:64");
    EXPECT_EQ (placeholder.getBusesLayout(), placeholder.getPlugin()->getBusesLayout());
}

TEST (PluginContainer, SwappingInARealInstanceTakesItsBusesAndKeepsTheNode)
{
    HostedPlugins plugins;
    const auto description = plugins.testGain();

    // A state chunk of the real plug-in, as a placeholder received it from the project.
    juce::MemoryBlock storedChunk;
    {
        auto original = plugins.create (description);
        ASSERT_NE (original, nullptr);
        // 0.125 of the range 0 to 2 is a gain of 0.25. It differs from the 0.5 used elsewhere, so
        // the last check can tell that this chunk was the one applied.
        findParameter (*original, "Gain")->setValueNotifyingHost (0.125f);
        original->getStateInformation (storedChunk);
    }

    // The placeholder with its buses enabled, as the processor manager sets a new node up.
    auto placeholder = std::make_unique<DummyPlugin> (description);
    // Kept only to compare addresses after the swap, since ownership moves to the container on the
    // next line.
    auto* placeholderPointer = placeholder.get();
    PluginContainer container (std::move (placeholder), nullptr);
    container.setProcessorId (815);
    container.setPlaceholder (1);
    container.getPlugin()->enableAllBuses();
    // The node's own buses do not follow when the instance enables its buses, so the layout is
    // copied over before preparing.
    container.setBusesLayout (container.getPlugin()->getBusesLayout());
    container.prepareToPlay (48000.0, containerBlockSize);
    // The placeholder cannot act on the chunk; it keeps it and returns it unchanged from
    // getStateInformation() for the real plug-in.
    container.setStateInformation (storedChunk.getData(), (int) storedChunk.getSize());
    EXPECT_EQ (busWidthsOf (container.getBusesLayout()), "in:2 out:2");

    ListenerCounts counts;
    container.addProcessorListener (&counts);

    auto real = plugins.create (description);
    ASSERT_NE (real, nullptr);
    // Held as the base type because swapPluginInstance() takes this pointer by reference and puts
    // the old instance into it.
    std::unique_ptr<juce::AudioPluginInstance> other = std::make_unique<GuardExemptPlugin> (std::move (real));
    auto* realPointer = other.get();

    juce::MemoryBlock chunk;
    // The chunk must be read before the swap: afterwards getStateInformation() would ask the new
    // instance and the project's settings would be lost.
    container.getStateInformation (chunk);
    container.swapPluginInstance (other);
    container.setStateInformation (chunk.getData(), (int) chunk.getSize());
    container.setPlaceholder (0);
    // counts was declared after the container and is destroyed before it, so it has to be taken
    // off the listener list first.
    container.removeProcessorListener (&counts);

    EXPECT_EQ (container.getPlugin(), realPointer);
    EXPECT_EQ (other.get(), placeholderPointer) << "the caller gets the old instance";
    EXPECT_EQ (container.getProcessorId(), 815);
    EXPECT_EQ (counts.lastStructureCode, (int) vnProcessorListener::pluginInstanceReplaced);
    EXPECT_GT (counts.layout, 0);
    EXPECT_EQ (busWidthsOf (container.getBusesLayout()), "in:2 in:0 out:2") << "the side chain bus came with the instance";
    EXPECT_EQ (container.getBusesLayout(), realPointer->getBusesLayout());
    EXPECT_EQ (container.getPluginIdentifier(), description.createIdentifierString());
    EXPECT_FALSE (container.isSuspended());

    // prepareToPlay() is not called again after the swap, so this block shows that the new
    // instance was left ready to play. Two channels are enough because the side chain is off.
    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    fill (buffer, containerInputLevel);
    auto midi = reservedMidiBuffer();
    {
        RealtimeGuard guard;
        container.processBlock (buffer, midi);
    }
    // 0.25 from the chunk times the input level of 0.25 gives 0.0625.
    EXPECT_TRUE (everySampleNear (buffer, 0.25f * containerInputLevel)) << "the chunk the placeholder kept set the gain";
}

TEST (PluginContainer, InstanceReportsReachTheModelOnTheMessageThread)
{
    // Declared before the container, which gets a plain pointer to the model, so the model is
    // destroyed after it.
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    HostedPlugins plugins;
    const auto description = plugins.testGain();
    PluginContainer container (plugins.create (description), model.get());
    ASSERT_NE (container.getPlugin(), nullptr);
    container.setProcessorId (99);

    // The catalogue's HiDPI mark.
    EXPECT_TRUE (container.isHiDpiAware());
    model->getPluginTypeManager()->setHiDpiAware (description, false);
    EXPECT_FALSE (container.isHiDpiAware());
    EXPECT_TRUE (container.isNonHiDpiAware());

    // A parameter change sets the flag for the session sync and queues controller feedback.
    auto* gain = findParameter (*container.getPlugin(), "Gain");
    const auto gainIndex = gain->getParameterIndex();
    EXPECT_FALSE (container.haveParametersChanged());
    gain->setValueNotifyingHost (0.75f);
    // Reading the flag also resets it, so the same change is not reported a second time; the next
    // line checks that.
    EXPECT_TRUE (container.fetchAndClearParametersChanged());
    EXPECT_FALSE (container.haveParametersChanged());

    // A gesture makes the parameter the one touched last.
    gain->beginChangeGesture();
    gain->endChangeGesture();
    auto* controllers = model->getControllerManager();
    EXPECT_EQ (controllers->getTouchedControllable(), &container);
    EXPECT_EQ (controllers->getTouchedParameterId(), gainIndex);
    EXPECT_NEAR (controllers->getTouchedValue(), 0.75f, 1.0e-6f);

    // The instance reports its new latency after its next block. (No real-time guard: the
    // plug-in itself posts that report from its audio pass.)
    ListenerCounts counts;
    container.addProcessorListener (&counts);
    // The parameter spans 4096 samples, so the normalised value 100 / 4096 stands for a latency of
    // 100 samples.
    findParameter (*container.getPlugin(), "Latency")->setValueNotifyingHost (100.0f / 4096.0f);
    container.prepareToPlay (48000.0, containerBlockSize);
    juce::AudioBuffer<float> buffer (2, containerBlockSize);
    auto midi = reservedMidiBuffer();
    container.processBlock (buffer, midi);
    // The report is delivered as a message, so the test must keep the message loop running until
    // the container has taken over the value.
    EXPECT_TRUE (pumpUntil ([&] { return container.getLatencySamples() == 100; }));
    EXPECT_EQ (container.getPluginLatencySamples(), 100);
    EXPECT_GT (counts.changed, 0);
    container.removeProcessorListener (&counts);
}

// A VST3 plug-in told its state off the message thread asks its host for a restart from there,
// and JUCE's host delivers that request later, through a plain pointer to the instance. Removed
// before the request comes, the instance must still be there to take it (ASan sees it if not).
TEST (PluginContainer, ARestartAskedForOffTheMessageThreadFindsTheRemovedInstanceStillThere)
{
    HostedPlugins plugins;
    // Never used in a container. It stays alive to the end of the test so that the plug-in's
    // factory remains loaded after the other instance has gone.
    const auto stays = plugins.create (plugins.testGain());
    auto instance = plugins.create (plugins.testGain());
    ASSERT_NE (stays, nullptr);
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock state;
    // Taken beforehand on the message thread, so the loader thread only has to hand the state
    // back.
    instance->getStateInformation (state);
    auto container = std::make_unique<PluginContainer> (std::move (instance), nullptr);

    // Asked for its description, the instance hands its host context to the plug-in's factory,
    // which the other instance keeps loaded: the context outlives the removed instance.
    ASSERT_EQ (container->getPluginDescription().name, "Velunor Test Gain");

    // The message thread waits while the loader holds the lock: the restart request and the
    // removal are queued behind it, in that order.
    std::atomic<bool> loaded { false };
    std::thread loader ([&]
    {
        // The lock is granted only when the message thread gets round to it, so that thread has to
        // be pumping messages meanwhile.
        const juce::MessageManagerLock lock;
        container->setStateInformation (state.getData(), (int) state.getSize());
        // Destroys the container while the restart request is still queued. The instance must
        // outlive this line and wait in PluginInstanceDisposal until that request has been
        // delivered.
        container.reset();
        loaded = true;
    });

    // Pumping comes before join(): a message thread blocked in join() could never grant the loader
    // its lock, and both would wait forever.
    EXPECT_TRUE (pumpUntil ([&] { return loaded.load(); }));
    loader.join();
    EXPECT_TRUE (pumpUntil ([] { return PluginInstanceDisposal::getNumWaiting() == 0; }))
        << "the instance goes once the messages before it are delivered";
}

TEST (PluginContainer, ProcessorInListenHandsItsProcessedBlockToTheListenBus)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    auto listenBus = model->getAudioCore()->getListenProcessor();
    ASSERT_NE (listenBus, nullptr);
    // No graph runs in this test, so the listen bus is prepared and called by hand.
    listenBus->prepareToPlay (48000.0, containerBlockSize);

    HostedPlugins plugins;
    auto instance = plugins.create (plugins.testGain());
    ASSERT_NE (instance, nullptr);
    findParameter (*instance, "Gain")->setValueNotifyingHost (0.25f);
    PluginContainer container (std::make_unique<GuardExemptPlugin> (std::move (instance)), model.get());
    container.prepareToPlay (48000.0, containerBlockSize);
    container.setOutputGain (0.5f, false);

    // JUCE does not clear a new buffer, so silence in heard must have been written by the listen
    // bus.
    juce::AudioBuffer<float> buffer (2, containerBlockSize), heard (2, containerBlockSize);
    auto midi = reservedMidiBuffer();

    const auto blockThroughBoth = [&]
    {
        fill (buffer, containerInputLevel);
        RealtimeGuard guard;
        // The container runs before the listen bus, which can only play a block that has already
        // been handed over.
        container.processBlock (buffer, midi);
        listenBus->processBlock (heard, midi);
    };

    blockThroughBoth();
    EXPECT_TRUE (everySampleNear (heard, 0.0f)) << "not listening";

    container.setListenState (true);
    blockThroughBoth();
    // Only the second block after switching on is checked; the one before it may still be
    // settling.
    blockThroughBoth();
    EXPECT_TRUE (everySampleNear (heard, 0.5f * containerInputLevel)) << "the processed block, before the output gain";
    // The main path has the output gain as well: 0.5 * 0.5 * 0.25 = 0.0625, against 0.125 on the
    // listen bus.
    EXPECT_TRUE (everySampleNear (buffer, 0.25f * containerInputLevel));

    container.setListenState (false);
    blockThroughBoth();
    EXPECT_TRUE (everySampleNear (heard, 0.0f));
}

TEST (PluginContainer, WindowFlagsAndBoundsAreKept)
{
    HostedPlugins plugins;
    PluginContainer container (plugins.create (plugins.testGain()), nullptr);
    ListenerCounts counts;
    container.addProcessorListener (&counts);

    EXPECT_EQ (container.getWindowBoundsOrigin(), juce::Point<int>());
    EXPECT_EQ (container.getWindowBoundsSize(), juce::Point<int>());
    container.setWindowBounds ({ 30, 40 }, { 640, 480 });
    EXPECT_EQ (container.getWindowBoundsOrigin(), juce::Point<int> (30, 40));
    EXPECT_EQ (container.getWindowBoundsSize(), juce::Point<int> (640, 480));

    EXPECT_FALSE (container.getUseMinimalView());
    container.setUseMinimalView (true);
    EXPECT_TRUE (container.getUseMinimalView());
    // Both setters have run by now, window bounds and minimal view, and together they have
    // reported a single change.
    EXPECT_EQ (counts.changed, 1);

    EXPECT_FALSE (container.hasProcessedBlock());
    EXPECT_FALSE (container.isBusLayoutUnsupported());
    container.removeProcessorListener (&counts);
}

TEST (PluginContainer, DebianVst2PluginRunsThroughTheNode)
{
    HostedPlugins plugins;
    const auto description = plugins.scan ("VST", TestPlugins::dpfThreeBandEq());
    // An assertion, because without the installed plug-in the rest of the test would have nothing
    // to run.
    ASSERT_EQ (description.descriptiveName, "3 Band EQ") << "dpf-plugins-vst is not installed";

    // Not wrapped in GuardExemptPlugin, so the audio pass of this plug-in is itself held to the
    // real-time guard.
    PluginContainer container (plugins.create (description), nullptr);
    ASSERT_NE (container.getPlugin(), nullptr);
    ASSERT_EQ (container.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (container.getName(), "3 Band EQ");
    EXPECT_EQ (container.getHostedParameters().size(), container.getPlugin()->getParameters().size());

    // 0.5 before and 2.0 after the instance multiply to 1, so the output can be compared with the
    // sine directly.
    container.setInputGain (0.5f, false);
    container.setOutputGain (2.0f, false);
    container.prepareToPlay (48000.0, containerBlockSize);

    // A period of 1000 Hz is 48 samples at 48 kHz, and 512 samples are 10 periods and 32 samples.
    // As each block starts the sine again, the signal jumps at the block boundaries, and the bands
    // must still sum back to the input there.
    juce::AudioBuffer<float> buffer (2, containerBlockSize), sine (2, containerBlockSize);
    for (int i = 0; i < containerBlockSize; ++i)
        for (int channel = 0; channel < 2; ++channel)
            sine.setSample (channel, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f));

    auto midi = reservedMidiBuffer();
    for (int block = 0; block < 3; ++block)
    {
        // Processing overwrites the buffer, so the sine is copied in again for each block. Passing
        // true avoids reallocating, and the copy is made before the guard starts.
        buffer.makeCopyOf (sine, true);
        RealtimeGuard guard;
        container.processBlock (buffer, midi);
    }

    // At its defaults the three bands sum back to the input; the gains cancel.
    for (int i = 0; i < containerBlockSize; i += 37)
        EXPECT_NEAR (buffer.getSample (0, i), sine.getSample (0, i), 1.0e-3f) << "sample " << i;
}

TEST (PluginContainer, PluginIdentifiersMatchOnFormatAndName)
{
    struct Case { const char* a; const char* b; bool same; };
    // Only the first two parts count, ignoring case; the numbers after the name may differ or be
    // missing. A format without a name matches nothing, not even the same string, so two empty
    // identifiers are not the same plug-in either.
    const Case cases[] {
        { "VST3-Velunor Test Gain-1a2b-77",  "VST3-Velunor Test Gain-ffff-88", true },
        { "vst3-velunor test gain-1-2",      "VST3-Velunor Test Gain-3-4",     true },
        { "VST3-Gain-1-2",                   "VST-Gain-1-2",                   false },
        { "VST3-Gain-1-2",                   "VST3-Gains-1-2",                 false },
        { "VST3",                            "VST3",                           false },
        { "",                                "",                               false },
        { "VST3-Gain",                       "VST3-Gain-1-2",                  true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSamePluginIdentifier (c.a, c.b), c.same) << c.a << " / " << c.b;
}

//==============================================================================
// Message thread and audio thread on one container at once: suspension, re-preparation, switches
// and gains from the message thread while blocks run; an instance report from another thread is
// handed to the message thread. Uses the placeholder as instance, our own code throughout.
TEST (PluginContainerConcurrency, MessageThreadChangesWhileBlocksRun)
{
    juce::PluginDescription description;
    description.name = description.descriptiveName = "Missing";
    description.pluginFormatName = "VST3";

    PluginContainer container (std::make_unique<DummyPlugin> (description), nullptr);
    // As for a new node: the instance enables its buses, the node copies that layout, and only
    // then is it prepared.
    container.getPlugin()->enableAllBuses();
    container.setBusesLayout (container.getPlugin()->getBusesLayout());
    container.prepareToPlay (48000.0, containerBlockSize);

    std::atomic<bool> stop { false };
    // Counts finished blocks, so the message thread can tell that audio is still moving.
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, containerBlockSize);
        auto midi = reservedMidiBuffer();

        while (! stop.load())
        {
            // Both buffers are reset each time, because the node overwrites the audio and would
            // otherwise be fed its own MIDI output along with the new note.
            fill (buffer, containerInputLevel);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
            container.processBlock (buffer, midi);
            ++blocks;
        }
    });

    juce::ValueTree stored ("bussesLayout");
    stored.appendChild (juce::ValueTree ("inputBusses", {}, { juce::ValueTree ("inputBus", { { "index", 0 }, { "busLayoutName", "L R" } }) }), nullptr);

    for (int round = 0; round < 200; ++round)
    {
        container.setSuspended (true);
        container.setSuspended (false);
        // Each switch follows a different bit of the round number, so all 16 combinations of
        // bypass, processing, mute and thru come up once in every 16 rounds. The input gain steps
        // through 0, 1, 2 and 3.
        container.setBypassed ((round & 1) != 0, false);
        container.setProcessingEnabled ((round & 2) == 0, false);
        container.setAudioMute ((round & 4) != 0, false);
        container.setInputGain ((float) (round % 4), false);
        container.getMidiProperties().setMidiThru ((round & 8) != 0);
        container.readBusLayout (stored);
        // In every third round the node is prepared for 256 samples while the audio thread goes on
        // sending 512, so it must also cope with blocks longer than announced.
        container.prepareToPlay (48000.0, round % 3 == 0 ? 256 : containerBlockSize);

        // Waits until one more block has finished, which keeps the rounds from racing past the
        // audio thread. If a change left processBlock() stuck, the test would hang here.
        const auto seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    }

    stop = true;
    // The thread refers to the container and the counters by reference, so it has to end before
    // they go out of scope.
    audio.join();

    // An instance report from another thread reaches the container on the message thread.
    std::thread reporter ([&] { container.getPlugin()->setLatencySamples (64); });
    // The message thread is blocked in this join(), so setLatencySamples() must return without
    // waiting for it; the value arrives only when messages are pumped below.
    reporter.join();
    EXPECT_TRUE (pumpUntil ([&] { return container.getLatencySamples() == 64; }));
}

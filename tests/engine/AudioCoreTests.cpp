// The audio core: the engine it builds, start / stop / mute, the channel model (device, active,
// virtual and labelled channels) and the device-change handling, without a device and on the
// deterministic test device; the device callback under the real-time guard; and the same
// operations racing a running device.
#include <gtest/gtest.h>

#include "control/LTCreader.h"
#include "engine/AudioCueEngine.h"

#include "engine/AudioCoreTestHelpers.h"

#include "control/LTCreader.h"
#include "engine/GraphProcessor.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessingGraph.h"
#include "engine/Router.h"
#include "rig/RealtimeGuard.h"
#include "rig/TestAppContext.h"

#include <atomic>
#include <thread>

using velunor::test::channelSet;
using velunor::test::CoreWithTestDevices;
using velunor::test::flushMessages;

//==============================================================================
TEST (AudioCore, WithoutADeviceRunsOnTheDefaultsAndOwnsItsNodes)
{
    // No device is opened on this core, so the rate of 48000 and the block size of 512 checked
    // below are its own fallbacks, and a request for another size or rate returns false because
    // there is nothing to apply it to.
    AudioCore core (nullptr);

    EXPECT_EQ (core.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (core.getSampleRate(), 48000.0);
    EXPECT_EQ (core.getBufferSize(), 512);
    EXPECT_FALSE (core.setBufferSize (256));
    EXPECT_FALSE (core.setSampleRate (96000.0));

    EXPECT_EQ (core.getNumInputChannels(), 0);
    EXPECT_EQ (core.getNumDeviceOutputChannels(), 0);
    EXPECT_TRUE (core.getActiveInputChannels().isZero());
    EXPECT_EQ (core.getActiveInputChannelIndex (3), 3) << "without an active channel the index is k itself";

    // Built muted and suspended; the graph is the callback's processor.
    EXPECT_TRUE (core.isOutputMuted());
    EXPECT_FALSE (core.isProcessingRunning());
    // The link runs both ways: the graph processor renders the graph, and the graph takes its play
    // head from that same graph processor. Replacing either object means renewing both links.
    EXPECT_EQ (core.getGraphProcessor().getCurrentProcessor(), &core.getProcessingGraph());
    EXPECT_EQ (core.getProcessingGraph().getPlayHead(), &core.getGraphProcessor());

    // The pointers are borrowed from the core, so the table must not outlive it.
    struct Fixed { int id; juce::String name; VnProcessorBase* processor; };
    const Fixed fixedNodes[] {
        { 158, "Listen Bus",     core.getListenProcessor().get() },
        { 159, "Audio Cues",     core.getAudioCueEngine().get() },
        { 160, "Timecode",       core.getLtcReader().get() },
    };
    for (auto& f : fixedNodes)
    {
        // This has to be an ASSERT, since the lines after it dereference the pointer.
        ASSERT_NE (f.processor, nullptr) << f.id;
        EXPECT_EQ (f.processor->getProcessorId(), f.id);
        EXPECT_EQ (f.processor->getProcessorType(), VnProcessorBase::builtInNode);
        EXPECT_TRUE (core.hasNode (f.id));
        EXPECT_EQ (core.getNodeName (f.id), f.name);
    }
    EXPECT_FALSE (core.getLtcReader()->hasAudioOutput());
    EXPECT_FALSE (core.getAudioCueEngine()->hasAudioInput());
    // 4711 is an id that no node has. The name lookup then answers with a fixed text instead of an
    // empty string, so a caller can't detect a missing node by testing the name for emptiness;
    // hasNode tells it.
    EXPECT_FALSE (core.hasNode (4711));
    EXPECT_EQ (core.getNodeName (4711), "Device Not Found");
    EXPECT_EQ (core.getLtcProcessor(), core.getLtcReader());
    EXPECT_NE (core.getMidiHandler(), nullptr);
    EXPECT_NE (core.getProcessingTimeTracker(), nullptr);
}

// The steps run in order on one core, so each row starts from the state the row before it left.
// The repeated "stop" and "start" rows check that a second identical call changes nothing.
TEST (AudioCore, StartStopAndMuteLeaveTheStatesTheyPromise)
{
    AudioCore core (nullptr);

    struct Step { const char* operation; bool muted, running; };
    const Step steps[] = {
        { "start",        false, true  },
        { "stop",         true,  false },
        { "stop",         true,  false },
        { "start",        false, true  },
        { "muteAndStop",  true,  false },
        { "start",        false, true  },
        { "start",        false, true  },
    };

    for (auto& step : steps)
    {
        const juce::String op (step.operation);

        // Anything other than "start" or "stop" ends in the last branch, so a misspelt operation
        // in the table would run muteAndStopAudio rather than fail by itself.
        if (op == "start")          core.startAudio();
        else if (op == "stop")      core.stopAudio();
        else                        core.muteAndStopAudio();

        EXPECT_EQ (core.isOutputMuted(), step.muted) << op;
        EXPECT_EQ (core.isProcessingRunning(), step.running) << op;
        // The graph's own flag is compared with the core's, so the two can't drift apart: running
        // must mean not suspended, after every step.
        EXPECT_EQ (core.getProcessingGraph().isSuspended(), ! step.running) << op;
    }
}

TEST (AudioCore, VirtualChannelsWithoutADevice)
{
    // Inputs and outputs go through the same checks; the flag picks the matching half of the
    // core's interface in the lambdas below.
    struct Case { bool isInput; };

    for (auto c : { Case { true }, Case { false } })
    {
        // A new core for each direction makes the counts start at zero. The lambdas hold it by
        // reference, so they are made anew in each pass too.
        AudioCore core (nullptr);
        const auto add    = [&] { c.isInput ? core.addVirtualInputChannel() : core.addVirtualOutputChannel(); };
        const auto remove = [&] { c.isInput ? core.removeVirtualInputChannel() : core.removeVirtualOutputChannel(); };
        const auto name   = [&] (int k) { return c.isInput ? core.getInputChannelName (k) : core.getOutputChannelName (k); };
        const auto routerCount = [&] { return c.isInput ? core.getRouter().getNumHardwareInputChannels()
                                                        : core.getRouter().getNumHardwareOutputChannels(); };
        const auto active = [&] { return c.isInput ? core.getNumActiveInputChannels (true) : core.getNumActiveOutputChannels (true); };

        add();
        // Label, name and active count are checked before any message has run: adding a channel
        // updates them at once. The router's hardware count is read after flushMessages, because
        // the device-change handling brings it up to date.
        EXPECT_EQ (core.getChannelDisplayName (0, c.isInput), "Virtual 1");
        EXPECT_EQ (name (0), "Virtual 1");
        EXPECT_EQ (active(), 1);
        EXPECT_TRUE (core.isVirtualChannel (0, c.isInput));
        EXPECT_TRUE (c.isInput ? core.isInputChannelActive (0) : core.isOutputChannelActive (0));
        ASSERT_TRUE (flushMessages());
        EXPECT_EQ (routerCount(), 1) << "the hardware node gets one channel";

        add();
        add();
        EXPECT_EQ (c.isInput ? core.getRequiredInputChannels() : core.getRequiredOutputChannels(), 3);
        // Three were added and one is removed from the end, so "Virtual 1" and "Virtual 2" remain
        // at 0 and 1, and position 2 has an empty name.
        remove();
        ASSERT_TRUE (flushMessages());
        EXPECT_EQ (active(), 2);
        EXPECT_EQ (name (1), "Virtual 2");
        EXPECT_EQ (name (2), "");
        EXPECT_EQ (routerCount(), 2);

        // An emptied label falls back to the channel number.
        c.isInput ? core.setInputChannelName (1, {}) : core.setOutputChannelName (1, {});
        // The fallback text counts from one, so index 1 reads as 2, and it marks the channel as
        // virtual.
        EXPECT_EQ (name (1), c.isInput ? "Input 2 (Virtual)" : "Output 2 (Virtual)");

        // Removing all of them also drops their labels. The single removal that follows finds an
        // empty list and must leave the count at 0 instead of taking it below.
        c.isInput ? core.removeAllVirtualInputChannels() : core.removeAllVirtualOutputChannels();
        remove();   // nothing left to remove
        ASSERT_TRUE (flushMessages());
        EXPECT_EQ (active(), 0);
        EXPECT_EQ (c.isInput ? core.getNumInputLabels() : core.getNumOutputLabels(), 0);
        EXPECT_EQ (routerCount(), 0);
        EXPECT_EQ (c.isInput ? core.getNumVirtualInputChannels() : core.getNumVirtualOutputChannels(), 0);
    }
}

TEST (AudioCore, NoChannelIsAddedPastTheChannelLimit)
{
    AudioCore core (nullptr);

    // Ten calls more than the limit are made for each direction. Those past it are ignored without
    // an error, so a caller that needs to know must compare the channel count before and after.
    for (int i = 0; i < AudioCore::maxChannels + 10; ++i)
    {
        core.addVirtualInputChannel();
        core.addVirtualOutputChannel();
    }

    EXPECT_EQ (core.getNumInputChannels(), AudioCore::maxChannels);
    EXPECT_EQ (core.getNumOutputChannels(), AudioCore::maxChannels);
    // With no device all the channels are virtual, so the last index, 255, carries the number 256.
    EXPECT_EQ (core.getChannelDisplayName (AudioCore::maxChannels - 1, true), "Virtual 256");
}

TEST (AudioCore, LabelsAreSetByChannelNumberAndAppendedPastTheEnd)
{
    AudioCore core (nullptr);
    core.addVirtualInputChannel();
    core.addVirtualInputChannel();

    // The list starts as "Virtual 1", "Virtual 2". Number 0 replaces the first entry; number 7
    // lies past the end, so its label goes to the next free place, index 2, without filling a gap;
    // -1 is dropped. That leaves three labels: "Vocal", "Virtual 2", "Appended".
    core.setInputChannelName (0, "Vocal");
    core.setInputChannelName (7, "Appended");
    core.setInputChannelName (-1, "Ignored");

    EXPECT_EQ (core.getNumInputLabels(), 3);
    EXPECT_EQ (core.getInputChannelLabel (0), "Vocal");
    EXPECT_EQ (core.getInputChannelLabel (2), "Appended");
    EXPECT_EQ (core.getInputChannelName (0), "Vocal");
    EXPECT_EQ (core.getChannelDisplayName (5, true), "") << "past the label list";
    EXPECT_EQ (core.getInputChannelName (9), "");
}

TEST (AudioCore, ADeviceChangeWhileStoppedLeavesTheGraphSuspendedAndUnprepared)
{
    AudioCore core (nullptr);
    auto& graph = core.getProcessingGraph();

    core.addVirtualOutputChannel();   // a channel-model change runs the device-change handling
    ASSERT_TRUE (flushMessages());
    EXPECT_TRUE (graph.isSuspended());
    EXPECT_EQ (graph.getSampleRate(), 0.0) << "a stopped graph is not prepared";

    // The same channel change again, now with the graph running: this time the handling prepares
    // it, and with no device it uses the fallback rate and block size.
    core.startAudio();
    core.addVirtualOutputChannel();
    ASSERT_TRUE (flushMessages());
    EXPECT_FALSE (graph.isSuspended()) << "a running graph is resumed after the handling";
    EXPECT_EQ (graph.getSampleRate(), 48000.0);
    EXPECT_EQ (graph.getBlockSize(), 512);
}

TEST (AudioCore, NumberOfThreadsIsForwardedToTheGraphAndStored)
{
    // The core gets the settings object here so that the stored value can be read back from it
    // further down.
    AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
    const auto initial = core.getNumberOfThreads();
    // The expectation is worked out from this machine's processor count, so the test doesn't
    // depend on where it runs; the table at the end pins the rule itself.
    EXPECT_EQ (initial, AudioEngine::ProcessingGraph::getDefaultNumberOfThreads (juce::SystemStats::getNumCpus()));

    core.setNumberOfThreads (0);
    EXPECT_EQ (core.getNumberOfThreads(), 0);
    core.setNumberOfThreads (-3);
    EXPECT_EQ (core.getNumberOfThreads(), 0) << "negative counts are ignored";
    // The default of -1 tells a missing entry from a stored 0. The value must still be 0, which
    // also shows that the ignored -3 was not written.
    EXPECT_EQ (velunor::test::TestAppContext::settings().getIntValue ("NumberOfThreads", -1), 0);

    struct Case { int processors, expected; };
    // The expected values fit the processor count less two, kept within 1 and 5: 2 gives 0 and is
    // raised to 1, 6 gives 4, 8 gives 6 and is cut to 5.
    for (auto c : { Case { 2, 1 }, Case { 3, 1 }, Case { 4, 2 }, Case { 6, 4 }, Case { 8, 5 }, Case { 64, 5 } })
        EXPECT_EQ (AudioEngine::ProcessingGraph::getDefaultNumberOfThreads (c.processors), c.expected) << c.processors;
}

TEST (AudioCore, TransportAndTempoAreForwardedToTheDeviceCallback)
{
    AudioCore core (nullptr);
    auto& gp = core.getGraphProcessor();

    core.setTransportPlaying (true);
    EXPECT_TRUE (core.isTransportPlaying());
    // The flag is read from the graph processor as well as from the core, because the device
    // callback works with the former.
    EXPECT_TRUE (gp.isPlaying());
    core.setTransportPlaying (false);
    EXPECT_FALSE (gp.isPlaying());

    core.setMidiClockSyncActive (true);
    EXPECT_TRUE (core.isMidiClockSyncActive());
    core.setMidiClockDevice (12);
    EXPECT_EQ (core.getMidiClockDevice(), 12);
    // -1 is stored and returned like any other device number, so it can replace an earlier choice
    // such as 12.
    core.setMidiClockDevice (-1);
    EXPECT_EQ (core.getMidiClockDevice(), -1);
}

//==============================================================================
TEST (AudioCoreChannels, ActiveAndVirtualChannelsMakeTheHardwareNodesChannels)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Eight"));
    ASSERT_TRUE (t.setChannels (channelSet ({ 0, 1 }), channelSet ({ 0, 1, 2, 3, 4, 5, 6, 7 })));

    core.addVirtualInputChannel();
    core.addVirtualInputChannel();
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (core.getNumDeviceInputChannels(), 8);
    // Three counts must be kept apart: 8 device channels and 2 virtual ones make 10 channel
    // numbers; 2 active device channels and the 2 virtual ones make 4 active channels; the
    // router's hardware node has those 4, not the 10.
    EXPECT_EQ (core.getNumInputChannels(), 10);
    EXPECT_EQ (core.getNumActiveInputChannels (false), 2);
    EXPECT_EQ (core.getNumActiveInputChannels (true), 4);
    EXPECT_EQ (velunor::test::activeInputNames (core), juce::StringArray ({ "In 1", "In 2", "Virtual 1", "Virtual 2" }));
    EXPECT_EQ (core.getRouter().getNumHardwareInputChannels(), 4);
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), 8);
    EXPECT_EQ (core.getNumInputLabels(), 10) << "one label per channel number";
    EXPECT_EQ (core.getInputChannelLabel (8), "Virtual 1");

    // Virtual channels are numbered straight after the device's, whether those are active or not:
    // 7 is the last device channel and 8 the first virtual one.
    EXPECT_FALSE (core.isVirtualChannel (7, true));
    EXPECT_TRUE (core.isVirtualChannel (8, true));
    EXPECT_FALSE (core.isInputChannelActive (5));
    EXPECT_TRUE (core.isInputChannelActive (9));

    // The index walk over the active channels: past the last one it gives -1, then starts over.
    struct Case { int k, expected; };
    // Only active device channels take part in the walk: k = 2 gives -1 although two virtual
    // channels exist. With channels 0 and 1 active, the results for k = 0 to 4 are 0, 1, -1, 0, 1.
    for (auto c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, -1 }, Case { 3, 0 }, Case { 4, 1 } })
        EXPECT_EQ (core.getActiveInputChannelIndex (c.k), c.expected) << c.k;

    // Labels replace the device's names; an empty label shows the device's name again.
    core.setInputChannelName (1, "Kick");
    // getInputChannelName takes a position among the active channels, while the label calls and
    // getChannelDisplayName take a channel number. Here position 2 is channel number 8, "Virtual
    // 1"; for the first two channels position and number happen to agree.
    EXPECT_EQ (velunor::test::activeInputNames (core), juce::StringArray ({ "In 1", "Kick", "Virtual 1", "Virtual 2" }));
    core.setInputChannelName (1, {});
    EXPECT_EQ (core.getInputChannelName (1), "In 2");
    EXPECT_EQ (core.getChannelDisplayName (5, true), "In 6") << "inactive device channels keep their names";
}

TEST (AudioCoreChannels, ASmallerDeviceDropsLabelsAtTheFrontSoVirtualLabelsStayLast)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Eight"));

    for (int c = 0; c < 8; ++c)
        core.setInputChannelName (c, "L" + juce::String (c));

    core.addVirtualInputChannel();
    core.addVirtualInputChannel();
    ASSERT_TRUE (flushMessages());

    ASSERT_TRUE (t.open ("Four"));

    // Four device channels and two virtual ones leave room for 6 of the 10 labels, so the first
    // four, "L0" to "L3", are dropped. What was the label of channel 4 now belongs to channel 0.
    EXPECT_EQ (core.getNumInputChannels(), 6);
    juce::StringArray labels;
    for (int c = 0; c < core.getNumInputLabels(); ++c)
        labels.add (core.getInputChannelLabel (c));
    EXPECT_EQ (labels, juce::StringArray ({ "L4", "L5", "L6", "L7", "Virtual 1", "Virtual 2" }));
    EXPECT_EQ (core.getChannelDisplayName (5, true), "Virtual 2");

    // Back to the larger device: the new channels get empty labels at the front.
    ASSERT_TRUE (t.open ("Eight"));
    // Four empty labels are put in front of the six kept ones, which moves "L4" back to number 4
    // and "Virtual 2" to 9. The dropped labels do not come back.
    EXPECT_EQ (core.getNumInputLabels(), 10);
    EXPECT_EQ (core.getInputChannelLabel (0), "");
    EXPECT_EQ (core.getInputChannelLabel (4), "L4");
    EXPECT_EQ (core.getInputChannelLabel (9), "Virtual 2");
}

TEST (AudioCoreChannels, ClosingTheDeviceKeepsOnlyTheVirtualLabels)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Four"));
    core.setInputChannelName (0, "Device label");
    core.addVirtualInputChannel();
    ASSERT_TRUE (flushMessages());

    core.closeAudioDevice();
    // Closing a device in JUCE sends no change message by itself, so one is sent here to make the
    // core handle the loss of its channels.
    core.sendChangeMessage();
    ASSERT_TRUE (flushMessages());

    // Of five labels the four device ones go, "Device label" among them, and the virtual channel
    // moves from number 4 to 0.
    EXPECT_EQ (core.getNumInputLabels(), 1);
    EXPECT_EQ (core.getInputChannelLabel (0), "Virtual 1");
    EXPECT_EQ (core.getInputChannelName (0), "Virtual 1");
    EXPECT_EQ (core.getRouter().getNumHardwareInputChannels(), 1);
}

TEST (AudioCoreChannels, TheLastActiveChannelIsOnlySwitchedOffWhileAVirtualChannelExists)
{
    // With no virtual input the request to switch off channel 2 is ignored, since it would leave
    // no input channel at all; with one virtual input it is carried out.
    struct Case { int virtualInputs; bool expectedActive; };

    for (auto c : { Case { 0, true }, Case { 1, false } })
    {
        CoreWithTestDevices t;
        auto& core = t.core;
        ASSERT_TRUE (t.open ("Four"));
        ASSERT_TRUE (t.setChannels (channelSet ({ 2 }), channelSet ({ 0, 1 })));

        for (int i = 0; i < c.virtualInputs; ++i)
            core.addVirtualInputChannel();

        core.setInputChannelActive (2, false);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (core.isInputChannelActive (2), c.expectedActive) << c.virtualInputs;
    }
}

TEST (AudioCoreChannels, ActivationCountsTheRequiredChannelsAsStated)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Eight"));
    ASSERT_TRUE (t.setChannels (channelSet ({ 0, 1 }), channelSet ({ 0, 1 })));
    core.addVirtualInputChannel();
    core.addVirtualOutputChannel();
    ASSERT_TRUE (flushMessages());

    // One channel: inputs count device channels only, outputs add the virtual channels.
    core.setInputChannelActive (4, true);
    core.setOutputChannelActive (4, true);
    // The required counts are read before any message runs, so they show what the activation calls
    // set themselves: channels 0, 1 and 4 make 3 inputs, and the same three with the virtual
    // channel make 4 outputs.
    EXPECT_EQ (core.getRequiredInputChannels(), 3);
    EXPECT_EQ (core.getRequiredOutputChannels(), 4);

    // A whole set: the other way round.
    core.setActiveInputChannels (channelSet ({ 0, 1, 2, 3 }));
    core.setActiveOutputChannels (channelSet ({ 0, 1, 2, 3 }));
    EXPECT_EQ (core.getRequiredInputChannels(), 5);
    EXPECT_EQ (core.getRequiredOutputChannels(), 4);
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getActiveInputChannels(), channelSet ({ 0, 1, 2, 3 }));

    // A set of one channel, and a virtual channel number, are ignored.
    core.setActiveInputChannels (channelSet ({ 6 }));
    core.setInputChannelActive (8, false);
    core.setInputChannelActive (-1, true);
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getActiveInputChannels(), channelSet ({ 0, 1, 2, 3 }));
    // The four device channels of the last accepted set and the one virtual channel.
    EXPECT_EQ (core.getNumActiveInputChannels (true), 5);

    core.activateAllOutputChannels();
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getNumActiveOutputChannels (false), 8);
    // All 8 device outputs and the virtual one.
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), 9);
}

TEST (AudioCoreChannels, BufferSizeAndSampleRateRequestsRePrepareARunningGraph)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Two"));
    // The graph has to be running before the requests are made, as the handling doesn't prepare a
    // stopped graph and its rate and block size would not follow.
    core.startAudio();

    EXPECT_TRUE (core.setBufferSize (256));
    EXPECT_TRUE (core.setSampleRate (96000.0));
    // The requests reach the device directly; the graph follows when the change message is
    // handled, so its values are read after this.
    ASSERT_TRUE (flushMessages());
    EXPECT_EQ (core.getBufferSize(), 256);
    EXPECT_EQ (core.getSampleRate(), 96000.0);
    EXPECT_EQ (core.getProcessingGraph().getBlockSize(), 256);
    EXPECT_EQ (core.getProcessingGraph().getSampleRate(), 96000.0);
    EXPECT_EQ (core.getGraphProcessor().getSampleRate(), 96000.0) << "the play head follows the device";
    EXPECT_TRUE (core.isProcessingRunning());

    // Zero and negative values are refused, and the settings in force stay as they were.
    EXPECT_FALSE (core.setBufferSize (0));
    EXPECT_FALSE (core.setSampleRate (-1.0));
    EXPECT_EQ (core.getBufferSize(), 256);

    // Stopped: the device changes, the graph stays suspended.
    core.stopAudio();
    EXPECT_TRUE (core.setBufferSize (1024));
    ASSERT_TRUE (flushMessages());
    EXPECT_TRUE (core.getProcessingGraph().isSuspended());
    EXPECT_FALSE (core.isProcessingRunning());
}

TEST (AudioCoreChannels, TheDeviceBlockStaysFreeOfAllocationMutedAndRunning)
{
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Four", 48000.0, 256));

    // The order matters: the core is built muted, so the muted case must come before the one that
    // starts it.
    struct Case { const char* state; bool start; };

    for (auto c : { Case { "muted", false }, Case { "running", true } })
    {
        if (c.start)
            core.startAudio();

        ASSERT_TRUE (t.type->pumpBlock (0.5f));   // the first block sizes the device manager's buffers

        {
            // The guard lives in a scope of its own that covers just the four blocks and ends
            // before the expectations, whose messages may allocate.
            velunor::test::RealtimeGuard guard;

            for (int i = 0; i < 4; ++i)
                t.type->pumpBlock (0.5f);
        }

        // Nothing is routed to the outputs (and the inputs never go straight back out), and a
        // muted callback writes silence.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ (t.type->getOutputSample (channel, 17), 0.0f) << c.state;
    }

    // The transport advances by every block, running or muted.
    core.setTransportPlaying (true);
    core.muteAndStopAudio();
    const auto before = core.getGraphProcessor().getSamplePosition();
    t.type->pumpBlock();
    // One block at the buffer size the device was opened with, 256 samples.
    EXPECT_EQ (core.getGraphProcessor().getSamplePosition() - before, 256);
}

//==============================================================================
TEST (AudioCoreConcurrency, MuteAndStopMutesBeforeTheGraphIsSuspended)
{
    AudioCore core (nullptr);
    // Without this the graph would be suspended from the beginning, and the order of muting and
    // suspending could not be observed.
    core.startAudio();

    std::atomic<bool> sawMutedWhileRunning { false };
    std::atomic<bool> lockHeld { false };

    // The audio side holds the graph's callback lock, as the device callback does while it
    // renders: suspending has to wait for it, muting does not.
    std::thread audioSide ([&]
    {
        const juce::ScopedLock sl (core.getProcessingGraph().getCallbackLock());
        // Set after the lock is taken, so the message thread can't call muteAndStopAudio until the
        // graph's lock is really held.
        lockHeld = true;

        // A wrong order would block the message thread before it mutes: give up then rather
        // than hang (the assertion below fails).
        const auto giveUp = juce::Time::getMillisecondCounter() + 20000;

        while (! core.isOutputMuted() && juce::Time::getMillisecondCounter() < giveUp)
            std::this_thread::yield();

        // Both states are read while the lock is still held; it is released when the lambda ends.
        // Suspending needs that lock, so if the output is muted here the graph must still be
        // running.
        sawMutedWhileRunning = core.isOutputMuted() && ! core.getProcessingGraph().isSuspended();
    });

    while (! lockHeld)
        std::this_thread::yield();

    core.muteAndStopAudio();
    // Joining first makes sure the audio side has stored its result before it is checked.
    audioSide.join();

    EXPECT_TRUE (sawMutedWhileRunning.load()) << "the output was muted before the graph stopped";
    EXPECT_TRUE (core.isOutputMuted());
    EXPECT_FALSE (core.isProcessingRunning());
}

TEST (AudioCoreConcurrency, StartStopAndChannelChangesWhileTheDeviceRuns)
{
    // The device-change handling is called here as the change message would call it: pumping the
    // message loop would start JUCE's timer thread, whose teardown at exit ThreadSanitizer cannot
    // follow into the uninstrumented library.
    CoreWithTestDevices t;
    auto& core = t.core;
    // The core is its own broadcaster, as it is when its change message arrives. Each call runs
    // the handling at once on this thread, so the test never needs flushMessages.
    const auto handleChange = [&core] { core.changeListenerCallback (&core); };

    // Called for its effect, not its result: JUCE scans the device types on this call, and the
    // setup below names a device from that scan.
    core.getAvailableDeviceTypes();
    auto setup = core.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Eight";
    setup.bufferSize = 128;
    ASSERT_TRUE (core.setAudioDeviceSetup (setup, true).isEmpty());
    handleChange();
    core.startAudio();

    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        while (running)
            if (! t.type->pumpBlock (0.25f))
                std::this_thread::yield();
    });

    for (int i = 0; i < 20; ++i)
    {
        switch (i % 4)
        {
            case 0:  core.muteAndStopAudio(); break;
            case 1:  core.startAudio(); break;
            // The size alternates from one visit to the next, 256 at i = 2, 10 and 18 and 128 at i
            // = 6 and 14, so each request is a real change to the running device.
            case 2:  core.setBufferSize (i % 8 == 2 ? 256 : 128); break;
            default: core.stopAudio(); core.startAudio(); break;
        }

        core.addVirtualOutputChannel();
        core.setTransportPlaying (i % 2 == 0);
        handleChange();

        // Let the audio side run a block or two into each new state.
        const auto blocks = t.type->getNumBlocksPumped();

        // Two more blocks are awaited because the first may have begun before the count was read;
        // the second then runs in the new state.
        while (t.type->getNumBlocksPumped() < blocks + 2)
            std::this_thread::yield();
    }

    // The audio thread uses this flag and the test device by reference, so it must be stopped and
    // joined before either goes out of scope.
    running = false;
    audioThread.join();

    EXPECT_EQ (core.getNumVirtualOutputChannels(), 20);
    // The channel defaults were left in place when the device was opened, so the number of active
    // device outputs is asked for rather than assumed; one virtual channel per round adds 20.
    EXPECT_EQ (core.getRouter().getNumHardwareOutputChannels(), core.getNumActiveOutputChannels (false) + 20);
    // Twenty rounds that each waited for at least two blocks.
    EXPECT_GE (t.type->getNumBlocksPumped(), 40);
    // The last round, i = 19, takes the default branch, which ends with startAudio.
    EXPECT_TRUE (core.isProcessingRunning());
}

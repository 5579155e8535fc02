// End to end on the test rig's JACK dummy server with the whole model root: a tone played into
// the program's inputs goes through a chain of the project's VST3 fixture and a Debian VST2
// plug-in and comes back out of its outputs at the expected level; the chain is duplicated while
// the audio runs, without an xrun or a gap; a "/Cue/Recall" from a loopback remote-control client
// fades a plug-in snapshot into the sound and a MIDI send cue leaves in one block; and the rig
// plays a show for ten minutes (or VELUNOR_SOAK_SECONDS): a GO every 200 ms with fades, audio
// cues, the status polled at 20 Hz, with no xrun, no allocation on the audio thread and a flat
// heap. An xrun, an over-long
// block or a glitch in the recording counts against the program unless the machine itself stood
// still around it (MachineStallMonitor). These run one at a time (ctest runs them serially).
#include <gtest/gtest.h>

#include "control/GlobalOscController.h"
#include "control/MidiHandler.h"
#include "control/MidiOutputDevice.h"
#include "control/OscPeer.h"
#include "cues/AudioCue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/MidiSendCue.h"
#include "cues/PluginSnapshotCue.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/AudioCueTestFiles.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/JackEndToEndHelpers.h"
#include "engine/ProcessingGraph.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/HostedPluginHelpers.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/SnapshotBase.h"
#include "model/SnapshotListBase.h"
#include "project/ApiController.h"
#include "rig/CapturingLogger.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"

#include <cstdio>
#include <map>
#include <cstdlib>

#if JUCE_LINUX
 #include <malloc.h>
#endif

using namespace velunor::test;

namespace
{
    constexpr float unityTolerance = 1.0e-5f;   // the three-band EQ at 0 dB sums its bands back: unity within float rounding

    /** The model root on the test server's JACK device, with the tone client connected to its
        first two inputs and outputs. */
    struct ModelOnJack
    {
        explicit ModelOnJack (double recordingSeconds) : tone ("velunor-tone", 441.0, 0.5f, recordingSeconds) {}

        ~ModelOnJack()
        {
            if (guarded != nullptr)
                core().getGraphProcessor().setProcessor (&core().getProcessingGraph());
        }

        AudioCore& core() const            { return *f.model->getAudioCore(); }
        ChainManager& chains() const       { return *f.manager().getChainManager(); }

        void openDevice()
        {
            ASSERT_TRUE (serverRunning) << serverError;

            if (core().getCurrentAudioDevice() == nullptr)
            {
                JackServer::retryWhileBusy (core(), [this] { core().loadAudioMidiSettings(); });
                core().startAudio();
            }

            ASSERT_NE (core().getCurrentAudioDevice(), nullptr) << CapturingLogger::current().getLines().joinIntoString ("\n");
            ASSERT_EQ (core().getCurrentAudioDeviceType(), "JACK");

            ASSERT_TRUE (pumpUntil ([&] { return f.router().getNumHardwareInputChannels() >= 2
                                             && f.router().getNumHardwareOutputChannels() >= 2; }));
        }

        /** A stereo chain patched from inputs 1-2 to outputs 1-2. */
        std::shared_ptr<ProcessorChain> newPatchedChain (const juce::String& name)
        {
            auto chain = chains().createChain (name, false, {}, false, nullptr);
            ProcessorChain::ChainSettings s;
            chain->getSettings (s);
            s.busesLayout = juce::AudioProcessor::BusesLayout();
            s.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
            s.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
            chain->applySettings (s, false, false);
            chains().patchChainIo (chain.get(), AudioEngine::Router::hardwareInputNodeId,
                                   AudioEngine::Router::hardwareOutputNodeId, 0, 0);
            return chain;
        }

        /** A plug-in of the type appended to the chain through the processor manager. */
        std::shared_ptr<PluginContainer> appendPlugin (ProcessorChain& chain, const juce::PluginDescription& type)
        {
            auto plugin = f.manager().createPlugin (type, 0, &chain, false);

            if (plugin != nullptr)
                chain.insertPlugin (plugin, -1);

            return plugin;
        }

        /** From here on the device callback runs the graph through a GuardedGraph (timing every
            block; with guardAllocations, under the real-time guard too). Connects the tone client
            and starts recording once JACK has settled. */
        void startTone (bool guardAllocations)
        {
            ASSERT_TRUE (pumpUntil ([&] { return core().getProcessingGraph().isGraphReady(); }, 10000));

            guarded = std::make_unique<GuardedGraph> (core().getProcessingGraph(), guardAllocations);
            core().getGraphProcessor().setProcessor (guarded.get());

            ASSERT_TRUE (tone.isOpen()) << tone.getError();
            ASSERT_TRUE (tone.connectToProgram());

            // JACK reorders its clients when ports are connected, which can cost a period or
            // two: counting starts once the connections have settled.
            pumpFor (1000);
            machine = watchTheMachine();
            xrunsBefore = tone.getXRunCount();
            tone.startRecording();
        }

        RunVerdict judge() const   { return judgeRun (tone, xrunsBefore, *guarded, *machine); }

        /** Pumps the message thread until that many more seconds are recorded. */
        bool recordFor (double seconds)
        {
            const auto target = tone.getNumRecorded() + (int) (seconds * JackServer::sampleRate);
            return pumpUntil ([&] { return tone.getNumRecorded() >= target; }, (int) (seconds * 1000.0) + 10000);
        }

        juce::String serverError;
        const bool serverRunning = JackServer::ensureRunning (serverError);   // before the model opens its device
        ManagerFixture f;
        JackToneClient tone;
        std::unique_ptr<GuardedGraph> guarded;
        std::unique_ptr<MachineStallMonitor> machine;
        int xrunsBefore = 0;
    };

    /** The program's remote control switched on, with a loopback client: it sends from
        127.0.0.1 and hears the replies. The model interface is the program's own. */
    struct RemoteControlOnLoopback
    {
        explicit RemoteControlOnLoopback (DataModule::Ptr model)
            : api (model), apiInContext (model->getContext().remoteApi, &api), osc (*model->getGlobalOscController())
        {
            osc.setConnection ("127.0.0.1", 0, client.getPort());
            osc.setEnabled (true);
        }

        ~RemoteControlOnLoopback()   { osc.setEnabled (false); }

        bool send (const juce::OSCMessage& message)   { return client.send (osc.getBoundInputPort(), message); }

        ApiController api;
        const juce::ScopedValueSetter<ApiController*> apiInContext;
        GlobalOscController& osc;
        OscPeer client;
    };

    /** Stores the plug-in's parameters as a new snapshot of that name and returns it. */
    SnapshotBase* storeShowSnapshot (PluginContainer& plugin, const juce::String& name)
    {
        auto& list = *plugin.getSnapshotList();
        list.addNewSnapshot (name);

        for (int i = list.getNumSnapshots(); --i >= 0;)
            if (list.getSnapshot (i)->getName() == name)
                return list.getSnapshot (i);

        return nullptr;
    }

    std::unique_ptr<PluginSnapshotCue> showSnapshotCue (const juce::String& number, PluginContainer& plugin,
                                                    SnapshotBase* snapshot, juce::int64 fadeMs)
    {
        auto cue = std::make_unique<PluginSnapshotCue>();
        cue->setCueNumber (number);
        cue->setPluginId (plugin.getProcessorId(), false);
        cue->setFadeTime (fadeMs);
        cue->setLoadChunks (false, false);
        cue->setSnapshot (snapshot, false);
        return cue;
    }

    template <typename CueType>
    CueType* addShowCue (CueList& list, std::unique_ptr<CueType> cue)
    {
        auto* raw = cue.release();
        list.insertCue (raw, -1, false);
        return raw;
    }

    /** The bytes the process holds on its heap (every arena, mapped blocks included): what it
        allocated and did not free. */
    double heapBytesInUse()
    {
       #if JUCE_LINUX
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
       #else
        return 0.0;
       #endif
    }

    /** The show's remote control during the soak: a loopback client that polls the status at
        20 Hz and sends a GO ("/Cue/Recall" without arguments) every fourth poll, 200 ms apart,
        counting the cues the program reports active. Message thread. */
    struct ShowDriver final : private juce::Timer
    {
        explicit ShowDriver (RemoteControlOnLoopback& r) : remote (r)   { startTimer (50); }
        ~ShowDriver() override                                          { stopTimer(); }
        void stop()                                                     { stopTimer(); }

        void timerCallback() override
        {
            sendFailures += remote.send (juce::OSCMessage ("/StatusPoll")) ? 0 : 1;

            if (++polls % 4 == 0)
                sendFailures += remote.send (juce::OSCMessage ("/Cue/Recall")) ? 0 : 1;

            activeCueReplies += (int) remote.client.getReceived ("/CueLists/ActiveCue").size();
            remote.client.clear();
        }

        RemoteControlOnLoopback& remote;
        int polls = 0, sendFailures = 0, activeCueReplies = 0;
    };

    /** Counts the cues the manager reports fired, by uid. */
    struct FiredCues final : public CueListListener
    {
        explicit FiredCues (CueListManager& m) : manager (m)   { manager.addListener (this); }
        ~FiredCues() override                                 { manager.removeListener (this); }

        void cueListChanged (int changeCode, int uid) override
        {
            if (changeCode == CueListListener::cueFired)
                ++fired[uid];
        }

        CueListManager& manager;
        std::map<int, int> fired;
    };

    double soakSeconds()
    {
        if (auto* text = std::getenv ("VELUNOR_SOAK_SECONDS"))
            return juce::jmax (1.0, juce::String (text).getDoubleValue());

        return 600.0;
    }
}

TEST (JackEndToEndChains, AToneGoesThroughAVst3AndAVst2ChainAndADuplicateMadeWhileItPlaysLeavesNoGap)
{
    ModelOnJack rig (12.0);
    rig.openDevice();
    ASSERT_FALSE (HasFatalFailure());

    auto vox = rig.newPatchedChain ("Vox");
    auto gain = rig.appendPlugin (*vox, rig.f.scan (TestPlugins::testGain()));
    ASSERT_NE (gain, nullptr) << rig.f.manager().getLastError();
    findParameter (*gain->getPlugin(), "Gain")->setValueNotifyingHost (0.25f);   // 0 to 2: half
    ASSERT_NE (rig.appendPlugin (*vox, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr) << rig.f.manager().getLastError();

    // The copy's VST3 runs without the guard's exemption: only the blocks are timed here.
    rig.startTone (false);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (rig.recordFor (2.0));

    // Duplicated while it plays: the copy is built beside the running audio.
    auto copy = rig.chains().duplicateChain (vox.get());
    ASSERT_NE (copy, nullptr);
    ASSERT_EQ (copy->getNumPlugins(), 2);
    ASSERT_TRUE (rig.recordFor (2.0));

    // Patched to the same outputs, the copy is heard beside the original: twice the level.
    const auto patchedAt = rig.tone.getNumRecorded();
    rig.chains().patchChainIo (copy.get(), AudioEngine::Router::hardwareInputNodeId,
                               AudioEngine::Router::hardwareOutputNodeId, 0, 0);
    ASSERT_TRUE (rig.recordFor (2.0));

    const auto& tone = rig.tone;
    const auto rate = (int) JackServer::sampleRate;
    const auto maxDelay = 4 * JackServer::getBlockSize();
    const auto numRecorded = tone.getNumRecorded();
    const auto verdict = rig.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;
    EXPECT_EQ (verdict.unexplainedLongBlocks, 0) << verdict.report;

    const auto delay = findDelay (tone, 0, maxDelay, 0.5f, maxDelay, unityTolerance);
    ASSERT_GE (delay, 0) << "the tone never came back at half level";
    EXPECT_EQ (findDelay (tone, 1, maxDelay, 0.5f, maxDelay, unityTolerance), delay);
    EXPECT_EQ (findDelay (tone, 0, patchedAt + rate, 1.0f, maxDelay, unityTolerance), delay) << "the copy is heard";

    for (int port = 0; port < 2; ++port)
    {
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), patchedAt, 0.5f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << ": a gap or a change before the copy was patched; " << verdict.report;
        EXPECT_EQ (countMismatches (tone, port, patchedAt + rate / 2, numRecorded, 1.0f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << " with the copy; " << verdict.report;
    }
}

// The show's path from the remote control to the sound: a "/Cue/Recall" from a loopback client
// fires a plug-in snapshot cue that fades the VST3's gain in a chain with a Debian VST2; the
// program's outputs follow, the client hears which cue is active, and a MIDI send cue of the
// same list leaves through the test MIDI output in the block after its action.
TEST (JackEndToEndChains, AnOscRecallFadesAPluginSnapshotIntoTheSoundAndAMidiSendCueLeavesInOneBlock)
{
    constexpr juce::int64 fadeMs = 500;
    ModelOnJack rig (12.0);
    rig.openDevice();
    ASSERT_FALSE (HasFatalFailure());

    auto vox = rig.newPatchedChain ("Vox");
    auto gain = rig.appendPlugin (*vox, rig.f.scan (TestPlugins::testGain()));
    ASSERT_NE (gain, nullptr) << rig.f.manager().getLastError();
    ASSERT_NE (rig.appendPlugin (*vox, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr) << rig.f.manager().getLastError();

    // "Quiet" holds a quarter of the level (gain 0 to 2); the chain plays at half.
    auto* gainParameter = findParameter (*gain->getPlugin(), "Gain");
    ASSERT_NE (gainParameter, nullptr);
    gainParameter->setValueNotifyingHost (0.125f);
    auto* quiet = storeShowSnapshot (*gain, "Quiet");
    ASSERT_NE (quiet, nullptr);
    gainParameter->setValueNotifyingHost (0.25f);

    // The test MIDI output, as a device node of the program's router.
    auto ports = std::make_shared<TestMidiPorts> (juce::StringArray {}, juce::StringArray { "Synth" });
    MidiHandler midi (rig.f.router(), ports);
    midi.createDefaultDevices();
    auto synth = midi.getOutputDeviceList().getDevice (0);
    ASSERT_NE (synth, nullptr);

    auto& cues = *rig.f.model->getCueListManager();
    auto& list = *cues.addCueList();
    list.setListNumber ("1");
    auto* fade = addShowCue (list, showSnapshotCue ("1", *gain, quiet, fadeMs));
    auto send = std::make_unique<MidiSendCue>();
    send->setCueNumber ("2");
    send->setOutputId (synth->getDeviceId());
    ASSERT_TRUE (send->setMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    auto* sendCue = addShowCue (list, std::move (send));

    RemoteControlOnLoopback remote (rig.f.model);
    ASSERT_GT (remote.osc.getBoundInputPort(), 0);

    rig.startTone (false);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (rig.recordFor (2.0));

    const auto recalledAt = rig.tone.getNumRecorded();
    const auto sentMs = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (remote.send (juce::OSCMessage ("/Cue/Recall", 1, 1)));

    // The parameter on the way, then at the stored value once the fade is over.
    float halfWay = -1.0f;
    double reachedMs = 0.0;
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto value = gainParameter->getValue();

        if (halfWay < 0.0f && now - sentMs >= 0.5 * fadeMs)
            halfWay = value;

        if (std::abs (value - 0.125f) < 1.0e-6f)
            reachedMs = now;

        return reachedMs > 0.0;
    }, 5000));

    EXPECT_GT (halfWay, 0.125f + 0.02f) << "the gain jumped instead of fading";
    EXPECT_LT (halfWay, 0.25f - 0.02f) << "the fade had not begun half way through";
    EXPECT_GE (reachedMs - sentMs, (double) fadeMs - 2 * CueListManager::tickMilliseconds) << "the fade ended early";
    EXPECT_LE (reachedMs - sentMs, (double) fadeMs + 500.0) << "the fade ended late";
    EXPECT_TRUE (pumpUntil ([&] { return fade->isActionDone(); }));

    // The client hears the cue it recalled as the active one.
    ASSERT_TRUE (pumpUntil ([&] { return ! remote.client.getReceived ("/CueLists/ActiveCue").empty(); }));
    EXPECT_EQ (remote.client.getReceived ("/CueLists/ActiveCue").back()[0].getString(), "1");

    // The MIDI send cue: its note leaves within a block of its action starting.
    double actionMs = 0.0;
    list.fireCue (sendCue, false);
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (actionMs == 0.0 && sendCue->hasActionStarted())
            actionMs = juce::Time::getMillisecondCounterHiRes();

        return actionMs > 0.0 && ! ports->getWritten ("Synth").empty();
    }));

    const auto written = ports->getWritten ("Synth");
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].bytes, (std::vector<juce::uint8> { 0x90, 60, 100 }));
    const auto periodMs = 1000.0 * JackServer::getBlockSize() / JackServer::sampleRate;
    const auto midiLatencyMs = written[0].timeMs - actionMs;
    EXPECT_TRUE (midiLatencyMs <= periodMs + 2.0
                 || rig.machine->longestStallWithin (actionMs, written[0].timeMs) >= midiLatencyMs - periodMs)
        << "the note left " << midiLatencyMs << " ms after the action, the period is " << periodMs << " ms";

    ASSERT_TRUE (rig.recordFor (1.5));

    // The sound: half the tone before the recall, a quarter from the end of the fade on.
    const auto& tone = rig.tone;
    const auto rate = (int) JackServer::sampleRate;
    const auto maxDelay = 4 * JackServer::getBlockSize();
    const auto verdict = rig.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;

    const auto delay = findDelay (tone, 0, maxDelay, 0.5f, maxDelay, unityTolerance);
    ASSERT_GE (delay, 0) << "the tone never came back at half level";
    const auto fadeEnd = recalledAt + (int) ((reachedMs - sentMs) / 1000.0 * rate) + maxDelay;
    EXPECT_EQ (findDelay (tone, 0, fadeEnd + rate / 4, 0.25f, maxDelay, unityTolerance), delay) << "the snapshot is heard";

    for (int port = 0; port < 2; ++port)
    {
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), recalledAt - maxDelay, 0.5f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << " before the recall; " << verdict.report;
        EXPECT_EQ (countMismatches (tone, port, fadeEnd + rate / 4, tone.getNumRecorded(), 0.25f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << " after the fade; " << verdict.report;
    }

    cues.clear();
}

TEST (JackEndToEndChains, TheWholeRigPlaysForTenMinutesWithoutXrunOrAllocation)
{
    const auto seconds = soakSeconds();
    ModelOnJack rig (seconds + 4.0);
    rig.openDevice();
    ASSERT_FALSE (HasFatalFailure());

    // The VST3 fixture's own code (JUCE's plug-in side) copies a vector on every block: it is
    // exempt from the guard, which watches the program's code and JUCE's hosting of the VST2.
    HostedPlugins hosted;
    auto instance = hosted.create (hosted.testGain());
    ASSERT_NE (instance, nullptr);
    findParameter (*instance, "Gain")->setValueNotifyingHost (0.25f);
    auto gain = std::make_shared<PluginContainer> (std::make_unique<GuardExemptPlugin> (std::move (instance)), rig.f.model.get());
    gain->setProcessorId (9000);

    auto vox = rig.newPatchedChain ("Vox");
    vox->insertPlugin (gain, -1);
    ASSERT_NE (rig.appendPlugin (*vox, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr) << rig.f.manager().getLastError();

    // A second chain on outputs 3-4 beside it, with its own EQ.
    auto keys = rig.chains().createChain ("Keys", false, {}, false, nullptr);
    ASSERT_NE (rig.appendPlugin (*keys, rig.f.scan (TestPlugins::dpfThreeBandEq())), nullptr);
    rig.chains().patchChainIo (keys.get(), AudioEngine::Router::hardwareInputNodeId,
                               AudioEngine::Router::hardwareOutputNodeId, 0, 2);

    // The show on outputs 3-4: a GO every 200 ms runs through two snapshots of the Keys EQ,
    // each faded in 150 ms, and two short audio cues; a looping audio cue of a second list
    // plays throughout.
    auto keysEq = keys->getPlugin (0);
    ASSERT_NE (keysEq, nullptr);
    auto* eqParameter = keysEq->getPluginParameters()[0];
    eqParameter->setValue (0.2f);
    auto* low = storeShowSnapshot (*keysEq, "Low");
    eqParameter->setValue (0.8f);
    auto* high = storeShowSnapshot (*keysEq, "High");
    ASSERT_TRUE (low != nullptr && high != nullptr);

    const auto blip = makeAudioFile ({ "soak-blip", "wav", 48000.0, 0.3, "sine", 440.0, { 0.1, 0.1 } });
    const auto bed = makeAudioFile ({ "soak-bed", "wav", 48000.0, 3.0, "sine", 220.0, { 0.1, 0.1 } });
    ASSERT_TRUE (blip.existsAsFile() && bed.existsAsFile());

    auto& cues = *rig.f.model->getCueListManager();
    auto& show = *cues.addCueList();
    show.setListNumber ("1");
    cues.setSelectedCueList (&show, true);

    const auto audioCue = [&] (const char* number, const juce::File& file, bool loop)
    {
        auto cue = std::make_unique<AudioCue>();
        cue->setCueNumber (number);
        cue->setFile (rig.f.model.get(), file);
        cue->setLooping (loop);
        return cue;
    };

    const Cue* showCues[] { addShowCue (show, showSnapshotCue ("1", *keysEq, low, 150)),
                            addShowCue (show, audioCue ("2", blip, false)),
                            addShowCue (show, showSnapshotCue ("3", *keysEq, high, 150)),
                            addShowCue (show, audioCue ("4", blip, false)) };
    FiredCues fired (cues);

    auto& beds = *cues.addCueList();
    beds.setListNumber ("2");
    auto* bedCue = addShowCue (beds, audioCue ("1", bed, true));

    for (int ch = 0; ch < 2; ++ch)
        ASSERT_TRUE (rig.f.router().addConnection (AudioCueEngine::processorId, AudioEngine::Router::hardwareOutputNodeId, ch, ch + 2, false));

    RemoteControlOnLoopback remote (rig.f.model);
    ASSERT_GT (remote.osc.getBoundInputPort(), 0);

    rig.startTone (true);
    ASSERT_FALSE (HasFatalFailure());
    beds.fireCue (bedCue, false);

    // The heap is measured once the show has run a while (players, queues and replies made).
    ShowDriver driver (remote);
    const auto warmUp = juce::jmin (10.0, seconds / 4.0);
    ASSERT_TRUE (rig.recordFor (warmUp));
    const auto heapAfterWarmUp = heapBytesInUse();
    ASSERT_TRUE (rig.recordFor (seconds - warmUp));
    const auto heapGrowth = heapBytesInUse() - heapAfterWarmUp;
    driver.stop();
    const auto gos = driver.polls / 4;
    const auto bedPlayed = bedCue->isPlaying();

    const auto& tone = rig.tone;
    const auto maxDelay = 4 * JackServer::getBlockSize();
    const auto verdict = rig.judge();
    EXPECT_EQ (verdict.unexplainedXruns, 0) << verdict.report;
    EXPECT_EQ (verdict.unexplainedLongBlocks, 0) << verdict.report;
    EXPECT_GT (rig.guarded->blocks.load(), (int) (seconds * JackServer::sampleRate / JackServer::getBlockSize()) - 100);
    EXPECT_EQ (rig.guarded->violations.load(), 0u) << "the audio thread allocated or freed";

    const auto delay = findDelay (tone, 0, maxDelay, 0.5f, maxDelay, unityTolerance);
    ASSERT_GE (delay, 0) << "the tone never came back at half level";

    for (int port = 0; port < 2; ++port)
        EXPECT_EQ (countMismatches (tone, port, delay + JackServer::getBlockSize(), tone.getNumRecorded(), 0.5f, delay, unityTolerance, verdict.glitches), 0)
            << "output " << port + 1 << ": a dropout or a glitch; " << verdict.report;

    EXPECT_EQ (driver.sendFailures, 0);
    EXPECT_GE (driver.activeCueReplies, gos - 5) << "a GO went unanswered; " << gos << " sent";

    // Every GO fired the next cue of the rotation, and each fade reached its snapshot before the
    // next one began (the last may still be on its way).
    for (auto* cue : showCues)
        EXPECT_GE (fired.fired[cue->getUid()], gos / 4 - 2) << "cue " << cue->getCueNumber() << " of " << gos << " GOs";

    EXPECT_TRUE (pumpUntil ([&] { return ! show.isRunningCue (showCues[0]) && ! show.isRunningCue (showCues[2]); }));
    const auto eqValue = eqParameter->getValue();
    EXPECT_TRUE (std::abs (eqValue - 0.2f) < 1.0e-6f || std::abs (eqValue - 0.8f) < 1.0e-6f) << eqValue;
    EXPECT_TRUE (bedPlayed) << "the looping audio cue stopped";
    EXPECT_LT (heapGrowth, 1024.0 * 1024.0) << "the heap grew by " << heapGrowth / 1024.0 << " KiB after the warm-up";
    std::printf ("soak: %d GOs, %d active-cue replies, %d status polls; heap %+.1f KiB after the warm-up; %s\n",
                 gos, driver.activeCueReplies, driver.polls, heapGrowth / 1024.0, verdict.report.toRawUTF8());

    cues.clear();

    // Taken out of the chain before the model goes: the manager does not know this container.
    vox->removePlugin (gain);
}

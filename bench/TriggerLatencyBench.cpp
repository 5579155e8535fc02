// Trigger to action: how long after a trigger reaches the program the cue it fires starts its
// action, for each kind of trigger a cue list takes. The cue list manager runs its real 5 ms
// tick; the action starts on the message thread, which the benchmark's thread is.
//
// Where each trigger arrives:
// - GO: the call of CueList::go on the message thread.
// - MIDI: a note handed to CueList::queueTriggerMessage from a thread of its own, as a MIDI input
//   port's thread does.
// - MSC: a MIDI Show Control GO for cue 1 (its system-exclusive bytes), queued the same way.
// - OSC: the datagram sent by a juce::OSCSender on loopback to the remote control's receiver,
//   which hands it to the lists that listen for OSC triggers.
// - Timecode: the audio block that holds the end of the frame, processed by the timecode reader
//   (libltc-encoded 30 fps code fed in 256-sample blocks at the pace of a 48 kHz device).
//
// Each run waits a random 0 to 10 ms before its trigger so that arrivals fall anywhere in the
// tick's period. Counters: median, p99 and max in milliseconds, and the number of runs whose
// latency was above the 6 ms goal.
//
// Run: velunor_bench --benchmark_filter=TriggerLatency
#include <benchmark/benchmark.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "model/DataModule.h"

#include "../tests/control/LtcTestSignal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
    enum class TriggerKind { go, midi, msc, osc, timecode };

    constexpr double latencyGoalMs = 6.0;

    /** A cue that notes when its action starts. */
    struct LatencyCue final : public Cue
    {
        void startAction (DataModule*) override   { actionStartedAt = juce::Time::getMillisecondCounterHiRes(); }
        std::atomic<double> actionStartedAt { 0.0 };
    };

    /** A thread that runs one job at a time when asked, as a MIDI input port's thread or an
        audio device's thread would. */
    class TriggerThread
    {
    public:
        TriggerThread() : thread ([this] { run(); }) {}

        ~TriggerThread()
        {
            {
                const std::lock_guard<std::mutex> l (mutex);
                quit = true;
            }
            wake.notify_one();
            thread.join();
        }

        void post (std::function<void()> newJob)
        {
            {
                const std::lock_guard<std::mutex> l (mutex);
                job = std::move (newJob);
            }
            wake.notify_one();
        }

    private:
        void run()
        {
            std::unique_lock<std::mutex> l (mutex);

            for (;;)
            {
                wake.wait (l, [this] { return quit || job != nullptr; });

                if (quit)
                    return;

                auto toRun = std::move (job);
                job = nullptr;
                l.unlock();
                toRun();
                l.lock();
            }
        }

        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;
        bool quit = false;
        std::thread thread;
    };

    void pumpUntilDone (const std::function<bool()>& done, double timeoutMs = 5000.0)
    {
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! done() && juce::Time::getMillisecondCounterHiRes() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    void pumpFor (double ms)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        pumpUntilDone ([&] { return juce::Time::getMillisecondCounterHiRes() >= until; }, ms + 1.0);
    }

    struct LatencyStats
    {
        double median = 0.0, p99 = 0.0, max = 0.0;
        int overGoal = 0;
    };

    LatencyStats latencyStatsOf (std::vector<double> values)
    {
        if (values.empty())
            return {};

        std::sort (values.begin(), values.end());
        const auto at = [&] (double q) { return values[(size_t) std::min ((double) values.size() - 1, q * (double) (values.size() - 1))]; };
        return { at (0.5), at (0.99), values.back(),
                 (int) std::count_if (values.begin(), values.end(), [] (double v) { return v > latencyGoalMs; }) };
    }

    /** The MIDI Show Control GO for cue 1 to all devices (sound, command format 10). */
    juce::MidiMessage showControlGoForCueOne()
    {
        const juce::uint8 bytes[] { 0xf0, 0x7f, 0x7f, 0x02, 0x10, 0x01, '1', 0xf7 };
        return juce::MidiMessage (bytes, (int) sizeof (bytes));
    }

    /** The timecode reader fed by a device-paced thread: 01:00:00:00 onwards, the trigger at
        frame 10; the arrival is the block holding the end of frame 10. */
    struct TimecodeFeed
    {
        static constexpr int blockSize = 256;
        static constexpr int firstFrame = 0, triggerFrame = 10, numFrames = 16;
        static constexpr double sampleRate = 48000.0;

        TimecodeFeed() : ltc (30, sampleRate, { 1, 0, 0, firstFrame }, numFrames), reader (nullptr)
        {
            buffer.setSize (1, blockSize);
            reader.setEnabled (true);

            // The frame ends where the next one begins: the samples are evenly spread over frames.
            const auto samplesPerFrame = (double) ltc.samples.size() / numFrames;
            frameEndBlock = (int) ((triggerFrame - firstFrame + 1) * samplesPerFrame - 1.0) / blockSize;
        }

        /** Device thread: plays the whole signal in real time; notes when the frame's block was
            processed. */
        void play()
        {
            auto next = juce::Time::getMillisecondCounterHiRes();
            const auto blockMs = 1000.0 * blockSize / sampleRate;

            for (size_t start = 0, block = 0; start < ltc.samples.size(); start += blockSize, ++block)
            {
                while (juce::Time::getMillisecondCounterHiRes() < next)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));

                buffer.clear();
                buffer.copyFrom (0, 0, ltc.samples.data() + start, (int) std::min ((size_t) blockSize, ltc.samples.size() - start));
                reader.processBlock (buffer, midi);

                if ((int) block == frameEndBlock)
                    arrivedAt = juce::Time::getMillisecondCounterHiRes();

                next += blockMs;
            }

            finished = true;
        }

        const velunor::test::LtcTestSignal ltc;
        LTCreader reader;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        int frameEndBlock = 0;
        std::atomic<double> arrivedAt { 0.0 };
        std::atomic<bool> finished { false };
    };

    void BM_TriggerLatency (benchmark::State& state)
    {
        const auto kind = (TriggerKind) state.range (0);

        // The OSC receiver belongs to the model's remote control; the other kinds need no model.
        DataModule::Ptr model;
        std::unique_ptr<CueListManager> ownManager;

        if (kind == TriggerKind::osc)
            model = new DataModule (AppContext {});
        else
            ownManager = std::make_unique<CueListManager> (nullptr);

        auto& manager = model != nullptr ? *model->getCueListManager() : *ownManager;
        auto& list = *manager.addCueList();
        list.setListNumber ("1");
        auto* cue = new LatencyCue();
        cue->setCueNumber ("1");
        list.insertCue (cue, -1, false);

        TriggerThread inputThread;
        juce::OSCSender oscSender;
        std::unique_ptr<TimecodeFeed> timecode;

        switch (kind)
        {
            case TriggerKind::midi:
                cue->getMidiTrigger().setMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
                cue->setTriggerActive (CueTrigger::midiKind, true);
                break;

            case TriggerKind::msc:
                manager.getMscParser().setEnabled (true);
                manager.getMscParser().setDeviceId (1);
                break;

            case TriggerKind::osc:
            {
                auto& osc = *model->getGlobalOscController();
                osc.setInputPort (0);
                cue->getOscTrigger().setAddress ("/cue/1");
                cue->setTriggerActive (CueTrigger::oscKind, true);
                list.setOscActive (true);

                if (osc.getBoundInputPort() <= 0 || ! oscSender.connect ("127.0.0.1", osc.getBoundInputPort()))
                {
                    state.SkipWithError ("the remote control's receiver did not open on loopback");
                    manager.clear();
                    return;
                }
                break;
            }

            case TriggerKind::timecode:
                cue->getTcTrigger().setTimecode ({ 1, 0, 0, TimecodeFeed::triggerFrame, 30 });
                cue->setTriggerActive (CueTrigger::timecodeKind, true);
                timecode = std::make_unique<TimecodeFeed>();
                timecode->reader.addListener (&list);
                break;

            case TriggerKind::go:
                break;
        }

        std::mt19937 random (29);
        std::uniform_real_distribution<double> offsetMs (0.0, 10.0);
        std::vector<double> latencies;
        int missed = 0;

        for (auto _ : state)
        {
            // The previous run is over, and the trigger comes at a random point of the tick.
            pumpUntilDone ([&] { return ! list.isRunningCue (cue); });
            pumpFor (offsetMs (random));
            cue->actionStartedAt = 0.0;
            std::atomic<double> arrivedAt { 0.0 };

            switch (kind)
            {
                case TriggerKind::go:
                    arrivedAt = juce::Time::getMillisecondCounterHiRes();
                    list.go();
                    break;

                case TriggerKind::midi:
                case TriggerKind::msc:
                {
                    const auto message = kind == TriggerKind::midi ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                                                   : showControlGoForCueOne();
                    inputThread.post ([&, message]
                    {
                        arrivedAt = juce::Time::getMillisecondCounterHiRes();
                        list.queueTriggerMessage (message);
                    });
                    break;
                }

                case TriggerKind::osc:
                    arrivedAt = juce::Time::getMillisecondCounterHiRes();
                    oscSender.send (juce::OSCMessage ("/cue/1"));
                    break;

                case TriggerKind::timecode:
                    timecode->finished = false;
                    timecode->arrivedAt = 0.0;
                    inputThread.post ([&] { timecode->play(); });
                    break;
            }

            pumpUntilDone ([&] { return cue->actionStartedAt.load() > 0.0; }, 3000.0);

            if (kind == TriggerKind::timecode)
            {
                pumpUntilDone ([&] { return timecode->finished.load(); });
                arrivedAt = timecode->arrivedAt.load();
            }

            if (cue->actionStartedAt.load() == 0.0 || arrivedAt.load() == 0.0)
            {
                ++missed;
                state.SetIterationTime (0.001);
                continue;
            }

            const auto latency = cue->actionStartedAt.load() - arrivedAt.load();
            latencies.push_back (latency);
            state.SetIterationTime (std::max (0.0, latency) / 1000.0);
        }

        if (timecode != nullptr)
            timecode->reader.removeListener (&list);

        if (kind == TriggerKind::osc)
            list.setOscActive (false);

        const auto s = latencyStatsOf (latencies);
        state.counters["median_ms"] = s.median;
        state.counters["p99_ms"] = s.p99;
        state.counters["max_ms"] = s.max;
        state.counters["over_6ms"] = s.overGoal;
        state.counters["missed"] = missed;

        static const char* names[] { "GO", "MIDI", "MSC", "OSC", "timecode" };
        std::printf ("trigger latency, %s: median %.2f ms, p99 %.2f ms, max %.2f ms; %d of %zu over %.0f ms; %d missed; %d cores\n",
                     names[state.range (0)], s.median, s.p99, s.max, s.overGoal, latencies.size(), latencyGoalMs, missed,
                     juce::SystemStats::getNumCpus());

        if (missed > 0)
            state.SkipWithError ("a trigger did not start its cue");

        manager.clear();
    }
}

BENCHMARK (BM_TriggerLatency)->Name ("TriggerLatency trigger to action start")
    ->ArgName ("kind")
    ->Arg ((int) TriggerKind::go)->Arg ((int) TriggerKind::midi)->Arg ((int) TriggerKind::msc)
    ->Arg ((int) TriggerKind::osc)
    ->UseManualTime()->Iterations (500)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_TriggerLatency)->Name ("TriggerLatency trigger to action start")
    ->ArgName ("kind")->Arg ((int) TriggerKind::timecode)
    ->UseManualTime()->Iterations (40)->Unit (benchmark::kMillisecond);

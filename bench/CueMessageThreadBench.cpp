// Cues never hold the message thread: on the rig of the global-snapshot benchmark (64 chains of
// 8 plug-ins with 32 parameters each), a global-snapshot cue fades all 16384 parameters while
// two plug-in snapshot cues fade two further plug-ins, all three for fadeSeconds, on the real
// 5 ms cue tick. Meanwhile:
// - a message-thread timer asks to run every 10 ms: the gaps between its calls (worst, p99)
//   say how long the message thread was held at a stretch; the program's bound is 50 ms;
// - a keyboard GO arrives every 250 ms (posted to the message thread from another thread, as
//   the window's key event is) and fires the selected list's next cue: the time from the post
//   to the fire (worst, median).
// Run: velunor_bench --benchmark_filter=CueFades
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "SnapshotBenchRig.h"
#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListListener.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/PluginSnapshotCue.h"
#include "model/SnapshotListBase.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace
{
    using namespace velunor::bench;

    constexpr int cueFadeMilliseconds = 5000;
    constexpr int cueTimerMilliseconds = 10;
    constexpr int cueGoEveryMilliseconds = 250;

    double cueBenchPercentile (std::vector<double> values, double fraction)
    {
        if (values.empty())
            return 0.0;

        std::sort (values.begin(), values.end());
        return values[(size_t) std::min ((double) values.size() - 1.0, fraction * (double) (values.size() - 1))];
    }

    /** A 10 ms timer of the message thread that keeps the gaps between its calls. */
    class CueBenchTimer final : public juce::Timer
    {
    public:
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            if (last > 0.0)
                gaps.push_back (now - last);

            last = now;
        }

        double last = 0.0;
        std::vector<double> gaps;
    };

    /** When each cue fired (message thread), by uid. */
    class CueBenchFires final : public CueListListener
    {
    public:
        void cueListChanged (int code, int uid) override
        {
            if (code == 5)
                firedAt[uid] = juce::Time::getMillisecondCounterHiRes();
        }

        std::map<int, double> firedAt;
    };

    /** A snapshot "Low" of the plug-in with every parameter at value; the plug-in is then set to
        the other end. */
    SnapshotBase* storeLowSnapshot (PluginContainer& plugin)
    {
        for (auto* parameter : plugin.getPluginParameters())
            parameter->setValue (0.1f);

        auto& list = *plugin.getSnapshotList();
        list.addNewSnapshot ("Low");
        auto* snapshot = list.getSnapshot (list.getNumSnapshots() - 1);

        for (auto* parameter : plugin.getPluginParameters())
            parameter->setValue (0.9f);

        return snapshot;
    }
}

static void CueFadesLeaveTheMessageThreadFree (benchmark::State& state)
{
    SnapshotBenchRig rig;
    auto& model = *rig.model;
    model.attachUi (nullptr);   // makes the global snapshot list

    rig.setAllParameters (0.2f);
    auto* stored = model.getGlobalSnapshotList()->createSnapshot ("Bench");
    rig.setAllParameters (0.8f);

    // Two plug-ins outside the snapshot (made after it), each faded by a plug-in snapshot cue.
    auto extra = model.getProcessorManager()->getChainManager()->createChain ("Extra", false, {}, false, nullptr);
    std::vector<std::shared_ptr<PluginContainer>> faded;

    for (int i = 0; i < 2; ++i)
    {
        if (auto plugin = model.getProcessorManager()->createPlugin (SnapshotBenchFormat::type(), 0, extra.get(), false))
        {
            extra->insertPlugin (plugin, -1);
            faded.push_back (plugin);
        }
    }

    auto& cues = *model.getCueListManager();
    auto* list = cues.addCueList();
    cues.setSelectedCueList (list, true);

    auto* snapshotCue = new GlobalSnapshotCue();
    snapshotCue->setGlobalSnapshot (stored, false);
    snapshotCue->setFadeTime (cueFadeMilliseconds);
    list->insertCue (snapshotCue, -1, false);

    std::vector<Cue*> fades { snapshotCue };

    for (auto& plugin : faded)
    {
        auto* cue = new PluginSnapshotCue();
        cue->setPluginId (plugin->getProcessorId(), false);
        cue->setSnapshot (storeLowSnapshot (*plugin), false);
        cue->setFadeTime (cueFadeMilliseconds);
        list->insertCue (cue, -1, false);
        fades.push_back (cue);
    }

    const int numGos = cueFadeMilliseconds / cueGoEveryMilliseconds;
    std::vector<Cue*> gos;

    for (int i = 0; i < numGos; ++i)
    {
        auto* cue = new Cue();
        cue->setName ("GO " + juce::String (i + 1));
        list->insertCue (cue, -1, false);
        gos.push_back (cue);
    }

    CueBenchFires fires;
    cues.addListener (&fires);

    std::vector<double> gaps, goLatencies;
    double fadeMs = 0.0;
    bool fadesDone = false;

    for (auto _ : state)
    {
        list->setNextCue (gos.front());
        CueBenchTimer timer;
        timer.startTimer (cueTimerMilliseconds);

        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (auto* cue : fades)
            list->fireCue (cue, false);

        // The keyboard: each GO is posted from another thread at its time.
        std::mutex postedLock;
        std::vector<double> postedAt;
        std::thread keyboard ([&]
        {
            for (int i = 0; i < numGos; ++i)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (cueGoEveryMilliseconds));

                {
                    const std::lock_guard<std::mutex> sl (postedLock);
                    postedAt.push_back (juce::Time::getMillisecondCounterHiRes());
                }

                juce::MessageManager::callAsync ([&cues] { cues.goSelectedList(); });
            }
        });

        while (! std::all_of (fades.begin(), fades.end(), [] (Cue* c) { return c->isActionDone(); })
               && juce::Time::getMillisecondCounterHiRes() - start < 4.0 * cueFadeMilliseconds)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        fadeMs = juce::Time::getMillisecondCounterHiRes() - start;
        fadesDone = std::all_of (fades.begin(), fades.end(), [] (Cue* c) { return c->isActionDone(); });
        keyboard.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        timer.stopTimer();

        gaps = timer.gaps;

        for (int i = 0; i < numGos; ++i)
            if (auto found = fires.firedAt.find (gos[(size_t) i]->getUid()); found != fires.firedAt.end())
                goLatencies.push_back (found->second - postedAt[(size_t) i]);
    }

    cues.removeListener (&fires);
    cues.stopAll();

    state.counters["timer_gap_ms_max"] = cueBenchPercentile (gaps, 1.0);
    state.counters["timer_gap_ms_p99"] = cueBenchPercentile (gaps, 0.99);
    state.counters["go_ms_max"] = cueBenchPercentile (goLatencies, 1.0);
    state.counters["go_ms_median"] = cueBenchPercentile (goLatencies, 0.5);
    state.counters["gos_fired"] = (double) goLatencies.size();
    state.counters["fades_ms"] = fadeMs;

    std::printf ("\nCue fades beside the message thread: a global-snapshot fade of %d parameters and two plug-in fades, %d ms each (%s in %.0f ms)\n"
                 "  %d ms message-thread timer: %zu calls, gap median %.1f ms, p99 %.1f ms, worst %.1f ms (bound 50 ms)\n"
                 "  keyboard GO, post to fire: %zu of %d fired, median %.1f ms, worst %.1f ms\n",
                 rig.numParameters() - 2 * benchParameters, cueFadeMilliseconds, fadesDone ? "all done" : "NOT done", fadeMs,
                 cueTimerMilliseconds, gaps.size() + 1, cueBenchPercentile (gaps, 0.5), cueBenchPercentile (gaps, 0.99),
                 cueBenchPercentile (gaps, 1.0), goLatencies.size(), numGos,
                 cueBenchPercentile (goLatencies, 0.5), cueBenchPercentile (goLatencies, 1.0));
}

BENCHMARK (CueFadesLeaveTheMessageThreadFree)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

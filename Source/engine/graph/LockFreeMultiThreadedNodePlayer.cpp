/*
 * Renders the current node graph on the audio thread while the message side replaces graphs. A new
 * graph is prepared, its raw pointer is put in currentGraph and its ownership in ownedCurrent;
 * process announces the pointer it is rendering in audioThreadGraph. Replaced graphs stay in a
 * list until neither that announcement nor a pool worker refers to them. The mutex guards
 * ownership on the message side only, and process never takes it. A root given before the first
 * valid prepareToPlay is kept until the block size is known.
 */
#include "LockFreeMultiThreadedNodePlayer.h"
#include "PreparedGraph.h"

#include <algorithm>
#include <thread>

namespace graph
{
    // A graph being prepared again must be left by the audio thread first; past this it is
    // dropped rather than waited on.
    static constexpr double maxWaitBeforeRepreparingMs = 2000.0;

    LockFreeMultiThreadedNodePlayer::LockFreeMultiThreadedNodePlayer (ThreadPool::Strategy strategy)
        : pool (strategy)
    {
        // Given its room here because process hands this buffer to every render call on the audio
        // thread.
        renderingThreadMidi.ensureSize ((size_t) ProcessContext::threadMidiBufferBytes);
    }

    LockFreeMultiThreadedNodePlayer::LockFreeMultiThreadedNodePlayer (const juce::String& poolModeName)
        : LockFreeMultiThreadedNodePlayer (ThreadPool::getStrategyForModeName (poolModeName))
    {
    }

    LockFreeMultiThreadedNodePlayer::~LockFreeMultiThreadedNodePlayer()
    {
        // Workers go before the graphs they may be reading.
        pool.setNumThreads (0);

        const std::lock_guard<std::mutex> lock (messageSideLock);
        // The audio callback must have ended by now: nothing here waits for it.
        jassert (audioThreadGraph.load() == nullptr);
        currentGraph.store (nullptr);
        ownedCurrent.reset();
        replaced.clear();
        unpreparedRoot.reset();
    }

    void LockFreeMultiThreadedNodePlayer::setNumThreads (int numWorkers)
    {
        pool.setNumThreads (numWorkers);
    }

    void LockFreeMultiThreadedNodePlayer::prepareToPlay (double newSampleRate, int newBlockSize)
    {
        // Written as a negation so that a NaN sample rate is turned away too.
        if (! (newSampleRate > 0.0) || newBlockSize <= 0)
            return;

        const std::lock_guard<std::mutex> lock (messageSideLock);
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
        pool.requestSchedulingCheck();   // a new device may render on a new thread

        auto root = std::move (unpreparedRoot);

        if (ownedCurrent != nullptr)
        {
            // The nodes are prepared again in place, so no block may be rendering them.
            currentGraph.store (nullptr);

            if (waitUntilUnused (ownedCurrent.get(), maxWaitBeforeRepreparingMs))
            {
                root = ownedCurrent->releaseRoot();
                ownedCurrent.reset();
            }
            else
            {
                // Its nodes may still be rendering, so the root cannot be taken back. The graph is
                // parked until unused, and process outputs silence until another root is set.
                replaced.push_back (std::move (ownedCurrent));
            }
        }

        // If create returns null nothing is published, and currentGraph is already null here, so
        // the output is silent.
        if (root != nullptr)
            if (auto prepared = PreparedGraph::create (std::move (root), sampleRate, blockSize))
                publish (std::move (prepared));

        freeReplacedGraphs (0.0);
    }

    bool LockFreeMultiThreadedNodePlayer::setNode (std::unique_ptr<Node> newRoot)
    {
        if (newRoot == nullptr)
        {
            // clearNode takes the lock itself and std::mutex is not recursive, so this has to come
            // before the lock below.
            clearNode();
            return true;
        }

        const std::lock_guard<std::mutex> lock (messageSideLock);

        if (blockSize <= 0)
        {
            // Nothing is prepared yet, so true only means that the root was kept, in place of any
            // earlier one. If create refuses it later, prepareToPlay drops it without a report.
            unpreparedRoot = std::move (newRoot);
            return true;
        }

        auto prepared = PreparedGraph::create (std::move (newRoot), sampleRate, blockSize);

        // A refused root leaves the graph that is playing untouched.
        if (prepared == nullptr)
            return false;

        publish (std::move (prepared));
        return true;
    }

    void LockFreeMultiThreadedNodePlayer::clearNode()
    {
        const std::lock_guard<std::mutex> lock (messageSideLock);
        unpreparedRoot.reset();
        publish (nullptr);
    }

    int LockFreeMultiThreadedNodePlayer::getNumNodes() const noexcept
    {
        const std::lock_guard<std::mutex> lock (messageSideLock);
        return ownedCurrent != nullptr ? ownedCurrent->getNumNodes() : 0;
    }

    //==============================================================================
    void LockFreeMultiThreadedNodePlayer::publish (std::unique_ptr<PreparedGraph> newGraph)
    {
        // The new pointer goes out before the old graph is retired. From then on process may at
        // most announce the old one briefly, and its second look at currentGraph turns it away
        // before rendering.
        currentGraph.store (newGraph.get());
        const auto replacedOne = ownedCurrent != nullptr;

        if (replacedOne)
            replaced.push_back (std::move (ownedCurrent));

        ownedCurrent = std::move (newGraph);
        freeReplacedGraphs (replacedOne ? getReplacedGraphWaitMs() : 0.0);
    }

    // At 48000 Hz a block of 512 gives about 21.3 ms; a block of 64 would give 2.7 ms and is
    // raised to the minimum of 10.
    double LockFreeMultiThreadedNodePlayer::getReplacedGraphWaitMs() const noexcept
    {
        // Two block periods: a block in flight ends within one unless the audio thread overruns.
        return juce::jmax (10.0, sampleRate > 0.0 ? 2000.0 * blockSize / sampleRate : 0.0);
    }

    bool LockFreeMultiThreadedNodePlayer::isInUse (const PreparedGraph* graph) const noexcept
    {
        return audioThreadGraph.load() == graph || pool.isUsedByWorkers (graph);
    }

    // The graph is tested before the clock, so a wait of 0 means a single test without sleeping.
    bool LockFreeMultiThreadedNodePlayer::waitUntilUnused (const PreparedGraph* graph, double maxWaitMs) const noexcept
    {
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;

        while (isInUse (graph))
        {
            if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
                return false;

            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        return true;
    }

    // All graphs share one deadline: if the first takes 15 of 20 ms, the next has 5 left. The
    // first timeout ends the waiting, but the sweep below still tests every graph, and those in
    // use stay for a later call.
    void LockFreeMultiThreadedNodePlayer::freeReplacedGraphs (double maxWaitMs)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;

        for (auto& g : replaced)
            if (! waitUntilUnused (g.get(), juce::jmax (0.0, giveUpAt - juce::Time::getMillisecondCounterHiRes())))
                break;

        replaced.erase (std::remove_if (replaced.begin(), replaced.end(),
                                        [this] (const auto& g) { return ! isInUse (g.get()); }),
                        replaced.end());
    }

    //==============================================================================
    void LockFreeMultiThreadedNodePlayer::process (const ProcessContext& context) noexcept
    {
        pool.noteBlockStart();

        // Announce the graph, then check it is still the current one: from then on the message
        // thread will not free it until the announcement is withdrawn.
        auto* graph = currentGraph.load();

        for (;;)
        {
            audioThreadGraph.store (graph);
            // Both sides store first and then load, with sequentially consistent order. Either
            // this load sees a newly published graph, or the message thread's isInUse sees the
            // announcement; with weaker ordering each could miss the other.
            auto* again = currentGraph.load();

            if (again == graph)
                break;

            graph = again;
        }

        auto& audio = context.audio;
        // A view without channels may have no length of its own, so a MIDI-only call goes by the
        // context's length.
        const auto total = audio.numChannels > 0 ? juce::jmin (context.numSamples, audio.numSamples)
                                                 : context.numSamples;
        context.midi.clear();

        if (graph == nullptr)
        {
            for (int ch = 0; ch < audio.numChannels; ++ch)
                juce::FloatVectorOperations::clear (audio.channels[ch], juce::jmax (0, total));

            audioThreadGraph.store (nullptr);
            return;
        }

        // Longer blocks than the graph was prepared for go in slices of the prepared size.
        const auto sliceSize = graph->getBlockSize();
        const auto& rootNode = graph->getRoot();

        for (int start = 0; start < total; start += sliceSize)
        {
            // A block of 1200 on a graph prepared for 512 runs as 512, 512 and 176 samples,
            // starting at 0, 512 and 1024.
            const auto numSamples = juce::jmin (sliceSize, total - start);
            const auto range = juce::Range<juce::int64>::withStartAndLength (context.referenceSampleRange.getStart() + start,
                                                                              numSamples);
            graph->render (pool, numSamples, range, renderingThreadMidi);

            const auto output = rootNode.getProcessedAudio();

            for (int ch = 0; ch < audio.numChannels; ++ch)
            {
                // Device channels the root does not produce are silenced, not left with what the
                // caller had in them.
                if (ch < output.numChannels)
                    juce::FloatVectorOperations::copy (audio.channels[ch] + start, output.channels[ch], numSamples);
                else
                    juce::FloatVectorOperations::clear (audio.channels[ch] + start, numSamples);
            }

            // The root's time stamps count from the start of the slice: 10 in a slice starting at
            // 512 becomes 522.
            context.midi.addFrom (rootNode.getProcessedMidi(), (double) start);
        }

        // Withdrawn only after the root's audio and MIDI have been copied out, since the graph may
        // be freed straight after this store.
        audioThreadGraph.store (nullptr);
    }
}

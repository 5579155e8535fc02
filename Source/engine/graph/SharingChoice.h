#pragma once

#include <cstdint>

namespace graph
{
    /** Chooses, block by block, whether a graph is rendered by the audio thread alone or shared
        with the pool, by how long blocks have lately taken each way.

        A pool whose workers sleep between blocks (the semaphore pool) pays a wake-up for every
        block it helps with; on a graph of middle weight that can cost more than the workers
        save, and the player cannot know it from the graph's shape. So the graph is rendered the
        way that has lately been faster. A shared block tells both: its own time, and the time
        its nodes took in all, which is about what the audio thread alone would have taken. A
        block rendered alone tells only its own time, so while the graph is rendered alone it is
        shared again for trialLength blocks every trialInterval blocks, so that a graph whose
        work grows (or a machine that quietens) is shared again. Each trial that finds sharing
        still slower doubles the interval, up to longestTrialInterval (a trial block can take
        milliseconds on a busy machine, a worker preempted while it holds a node: frequent
        trials would cost more than they find); one that finds it faster sets it back. Sharing
        is kept only while it is clearly faster (by a tenth): the audio thread alone costs the
        machine no other core.

        Times are smoothed (weight 1/4 per block), and a block more than twice the estimate (a
        preemption) counts as twice the estimate. A new graph starts shared.

        Plain state of the audio thread: no atomics, no clock of its own; the caller times the
        blocks. */
    class SharingChoice final
    {
    public:
        static constexpr int trialInterval = 64, longestTrialInterval = 1024, trialLength = 2;

        /** Whether the coming block is to be rendered alone. Call once per block, then
            noteAloneBlock or noteSharedBlock, as it says. */
        // audio thread: no locks, no allocation
        bool nextBlockAlone() noexcept;

        /** The block rendered alone took this long. */
        // audio thread: no locks, no allocation
        void noteAloneBlock (std::int64_t nanos) noexcept;

        /** The block shared with the pool took this long, and its nodes this long in all. */
        // audio thread: no locks, no allocation
        void noteSharedBlock (std::int64_t nanos, std::int64_t nodeNanos) noexcept;

        /** The way kept between trials: true for the audio thread alone. */
        bool prefersAlone() const noexcept   { return choiceAlone; }

        /** Blocks between two trials now (trialInterval to longestTrialInterval). */
        int getTrialInterval() const noexcept   { return interval; }

        /** The smoothed block times of each way; 0 before the first block. */
        std::int64_t getAloneNanos() const noexcept    { return aloneNanos; }
        std::int64_t getSharedNanos() const noexcept   { return sharedNanos; }

    private:
        void choose() noexcept;

        std::int64_t aloneNanos = 0, sharedNanos = 0;
        bool choiceAlone = false, trialUnderWay = false;
        int blocksSinceTrial = 0, trialBlocksLeft = 0, interval = trialInterval;
    };
}

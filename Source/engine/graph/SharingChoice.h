#pragma once

#include <cstdint>

namespace graph
{
    /** Chooses, block by block, whether a graph is rendered by the audio thread alone or shared
        with the pool, by how long whole blocks have lately taken each way.

        Sharing does not always pay, and the graph's shape does not tell when: a pool whose
        workers sleep between blocks pays a wake-up for every block; on a graph of many light
        nodes, handing them out costs more than running them, the more so with few processors;
        and a busy machine may not run a worker when the block needs it. So the way kept is the
        one that has lately been faster, measured:

        - The kept way's block time is smoothed (weight 1/8; a block over twice the estimate,
          a preemption, counts as twice it).
        - Now and then the other way is tried for trialLength blocks, the first of which warms
          up and is not counted (a pool coming back from rendering alone is woken a block
          ahead, see willShareNextBlock; a pool going alone leaves caches behind); a block over
          twice the kept way's estimate counts as twice it. Sharing wins its trial when it is
          faster than the audio thread alone by a tenth; the audio thread alone wins when it is
          as fast as sharing (it costs the machine no other processor).
        - Trials grow rarer while they lose: the first comes firstTrialAfter blocks into a
          graph, each trial that keeps the way doubles the interval (quadruples it when the
          tried way was slower by half), up to longestTrialInterval; a change of way sets it
          back. The audio thread alone growing slower by a quarter since the last trial brings
          the next trial forward, as does a block rendered alone that took half the device
          period.
        - A shared block tells besides how long its nodes took in all: more than the audio
          thread alone would take (nodes handed between threads run slower). When even that
          sum is no longer than the shared block, or sharing has grown as slow as the last
          trial found the audio thread alone, the audio thread alone is tried at once.
        - The audio thread alone is tried only where that cannot cost a dropout: while blocks
          come at a device period and the nodes of a shared block take less than half of it.
          A graph that needs the pool to keep up is never rendered alone. Once measured, alone
          is tried again only while it might be faster: its measured time, shrunk as the nodes'
          times have since, within a quarter of sharing. Where sharing plainly pays, a trial
          alone would only cost the tail. Nodes that take longer shared do not grow it: they
          may run slower only for being handed between threads.

        A new graph starts shared. Plain state of the audio thread: no atomics, no clock of its
        own; the caller times the blocks. */
    class SharingChoice final
    {
    public:
        static constexpr int firstTrialAfter = 16, longestTrialInterval = 1024, trialLength = 4;

        /** Whether the coming block is to be rendered alone. Call once per block, then
            noteAloneBlock or noteSharedBlock, as it says. */
        // audio thread: no locks, no allocation
        bool nextBlockAlone() noexcept;

        /** True while the coming block (the one nextBlockAlone was last asked about) tries the
            way not kept. */
        bool isTrialBlock() const noexcept   { return trialBlock >= 0; }

        /** Whether the block after the one just noted will be shared, so that the workers can
            be woken a block ahead of it. */
        // audio thread: no locks, no allocation
        bool willShareNextBlock() const noexcept;

        /** The block rendered alone took this long; periodNanos is the period blocks come at
            (0 when unknown). */
        // audio thread: no locks, no allocation
        void noteAloneBlock (std::int64_t nanos, std::int64_t periodNanos) noexcept;

        /** The block shared with the pool took this long, and its nodes this long in all. */
        // audio thread: no locks, no allocation
        void noteSharedBlock (std::int64_t nanos, std::int64_t nodeNanos, std::int64_t periodNanos) noexcept;

        /** The way kept between trials: true for the audio thread alone. */
        bool prefersAlone() const noexcept   { return choiceAlone; }

        /** Blocks between two trials now (firstTrialAfter to longestTrialInterval). */
        int getTrialInterval() const noexcept   { return interval; }

        /** The smoothed block times of each way (the way not kept: its last trial); 0 before
            it was measured. */
        std::int64_t getAloneNanos() const noexcept    { return aloneNanos; }
        std::int64_t getSharedNanos() const noexcept   { return sharedNanos; }

    private:
        bool trialDue() const noexcept;
        void noteKeptBlock (std::int64_t nanos) noexcept;
        void noteTrialBlock (std::int64_t nanos) noexcept;
        void finishTrial() noexcept;
        void keep (bool alone, std::int64_t nanos) noexcept;
        std::int64_t& keptNanos() noexcept   { return choiceAlone ? aloneNanos : sharedNanos; }

        std::int64_t aloneNanos = 0, sharedNanos = 0, nodeNanos = 0, keptAtTrial = 0, nodesWhenAloneMeasured = 0;
        std::int64_t periodNanos = 0, trialSum = 0;
        bool choiceAlone = false;
        int blocksUntilTrial = firstTrialAfter, interval = firstTrialAfter, trialBlock = -1, trialCount = 0;
    };
}

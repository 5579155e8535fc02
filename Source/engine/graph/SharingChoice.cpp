#include "SharingChoice.h"

#include <algorithm>

namespace graph
{
    static void smooth (std::int64_t& estimate, std::int64_t nanos) noexcept
    {
        nanos = std::max ((std::int64_t) 1, nanos);

        if (estimate == 0)
            estimate = nanos;
        else
            estimate += (std::min (nanos, 2 * estimate) - estimate) / 8;
    }

    bool SharingChoice::trialDue() const noexcept
    {
        if (blocksUntilTrial > 0)
            return false;

        if (choiceAlone)
            return true;

        // Alone only where a block of it cannot miss the device's deadline.
        if (periodNanos <= 0 || nodeNanos <= 0 || 2 * nodeNanos >= periodNanos)
            return false;

        // Once measured, alone is tried again only while it might be faster: its measured time,
        // shrunk as the nodes' times have since, within a quarter of sharing. Where sharing
        // plainly pays, a block alone would only cost the tail. Nodes that take longer do not
        // grow it: handed between threads they can slow down where the audio thread alone does
        // not (on two processors of a virtual machine, light nodes shared took twice as long for
        // seconds at a time), and sharing that slows with them must still find alone faster.
        if (aloneNanos > 0 && nodesWhenAloneMeasured > 0)
            return 4 * (std::min (nodeNanos, nodesWhenAloneMeasured) * aloneNanos / nodesWhenAloneMeasured) <= 5 * sharedNanos;

        return true;
    }

    bool SharingChoice::nextBlockAlone() noexcept
    {
        if (trialBlock < 0 && trialDue())
        {
            trialBlock = 0;
            trialSum = 0;
            trialCount = 0;
        }

        if (trialBlock >= 0)
            return ! choiceAlone;

        if (blocksUntilTrial > 0)
            --blocksUntilTrial;

        return choiceAlone;
    }

    bool SharingChoice::willShareNextBlock() const noexcept
    {
        const auto trial = trialBlock >= 0 || trialDue();
        return trial ? choiceAlone : ! choiceAlone;
    }

    void SharingChoice::noteAloneBlock (std::int64_t nanos, std::int64_t period) noexcept
    {
        periodNanos = period;

        if (trialBlock >= 0)
        {
            noteTrialBlock (nanos);
            return;
        }

        noteKeptBlock (nanos);

        // Alone and close to the deadline where it was not at the last trial: try sharing now.
        if (period > 0 && 2 * nanos > period && 2 * keptAtTrial <= period)
        {
            blocksUntilTrial = 0;
            keptAtTrial = aloneNanos;
        }
    }

    void SharingChoice::noteSharedBlock (std::int64_t nanos, std::int64_t nodes, std::int64_t period) noexcept
    {
        periodNanos = period;
        smooth (nodeNanos, nodes);

        if (trialBlock >= 0)
        {
            noteTrialBlock (nanos);
            return;
        }

        noteKeptBlock (nanos);

        // Sharing has grown as slow as the last trial found the audio thread alone, or (before
        // any trial) as slow as the nodes take in all, which is more than they take alone: try
        // alone now.
        if (! choiceAlone && (aloneNanos > 0 ? aloneNanos <= sharedNanos : nodeNanos <= sharedNanos))
            blocksUntilTrial = 0;
    }

    void SharingChoice::noteKeptBlock (std::int64_t nanos) noexcept
    {
        auto& kept = keptNanos();
        smooth (kept, nanos);

        // Alone and slower by a quarter than at the last trial (the nodes work harder): try
        // sharing now. A shared graph that grows slower is caught by its node times.
        if (keptAtTrial == 0)
        {
            keptAtTrial = kept;
        }
        else if (choiceAlone && 4 * kept > 5 * keptAtTrial)
        {
            blocksUntilTrial = 0;
            keptAtTrial = kept;
        }
    }

    void SharingChoice::noteTrialBlock (std::int64_t nanos) noexcept
    {
        // The first block of a trial warms up and is not counted; a preempted one counts as twice
        // the kept way.
        if (trialBlock > 0)
        {
            const auto kept = keptNanos();
            trialSum += kept > 0 ? std::min (nanos, 2 * kept) : nanos;
            ++trialCount;
        }

        if (++trialBlock >= trialLength)
            finishTrial();
    }

    void SharingChoice::finishTrial() noexcept
    {
        trialBlock = -1;
        const auto tried = std::max ((std::int64_t) 1, trialCount > 0 ? trialSum / trialCount : 0);
        const auto kept = keptNanos();

        // Alone wins a tie (it costs the machine no other processor); sharing must be faster by
        // a tenth.
        if (choiceAlone ? 10 * tried < 9 * kept : tried <= kept)
        {
            keep (! choiceAlone, tried);
            return;
        }

        if (choiceAlone)
        {
            sharedNanos = tried;
        }
        else
        {
            aloneNanos = tried;
            nodesWhenAloneMeasured = nodeNanos;
        }

        interval = std::min ((int) longestTrialInterval, interval * (2 * tried > 3 * kept ? 4 : 2));
        blocksUntilTrial = interval;
        keptAtTrial = kept;
    }

    void SharingChoice::keep (bool alone, std::int64_t nanos) noexcept
    {
        if (! alone)
            nodesWhenAloneMeasured = nodeNanos;   // the audio thread alone as last kept

        choiceAlone = alone;
        keptNanos() = nanos;
        interval = firstTrialAfter;
        blocksUntilTrial = interval;
        keptAtTrial = nanos;
    }
}

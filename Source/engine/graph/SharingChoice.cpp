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
            estimate += (std::min (nanos, 2 * estimate) - estimate) / 4;
    }

    bool SharingChoice::nextBlockAlone() noexcept
    {
        if (! choiceAlone)
            return false;

        if (trialBlocksLeft > 0)
        {
            --trialBlocksLeft;
            return false;
        }

        if (++blocksSinceTrial >= interval)
        {
            blocksSinceTrial = 0;
            trialBlocksLeft = trialLength - 1;
            trialUnderWay = true;
            return false;
        }

        return true;
    }

    void SharingChoice::noteAloneBlock (std::int64_t nanos) noexcept
    {
        smooth (aloneNanos, nanos);
        choose();
    }

    void SharingChoice::noteSharedBlock (std::int64_t nanos, std::int64_t nodeNanos) noexcept
    {
        smooth (sharedNanos, nanos);
        smooth (aloneNanos, nodeNanos);
        choose();

        if (trialUnderWay && trialBlocksLeft == 0)
        {
            trialUnderWay = false;

            if (choiceAlone)
                interval = std::min (2 * interval, (int) longestTrialInterval);
        }
    }

    void SharingChoice::choose() noexcept
    {
        if (aloneNanos == 0 || sharedNanos == 0)
            return;

        // Shared only while clearly faster: 10 % better than alone to go back to sharing.
        const auto alone = choiceAlone ? 10 * sharedNanos >= 9 * aloneNanos
                                       : aloneNanos <= sharedNanos;

        if (alone && ! choiceAlone)
        {
            blocksSinceTrial = 0;
            trialBlocksLeft = 0;
            trialUnderWay = false;
        }

        if (! alone)
            interval = trialInterval;

        choiceAlone = alone;
    }
}

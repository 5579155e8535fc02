// Host-name lookups of OSC destinations: results written by the lookup threads while the
// message thread reads them and begins further lookups, at most eight at a time.
#include <gtest/gtest.h>

#include "cues/OscHostLookup.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Polls a hundred shared lookups from one thread while resolver threads answer them, restarting
// whichever is still idle, until each has an answer or has failed. The resolver counts its own
// overlapping calls, and every tenth host gets an empty answer, which must end as failed with an
// empty address.
TEST (OscHostLookupConcurrency, ResultsArriveWhileTheyAreReadAndNoMoreThanEightLookupsRun)
{
    std::atomic<int> running { 0 }, mostRunning { 0 };

    OscHostLookup::setResolver ([&] (const juce::String& host) -> juce::String
    {
        const auto now = ++running;

        // A failed exchange reloads seen, so the loop ends once the maximum is stored or another
        // thread has stored one at least as large.
        for (auto seen = mostRunning.load(); now > seen && ! mostRunning.compare_exchange_weak (seen, now);) {}

        std::this_thread::sleep_for (std::chrono::microseconds (200));
        --running;
        return host.startsWith ("bad") ? juce::String() : "10.0.0." + host.fromFirstOccurrenceOf ("-", false, false);
    });

    std::vector<std::shared_ptr<OscHostLookup>> lookups;

    for (int i = 0; i < 100; ++i)
        lookups.push_back (OscHostLookup::create ((i % 10 == 0 ? "bad-" : "host-") + juce::String (i)));

    // As the sender does: whoever finds no answer begins again.
    for (int round = 0; round < 100000; ++round)
    {
        int open = 0;

        for (auto& lookup : lookups)
        {
            const auto state = lookup->getState();

            if (state == OscHostLookup::State::idle)
                lookup->begin();

            // The state was read before begin(), so a lookup begun in this round still counts as
            // open.
            if (state != OscHostLookup::State::resolved && state != OscHostLookup::State::failed)
                ++open;
        }

        if (open == 0)
            break;

        std::this_thread::yield();
    }

    for (int i = 0; i < 100; ++i)
    {
        SCOPED_TRACE (i);

        if (i % 10 == 0)
        {
            EXPECT_EQ (lookups[(size_t) i]->getState(), OscHostLookup::State::failed);
            EXPECT_EQ (lookups[(size_t) i]->getAddress(), "");
        }
        else
        {
            EXPECT_EQ (lookups[(size_t) i]->getAddress(), "10.0.0." + juce::String (i));
        }
    }

    EXPECT_LE (mostRunning.load(), OscHostLookup::maxLookupsInFlight);

    // The resolver refers to the local counters, so no lookup may still run when they go out of
    // scope.
    while (OscHostLookup::getNumLookupsInFlight() > 0)
        std::this_thread::yield();

    OscHostLookup::setResolver (nullptr);
}

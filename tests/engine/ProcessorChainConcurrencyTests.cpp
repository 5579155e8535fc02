// One thread renders a chain block after block while the message thread inserts, moves and removes
// plug-ins. Each plug-in multiplies by its own prime, so every block shows which plug-ins it went
// through: a block is either silent or the input times the product of a set of them, the same in
// every sample. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include "engine/ChainTestPlugins.h"
#include "engine/ProcessorChain.h"
#include "rig/AudioBufferHelpers.h"

#include <atomic>
#include <set>
#include <thread>

using namespace velunor::test;

namespace
{
    constexpr int concurrentBlockSize = 128;
    constexpr float concurrentInputLevel = 0.001f;
    const float primes[] { 2.0f, 3.0f, 5.0f, 7.0f };

    /** Every product of a subset of the primes. */
    std::set<int> allowedProducts()
    {
        std::set<int> products;

        for (int mask = 0; mask < 16; ++mask)
        {
            int product = 1;

            for (int bit = 0; bit < 4; ++bit)
                if ((mask & (1 << bit)) != 0)
                    product *= (int) primes[bit];

            products.insert (product);
        }

        return products;
    }
}

TEST (ProcessorChainConcurrency, BlocksNeverComeFromAHalfChangedChain)
{
    ChainRig rig (concurrentBlockSize);
    std::vector<std::unique_ptr<TestContainer>> containers;

    for (int i = 0; i < 4; ++i)
        containers.push_back (std::make_unique<TestContainer> (ChainTestPlugin::Options { 2, false, primes[i] }, i + 1));

    const auto allowed = allowedProducts();
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, silentBlocks { 0 }, badBlocks { 0 };
    std::atomic<int> firstBadValue { 0 };

    std::thread renderer ([&]
    {
        juce::AudioBuffer<float> buffer (2, concurrentBlockSize);
        auto midi = reservedMidiBuffer();
        RealtimeGuard guard;

        while (! done.load())
        {
            fill (buffer, concurrentInputLevel);
            rig.chain->processBlock (buffer, midi);
            midi.clear();

            const auto first = buffer.getSample (0, 0);
            bool uniform = true;

            for (int channel = 0; channel < 2 && uniform; ++channel)
                for (int i = 0; i < concurrentBlockSize && uniform; ++i)
                    uniform = buffer.getSample (channel, i) == first;

            const auto product = (int) std::lround (first / concurrentInputLevel);

            if (first == 0.0f && uniform)
                silentBlocks.fetch_add (1);
            else if (! uniform || std::abs (first - (float) product * concurrentInputLevel) > 1.0e-6f || allowed.count (product) == 0)
            {
                if (badBlocks.fetch_add (1) == 0)
                    firstBadValue = product;
            }

            blocks.fetch_add (1);
        }
    });

    // Wait for the renderer between edits, so edits and blocks interleave.
    const auto letRender = [&blocks] (int count)
    {
        const auto target = blocks.load() + count;

        while (blocks.load() < target)
            std::this_thread::yield();
    };

    for (int round = 0; round < 60; ++round)
    {
        for (int i = 0; i < 4; ++i)
        {
            rig.chain->insertPlugin (containers[(size_t) ((i + round) % 4)]->container, (round + i) % 3 - 1);
            letRender (2);
        }

        rig.chain->movePlugin (0, rig.chain->getPlugin (3).get(), false);
        letRender (2);

        for (int i = 0; i < 4; ++i)
        {
            rig.chain->removePlugin (rig.chain->getPlugin ((round + i) % rig.chain->getNumPlugins()));
            letRender (2);
        }
    }

    done = true;
    renderer.join();

    EXPECT_EQ (badBlocks.load(), 0) << "first bad block: input × " << firstBadValue.load();
    EXPECT_GT (blocks.load() - silentBlocks.load(), 0) << "some blocks ran through the plug-ins";
    EXPECT_EQ (rig.chain->getNumPlugins(), 0);
}

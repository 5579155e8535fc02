// The cost of deriving the MAC key from a typed redundancy key (PBKDF2-HMAC-SHA256, the rounds
// RedundancyKey uses), which the program pays once when it builds its redundancy module and an
// attacker pays for every guess against a captured datagram; beside it, one datagram MAC, the
// cost of a guess without the derivation.
//
// Run: velunor_bench --benchmark_filter=RedundancyKey
#include <benchmark/benchmark.h>

#include "project/HmacSha256.h"
#include "project/RedundancyKey.h"

#include <cstring>

static void RedundancyKeyTypedKeyDerivation (benchmark::State& state)
{
    const char* text = "our stage, our rules, 2026";
    const juce::MemoryBlock typed (text, std::strlen (text));

    for (auto _ : state)
        benchmark::DoNotOptimize (RedundancyKey::getMacKey (typed));

    state.counters["rounds"] = RedundancyKey::kdfIterations;
}

BENCHMARK (RedundancyKeyTypedKeyDerivation)->Unit (benchmark::kMillisecond)->Iterations (20);

static void RedundancyKeyOneDatagramMac (benchmark::State& state)
{
    const juce::MemoryBlock key (32, true);
    juce::MemoryBlock datagram (400);
    datagram.fillWith ('x');

    for (auto _ : state)
        benchmark::DoNotOptimize (HmacSha256::compute (key, datagram));
}

BENCHMARK (RedundancyKeyOneDatagramMac)->Unit (benchmark::kMicrosecond);

// The sort benchmark's two phases, beside std::sort on the same data for
// context.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/machine/rng.h"

namespace {

// generate reseeds kv::srand with 1 on every call, so each call with the same count yields the
// same values, and BM_Qsort and BM_StdSort sort identical data.
std::vector<int16_t> generate(int count)
{
    std::vector<int16_t> data(static_cast<size_t>(count));
    kv::srand(1);
    for (auto& v : data) v = static_cast<int16_t>(kv::rand());
    return data;
}

int ascending(const void* a, const void* b)
{
    // qsort passes pointers to two elements; the sign of the int16_t-narrowed difference gives
    // their order.
    return static_cast<int16_t>(*static_cast<const int16_t*>(a) - *static_cast<const int16_t*>(b));
}

void BM_Generate(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(generate(static_cast<int>(state.range(0))));
}

void BM_Qsort(benchmark::State& state)
{
    const auto source = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Copying outside the timed region gives every iteration the same unsorted input rather
        // than the previous iteration's sorted output.
        state.PauseTiming();
        auto data = source;
        state.ResumeTiming();
        // Element size 2 matches int16_t.
        std::qsort(data.data(), data.size(), 2, ascending);
        benchmark::DoNotOptimize(data.data());
    }
}

void BM_StdSort(benchmark::State& state)
{
    const auto source = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto data = source;
        state.ResumeTiming();
        std::sort(data.begin(), data.end());
        benchmark::DoNotOptimize(data.data());
    }
}

}  // namespace

// Each benchmark runs at both counts and reports in microseconds.
BENCHMARK(BM_Generate)->Arg(30000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qsort)->Arg(30000)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSort)->Arg(30000)->Arg(32767)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

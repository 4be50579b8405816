// The cost the interval timer adds around a measured phase.
#include <benchmark/benchmark.h>

#include "results/kvtimer.h"

static void BM_StartMarkElapsed(benchmark::State& state)
{
    for (auto _ : state) {
        start_timer(1);
        mark_time();
        benchmark::DoNotOptimize(elapsed_ticks(1));
    }
}
BENCHMARK(BM_StartMarkElapsed);

static void BM_FormatSeconds(benchmark::State& state)
{
    int32_t t = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_seconds(t++ & 0xFFFF));
}
BENCHMARK(BM_FormatSeconds);

BENCHMARK_MAIN();

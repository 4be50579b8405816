// The cost the interval timer adds around a measured phase.
#include <benchmark/benchmark.h>

#include "results/figures.h"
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

// The same triple reading both clocks, as the benchmarks now do.
static void BM_StartMarkElapsedBothClocks(benchmark::State& state)
{
    for (auto _ : state) {
        start_timer(1);
        mark_time();
        benchmark::DoNotOptimize(elapsed_ticks(1));
        benchmark::DoNotOptimize(elapsed_ns(1));
    }
}
BENCHMARK(BM_StartMarkElapsedBothClocks);

static void BM_FormatTime(benchmark::State& state)
{
    int64_t ns = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_time({0, (ns += 7919) & 0xFFFFFFF}));
}
BENCHMARK(BM_FormatTime);

static void BM_FormatSeconds(benchmark::State& state)
{
    int32_t t = 0;
    for (auto _ : state) benchmark::DoNotOptimize(format_seconds(t++ & 0xFFFF));
}
BENCHMARK(BM_FormatSeconds);

BENCHMARK_MAIN();

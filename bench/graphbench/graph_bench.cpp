// Drawing time of each of the graphics benchmark's seven tests on the
// 640 x 480, 16-colour screen, exactly as the program draws them (the
// random tests with their shape counts and rectangles, the general graphs
// with five graphs in three rows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "graphics/graphics.h"
#include "kvgraph/drawing.h"
#include "platform/graph/graph.h"

namespace {

constexpr int16_t X = 640, Y = 480;

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVSNAP");
    unsetenv("KVGRAPH");
    setenv("KVADAPTER", "vga", 1);
    videoconfig vc{};
    if (init_graphics(&vc) == 0 || vc.numxpixels != X || vc.numypixels != Y) {
        std::fprintf(stderr, "graph_bench: no 640 x 480 screen\n");
        std::exit(1);
    }
}

void BM_RandomTest(benchmark::State& state)
{
    setup();
    static void (*const draw[6])(int16_t, int16_t, int16_t) = {draw_areas, draw_areas, draw_ellipses,
                                                                draw_ellipses, draw_lines, draw_lines};
    static const int16_t counts[6] = {400, 100, 400, 200, 4000, 2000};
    const int t = static_cast<int>(state.range(0)) - 1;
    const bool full = t % 2 == 1;
    for (auto _ : state) {
        draw[t](counts[t], static_cast<int16_t>(full ? X : X / 2), static_cast<int16_t>(full ? Y : Y / 2));
        benchmark::ClobberMemory();
    }
    state.SetLabel(t % 2 == 0 ? "small" : "large");
}
// Tests 1 to 6: areas, ellipses, lines; small then large.
BENCHMARK(BM_RandomTest)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

void BM_GeneralGraphs(benchmark::State& state)
{
    setup();
    for (auto _ : state) {
        general_graphs(5, 3, X, Y);
        _setlogorg(0, 0);
        benchmark::ClobberMemory();
    }
}
// Test 7.
BENCHMARK(BM_GeneralGraphs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

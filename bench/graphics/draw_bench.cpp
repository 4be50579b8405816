// Speed of the graphics library's drawing in pixels per second: filled
// rectangles beside memset of the same bytes (the goal is within 2x),
// ellipse outlines, lines and pie slices, all in the 640 x 480 mode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace {

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVSNAP");
    _setvideomode(kv::MODE_640X480X16);
}

// Filled rectangles of side n, spread over the screen.
void BM_FillRectangle(benchmark::State& state)
{
    setup();
    const int n = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        _setcolor(static_cast<short>(1 + (i & 7)));
        short x = static_cast<short>((i * 37) % (641 - n)), y = static_cast<short>((i * 53) % (481 - n));
        _rectangle(_GFILLINTERIOR, x, y, static_cast<short>(x + n - 1), static_cast<short>(y + n - 1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_FillRectangle)->Arg(16)->Arg(100)->Arg(480);

// The same bytes with memset, row by row of the framebuffer's stride.
void BM_MemsetSameBytes(benchmark::State& state)
{
    setup();
    const int n = static_cast<int>(state.range(0));
    uint8_t* fb = kv::machine()->framebuffer;
    int i = 0;
    for (auto _ : state) {
        int x = (i * 37) % (641 - n), y = (i * 53) % (481 - n);
        for (int row = y; row < y + n; ++row) std::memset(fb + row * kv::FB_WIDTH + x, 1 + (i & 7), static_cast<size_t>(n));
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_MemsetSameBytes)->Arg(16)->Arg(100)->Arg(480);

// Ellipse outlines inscribed in n x n squares; pixels counted as the
// circumference's approximate length.
void BM_EllipseOutline(benchmark::State& state)
{
    setup();
    const int n = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        _setcolor(static_cast<short>(1 + (i & 7)));
        short x = static_cast<short>((i * 37) % (641 - n)), y = static_cast<short>((i * 53) % (481 - n));
        _ellipse(_GBORDER, x, y, static_cast<short>(x + n - 1), static_cast<short>(y + n - 1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(3.1416 * n));
}
BENCHMARK(BM_EllipseOutline)->Arg(16)->Arg(100)->Arg(400);

void BM_FilledEllipse(benchmark::State& state)
{
    setup();
    const int n = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        _setcolor(static_cast<short>(1 + (i & 7)));
        _ellipse(_GFILLINTERIOR, 0, 0, static_cast<short>(n - 1), static_cast<short>(n - 1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(3.1416 * n * n / 4));
}
BENCHMARK(BM_FilledEllipse)->Arg(100)->Arg(400);

// Lines across the screen: solid and styled, slanted, horizontal, vertical.
void BM_Line(benchmark::State& state)
{
    setup();
    const int kind = static_cast<int>(state.range(0));
    int i = 0;
    int64_t pixels = 0;
    _setlinestyle(state.range(1) != 0 ? 0xF0F0 : 0xFFFF);
    for (auto _ : state) {
        _setcolor(static_cast<short>(1 + (i & 7)));
        short a = static_cast<short>(i % 480);
        switch (kind) {
        case 0: _moveto(0, a); _lineto(639, static_cast<short>(479 - a)); pixels += 640; break;
        case 1: _moveto(0, a); _lineto(639, a); pixels += 640; break;
        default: _moveto(a, 0); _lineto(a, 479); pixels += 480; break;
        }
        ++i;
    }
    _setlinestyle(0xFFFF);
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_Line)->ArgNames({"kind", "styled"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Args({2, 0});

// Filled pie slices (a quarter and three quarters) of an n x n ellipse.
void BM_FilledPie(benchmark::State& state)
{
    setup();
    const int n = static_cast<int>(state.range(0));
    const bool quarter = state.range(1) == 0;
    const short e = static_cast<short>(n - 1), c = static_cast<short>(n / 2);
    for (auto _ : state) {
        if (quarter) _pie(_GFILLINTERIOR, 0, 0, e, e, e, c, c, 0);
        else _pie(_GFILLINTERIOR, 0, 0, e, e, c, 0, e, c);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(3.1416 * n * n / 4 * (quarter ? 0.25 : 0.75)));
}
BENCHMARK(BM_FilledPie)->ArgNames({"size", "three_quarters"})->Args({100, 0})->Args({400, 0})->Args({400, 1});

}  // namespace

BENCHMARK_MAIN();

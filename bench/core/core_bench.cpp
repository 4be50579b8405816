// The costs under the text benchmarks: a full-screen window opened and
// closed against plain copies of the same bytes, one line of library text
// output that scrolls a window, and one teletype character.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"
#include "textui/textwin.h"

namespace {

// A headless machine; standard output stays the benchmark's own.
void ensure_machine()
{
    if (kv::machine_if_attached() != nullptr) return;
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVMACHINE");
    int saved_out = dup(1), saved_err = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    kv::machine();
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(null);
}

void BM_WindowOpenCloseFullScreen(benchmark::State& state)
{
    ensure_machine();
    for (auto _ : state) {
        Window* w = open_window(1, 1, 25, 80, 0x07);
        benchmark::DoNotOptimize(w);
        close_window(w);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12000);
}
BENCHMARK(BM_WindowOpenCloseFullScreen);

// The same 12,000 bytes as plain copies: the screen out, a blank screen in,
// the screen back.
void BM_MemcpyFullScreen(benchmark::State& state)
{
    ensure_machine();
    uint8_t* video = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    static uint8_t saved[4000], blank[4000];
    for (auto _ : state) {
        std::memcpy(saved, video, 4000);
        std::memcpy(video, blank, 4000);
        benchmark::ClobberMemory();
        std::memcpy(video, saved, 4000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12000);
}
BENCHMARK(BM_MemcpyFullScreen);

// One kvwindow line in its widest window (9 rows of 77 columns), which
// scrolls the window at the line feed.
void BM_OuttextLineScrollingWindow(benchmark::State& state)
{
    ensure_machine();
    _settextwindow(9, 2, 17, 78);
    _wrapon(_GWRAPOFF);
    _settextposition(25, 1);
    for (auto _ : state) _outtext("It was the best of times, it was the worst of times.\n");
}
BENCHMARK(BM_OuttextLineScrollingWindow);

void BM_TeletypeCharacter(benchmark::State& state)
{
    ensure_machine();
    kv::bios_set_cursor(0, 0);
    for (auto _ : state) kv::bios_teletype('x');  // a screen scroll every 2,000
}
BENCHMARK(BM_TeletypeCharacter);

}  // namespace

BENCHMARK_MAIN();

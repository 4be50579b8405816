// What the display costs: the display thread's CPU time per second of wall
// time, with the terminal back end drawing into a pseudo-terminal, for a
// screen that does not change and for screens that change all the time;
// and the cost of turning one 640 x 480 frame into terminal output in each
// way of showing it (chafa's symbols and sixels, the kitty and iTerm2
// pictures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pty.h>
#include <thread>
#include <unistd.h>

#include "display_chafa.h"
#include "display_internal.h"
#include "pixelframe.h"
#include "platform/display/display.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> pty_bytes{0};

// The machine with its terminal display on a pseudo-terminal of 80 x 25
// whose other side is read and thrown away, as fast as a terminal would.
kv::MachineState* terminal_machine()
{
    static kv::MachineState* m = [] {
        int master = -1, slave = -1;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::abort();
        std::thread([master] {
            char buf[65536];
            for (;;) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) return;
                pty_bytes += static_cast<uint64_t>(n);
            }
        }).detach();
        kv::use_display();
        setenv("KVDISPLAY", "terminal", 1);
        setenv("KVPIXELS", "symbols", 1);  // graphics screens as block symbols, as in most terminals
        setenv("TERM", "xterm-256color", 1);
        unsetenv("KVMACHINE");
        unsetenv("KVSNAP");
        int saved_out = dup(1), saved_in = dup(0);
        dup2(slave, 0);
        dup2(slave, 1);
        kv::MachineState* machine = kv::machine();
        dup2(saved_out, 1);  // the report goes where it was going
        dup2(saved_in, 0);
        close(saved_out);
        close(saved_in);
        return machine;
    }();
    return m;
}

// Runs a writer for one second per iteration and reports the display
// thread's share of one core.
template <typename Writer>
void measure(benchmark::State& state, Writer write)
{
    kv::MachineState& m = *terminal_machine();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first full frame is out
    double cpu = 0, wall = 0;
    uint64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        double c0 = kv::display_cpu_seconds();
        uint64_t b0 = pty_bytes.load(), f0 = kv::disp::terminal_frames();
        auto start = Clock::now(), end = start + std::chrono::seconds(1);
        uint32_t step = 0;
        while (Clock::now() < end) {
            write(m, step++);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += kv::display_cpu_seconds() - c0;
        wall += seconds;
        bytes += pty_bytes.load() - b0;
        frames += kv::disp::terminal_frames() - f0;
        state.SetIterationTime(seconds);
    }
    state.counters["display_cpu_%"] = 100.0 * cpu / wall;
    state.counters["terminal_bytes/s"] = static_cast<double>(bytes) / wall;
    state.counters["frames/s"] = static_cast<double>(frames) / wall;
    if (frames > 0) {
        state.counters["cpu_ms/frame"] = 1000.0 * cpu / static_cast<double>(frames);
        state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
    }
}

void BM_TerminalIdle(benchmark::State& state)
{
    measure(state, [](kv::MachineState&, uint32_t) {});
}
BENCHMARK(BM_TerminalIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Every cell changes between two frames: the worst case.
void BM_TerminalWholeScreenChanging(benchmark::State& state)
{
    measure(state, [](kv::MachineState& m, uint32_t step) {
        for (int i = 0; i < 2000; ++i) {
            m.text_colour[i * 2] = static_cast<uint8_t>('A' + (i + step) % 26);
            m.text_colour[i * 2 + 1] = static_cast<uint8_t>(0x1E + (step & 0x40));
        }
        kv::machine_touch(m);
    });
}
BENCHMARK(BM_TerminalWholeScreenChanging)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Text scrolling up a line at a time, as the scrolling benchmark does.
void BM_TerminalScrolling(benchmark::State& state)
{
    measure(state, [](kv::MachineState& m, uint32_t step) {
        std::memmove(m.text_colour, m.text_colour + 160, 24 * 160);
        for (int col = 0; col < 80; ++col) {
            m.text_colour[24 * 160 + col * 2] = static_cast<uint8_t>(col < 60 ? 'a' + (col + step) % 26 : ' ');
            m.text_colour[24 * 160 + col * 2 + 1] = 0x07;
        }
        kv::machine_touch(m);
    });
}
BENCHMARK(BM_TerminalScrolling)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The analyzer's chart in mode 18, bars and a legend of text, shown as
// block symbols: the screen is touched all the time without changing, so
// every frame is drawn again from the same picture.
void BM_SymbolsStillChart(benchmark::State& state)
{
    terminal_machine();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint64_t before = pty_bytes.load();
    _setvideomode(kv::MODE_640X480X16);
    for (int i = 0; i < 6; ++i) {
        _setcolor(static_cast<short>(9 + i % 6));
        _rectangle(_GFILLINTERIOR, static_cast<short>(80 + i * 90), static_cast<short>(360 - i * 40),
                   static_cast<short>(140 + i * 90), 360);
    }
    _settextcolor(15);
    _settextposition(1, 47);
    _outtext("Veltrane System Benchmarks");
    _settextposition(1, 1);
    _outtext("IBMAT339");
    _settextposition(1, 16);
    _outtext("CURRENT");
    for (int row = 25; row <= 30; ++row) {
        _settextposition(static_cast<short>(row), 1);
        _outtext("1) Text Scrolling                       12.34     5.67    217%");
    }
    _settextposition(30, 70);
    _outtext("Press ESC");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto shown = static_cast<double>(pty_bytes.load() - before);
    measure(state, [](kv::MachineState& machine, uint32_t) { kv::machine_touch(machine); });
    state.counters["bytes_to_show"] = shown;
}
BENCHMARK(BM_SymbolsStillChart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Filled shapes drawn all the time at moving places, as the graphics
// benchmark's tests do.
void BM_SymbolsMovingShapes(benchmark::State& state)
{
    terminal_machine();
    _setvideomode(kv::MODE_640X480X16);
    measure(state, [](kv::MachineState&, uint32_t step) {
        const auto x = static_cast<short>((step * 7) % 560), y = static_cast<short>((step * 5) % 400);
        _setcolor(static_cast<short>(1 + step % 15));
        if (step % 2 == 0) _rectangle(_GFILLINTERIOR, x, y, static_cast<short>(x + 80), static_cast<short>(y + 60));
        else
            _ellipse(_GFILLINTERIOR, x, y, static_cast<short>(x + 80), static_cast<short>(y + 60));
    });
}
BENCHMARK(BM_SymbolsMovingShapes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A 640 x 480 frame of many overlapping coloured rectangles.
std::unique_ptr<kv::MachineState> picture_machine()
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(kv::MODE_640X480X16);
    m->gfx_width = 640;
    m->gfx_height = 480;
    m->gfx_colors = 16;
    kv::mode_palette(kv::MODE_640X480X16, kv::Adapter::vga, m->palette);
    uint32_t seed = 1;
    auto next = [&seed] { return (seed = seed * 214013u + 2531011u) >> 16 & 0x7FFF; };
    for (int n = 0; n < 300; ++n) {
        int x0 = static_cast<int>(next() % 640), y0 = static_cast<int>(next() % 480);
        int w = static_cast<int>(next() % 120), h = static_cast<int>(next() % 90);
        auto colour = static_cast<uint8_t>(next() % 16);
        for (int y = y0; y < std::min(480, y0 + h); ++y)
            for (int x = x0; x < std::min(640, x0 + w); ++x) m->framebuffer[y * kv::FB_WIDTH + x] = colour;
    }
    return m;
}

void BM_PictureFrame(benchmark::State& state)
{
    auto mode = static_cast<kv::disp::PixelMode>(state.range(0));
    auto m = picture_machine();
    // An 80 x 25 terminal with 10 x 20 pixel cells, the last row kept free.
    const kv::disp::CellArea area = kv::disp::fit_picture(80, 24, 10, 20);
    std::unique_ptr<kv::disp::Picture> picture;
    if (mode == kv::disp::PixelMode::symbols || mode == kv::disp::PixelMode::sixel) {
        picture = std::make_unique<kv::disp::Picture>(mode);
        picture->fit(80, 24, 10, 20);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        if (mode == kv::disp::PixelMode::symbols) {
            picture->draw(*m);
            uint32_t sum = 0;
            for (int y = 0; y < picture->rows(); ++y)
                for (int x = 0; x < picture->cols(); ++x) sum += picture->cell(x, y).ch;
            benchmark::DoNotOptimize(sum);
            continue;
        }
        std::string out;
        if (mode == kv::disp::PixelMode::sixel) {
            picture->draw(*m);
            out = picture->print();
        } else {
            const kv::disp::IndexedImage image = kv::disp::screen_image(*m);
            out = mode == kv::disp::PixelMode::kitty ? kv::disp::kitty_frame(image, area.cols, area.rows)
                                                     : kv::disp::iterm2_frame(image, area.cols, area.rows);
        }
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kv::disp::pixel_mode_name(mode));
    if (bytes != 0) state.counters["bytes/frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PictureFrame)
    ->Arg(static_cast<int>(kv::disp::PixelMode::symbols))
    ->Arg(static_cast<int>(kv::disp::PixelMode::sixel))
    ->Arg(static_cast<int>(kv::disp::PixelMode::kitty))
    ->Arg(static_cast<int>(kv::disp::PixelMode::iterm2))
    ->Unit(benchmark::kMillisecond);

// What is left of a frame when the picture has not changed: the display
// compares the screen with the one it sent.
void BM_UnchangedPictureCheck(benchmark::State& state)
{
    auto m = picture_machine();
    const kv::disp::IndexedImage sent = kv::disp::screen_image(*m);
    for (auto _ : state) {
        const kv::disp::IndexedImage now = kv::disp::screen_image(*m);
        benchmark::DoNotOptimize(now == sent);
    }
}
BENCHMARK(BM_UnchangedPictureCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

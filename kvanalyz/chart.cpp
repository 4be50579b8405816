#include "kvanalyz/chart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "kvanalyz/machines.h"
#include "platform/graph/graph.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

constexpr int MAX_SERIES = 2;
constexpr int MAX_GROUPS = 10;

// Chart state, set afresh by every chart. A value is a total in ticks
// when no total of the chart has a precise time, so that a plain file draws
// exactly as it always did, and in nanoseconds otherwise, so that a total
// under one tick still gets its bar. Values are kept in 64 bits: a total of
// 32768 ticks (half an hour) or more keeps its true size instead of
// wrapping into a wrong bar, and products with it are taken in 128 bits.
int series_count = 0;
int group_count = 0;
int64_t values[MAX_SERIES][MAX_GROUPS];
TimeFigure figures[MAX_SERIES][MAX_GROUPS];  // what the tallest bar's label shows
int64_t scale_max = -1;
int colour_shift = 0;
videoconfig config{};

int cell_width() { return config.numtextcols > 0 ? config.numxpixels / config.numtextcols : 0; }
int cell_height() { return config.numtextrows > 0 ? config.numypixels / config.numtextrows : 0; }

short colour(int logical) { return colour_map[((logical % 16) + 16) % 16]; }
short shifted(int logical) { return colour(logical + colour_shift); }

void line(int x1, int y1, int x2, int y2)
{
    _moveto(static_cast<short>(x1), static_cast<short>(y1));
    _lineto(static_cast<short>(x2), static_cast<short>(y2));
}

void banner(const char* text, int x, int y) { draw_banner(text, static_cast<int16_t>(x), static_cast<int16_t>(y), 255, _GOR); }

void text_at(int row, int col, short text_colour, const char* text)
{
    _settextposition(static_cast<short>(row), static_cast<short>(col));
    _settextcolor(text_colour);
    _outtext(text);
}

// A label from a file may hold line ends, which would move the text
// elsewhere on the screen: they show as blanks.
std::string screen_text(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

void draw_bar(int x1, int y1, int x2, int y2, int d, int back, int front)
{
    _setcolor(shifted(back));
    for (int n = d; n >= 1; --n)
        _rectangle(_GBORDER, static_cast<short>(x1 + n), static_cast<short>(y1 - n), static_cast<short>(x2 + n),
                   static_cast<short>(y2 - n));
    _setcolor(shifted(front));
    _rectangle(_GFILLINTERIOR, static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2),
               static_cast<short>(y2));

    _setcolor(0);
    if (is_mono_vga()) {
        _moveto(static_cast<short>(x2 + d + 1), static_cast<short>(y2 - d));
        _lineto(static_cast<short>(x2), static_cast<short>(y2));
        _lineto(static_cast<short>(x2), static_cast<short>(y1));
        line(x1, y2, x2, y2);
    } else {
        line(x2 + d + 1, y2 - d, x2 + 1, y2);
    }
    if (y2 == y1) {  // a flat bar: crossed, so that it reads as "no time"
        _setcolor(colour(0));
        line(x1, y1, x2 + d, y2 - d);
        line(x1 + d, y2 - d, x2, y2);
    }
}

void draw_chart(int ox, int oy, int width, int height)
{
    const int cw = cell_width(), ch = cell_height();
    _setlogorg(static_cast<short>(ox), static_cast<short>(oy));
    // Each group holds one bar per series and a gap of one bar width; the
    // last group has no gap. A chart without groups has no bars at all.
    const int slots = (series_count + 1) * group_count - 1;
    const int b = slots > 0 ? width / slots : 0;
    const int d = b / 4;

    int64_t tallest = -1;
    TimeFigure tallest_figure;
    int tallest_top = 0;
    for (int i = 0; i < group_count; ++i) {
        for (int j = 0; j < series_count; ++j) {
            const int x = ((series_count + 1) * i + j) * b;
            const int64_t v = values[j][i];
            // With every value 0 there is no scale: all bars are flat.
            const int h =
                scale_max > 0 ? static_cast<int>(static_cast<__int128>(height) * v / scale_max) : 0;
            if (v > tallest) {
                tallest = v;
                tallest_figure = figures[j][i];
                tallest_top = h;
            }
            draw_bar(x + 1, 0, x + b, h, d, j, j + 8);
            if (j == 1) banner(std::to_string(i + 1).c_str(), x, 1);
        }
    }

    _setcolor(255);
    line(0, height, 0, 0);
    line(-cw, 0, width, 0);
    banner("0", -2 * cw, -ch);
    // Without bars there is no tallest bar to label.
    if (tallest >= 0) {
        banner(format_time(tallest_figure), -7 * cw, tallest_top - ch);
        _setcolor(255);
        line(0, tallest_top, -cw, tallest_top);
    }
    colour_shift = colour_shift + 1 == 16 ? 0 : colour_shift + 1;
}

int show_chart(const TimeFigure* reference_totals, const TimeFigure* comparison_totals,
               const char (*legend)[LEGEND_SIZE], int count, const char* reference_name,
               const char* comparison_name, const char* note)
{
    if (init_graphics(&config) == 0) {
        std::printf("Couldn't set any graphics mode!\n");
        std::exit(1);
    }
    _setcolor(colour(0));
    _clearscreen(_GCLEARSCREEN);

    count = std::clamp(count, 0, MAX_GROUPS);
    bool precise = false;
    for (int i = 0; i < count; ++i) precise = precise || reference_totals[i].ns >= 0 || comparison_totals[i].ns >= 0;
    auto value = [precise](TimeFigure f) { return std::max<int64_t>(precise ? figure_ns(f) : f.ticks, 0); };
    scale_max = -1;
    for (int i = 0; i < count; ++i) {
        figures[0][i] = reference_totals[i];
        figures[1][i] = comparison_totals[i];
        values[0][i] = value(reference_totals[i]);
        values[1][i] = value(comparison_totals[i]);
        scale_max = std::max({scale_max, values[0][i], values[1][i]});
    }
    series_count = 2;
    group_count = count;
    scale_max = scale_max * 6 / 5;  // the tallest bar reaches five sixths of the plot
    colour_shift = 2;

    const int X = config.numxpixels, Y = config.numypixels, TC = config.numtextcols, TR = config.numtextrows;
    const int cw = cell_width(), ch = cell_height();
    draw_chart(8 * cw, Y - 7 * ch, X - 9 * cw, 8 * ch - Y);

    // The names in their bars' front colours are the chart's key. A long
    // name is cut at the screen's edge rather than wrapped into the plot.
    _wrapon(_GWRAPOFF);
    text_at(1, 1, colour(10), screen_text(reference_name != nullptr ? reference_name : "").c_str());
    text_at(1, 16, colour(11), screen_text(comparison_name != nullptr ? comparison_name : "").c_str());
    if (TC >= 60) {
        text_at(1, 47, 255, "Veltrane System Benchmarks");
        text_at(TR, 70, 255, "Press ESC");
    }
    // The row under the key, right of the axis, lies above the tallest
    // bar, which reaches five sixths of the plot.
    if (note != nullptr) text_at(2, 10, 255, screen_text(note).c_str());
    for (int i = 0; i < count; ++i) {
        // The last three '~' are the legend's own; a label may hold more.
        std::string text = screen_text(legend[i]);
        size_t cut[3];
        size_t at = text.size();
        bool split = true;
        for (int k = 2; k >= 0; --k) {
            at = at == 0 ? std::string::npos : text.rfind('~', at - 1);
            if (at == std::string::npos) {
                split = false;
                break;
            }
            cut[k] = at;
        }
        if (!split) {
            text_at(i + TR - count + 1, 1, 255, text.c_str());
            continue;
        }
        text_at(i + TR - count + 1, 1, 255, text.substr(0, cut[0]).c_str());
        if (TC >= 60) {
            text_at(i + TR - count + 1, 1 + static_cast<int>(cut[0]), colour(10),
                    text.substr(cut[0] + 1, cut[1] - cut[0] - 1).c_str());
            _settextcolor(colour(11));
            _outtext(text.substr(cut[1] + 1, cut[2] - cut[1] - 1).c_str());
            _settextcolor(255);
            _outtext(text.substr(cut[2] + 1).c_str());
        }
    }
    _wrapon(_GWRAPON);

    read_key();  // any key ends the chart
    _setvideomode(_DEFAULTMODE);
    return 0;
}

void chart_comparison(const Machine* reference, const Machine* comparison)
{
    TimeFigure reference_totals[RESULT_PROGRAMS];
    TimeFigure comparison_totals[RESULT_PROGRAMS];
    char legend[RESULT_PROGRAMS][LEGEND_SIZE] = {};
    int count = 0;
    ReferenceTimes times;
    std::vector<MachineRecords> machines(2);
    read_machine(reference, &machines[0]);
    read_machine(comparison, &machines[1]);
    for (int program = 0; program < RESULT_PROGRAMS; ++program) {
        const MachineRecord& ref = machines[0].record[program][0];
        const MachineRecord& cmp = machines[1].record[program][0];
        reference_totals[count] = ref.time;
        comparison_totals[count] = cmp.time;
        // A program is in the chart when either side took time: a total
        // under one tick counts where its precise time is above zero.
        const char* label = figure_ns(ref.time) > 0 ? ref.text : figure_ns(cmp.time) > 0 ? cmp.text : nullptr;
        if (label == nullptr) continue;
        // The totals' labels begin "Total: "; a shorter label from a
        // foreign file is shown whole rather than read past its end.
        label += std::min<size_t>(7, std::strlen(label));
        std::snprintf(legend[count], LEGEND_SIZE, "%d) %-32.32s   ~%8.8s  ~%8.8s  ~%8s", count + 1, label,
                      format_time(ref.time), format_time(cmp.time), format_ratio(cmp.time, ref.time));
        times.add(ref, cmp);
        ++count;
    }

    Window* screen = open_window(1, 1, 25, 80, 7);
    show_chart(reference_totals, comparison_totals, legend, count, reference != nullptr ? reference->name.c_str() : nullptr,
               comparison != nullptr ? comparison->name.c_str() : nullptr,
               times.missing() ? NO_REFERENCE_TIMES_HINT : nullptr);
    if (screen != nullptr) close_window(screen);
}

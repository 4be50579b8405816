// KVGRAPH: the graphics test. Times seven tests on the best graphics screen
// the display offers: small and large filled rectangles, ellipse outlines
// and connected lines, all from the generator seeded with 1, and a screen
// of small business graphs. Each random test's label carries the pixels it
// covered, worked out outside the timed interval. With KVREPEAT=N the seven
// tests run N times and every figure keeps its fastest repetition.
#include "kvgraph/kvgraph.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "graphics/graphics.h"
#include "kvgraph/drawing.h"
#include "kvgraph/options.h"
#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "platform/machine/ticks.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"

namespace {

// The labels are all 19 characters, so that the pixel figures line up.
ResultRecord records[] = {
    make_record(0, ""),  // the total, labelled with the screen at the end
    make_record(0, " 400 small areas   "),
    make_record(0, " 100 large areas   "),
    make_record(0, " 400 small ellipses"),
    make_record(0, " 200 large ellipses"),
    make_record(0, "4000 small lines   "),
    make_record(0, "2000 large lines   "),
    make_record(0, "General graphs     "),
    // Item 8: the results file refuses it, so it never reaches the disk.
    make_record(TICKS_NONE, "KVGRAPH4"),
};

struct RandomTest {
    void (*draw)(int16_t, int16_t, int16_t);
    int32_t (*kpels)(int16_t, int16_t, int16_t);
    int16_t count;
    bool full_screen;  // else the top-left quarter
    bool clear_first;
};

const RandomTest random_tests[6] = {
    {draw_areas, area_kpels, 400, false, false},       {draw_areas, area_kpels, 100, true, false},
    {draw_ellipses, ellipse_kpels, 400, false, true},  {draw_ellipses, ellipse_kpels, 200, true, false},
    {draw_lines, line_kpels, 4000, false, true},       {draw_lines, line_kpels, 2000, true, false},
};

const char USAGE[] =
    "Usage: KVGRAPH [-?] [-xXCOUNT] [-yYCOUNT]\n"
    "  XCOUNT and YCOUNT are the number of graph repetitions.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

// One key, without echo; the scan code of an extended key is taken too so
// that it is not left for whoever reads the keyboard next.
void wait_for_key()
{
    if (kv::kb_getch() == 0) kv::kb_getch();
}

void clear_screen_with(short colour, short x, short y)
{
    _setcolor(colour);
    _rectangle(_GFILLINTERIOR, 0, 0, x, y);
}

// Before a repetition after the first, outside the timed work: the shapes
// of test 1 would otherwise be drawn from where the last graph left the
// origin, in other colours, on a full screen. Each repetition draws what
// the first one drew.
void start_again(short x, short y)
{
    _setlogorg(0, 0);
    colour_step = 0;
    clear_screen_with(0, x, y);
}

// The interval timer 1 has just measured, kept for the test's figure and
// added into the repetition's total, whose precise time exists only when
// every test has one.
struct Interval {
    int32_t ticks = 0;
    int64_t ns = 0;
};

void take_interval(Repetitions& reps, int item, Interval& total)
{
    reps.add_elapsed(item, 1);
    const int64_t ns = elapsed_ns(1);
    total.ticks += elapsed_ticks(1);
    total.ns = total.ns < 0 || ns < 0 ? -1 : total.ns + ns;
}

}  // namespace

int kvgraph_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvgraph", USAGE);
    GraphOptions options;
    if (!parse_graph_options(argc, argv, &options)) usage();
    const int32_t xcount = options.xcount, ycount = options.ycount;
    const bool automatic = options.automatic, no_table = options.no_table;
    const char* file_name = options.file_name;
    const int program = options.program;

    videoconfig vc{};
    if (init_graphics(&vc) == 0) {
        std::printf("Couldn't set any graphics mode!\n");
        return 1;
    }
    const int16_t X = vc.numxpixels, Y = vc.numypixels;
    if (X / 2 < 1 || Y / 2 < 1) {
        // KVGRAPH named a text mode: no pixels to draw the shapes in.
        _setvideomode(_DEFAULTMODE);
        std::printf("Couldn't set any graphics mode!\n");
        return 1;
    }

    const int repeats = repeat_count();
    Repetitions reps(8);
    for (int rep = 0; rep < repeats; ++rep) {
        if (rep > 0) start_again(X, Y);
        Interval total;
        for (int t = 0; t < 6; ++t) {
            const RandomTest& test = random_tests[t];
            const auto w = static_cast<int16_t>(test.full_screen ? X : X / 2);
            const auto h = static_cast<int16_t>(test.full_screen ? Y : Y / 2);
            if (test.clear_first) clear_screen_with(0, X, Y);
            start_timer(1);
            test.draw(test.count, w, h);
            mark_time();
            // Worked out between the end of the interval and the reading of
            // the timer: never part of the time. The same in every
            // repetition, so worked out once.
            if (rep == 0) {
                ResultRecord& r = records[t + 1];
                char label[RESULT_TEXT_SIZE];
                std::snprintf(label, sizeof label, "%s %5ldK pels", r.text,
                              static_cast<long>(test.kpels(test.count, w, h)));
                r = make_record(0, label);
            }
            take_interval(reps, t + 1, total);
        }

        clear_screen_with(colour_map[0], X, Y);
        start_timer(1);
        general_graphs(static_cast<int16_t>(xcount), static_cast<int16_t>(ycount), X, Y);
        mark_time();
        take_interval(reps, 7, total);
        // The total of one repetition, so that the fastest total is a run
        // that happened and not a sum of the best of each test.
        reps.add(0, total.ticks, total.ns);
    }

    TimeFigure figures[8];
    PreciseTime precise[std::size(records)];
    reps.settle(8, records, precise, figures);

    if (automatic) {
        // About two seconds to see the last screen, asleep for the ticks
        // still to come. The tick count starts again at midnight: a pause
        // that spans it would never see 36 ticks, so it ends there.
        start_timer(2);
        for (;;) {
            mark_time();
            const int32_t waited = elapsed_ticks(2);
            if (waited >= 36 || waited < 0) break;
            kv::sleep_ticks(36 - waited);
        }
    } else {
        _settextposition(1, 1);
        _outtext("Press any key...");
        wait_for_key();
    }
    _setvideomode(_DEFAULTMODE);

    char label[RESULT_TEXT_SIZE];
    std::snprintf(label, sizeof label, "Total: Graphics (%dx%d,%d col)", X, Y, vc.numcolors);
    records[0] = make_record(records[0].ticks, label);

    if (!automatic && !no_table)
        for (int i = 0; i <= 7; ++i) std::printf("%s:  %s\n", format_time(figures[i]), records[i].text);

    const bool recorded = file_name == nullptr || program == -1 ||
                          record_results(file_name, program, records, static_cast<int>(std::size(records)), precise);
    return recorded ? 0 : 1;
}

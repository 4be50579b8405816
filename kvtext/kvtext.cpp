// KVTEXT: the text scrolling test. Writes the same lines along four paths
// (BIOS teletype, standard output, the graphics library on the full screen
// and in a small window without wrapping), times each line length and each
// path, and records the four paths' totals under its program number.
#include "kvtext/kvtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kvtext/options.h"
#include "kvtext/scroll.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"

namespace {

constexpr int SUBTESTS = 4;
constexpr int COLUMNS = 4;  // Short, Medium, Long and the subtest's Total
constexpr int TOTAL = 3;

struct Subtest {
    const char* label;
    void (*run)(int line, int count);
};

const Subtest subtests[SUBTESTS] = {
    {"BIOS", scroll_teletype},
    {"DOS", scroll_stdout},
    {"MSC", scroll_outtext},
    {"Windowed", scroll_window},
};

ResultRecord records[] = {
    make_record(0, "Total: Text Scrolling"),
    make_record(0, "BIOS Scrolling"),
    make_record(0, "DOS Scrolling"),
    make_record(0, "MSC Scrolling"),
    make_record(0, "Windowed Scrolling"),
    make_record(TICKS_NONE, "KVTEXT"),
};

// The figures kept over the repetitions: the table's cells, one row per
// subtest, then the whole run.
constexpr int WHOLE_RUN = SUBTESTS * COLUMNS;

int cell(int subtest, int column) { return subtest * COLUMNS + column; }

const char USAGE[] =
    "Usage:  KVTEXT [-?] [-nNLINES]\n"
    "        NLINES is the number of lines to scroll for\n"
    "        each subtest (default = 200)\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

}  // namespace

int kvtext_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvtext", USAGE);
    TextOptions options;
    if (!parse_text_options(argc, argv, &options)) usage();
    const int nlines = options.nlines;
    const char* file_name = options.file_name;
    const int program = options.program;
    const bool quiet = options.quiet;

    // The screen (and its display) comes up now, not inside the first timing.
    kv::video_changed();

    // One repetition is the four paths, each cell of the table and the
    // whole run keeping its fastest.
    Repetitions times(WHOLE_RUN + 1);
    for (int pass = repeat_count(); pass > 0; --pass) {
        start_timer(0);
        for (int s = 0; s < SUBTESTS; ++s) {
            start_timer(1);
            for (int k = 0; k < TEST_LINE_COUNT; ++k) {
                start_timer(2);
                subtests[s].run(k, nlines);
                mark_time();
                times.add_elapsed(cell(s, k), 2);
            }
            times.add_elapsed(cell(s, TOTAL), 1);
        }
        times.add_elapsed(WHOLE_RUN, 0);
    }

    for (int i = 0; i < 25; ++i) std::putchar('\n');
    if (!quiet) {
        std::printf("%12.12s%10s%10s%10s%10s\n", " ", "Short", "Medium", "Long", "Total");
        std::printf("%12.12s  %2d bytes  %2d bytes  %2d bytes\n", " ", static_cast<int>(std::strlen(test_lines[0])),
                    static_cast<int>(std::strlen(test_lines[1])), static_cast<int>(std::strlen(test_lines[2])));
        for (int s = 0; s < SUBTESTS; ++s) {
            std::printf("\n%10.10s: ", subtests[s].label);
            for (int col = 0; col < COLUMNS; ++col) std::printf("%10s", format_time(times.fastest(cell(s, col))));
        }
        std::printf("\n");
        std::printf("\nTotal time: %s\n", format_time(times.fastest(WHOLE_RUN)));
    }
    // Item 0 is the whole run, items 1..4 the subtests' Total column.
    PreciseTime precise[std::size(records)];
    for (int item = 0; item <= SUBTESTS; ++item) {
        const int figure = item == 0 ? WHOLE_RUN : cell(item - 1, TOTAL);
        records[item].ticks = times.fastest(figure).ticks;
        precise[item] = times.entry(figure);
    }

    bool recorded = file_name == nullptr || program < 0 ||
                    record_results(file_name, program, records, std::size(records), precise);
    close_results();  // also when nothing was opened: it must fail softly
    return recorded ? 0 : 1;
}

// KVTEXT: the text scrolling test. Writes the same lines along four paths
// (BIOS teletype, standard output, the graphics library on the full screen
// and in a small window without wrapping), times each line length and each
// path, and records the four paths' totals under its program number.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>

#include "kvtext/options.h"
#include "kvtext/scroll.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "results/kvtimer.h"
#include "results/results.h"

namespace {

constexpr int SUBTESTS = 4;
constexpr int TOTAL = 3;  // column of a subtest's whole time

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

int32_t times[SUBTESTS][4];

[[noreturn]] void usage()
{
    std::printf("Usage:  KVTEXT [-?] [-nNLINES]\n");
    std::printf("        NLINES is the number of lines to scroll for\n");
    std::printf("        each subtest (default = 200)\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    TextOptions options;
    if (!parse_text_options(argc, argv, &options)) usage();
    const int nlines = options.nlines;
    const char* file_name = options.file_name;
    const int program = options.program;
    const bool quiet = options.quiet;

    // The screen (and its display) comes up now, not inside the first timing.
    kv::video_changed();

    start_timer(0);
    for (int s = 0; s < SUBTESTS; ++s) {
        start_timer(1);
        for (int k = 0; k < TEST_LINE_COUNT; ++k) {
            start_timer(2);
            subtests[s].run(k, nlines);
            mark_time();
            times[s][k] = elapsed_ticks(2);
        }
        times[s][TOTAL] = elapsed_ticks(1);
    }
    records[0].ticks = elapsed_ticks(0);

    for (int i = 0; i < 25; ++i) std::putchar('\n');
    if (!quiet) {
        std::printf("%12.12s%10s%10s%10s%10s\n", " ", "Short", "Medium", "Long", "Total");
        std::printf("%12.12s  %2d bytes  %2d bytes  %2d bytes\n", " ", static_cast<int>(std::strlen(test_lines[0])),
                    static_cast<int>(std::strlen(test_lines[1])), static_cast<int>(std::strlen(test_lines[2])));
        for (int s = 0; s < SUBTESTS; ++s) {
            std::printf("\n%10.10s: ", subtests[s].label);
            for (int col = 0; col < 4; ++col) std::printf("%10s", format_seconds(times[s][col]));
        }
        std::printf("\n");
        std::printf("\nTotal time: %s\n", format_seconds(records[0].ticks));
    }
    for (int s = 0; s < SUBTESTS; ++s) records[s + 1].ticks = times[s][TOTAL];

    bool recorded = file_name == nullptr || program < 0 ||
                    record_results(file_name, program, records, std::size(records));
    close_results();  // also when nothing was opened: it must fail softly
    return recorded ? 0 : 1;
}

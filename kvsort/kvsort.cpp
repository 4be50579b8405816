// KVSORT: the processor speed test. Fills an array of 16-bit values from the
// generator seeded with 1, sorts it with the run-time library's qsort, and
// records the two phases and their total under its program number.
#include "kvsort/kvsort.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kvsort/options.h"
#include "platform/machine/rng.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"

namespace {

ResultRecord records[] = {
    make_record(0, "Total: CPU/Sort"),
    make_record(0, "Data Generation"),
    make_record(0, "Data Sort"),
    make_record(TICKS_NONE, "KVSORT"),
};

const char USAGE[] =
    "Usage:  KVSORT [-?] [-nNPTS] [-p]\n"
    "   NPTS is the number of points in the array (default 30,000).\n"
    "   -r reverse-sorts data after forward sort.\n"
    "      This can take a LONG time!\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

// Kept out of line: the call per value is part of the measured work.
[[gnu::noinline]] int next_value() { return kv::rand(); }

int ascending(const void* a, const void* b)
{
    return static_cast<int16_t>(*static_cast<const int16_t*>(a) - *static_cast<const int16_t*>(b));
}

int descending(const void* a, const void* b)
{
    return static_cast<int16_t>(*static_cast<const int16_t*>(b) - *static_cast<const int16_t*>(a));
}

}  // namespace

int kvsort_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvsort", USAGE);
    SortOptions options;
    if (!parse_sort_options(argc, argv, &options)) usage();
    const char* file_name = options.file_name;
    const int program = options.program;
    const int count = options.count;
    const bool quiet = options.quiet, reverse = options.reverse, mix = options.mix, output = options.output;

    // A count of 0 still gets a valid (empty) array; a negative one cannot be
    // allocated and is reported as such.
    auto* data = count < 0 ? nullptr : static_cast<int16_t*>(std::calloc(count > 0 ? count : 1, 2));
    if (data == nullptr) {
        std::printf("Unable to alloc enough space for %d %d-byte records.\n", count, 2);
        usage();
    }
    std::printf("Generating %d %d-byte records.\n", count, 2);

    // One repetition is the generation from seed 1 and the sort: every
    // repetition works on the same data, and each record keeps its fastest.
    constexpr int RECORDED = static_cast<int>(std::size(records)) - 1;  // all but the end record
    Repetitions times(RECORDED);
    for (int pass = repeat_count(); pass > 0; --pass) {
        start_timer(0);
        start_timer(1);
        kv::srand(1);
        for (int i = 0; i < count; ++i) data[i] = static_cast<int16_t>(next_value());
        mark_time();
        times.add_elapsed(1, 1);

        start_timer(1);
        std::qsort(data, static_cast<size_t>(count), 2, ascending);
        mark_time();
        times.add_elapsed(2, 1);
        times.add_elapsed(0, 0);
    }
    PreciseTime precise[std::size(records)];
    TimeFigure figures[RECORDED];
    times.settle(RECORDED, records, precise, figures);

    if (reverse) {
        start_timer(1);
        if (mix && count > 0) {  // no exchange partner in an empty array
            int k = next_value() % count;
            int16_t first = data[0];
            data[0] = data[k];
            data[k] = first;
        }
        std::qsort(data, static_cast<size_t>(count), 2, descending);
        mark_time();
        std::printf("Reverse sort of already-sorted data took %ld ticks.\n", static_cast<long>(elapsed_ticks(1)));
    }

    if (!quiet)
        for (int i = 0; i < RECORDED; ++i) std::printf("%s:  %s\n", format_time(figures[i]), records[i].text);

    bool recorded = program == -1 || file_name == nullptr ||
                    record_results(file_name, program, records, std::size(records), precise);

    if (output) {
        std::printf("Sorted data:\n");
        for (int i = 0; i < count; ++i) std::printf("%d\n", data[i]);
    }
    std::free(data);
    return recorded ? 0 : 1;
}

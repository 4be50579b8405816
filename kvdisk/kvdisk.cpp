// KVDISK: the disk speed test. Plays a small mailing-list database in five
// timed phases: write a data file of generated address records, build an
// index by zip code and sort it on the disk, print a report per state by
// walking the index, rewrite the data file in index order, and print the
// report again from the reordered file. Records the times under its
// program number and deletes its work files. With KVREPEAT=N the five
// phases run N times, each time from clean work files, and every figure
// keeps its fastest repetition.
#include "kvdisk/kvdisk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kvdisk/disk_database.h"
#include "kvdisk/options.h"
#include "platform/machine/dosfile.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"

namespace {

ResultRecord results[] = {
    make_record(0, "Total: Disk Performance"),
    make_record(0, "Data File Creation"),
    make_record(0, "Index File Creation"),
    make_record(0, "Report Generation"),
    make_record(0, "Data Reorganization"),
    make_record(0, "Report Gen. on Reordered Data"),
    make_record(TICKS_NONE, "KVDISK"),
};
constexpr int TIMED_ITEMS = 6;  // the total and the five phases

const char USAGE[] =
    "This program is a disk performance tester.\n"
    "If you run it with no arguments, it will\n"
    "generate 500 records (about 100K) in the current directory.\n"
    "Usage: KVDISK [-?] [-nRECS] [-s]\n"
    "    where RECS is the number of records, and\n"
    "    -s tells KVDISK not to delete the data files.\n"
    "    -? prints this message.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

void label(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);  // the progress shows while the phase runs
}

}  // namespace

int kvdisk_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvdisk", USAGE);
    DiskOptions options;
    if (!parse_disk_options(argc, argv, &options)) usage();
    const int32_t record_count = options.record_count;
    const char* results_name = options.results_name;
    const int32_t program_number = options.program_number;
    const bool keep_files = options.keep_files;
    const bool quiet = options.quiet;
    set_work_dir(std::getenv("KVDISK"));
    set_keep_work_files(keep_files);
    if (longest_work_path() > WORK_PATH_BUFFER - 1) {
        std::printf("KVDISK is too long: '%s' (at most %zu characters).\n", work_dir(), work_dir_limit());
        return 1;
    }
    if (!lock_work_dir()) {
        std::printf("Another KVDISK is using the work folder '%s'.\n", work_dir());
        return 1;
    }
    guard_work_files();

    std::printf("KVDISK - Disk performance benchmark.\n");
    // Outside the timed work: copies left by a run that was stopped during
    // the reorganisation would make its renames fail and mix old records in.
    remove_old_copies();
    const int repeats = repeat_count();
    Repetitions reps(TIMED_ITEMS);
    for (int rep = 0; rep < repeats; ++rep) {
        // Each repetition does the first one's work: the same records from
        // the same generator state, into work files that do not exist yet.
        if (rep > 0) start_database_again();
        // The labels belong to every repetition: the total includes them.
        start_timer(0);
        start_timer(1);

        label("Generate data...");
        create_data_file(record_count);
        mark_time();
        reps.add_elapsed(1, 1);

        label("Build index...");
        start_timer(1);
        create_index_file(record_count);
        mark_time();
        reps.add_elapsed(2, 1);

        label("1st report...");
        start_timer(1);
        write_report();
        mark_time();
        reps.add_elapsed(3, 1);

        label("Reorganize database...");
        start_timer(1);
        reorganize();
        mark_time();
        reps.add_elapsed(4, 1);

        label("2nd report...");
        (void)kv::dos_remove(work_path(REPORT_FILE));
        start_timer(1);
        write_report();
        mark_time();
        reps.add_elapsed(5, 1);
        reps.add_elapsed(0, 0);
        std::printf("Done.\n");
    }

    TimeFigure figures[std::size(results)];
    PreciseTime precise[std::size(results)];
    reps.settle(TIMED_ITEMS, results, precise, figures);

    bool recorded = results_name == nullptr || program_number == -1 ||
                    record_results(results_name, program_number, results, std::size(results), precise);

    if (!quiet)
        for (size_t i = 0; i < std::size(results) && results[i].ticks != TICKS_NONE; ++i)
            std::printf("%5s:  %s\n", format_time(figures[i]), results[i].text);

    if (!keep_files) {
        (void)kv::dos_remove(work_path(DATA_FILE));
        (void)kv::dos_remove(work_path(INDEX_FILE));
        (void)kv::dos_remove(work_path(REPORT_FILE));
    }
    return recorded ? 0 : 1;
}

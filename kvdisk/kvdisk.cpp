// KVDISK: the disk speed test. Plays a small mailing-list database in five
// timed phases: write a data file of generated address records, build an
// index by zip code and sort it on the disk, print a report per state by
// walking the index, rewrite the data file in index order, and print the
// report again from the reordered file. Records the times under its
// program number and deletes its work files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kvdisk/disk_database.h"
#include "kvdisk/options.h"
#include "platform/dosfile.h"
#include "platform/runtime.h"
#include "results/kvtimer.h"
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

[[noreturn]] void usage()
{
    std::printf("This program is a disk performance tester.\n");
    std::printf("If you run it with no arguments, it will\n");
    std::printf("generate 500 records (about 100K) in the current directory.\n");
    std::printf("Usage: KVDISK [-?] [-nRECS] [-s]\n");
    std::printf("    where RECS is the number of records, and\n");
    std::printf("    -s tells KVDISK not to delete the data files.\n");
    std::printf("    -? prints this message.\n");
    std::exit(1);
}

void label(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);  // the progress shows while the phase runs
}

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    DiskOptions options;
    if (!parse_disk_options(argc, argv, &options)) usage();
    const int32_t record_count = options.record_count;
    const char* results_name = options.results_name;
    const int16_t program_number = options.program_number;
    const bool keep_files = options.keep_files;
    const bool quiet = options.quiet;
    set_work_dir(std::getenv("KVDISK"));
    set_keep_work_files(keep_files);
    if (longest_work_path() > WORK_PATH_BUFFER - 1) {
        std::printf("KVDISK is too long: '%s' (at most %zu characters).\n", work_dir(), work_dir_limit());
        return 1;
    }

    std::printf("KVDISK - Disk performance benchmark.\n");
    // Outside the timed work: copies left by a run that was stopped during
    // the reorganisation would make its renames fail and mix old records in.
    remove_old_copies();
    start_timer(0);
    start_timer(1);

    label("Generate data...");
    create_data_file(record_count);
    mark_time();
    results[1].ticks = elapsed_ticks(1);

    label("Build index...");
    start_timer(1);
    create_index_file(record_count);
    mark_time();
    results[2].ticks = elapsed_ticks(1);

    label("1st report...");
    start_timer(1);
    write_report();
    mark_time();
    results[3].ticks = elapsed_ticks(1);

    label("Reorganize database...");
    start_timer(1);
    reorganize();
    mark_time();
    results[4].ticks = elapsed_ticks(1);

    label("2nd report...");
    (void)kv::dos_remove(work_path(REPORT_FILE));
    start_timer(1);
    write_report();
    mark_time();
    results[5].ticks = elapsed_ticks(1);
    results[0].ticks = elapsed_ticks(0);
    std::printf("Done.\n");

    bool recorded = results_name == nullptr || program_number == -1 ||
                    record_results(results_name, program_number, results, std::size(results));

    if (!quiet)
        for (const ResultRecord& r : results) {
            if (r.ticks == TICKS_NONE) break;
            std::printf("%5s:  %s\n", format_seconds(r.ticks), r.text);
        }

    if (!keep_files) {
        (void)kv::dos_remove(work_path(DATA_FILE));
        (void)kv::dos_remove(work_path(INDEX_FILE));
        (void)kv::dos_remove(work_path(REPORT_FILE));
    }
    return recorded ? 0 : 1;
}

// KVDISK: the disk speed test. Plays a small mailing-list database in five
// timed phases: write a data file of generated address records, build an
// index by zip code and sort it on the disk, print a report per state by
// walking the index, rewrite the data file in index order, and print the
// report again from the reordered file. Records the times under its
// program number and deletes its work files.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kvdisk/disk_database.h"
#include "platform/dosfile.h"
#include "platform/runtime.h"
#include "results/kvtimer.h"
#include "results/results.h"

namespace {

int32_t record_count = 500;
const char* results_name = nullptr;
int16_t program_number = -1;
bool keep_files = false;
bool quiet = false;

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

void parse_options(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') usage();
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'n': record_count = kv::atol(arg + 2); break;
        case 's': keep_files = true; break;
        case 'f': results_name = arg + 2; break;
        case 'p': program_number = static_cast<int16_t>(kv::atoi(arg + 2)); break;
        case 'b': quiet = true; break;
        case 'a': break;
        case '?': usage();
        default:
            std::printf("Invalid argument '%s'.\n", arg);
            usage();
        }
    }
    // Past this count the index's 32-bit offsets would wrap and the reports
    // would read the wrong records.
    if (record_count > MAX_RECORDS) {
        std::printf("Too many records: %ld (at most %ld).\n", static_cast<long>(record_count),
                    static_cast<long>(MAX_RECORDS));
        usage();
    }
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
    parse_options(argc, argv);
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

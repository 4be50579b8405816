// KVDISK: the disk speed test. Plays a small mailing-list database in five
// timed phases: write a data file of generated address records, build an
// index by zip code and sort it on the disk, print a report per state by
// walking the index, rewrite the data file in index order, and print the
// report again from the reordered file. Records the times under its
// program number and deletes its work files.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

#include "kvdisk/disk_shell_sort.h"
#include "platform/dosfile.h"
#include "platform/rng.h"
#include "platform/runtime.h"
#include "results/kvtimer.h"
#include "results/results.h"

namespace {

// ---- Work files and their paths -------------------------------------------

const char* const DATA_FILE = "$DSKDAT$.DAT";
const char* const INDEX_FILE = "$DSKDAT$.NDX";
const char* const REPORT_FILE = "$DSKDAT$.RPT";
const char* const OLD_DATA_FILE = "$DSKDAT$.DAS";
const char* const OLD_INDEX_FILE = "$DSKDAT$.NDS";
const char* const WORK_FILES[] = {DATA_FILE, INDEX_FILE, REPORT_FILE, OLD_DATA_FILE, OLD_INDEX_FILE};
constexpr size_t WORK_NAME_LENGTH = 12;  // every work file name has 8.3 = 12 characters

constexpr size_t PATH_BUFFER = 64;
char path_buffers[2][PATH_BUFFER];
int path_turn = 0;
const char* work_dir = "C:";

// A directory that ends in punctuation ("\", ":", "/") already separates
// itself from the name.
bool ends_with_separator(const char* dir)
{
    size_t n = std::strlen(dir);
    if (n == 0) return true;
    auto last = static_cast<unsigned char>(dir[n - 1]);
    return last > ' ' && last < 127 && !std::isalnum(last);
}

size_t longest_work_path() { return std::strlen(work_dir) + (ends_with_separator(work_dir) ? 0 : 1) + WORK_NAME_LENGTH; }

// The path of a work file, in one of two buffers used in turn so that the
// paths of two calls (a rename's source and target) are valid together.
// main() has made sure that every work path fits.
const char* work_path(const char* name)
{
    path_turn ^= 1;
    char* out = path_buffers[path_turn];
    std::snprintf(out, PATH_BUFFER, "%s%s%s", work_dir, ends_with_separator(work_dir) ? "" : "\\", name);
    return out;
}

// ---- Settings --------------------------------------------------------------

int32_t record_count = 500;
const char* results_name = nullptr;
int16_t program_number = -1;
bool keep_files = false;
bool quiet = false;

// ---- Failures --------------------------------------------------------------

void remove_work_files()
{
    for (const char* name : WORK_FILES) (void)kv::dos_remove(work_path(name));
}

// A failed run leaves nothing behind (unless the user asked to keep the
// files): a full disk must not be left fuller, and a stale "$DSKDAT$.DAS"
// would make the next run's renames fail.
[[noreturn]] void fail()
{
    std::fflush(stdout);
    if (!keep_files) remove_work_files();
    std::exit(1);
}

[[noreturn]] void system_error(const char* text)
{
    int error = errno;
    std::fflush(stdout);
    errno = error;
    std::perror(text);
    fail();
}

FILE* open_work(const char* name, const char* mode)
{
    const char* path = work_path(name);
    FILE* file = kv::dos_fopen(path, mode);
    if (file == nullptr) {
        std::printf("Unable to open '%s' for '%s'.\n", path, mode);
        fail();
    }
    return file;
}

// ---- Records on disk -------------------------------------------------------

constexpr int RECORD_SIZE = 168;
constexpr int ENTRY_SIZE = 24;

struct AddressRecord {
    uint16_t number;
    char name[32];
    char street[96];
    char city[24];
    char state[2];
    char zip[10];
    int16_t amount;
};

struct IndexEntry {
    char zip[10];
    char name[6];
    char number[4];
    int32_t offset;
};

void put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void encode_address(const AddressRecord& r, uint8_t out[RECORD_SIZE])
{
    put16(out, r.number);
    std::memcpy(out + 2, r.name, 32);
    std::memcpy(out + 34, r.street, 96);
    std::memcpy(out + 130, r.city, 24);
    std::memcpy(out + 154, r.state, 2);
    std::memcpy(out + 156, r.zip, 10);
    put16(out + 166, static_cast<uint16_t>(r.amount));
}

AddressRecord decode_address(const uint8_t in[RECORD_SIZE])
{
    AddressRecord r{};
    r.number = get16(in);
    std::memcpy(r.name, in + 2, 32);
    std::memcpy(r.street, in + 34, 96);
    std::memcpy(r.city, in + 130, 24);
    std::memcpy(r.state, in + 154, 2);
    std::memcpy(r.zip, in + 156, 10);
    r.amount = static_cast<int16_t>(get16(in + 166));
    return r;
}

void encode_entry(const IndexEntry& e, uint8_t out[ENTRY_SIZE])
{
    std::memcpy(out, e.zip, 10);
    std::memcpy(out + 10, e.name, 6);
    std::memcpy(out + 16, e.number, 4);
    put32(out + 20, static_cast<uint32_t>(e.offset));
}

IndexEntry decode_entry(const uint8_t in[ENTRY_SIZE])
{
    IndexEntry e{};
    std::memcpy(e.zip, in, 10);
    std::memcpy(e.name, in + 10, 6);
    std::memcpy(e.number, in + 16, 4);
    e.offset = static_cast<int32_t>(get32(in + 20));
    return e;
}

// The entries are compared as text: up to the first zero byte, which is
// the end of the five-digit zip code. Bounded by the entry's size in case a
// file holds an entry without one.
int compare_entries(const void* a, const void* b)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (int i = 0; i < ENTRY_SIZE; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
        if (x[i] == 0) return 0;
    }
    return 0;
}

// ---- Generated data --------------------------------------------------------

struct State {
    char code[3];
    int zip_prefix;
};

const State STATES[51] = {
    {"AL", 36}, {"AK", 99}, {"AZ", 86}, {"AR", 72}, {"CA", 92}, {"CO", 80}, {"CT", 6},  {"DE", 19}, {"DC", 20},
    {"FL", 33}, {"GA", 30}, {"HI", 96}, {"ID", 83}, {"IL", 60}, {"IN", 46}, {"IA", 50}, {"KS", 66}, {"KY", 40},
    {"LA", 70}, {"ME", 4},  {"MD", 21}, {"MA", 1},  {"MI", 49}, {"MN", 56}, {"MS", 38}, {"MO", 65}, {"MT", 59},
    {"NB", 68}, {"NV", 89}, {"NH", 3},  {"NJ", 7},  {"NM", 87}, {"NY", 10}, {"NC", 27}, {"ND", 58}, {"OH", 45},
    {"OK", 43}, {"OR", 97}, {"PA", 15}, {"RI", 2},  {"SC", 29}, {"SD", 57}, {"TN", 37}, {"TX", 79}, {"UT", 84},
    {"VT", 5},  {"VA", 22}, {"WA", 98}, {"WV", 25}, {"WI", 54}, {"WY", 82},
};

// The largest count whose records all have a byte position that the
// index's signed 32-bit offset can hold.
constexpr int32_t MAX_RECORDS = INT32_MAX / RECORD_SIZE + 1;

ResultRecord results[] = {
    make_record(0, "Total: Disk Performance"),
    make_record(0, "Data File Creation"),
    make_record(0, "Index File Creation"),
    make_record(0, "Report Generation"),
    make_record(0, "Data Reorganization"),
    make_record(0, "Report Gen. on Reordered Data"),
    make_record(TICKS_NONE, "KVDISK"),
};

void label(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);  // the progress shows while the phase runs
}

// ---- The phases ------------------------------------------------------------

void create_data_file()
{
    AddressRecord templ{};
    std::memcpy(templ.street, "321 Main St.", 12);
    std::memcpy(templ.city, "Metropolis", 10);
    uint8_t bytes[RECORD_SIZE];

    FILE* data = open_work(DATA_FILE, "wb");
    for (int32_t i = 0; i < record_count; ++i) {
        templ.number = static_cast<uint16_t>(i);
        templ.name[0] = static_cast<char>('A' + kv::rand() % 26);
        templ.name[1] = '\0';
        const State& state = STATES[kv::rand() % 51];
        std::memcpy(templ.state, state.code, 2);
        char zip[11];
        std::snprintf(zip, sizeof zip, "%02d%03d", state.zip_prefix, kv::rand() % 1000);
        std::memcpy(templ.zip, zip, 6);  // five digits and their terminator
        templ.amount = static_cast<int16_t>(kv::rand() % 100);
        encode_address(templ, bytes);
        if (std::fwrite(bytes, RECORD_SIZE, 1, data) != 1) system_error("Failure writing data file");
    }
    // Buffered data reaches the disk here: a full disk may show only now.
    if (std::fclose(data) != 0) system_error("Failure writing data file");
}

void create_index_file()
{
    FILE* data = open_work(DATA_FILE, "rb");
    FILE* index = open_work(INDEX_FILE, "w+b");
    uint8_t record[RECORD_SIZE];
    uint8_t bytes[ENTRY_SIZE];
    int32_t entries = 0;
    while (std::fread(record, RECORD_SIZE, 1, data) == 1) {
        AddressRecord r = decode_address(record);
        IndexEntry e{};
        std::memcpy(e.zip, r.zip, 10);
        std::memcpy(e.name, r.name, 6);
        char number[5];
        std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(r.number));
        std::memcpy(e.number, number, 4);
        e.offset = static_cast<int32_t>(static_cast<int64_t>(entries) * RECORD_SIZE);
        encode_entry(e, bytes);
        if (std::fwrite(bytes, ENTRY_SIZE, 1, index) != 1) system_error("Failed to write to index file");
        ++entries;
    }
    // The sort's first seek would flush these entries without looking at
    // the result; flushing here costs nothing more and catches a full disk.
    if (std::fflush(index) != 0) system_error("Failed to write to index file");
    if (entries != record_count)
        std::printf("Oops!  Records indexed (%ld) != records written (%ld).\n", static_cast<long>(entries),
                    static_cast<long>(record_count));
    disk_shell_sort(index, record_count, ENTRY_SIZE, compare_entries);
    if (std::ferror(index)) system_error("Failed to write to index file");
    if (std::fclose(index) != 0) system_error("Failed to write to index file");
    std::fclose(data);
}

void write_report()
{
    FILE* data = open_work(DATA_FILE, "rb");
    FILE* index = open_work(INDEX_FILE, "rb");
    FILE* report = open_work(REPORT_FILE, "w");
    std::fputs("Zip State  Count\n", report);
    std::fputs("--- ----- ------\n", report);
    std::fseek(index, 0, SEEK_SET);

    bool have_state = false;
    char state[3] = "", prefix[3] = "";
    long state_sum = 0, total = 0;
    uint8_t entry[ENTRY_SIZE];
    uint8_t record[RECORD_SIZE] = {};
    while (std::fread(entry, ENTRY_SIZE, 1, index) == 1) {
        (void)fseeko(data, decode_entry(entry).offset, SEEK_SET);
        (void)std::fread(record, RECORD_SIZE, 1, data);
        AddressRecord r = decode_address(record);
        if (!have_state) {
            have_state = true;
            std::memcpy(state, r.state, 2);
            std::memcpy(prefix, r.zip, 2);
        }
        if (std::memcmp(r.state, state, 2) == 0) {
            state_sum += r.amount;
        } else {
            std::fprintf(report, "%2.2s-   %2.2s %6ld\n", prefix, state, state_sum);
            total += state_sum;
            std::memcpy(state, r.state, 2);
            std::memcpy(prefix, r.zip, 2);
            state_sum = r.amount;
        }
    }
    if (have_state) {
        std::fprintf(report, "%2.2s-   %2.2s %6ld\n", prefix, state, state_sum);
        total += state_sum;
    }
    std::fputs("         ======\n", report);
    std::fprintf(report, "  Total: %6ld\n", total);
    if (std::ferror(report) || std::fclose(report) != 0) system_error("Failed to write to report file");
    std::fclose(index);
    std::fclose(data);
}

void reorganize()
{
    const char* from = work_path(DATA_FILE);
    const char* to = work_path(OLD_DATA_FILE);
    if (kv::dos_rename(from, to) != 0) std::printf("Unable to rename %s to %s.\n", from, to);
    from = work_path(INDEX_FILE);
    to = work_path(OLD_INDEX_FILE);
    if (kv::dos_rename(from, to) != 0) std::printf("Unable to rename %s to %s.\n", from, to);

    FILE* old_data = open_work(OLD_DATA_FILE, "rb");
    FILE* old_index = open_work(OLD_INDEX_FILE, "rb");
    FILE* data = open_work(DATA_FILE, "wb");
    FILE* index = open_work(INDEX_FILE, "wb");
    std::fseek(old_index, 0, SEEK_SET);
    uint8_t entry[ENTRY_SIZE];
    uint8_t record[RECORD_SIZE] = {};
    while (std::fread(entry, ENTRY_SIZE, 1, old_index) == 1) {
        IndexEntry e = decode_entry(entry);
        (void)fseeko(old_data, e.offset, SEEK_SET);
        (void)std::fread(record, RECORD_SIZE, 1, old_data);
        e.offset = static_cast<int32_t>(ftello(data));
        encode_entry(e, entry);
        if (std::fwrite(record, RECORD_SIZE, 1, data) != 1) system_error("Failure writing data file");
        if (std::fwrite(entry, ENTRY_SIZE, 1, index) != 1) system_error("Failed to write to index file");
    }
    if (std::fclose(data) != 0) system_error("Failure writing data file");
    if (std::fclose(index) != 0) system_error("Failed to write to index file");
    std::fclose(old_data);
    std::fclose(old_index);
    (void)kv::dos_remove(work_path(OLD_DATA_FILE));
    (void)kv::dos_remove(work_path(OLD_INDEX_FILE));
}

// ---- Command line ----------------------------------------------------------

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
    if (record_count > MAX_RECORDS) {
        std::printf("Too many records: %ld (at most %ld).\n", static_cast<long>(record_count),
                    static_cast<long>(MAX_RECORDS));
        usage();
    }
}

// Writes items 0 up to the end record; false when the times could not be
// recorded.
bool record_results()
{
    if (open_results(results_name) == 0) return false;
    bool in_grid = program_number >= 0 && program_number < RESULT_PROGRAMS;
    bool written = true;
    for (int item = 0;; ++item) {
        // A program number outside the grid writes nothing, as the results
        // file defines; only a refused write inside it is a failure.
        if (write_record(program_number, item, &results[item]) != 1 && in_grid) written = false;
        if (results[item].ticks == TICKS_NONE) break;
    }
    return close_results() == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    parse_options(argc, argv);

    // An empty value is taken as unset: a separator added to it would put
    // the work files in the root folder.
    const char* env = std::getenv("KVDISK");
    if (env != nullptr && env[0] != '\0') work_dir = env;
    if (longest_work_path() > PATH_BUFFER - 1) {
        std::printf("KVDISK is too long: '%s' (at most %d characters).\n", work_dir,
                    static_cast<int>(PATH_BUFFER - 1 - WORK_NAME_LENGTH - (ends_with_separator(work_dir) ? 0 : 1)));
        return 1;
    }

    std::printf("KVDISK - Disk performance benchmark.\n");
    start_timer(0);
    start_timer(1);

    label("Generate data...");
    create_data_file();
    mark_time();
    results[1].ticks = elapsed_ticks(1);

    label("Build index...");
    start_timer(1);
    create_index_file();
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

    bool recorded = true;
    if (results_name != nullptr && program_number != -1) recorded = record_results();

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
    if (!recorded) {
        std::fflush(stdout);
        std::fprintf(stderr, "Unable to record the times in the results file '%s'.\n", results_name);
        return 1;
    }
    return 0;
}

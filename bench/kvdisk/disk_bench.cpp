// The disk benchmark's five phases, timed one by one with the read and
// write system calls each makes, beside the same work done with one big
// buffered read or write per file, for context. The buffered versions must
// produce the same reports; the harness checks that.
//
//   disk_bench [records ...]      default: 500 5000
//   KVDISK=DIR disk_bench         work in DIR (default: a fresh temporary folder)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kvdisk/disk_database.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/rng.h"

namespace {

// Starts as stdout, but main replaces it with a stream on a copy of descriptor 1 made before
// stdout is reopened on /dev/null, so every fprintf(out) still reaches the terminal or file the
// program was started with.
FILE* out = stdout;  // the table; the phases' own console output goes to /dev/null

// Counts of read and write system calls as /proc/self/io reports them (syscr, syscw); only
// differences between two snapshots are used.
struct Io {
    long reads = 0, writes = 0;
};

// Returns the number that follows name in text. For example, "syscr: 1234" gives 1234. It returns
// 0 when name is absent, so without /proc/self/io every count is 0.
long io_field(const char* text, const char* name)
{
    const char* at = std::strstr(text, name);
    return at != nullptr ? std::atol(at + std::strlen(name)) : 0;
}

// System calls of this process so far, less the calls this probe makes.
Io io_now()
{
    // Zeroed, and read at most size - 1 bytes, so the text stays NUL-terminated for strstr even
    // after a short or failed read.
    char text[512] = {};
    int fd = open("/proc/self/io", O_RDONLY);
    if (fd >= 0) {
        (void)!read(fd, text, sizeof text - 1);
        close(fd);
    }
    // These totals include this call's own open, read and close; measure takes probe_cost off for
    // that.
    return {io_field(text, "syscr: "), io_field(text, "syscw: ")};
}

// One phase of one run: its wall time in milliseconds and its system calls.
struct Sample {
    double ms;
    Io io;
};

// The calls a single io_now adds between two snapshots, found in main from two back-to-back calls
// (for example 100 then 101 reads gives 1).
Io probe_cost;

template <typename F>
Sample measure(F&& phase)
{
    // The snapshots sit outside the clock readings, so reading /proc stays out of the time, and
    // probe_cost keeps it out of the counts.
    Io before = io_now();
    auto t0 = std::chrono::steady_clock::now();
    phase();
    auto t1 = std::chrono::steady_clock::now();
    Io after = io_now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
            {after.reads - before.reads - probe_cost.reads, after.writes - before.writes - probe_cost.writes}};
}

// ---- The same phases with whole files in memory -----------------------------

std::vector<uint8_t> slurp(const char* name)
{
    // Sizes the file by seeking to its end. A file that cannot be opened, or a short read, gives
    // an empty vector, and an empty file skips fread.
    FILE* f = kv::dos_fopen(work_path(name), "rb");
    std::vector<uint8_t> bytes;
    if (f == nullptr) return bytes;
    fseeko(f, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(ftello(f)));
    fseeko(f, 0, SEEK_SET);
    if (!bytes.empty() && std::fread(bytes.data(), bytes.size(), 1, f) != 1) bytes.clear();
    std::fclose(f);
    return bytes;
}

// The mode is passed through: "wb" for the binary files, "w" for the report text. Nothing is
// written when the open fails, and empty bytes still create or truncate the file.
void spill(const char* name, const char* mode, const std::vector<uint8_t>& bytes)
{
    FILE* f = kv::dos_fopen(work_path(name), mode);
    if (f == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), bytes.size(), 1, f);
    std::fclose(f);
}

void buffered_create(int32_t count)
{
    // The generator as the benchmark runs it, into one buffer.
    static const struct { char code[3]; int prefix; } states[51] = {
        {"AL", 36}, {"AK", 99}, {"AZ", 86}, {"AR", 72}, {"CA", 92}, {"CO", 80}, {"CT", 6},  {"DE", 19}, {"DC", 20},
        {"FL", 33}, {"GA", 30}, {"HI", 96}, {"ID", 83}, {"IL", 60}, {"IN", 46}, {"IA", 50}, {"KS", 66}, {"KY", 40},
        {"LA", 70}, {"ME", 4},  {"MD", 21}, {"MA", 1},  {"MI", 49}, {"MN", 56}, {"MS", 38}, {"MO", 65}, {"MT", 59},
        {"NB", 68}, {"NV", 89}, {"NH", 3},  {"NJ", 7},  {"NM", 87}, {"NY", 10}, {"NC", 27}, {"ND", 58}, {"OH", 45},
        {"OK", 43}, {"OR", 97}, {"PA", 15}, {"RI", 2},  {"SC", 29}, {"SD", 57}, {"TN", 37}, {"TX", 79}, {"UT", 84},
        {"VT", 5},  {"VA", 22}, {"WA", 98}, {"WV", 25}, {"WI", 54}, {"WY", 82},
    };
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * ADDRESS_RECORD_SIZE);
    AddressRecord r{};
    std::memcpy(r.street, "321 Main St.", 12);
    std::memcpy(r.city, "Metropolis", 10);
    // run_buffered reseeds with srand(1), so the order of the four kv::rand draws per record
    // (initial, state, zip digits, amount) decides the data and hence the reports compared later.
    for (int32_t i = 0; i < count; ++i) {
        r.number = static_cast<uint16_t>(i);
        r.name[0] = static_cast<char>('A' + kv::rand() % 26);
        const auto& s = states[kv::rand() % 51];
        std::memcpy(r.state, s.code, 2);
        char zip[11];
        // Two prefix digits then three random ones: prefix 6 and draw 42 give "06042". The six
        // bytes copied include the terminating NUL.
        std::snprintf(zip, sizeof zip, "%02d%03d", s.prefix, kv::rand() % 1000);
        std::memcpy(r.zip, zip, 6);
        r.amount = static_cast<int16_t>(kv::rand() % 100);
        encode_address(r, &bytes[static_cast<size_t>(i) * ADDRESS_RECORD_SIZE]);
    }
    spill(DATA_FILE, "wb", bytes);
}

void buffered_index()
{
    auto data = slurp(DATA_FILE);
    size_t n = data.size() / ADDRESS_RECORD_SIZE;
    // Entries are kept as fixed-size encoded byte arrays so std::sort can order them with
    // compare_entries on the encoded form and the file is just their concatenation.
    std::vector<std::array<uint8_t, INDEX_ENTRY_SIZE>> entries(n);
    for (size_t k = 0; k < n; ++k) {
        AddressRecord r = decode_address(&data[k * ADDRESS_RECORD_SIZE]);
        IndexEntry e{};
        std::memcpy(e.zip, r.zip, 10);
        std::memcpy(e.name, r.name, 6);
        char hex[5];
        // Four upper-case hex digits, for example record 300 becomes "012C".
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(r.number));
        std::memcpy(e.number, hex, 4);
        // Byte position of record k in the data file, before any reorganisation.
        e.offset = static_cast<int32_t>(k * ADDRESS_RECORD_SIZE);
        encode_entry(e, entries[k].data());
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return compare_entries(a.data(), b.data()) < 0; });
    std::vector<uint8_t> bytes;
    for (const auto& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
    spill(INDEX_FILE, "wb", bytes);
}

void buffered_report()
{
    auto data = slurp(DATA_FILE);
    auto index = slurp(INDEX_FILE);
    std::string text = "Zip State  Count\n--- ----- ------\n";
    char line[64];
    bool have = false;
    char state[3] = "", prefix[3] = "";
    long sum = 0, total = 0;
    // Walks the index in its sorted order and ignores a trailing partial entry. Entries whose
    // offset runs past the data are skipped.
    for (size_t k = 0; k + INDEX_ENTRY_SIZE <= index.size(); k += INDEX_ENTRY_SIZE) {
        auto at = static_cast<size_t>(decode_entry(&index[k]).offset);
        if (at + ADDRESS_RECORD_SIZE > data.size()) continue;
        AddressRecord r = decode_address(&data[at]);
        // A new group starts at the first record or whenever the state changes. The group just
        // ended is printed with the first two zip digits of its first record and its summed
        // amount.
        if (!have || std::memcmp(r.state, state, 2) != 0) {
            if (have) {
                std::snprintf(line, sizeof line, "%2.2s-   %2.2s %6ld\n", prefix, state, sum);
                text += line;
                total += sum;
            }
            have = true;
            std::memcpy(state, r.state, 2);
            std::memcpy(prefix, r.zip, 2);
            sum = 0;
        }
        sum += r.amount;
    }
    // Flushes the last group. With an empty index only the header and a total of 0 are written.
    if (have) {
        std::snprintf(line, sizeof line, "%2.2s-   %2.2s %6ld\n", prefix, state, sum);
        text += line;
        total += sum;
    }
    std::snprintf(line, sizeof line, "         ======\n  Total: %6ld\n", total);
    text += line;
    spill(REPORT_FILE, "w", std::vector<uint8_t>(text.begin(), text.end()));
}

void buffered_reorganize()
{
    // The files are renamed before reading, so the rewritten ones take the original names and the
    // old ones are removed only after both are written.
    kv::dos_rename(work_path(DATA_FILE), work_path(OLD_DATA_FILE));
    kv::dos_rename(work_path(INDEX_FILE), work_path(OLD_INDEX_FILE));
    auto data = slurp(OLD_DATA_FILE);
    auto index = slurp(OLD_INDEX_FILE);
    std::vector<uint8_t> new_data;
    new_data.reserve(data.size());
    // Copies records in index order, so the new data file follows the index. Each entry's offset
    // is rewritten in place to the record's new position: the third entry gets 2 *
    // ADDRESS_RECORD_SIZE.
    for (size_t k = 0; k + INDEX_ENTRY_SIZE <= index.size(); k += INDEX_ENTRY_SIZE) {
        IndexEntry e = decode_entry(&index[k]);
        auto at = static_cast<size_t>(e.offset);
        e.offset = static_cast<int32_t>(new_data.size());
        encode_entry(e, &index[k]);
        new_data.insert(new_data.end(), data.begin() + static_cast<long>(at),
                        data.begin() + static_cast<long>(at + ADDRESS_RECORD_SIZE));
    }
    spill(DATA_FILE, "wb", new_data);
    spill(INDEX_FILE, "wb", index);
    kv::dos_remove(work_path(OLD_DATA_FILE));
    kv::dos_remove(work_path(OLD_INDEX_FILE));
}

// ---- The runs ---------------------------------------------------------------

constexpr int PHASES = 5;
const char* const PHASE_NAMES[PHASES] = {"Data File Creation", "Index File Creation", "Report Generation",
                                         "Data Reorganization", "Report Gen. on Reordered Data"};

// Per-phase samples plus the report text before and after reorganisation.
struct Run {
    Sample phase[PHASES];
    std::string reports[2];
};

std::string report_text()
{
    auto bytes = slurp(REPORT_FILE);
    return {bytes.begin(), bytes.end()};
}

// Each phase works on the files the one before it left. The report file is removed between the
// report phases so the second report_text reads a fresh report; that removal is not timed.
Run run_disk(int32_t count)
{
    Run run;
    kv::srand(1);
    run.phase[0] = measure([&] { create_data_file(count); });
    run.phase[1] = measure([&] { create_index_file(count); });
    run.phase[2] = measure([] { write_report(); });
    run.reports[0] = report_text();
    run.phase[3] = measure([] { reorganize(); });
    kv::dos_remove(work_path(REPORT_FILE));
    run.phase[4] = measure([] { write_report(); });
    run.reports[1] = report_text();
    return run;
}

Run run_buffered(int32_t count)
{
    Run run;
    kv::srand(1);
    run.phase[0] = measure([&] { buffered_create(count); });
    run.phase[1] = measure([] { buffered_index(); });
    run.phase[2] = measure([] { buffered_report(); });
    run.reports[0] = report_text();
    run.phase[3] = measure([] { buffered_reorganize(); });
    kv::dos_remove(work_path(REPORT_FILE));
    run.phase[4] = measure([] { buffered_report(); });
    run.reports[1] = report_text();
    return run;
}

// Takes the upper middle for an even count; with 21 runs that is index 10.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void bench(int32_t count)
{
    // Smaller record counts get more repeats: 21 at up to 1000 records, 7 above.
    int repeats = count <= 1000 ? 21 : 7;
    std::vector<Run> disk, buffered;
    // Disk and buffered runs alternate, each rewriting the same work files from scratch.
    for (int i = 0; i < repeats; ++i) {
        disk.push_back(run_disk(count));
        buffered.push_back(run_buffered(count));
    }
    // Only the first pair of runs is compared, and the report must also be unchanged by
    // reorganisation.
    bool same = disk[0].reports[0] == buffered[0].reports[0] && disk[0].reports[1] == buffered[0].reports[1] &&
                disk[0].reports[0] == disk[0].reports[1];
    std::fprintf(out, "\n%d records (median of %d runs)%s\n", count, repeats,
                 same ? "" : "  ** REPORTS DIFFER **");
    std::fprintf(out, "%-30s %10s %7s %7s   %10s %7s %7s\n", "phase", "ms", "reads", "writes", "buffered ms",
                 "reads", "writes");
    double total_disk = 0, total_buffered = 0;
    for (int p = 0; p < PHASES; ++p) {
        std::vector<double> d, b;
        for (const Run& r : disk) d.push_back(r.phase[p].ms);
        for (const Run& r : buffered) b.push_back(r.phase[p].ms);
        total_disk += median(d);
        total_buffered += median(b);
        // Call counts come from the last run of each kind, not from medians.
        const Io& di = disk.back().phase[p].io;
        const Io& bi = buffered.back().phase[p].io;
        std::fprintf(out, "%-30s %10.3f %7ld %7ld   %10.3f %7ld %7ld\n", PHASE_NAMES[p], median(d), di.reads,
                     di.writes, median(b), bi.reads, bi.writes);
    }
    std::fprintf(out, "%-30s %10.3f %7s %7s   %10.3f\n", "sum of medians", total_disk, "", "", total_buffered);
}

}  // namespace

int main(int argc, char** argv)
{
    // The sort prints its counts on the console; keep them out of the table.
    int table = dup(1);
    // The table keeps the descriptor duplicated before stdout is sent to /dev/null.
    out = fdopen(table, "w");
    if (out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 1;

    std::string dir;
    if (const char* env = std::getenv("KVDISK")) {
        dir = env;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kvdisk.XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // copy of the pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) return 1;
        dir = buf.data();
    }
    set_work_dir(dir.c_str());
    // Leaves room for the terminating NUL in a work-path buffer.
    if (longest_work_path() > WORK_PATH_BUFFER - 1) {
        std::fprintf(stderr, "work folder too long: %s\n", dir.c_str());
        return 1;
    }
    // Two back-to-back probes measure what one probe costs.
    Io a = io_now(), b = io_now();
    probe_cost = {b.reads - a.reads, b.writes - a.writes};
    std::fprintf(out, "work folder %s; read and write system calls from /proc/self/io\n", dir.c_str());

    std::vector<int32_t> counts;
    // atoi turns a non-numeric argument into 0 records.
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {500, 5000};
    for (int32_t count : counts) bench(count);

    remove_work_files();
    // Removes the folder only when this program made it with mkdtemp.
    if (std::getenv("KVDISK") == nullptr) rmdir(dir.c_str());
    std::fclose(out);
    return 0;
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kvdisk/disk_database.h"
#include "kvdisk/disk_shell_sort.h"
#include "platform/machine/rng.h"
#include "platform/machine/ticks.h"
#include "test_support.h"

using kvtest::run_program;

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

const std::string DAT = "$DSKDAT$.DAT", NDX = "$DSKDAT$.NDX", RPT = "$DSKDAT$.RPT";

const char* const USAGE =
    "This program is a disk performance tester.\n"
    "If you run it with no arguments, it will\n"
    "generate 500 records (about 100K) in the current directory.\n"
    "Usage: KVDISK [-?] [-nRECS] [-s]\n"
    "    where RECS is the number of records, and\n"
    "    -s tells KVDISK not to delete the data files.\n"
    "    -? prints this message.\n";

const char* const BANNER = "KVDISK - Disk performance benchmark.\n";

// With KVCLOCK=step:91 every phase takes 91 ticks and the whole run, from
// the first to the last of its eleven clock reads, 910: 4.998 and 49.98
// seconds on the precise clock, which the table shows cut to two decimals.
const char* const TIMES_STEP_91 =
    " 49.98:  Total: Disk Performance\n"
    "  4.99:  Data File Creation\n"
    "  4.99:  Index File Creation\n"
    "  4.99:  Report Generation\n"
    "  4.99:  Data Reorganization\n"
    "  4.99:  Report Gen. on Reordered Data\n";

// The banner, then the phase labels and the sort's counts of each run.
std::string progress(long reads, long writes, int runs = 1)
{
    std::string out = BANNER;
    for (int i = 0; i < runs; ++i)
        out += "Generate data...Build index...Shellsort: " + std::to_string(reads) + " reads, " +
               std::to_string(writes) + " writes.\n1st report...Reorganize database...2nd report...Done.\n";
    return out;
}

kvtest::RunResult run_kvdisk(const std::vector<std::string>& args, const std::string& cwd,
                             std::vector<std::pair<std::string, std::string>> env = {})
{
    kvtest::RunOptions opt;
    opt.cwd = cwd;
    opt.env = std::move(env);
    opt.env.emplace_back("KVCLOCK", "step:91");
    bool has_kvdisk = std::any_of(opt.env.begin(), opt.env.end(), [](auto& e) { return e.first == "KVDISK"; });
    if (!has_kvdisk) opt.env.emplace_back("KVDISK", kvtest::UNSET);
    return run_program("kvdisk", args, opt);
}

std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The data as the generator must produce it ---------------------------

struct StateRow {
    const char* code;
    int prefix;
};

const StateRow STATES[51] = {
    {"AL", 36}, {"AK", 99}, {"AZ", 86}, {"AR", 72}, {"CA", 92}, {"CO", 80}, {"CT", 6},  {"DE", 19}, {"DC", 20},
    {"FL", 33}, {"GA", 30}, {"HI", 96}, {"ID", 83}, {"IL", 60}, {"IN", 46}, {"IA", 50}, {"KS", 66}, {"KY", 40},
    {"LA", 70}, {"ME", 4},  {"MD", 21}, {"MA", 1},  {"MI", 49}, {"MN", 56}, {"MS", 38}, {"MO", 65}, {"MT", 59},
    {"NB", 68}, {"NV", 89}, {"NH", 3},  {"NJ", 7},  {"NM", 87}, {"NY", 10}, {"NC", 27}, {"ND", 58}, {"OH", 45},
    {"OK", 43}, {"OR", 97}, {"PA", 15}, {"RI", 2},  {"SC", 29}, {"SD", 57}, {"TN", 37}, {"TX", 79}, {"UT", 84},
    {"VT", 5},  {"VA", 22}, {"WA", 98}, {"WV", 25}, {"WI", 54}, {"WY", 82},
};

struct Generated {
    char letter;
    std::string state, zip;
    int amount;
};

std::vector<Generated> generate(int count)
{
    kv::srand(1);
    std::vector<Generated> out;
    for (int i = 0; i < count; ++i) {
        Generated g;
        g.letter = static_cast<char>('A' + kv::rand() % 26);
        const StateRow& row = STATES[kv::rand() % 51];
        g.state = row.code;
        char zip[16];
        std::snprintf(zip, sizeof zip, "%02d%03d", row.prefix, kv::rand() % 1000);
        g.zip = zip;
        g.amount = kv::rand() % 100;
        out.push_back(g);
    }
    return out;
}

// The 168 bytes of a record, laid out field by field.
Bytes record_bytes(uint16_t number, char letter, const std::string& state, const std::string& zip, int amount)
{
    Bytes r(168, 0);
    r[0] = static_cast<uint8_t>(number);
    r[1] = static_cast<uint8_t>(number >> 8);
    r[2] = static_cast<uint8_t>(letter);
    std::memcpy(&r[34], "321 Main St.", 12);
    std::memcpy(&r[130], "Metropolis", 10);
    std::memcpy(&r[154], state.data(), 2);
    std::memcpy(&r[156], zip.data(), 5);
    r[166] = static_cast<uint8_t>(amount);
    r[167] = static_cast<uint8_t>(amount >> 8);
    return r;
}

Bytes entry_bytes(const std::string& zip, char letter, const char* hex, int32_t offset)
{
    Bytes e(24, 0);
    std::memcpy(&e[0], zip.data(), 5);
    e[10] = static_cast<uint8_t>(letter);
    std::memcpy(&e[16], hex, 4);
    for (int i = 0; i < 4; ++i) e[20 + i] = static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * i));
    return e;
}

std::string expected_report(const std::vector<Generated>& data)
{
    // States in zip order (no two share a prefix), each with its sum.
    std::map<std::string, std::pair<std::string, long>> by_zip_prefix;
    long total = 0;
    for (const auto& g : data) {
        auto& slot = by_zip_prefix[g.zip.substr(0, 2)];
        slot.first = g.state;
        slot.second += g.amount;
        total += g.amount;
    }
    std::string out = "Zip State  Count\n--- ----- ------\n";
    char line[64];
    for (const auto& [prefix, state] : by_zip_prefix) {
        std::snprintf(line, sizeof line, "%s-   %s %6ld\n", prefix.c_str(), state.first.c_str(), state.second);
        out += line;
    }
    std::snprintf(line, sizeof line, "         ======\n  Total: %6ld\n", total);
    return out + line;
}

Bytes slice(const Bytes& b, size_t at, size_t n) { return {b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)}; }

int32_t le32(const Bytes& b, size_t at)
{
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

int64_t le64(const Bytes& b, size_t at)
{
    return static_cast<int64_t>(static_cast<uint32_t>(le32(b, at)) | static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

// Program 6's precise entries after the 64 records: items 0 to 5 belong
// to their records' ticks (910 and 91 on the test clock, the precise time
// within a nanosecond of theirs) with the repetitions given, the end
// record's entry and item 7's are empty.
void expect_entries(const Bytes& file, uint32_t repetitions)
{
    ASSERT_EQ(file.size(), 6160u);
    for (int item = 0; item < 8; ++item) {
        const size_t at = 4112 + (6 * 8 + item) * 32u;
        const int32_t ticks = item == 0 ? 910 : 91;
        if (item >= 6) {
            EXPECT_EQ(le32(file, at + 4), 0) << item;
            continue;
        }
        EXPECT_EQ(le32(file, at), le32(file, (6 * 8 + item) * 64u)) << item;
        EXPECT_EQ(le32(file, at), ticks) << item;
        EXPECT_EQ(static_cast<uint32_t>(le32(file, at + 4)), repetitions) << item;
        EXPECT_NEAR(static_cast<double>(le64(file, at + 8)), static_cast<double>(kv::ticks_to_ns(ticks)), 1.0) << item;
        EXPECT_EQ(le64(file, at + 16), le64(file, at + 8)) << item << ": every run lasts the same on the test clock";
    }
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// The report of the third phase, from the sorted index over the data in
// the order generated, which the program deletes before the second: the
// phases run here in a folder of their own, as the program runs them.
std::string first_report_of(int32_t count)
{
    kvtest::TempDir dir;
    set_work_dir(dir.path().c_str());
    kv::srand(1);
    disk_shell_sort_reset_counts();
    std::fflush(stdout);
    const int console = dup(1);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);  // the sort's counts
    create_data_file(count);
    create_index_file(count);
    write_report();
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    close(null_fd);
    std::string report = kvtest::read_text(dir.file(RPT));
    remove_work_files();
    set_work_dir(nullptr);
    return report;
}

}  // namespace

TEST(Kvdisk, DefaultRunShowsProgressAndTimesAndCleansUp)
{
    kvtest::TempDir dir;
    auto r = run_kvdisk({}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, progress(8329, 6098) + TIMES_STEP_91);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(files_in(dir.path()).empty());  // every work file deleted
}

TEST(Kvdisk, FiveHundredRecordsGiveTheKnownFilesAndReports)
{
    kvtest::TempDir dir;
    auto r = run_kvdisk({"-s", "-b"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, progress(8329, 6098));

    Bytes data = kvtest::read_file(dir.file(DAT));
    Bytes index = kvtest::read_file(dir.file(NDX));
    std::string report = kvtest::read_text(dir.file(RPT));
    ASSERT_EQ(data.size(), 84000u);
    ASSERT_EQ(index.size(), 12000u);

    // The report: all 51 states, MA first, AK last, the known total; the
    // second is the first again, and both agree with the generated data.
    auto lines = lines_of(report);
    ASSERT_EQ(lines.size(), 55u);
    EXPECT_EQ(lines[2], "01-   MA    444");
    EXPECT_EQ(lines[52], "99-   AK    515");
    EXPECT_EQ(lines[54], "  Total:  25310");
    EXPECT_EQ(report, first_report_of(500));
    auto generated = generate(500);
    EXPECT_EQ(report, expected_report(generated));

    // After the reorganisation the data file is in zip order and entry k
    // points at byte k * 168, at the record it names; every record is the
    // one generated under its number.
    std::string previous_zip;
    for (int k = 0; k < 500; ++k) {
        Bytes entry = slice(index, k * 24u, 24);
        Bytes record = slice(data, k * 168u, 168);
        std::string zip(entry.begin(), entry.begin() + 5);
        EXPECT_GE(zip, previous_zip) << k;
        previous_zip = zip;
        EXPECT_EQ(le32(entry, 20), k * 168) << k;
        unsigned number = record[0] | record[1] << 8;
        ASSERT_LT(number, 500u);
        const Generated& g = generated[number];
        ASSERT_EQ(record, record_bytes(static_cast<uint16_t>(number), g.letter, g.state, g.zip, g.amount)) << k;
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", number);
        ASSERT_EQ(entry, entry_bytes(g.zip, g.letter, hex, k * 168)) << k;
    }

    // The first record generated: number 0, P, CO, 80334, amount 0.
    bool found = false;
    for (int k = 0; k < 500; ++k) {
        if (std::memcmp(&index[k * 24u + 16], "0000", 4) != 0) continue;
        found = true;
        EXPECT_EQ(slice(data, k * 168u, 168), record_bytes(0, 'P', "CO", "80334", 0));
        EXPECT_EQ(slice(index, k * 24u, 24), entry_bytes("80334", 'P', "0000", k * 168));
    }
    EXPECT_TRUE(found);
}

TEST(Kvdisk, OneRecordFilesByteForByte)
{
    kvtest::TempDir dir;
    auto r = run_kvdisk({"-n1", "-s", "-b"}, dir.path());
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, progress(2, 1));
    EXPECT_EQ(kvtest::read_file(dir.file(DAT)), record_bytes(0, 'P', "CO", "80334", 0));
    EXPECT_EQ(kvtest::read_file(dir.file(NDX)), entry_bytes("80334", 'P', "0000", 0));
    EXPECT_EQ(kvtest::read_text(dir.file(RPT)),
              "Zip State  Count\n--- ----- ------\n80-   CO      0\n         ======\n  Total:      0\n");
}

TEST(Kvdisk, SortCountsForKnownRecordCounts)
{
    struct Case { int records; long reads, writes; } cases[] = {
        {0, 0, 0}, {1, 2, 1}, {2, 2, 2}, {10, 41, 29}, {100, 1113, 811}, {500, 8329, 6098}, {1000, 19031, 14010},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        auto r = run_kvdisk({"-n" + std::to_string(c.records), "-b"}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << c.records;
        EXPECT_EQ(r.out, progress(c.reads, c.writes)) << c.records;
    }
}

TEST(Kvdisk, ZeroAndNegativeRecordCounts)
{
    kvtest::TempDir dir;
    auto zero = run_kvdisk({"-n0", "-s", "-b"}, dir.path());
    EXPECT_EQ(zero.exit_code, 0);
    EXPECT_EQ(zero.out, progress(0, 0));
    EXPECT_EQ(kvtest::read_file(dir.file(DAT)).size(), 0u);
    EXPECT_EQ(kvtest::read_file(dir.file(NDX)).size(), 0u);
    EXPECT_EQ(kvtest::read_text(dir.file(RPT)), "Zip State  Count\n--- ----- ------\n         ======\n  Total:      0\n");

    // Work files left by that run are simply overwritten.
    auto negative = run_kvdisk({"-n-5", "-b"}, dir.path());
    EXPECT_EQ(negative.exit_code, 0);
    EXPECT_EQ(negative.out, std::string(BANNER) +
                                "Generate data...Build index...Oops!  Records indexed (0) != records written (-5).\n"
                                "Shellsort: 0 reads, 0 writes.\n"
                                "1st report...Reorganize database...2nd report...Done.\n");
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(Kvdisk, QuietAndKeepOptions)
{
    struct Case { std::vector<std::string> args; bool times, kept; } cases[] = {
        {{"-n10"}, true, false},
        {{"-n10", "-b"}, false, false},
        {{"-n10", "-s"}, true, true},
        {{"-n10", "-b", "-s"}, false, true},
        {{"-N10", "-B", "-S", "-A"}, false, true},  // letters in either case; -a is ignored
        {{"-a", "-n10"}, true, false},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        auto r = run_kvdisk(c.args, dir.path());
        std::string what = c.args.back();
        EXPECT_EQ(r.exit_code, 0) << what;
        EXPECT_EQ(r.out, progress(41, 29) + (c.times ? TIMES_STEP_91 : "")) << what;
        const std::vector<std::string> kept = {DAT, NDX, RPT}, none;
        EXPECT_EQ(files_in(dir.path()), c.kept ? kept : none) << what;
    }
}

TEST(Kvdisk, CopiesLeftByAStoppedReorganisationAreCleared)
{
    kvtest::TempDir dir;
    kvtest::write_file(dir.file("$DSKDAT$.DAS"), Bytes(168 * 3, 'x'));
    kvtest::write_file(dir.file("$dskdat$.nds"), Bytes(24 * 3, 'y'));  // names are case-blind
    auto r = run_kvdisk({"-n10", "-s", "-b"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, progress(41, 29));  // no "Unable to rename"
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{DAT, NDX, RPT}));
    EXPECT_EQ(kvtest::read_text(dir.file(RPT)), expected_report(generate(10)));
}

TEST(Kvdisk, CommandLineErrors)
{
    struct Case { std::vector<std::string> args; std::string first_line; } cases[] = {
        {{"-?"}, ""},
        {{"-n10", "-?", "-z"}, ""},  // taken in order: -? ends it first
        {{"x"}, ""},
        {{""}, ""},
        {{"-z"}, "Invalid argument '-z'.\n"},
        {{"-"}, "Invalid argument '-'.\n"},
        {{"-n5", "-Quiet"}, "Invalid argument '-Quiet'.\n"},
        {{"-n12782642"}, "Too many records: 12782642 (at most 12782641).\n"},
        // Numbers beyond 32 bits would wrap into another, valid-looking one.
        {{"-n4294967306"}, "Invalid argument '-n4294967306'.\n"},
        {{"-n-99999999999"}, "Invalid argument '-n-99999999999'.\n"},
        {{"-FCURRENT", "-p4294967302", "-n3"}, "Invalid argument '-p4294967302'.\n"},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        auto r = run_kvdisk(c.args, dir.path());
        EXPECT_EQ(r.exit_code, 1) << c.args[0];
        EXPECT_EQ(r.out, c.first_line + USAGE) << c.args[0];
    }
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(Kvdisk, RecordsTheTimesUnderItsProgramNumber)
{
    kvtest::TempDir dir;
    Bytes file(4096);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 5);
    kvtest::write_file(dir.file("CURRENT.tim"), file);
    auto r = run_kvdisk({"-FCURRENT", "-P6", "-n10"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, progress(41, 29) + TIMES_STEP_91);

    Bytes after = kvtest::read_file(dir.file("CURRENT.tim"));
    expect_entries(after, 1);
    struct Item { int32_t ticks; const char* text; } items[] = {
        {910, "Total: Disk Performance"}, {91, "Data File Creation"}, {91, "Index File Creation"},
        {91, "Report Generation"}, {91, "Data Reorganization"}, {91, "Report Gen. on Reordered Data"},
        {-1, "KVDISK"},
    };
    for (int item = 0; item < 7; ++item) {
        Bytes rec = slice(after, (6 * 8 + item) * 64u, 64);
        Bytes expect(64, 0);
        for (int i = 0; i < 4; ++i) expect[i] = static_cast<uint8_t>(static_cast<uint32_t>(items[item].ticks) >> (8 * i));
        std::memcpy(&expect[4], items[item].text, std::strlen(items[item].text));
        EXPECT_EQ(rec, expect) << item;
    }
    // Item 7 and every other program's records stay as they were, and so
    // do the other programs' entries: empty.
    EXPECT_EQ(slice(after, 0, 6 * 512u), slice(file, 0, 6 * 512u));
    EXPECT_EQ(slice(after, 6 * 512u + 7 * 64u, 64 + 512), slice(file, 6 * 512u + 7 * 64u, 64 + 512));
    for (int entry = 0; entry < 64; ++entry)
        if (entry / 8 != 6) {
            EXPECT_EQ(slice(after, 4112 + entry * 32u, 32), Bytes(32, 0)) << entry;
        }

    // A file name without a program number, or the reverse: no file.
    kvtest::TempDir other;
    EXPECT_EQ(run_kvdisk({"-fnew", "-n3", "-b"}, other.path()).exit_code, 0);
    EXPECT_EQ(run_kvdisk({"-p6", "-n3", "-b"}, other.path()).exit_code, 0);
    EXPECT_TRUE(files_in(other.path()).empty());

    // A program number is not cut to 16 bits: 65542 is not 6.
    EXPECT_EQ(run_kvdisk({"-Fwide", "-p65542", "-n3", "-b"}, other.path()).exit_code, 0);
    const Bytes wide = kvtest::read_file(other.file("wide.tim"));
    ASSERT_GE(wide.size(), 4096u);
    EXPECT_EQ(slice(wide, 6 * 512u, 512), slice(wide, 5 * 512u, 512));  // as new, like program 5's
}

TEST(Kvdisk, RepeatedRunsStartAfreshAndKeepTheLastFiles)
{
    // Every run from clean work files, with the same records and the same
    // sort counts; the times of all three in the results file, the files
    // of none of them left behind.
    kvtest::TempDir dir;
    auto r = run_kvdisk({"-FCURRENT", "-P6", "-n10"}, dir.path(), {{"KVREPEAT", "3"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, progress(41, 29, 3) + TIMES_STEP_91);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"CURRENT.tim"});
    expect_entries(kvtest::read_file(dir.file("CURRENT.tim")), 3);

    // With -s the last run's files stay, as one run leaves them.
    kvtest::TempDir kept;
    r = run_kvdisk({"-n10", "-s", "-b"}, kept.path(), {{"KVREPEAT", "3"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, progress(41, 29, 3));
    EXPECT_EQ(files_in(kept.path()), (std::vector<std::string>{DAT, NDX, RPT}));
    EXPECT_EQ(kvtest::read_file(kept.file(DAT)).size(), 1680u);
    EXPECT_EQ(kvtest::read_text(kept.file(RPT)), expected_report(generate(10)));
}

TEST(Kvdisk, ResultsFileThatCannotBeWrittenIsReported)
{
    kvtest::TempDir dir;
    auto r = run_kvdisk({"-Fnowhere/x", "-P6", "-n3"}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, progress(5, 5) + TIMES_STEP_91);  // the times are still shown
    EXPECT_EQ(r.err, "Unable to record the times in the results file 'nowhere/x'.\n");
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(Kvdisk, WorkDirectoryFromKvdisk)
{
    kvtest::TempDir dir;
    fs::create_directory(dir.file("work"));
    const std::string work = dir.file("work");
    struct Case { std::string what; const char* value; std::string lands_in; } cases[] = {
        {"unset", kvtest::UNSET, dir.path()},
        {"empty: the current directory", "", dir.path()},
        {"drive and colon", "C:", dir.path()},
        {"no trailing separator", work.c_str(), work},
        {"trailing slash", nullptr, work},
        {"trailing backslash", nullptr, work},
        {"other case", nullptr, work},
        // The value names a folder: other punctuation at its end is part of
        // the name, and only a drive goes without a separator.
        {"ends in an underscore", "sub_", dir.file("sub_")},
        {"ends in a dot", "v1.", dir.file("v1.")},
        {"the current folder as a dot", ".", dir.path()},
        {"a colon that is no drive", "ab:", dir.file("ab:")},
    };
    const std::string with_slash = work + "/", with_backslash = work + "\\", upper = dir.path() + "/WORK";
    cases[4].value = with_slash.c_str();
    cases[5].value = with_backslash.c_str();
    cases[6].value = upper.c_str();
    const std::vector<std::string> folders = {"ab:", "sub_", "v1.", "work"};
    for (const std::string& sub : folders) fs::create_directories(dir.file(sub));
    for (const auto& c : cases) {
        auto r = run_kvdisk({"-n3", "-s", "-b"}, dir.path(), {{"KVDISK", c.value}});
        EXPECT_EQ(r.exit_code, 0) << c.what << r.out;
        for (const std::string& name : {DAT, NDX, RPT}) {
            EXPECT_TRUE(kvtest::file_exists(c.lands_in + "/" + name)) << c.what << " " << name;
            fs::remove(c.lands_in + "/" + name);
        }
        // Nothing beside the folder or in the others.
        EXPECT_EQ(files_in(dir.path()), folders) << c.what;
        for (const std::string& sub : folders) EXPECT_TRUE(files_in(dir.file(sub)).empty()) << c.what << " " << sub;
    }

    // A folder that does not exist: the path shows the separator rule.
    struct Missing { std::string value, path; } missing[] = {
        {dir.file("missing"), dir.file("missing") + "\\" + DAT},
        {dir.file("missing") + "/", dir.file("missing") + "/" + DAT},
        {dir.file("missing_"), dir.file("missing_") + "\\" + DAT},
    };
    for (const auto& m : missing) {
        auto r = run_kvdisk({"-n3"}, dir.path(), {{"KVDISK", m.value}});
        EXPECT_EQ(r.exit_code, 1) << m.value;
        EXPECT_EQ(r.out, std::string(BANNER) + "Generate data...Unable to open '" + m.path + "' for 'wb'.\n");
    }
}

TEST(Kvdisk, WorkDirectoryMustFitThePathBuffer)
{
    kvtest::TempDir dir;
    // Paths hold 63 characters: 50 for a folder that needs a separator
    // before the 12-character names, 51 for one that ends in one.
    std::string base = dir.path() + "/";
    if (base.size() + 2 > 50) GTEST_SKIP() << "temporary folder path too long: " << base;
    std::string fits = base + std::string(50 - base.size(), 'd');
    std::string too_long = fits + "e";
    fs::create_directory(fits);
    fs::create_directory(too_long);

    auto ok = run_kvdisk({"-n3", "-s", "-b"}, dir.path(), {{"KVDISK", fits}});
    EXPECT_EQ(ok.exit_code, 0) << ok.out;
    EXPECT_TRUE(kvtest::file_exists(fits + "/" + DAT));
    auto ok_slash = run_kvdisk({"-n3", "-b"}, dir.path(), {{"KVDISK", fits + "/"}});
    EXPECT_EQ(ok_slash.exit_code, 0) << ok_slash.out;

    auto r = run_kvdisk({"-n3"}, dir.path(), {{"KVDISK", too_long}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "KVDISK is too long: '" + too_long + "' (at most 50 characters).\n");
    EXPECT_TRUE(files_in(too_long).empty());
    auto r2 = run_kvdisk({"-n3"}, dir.path(), {{"KVDISK", too_long + "/"}});
    EXPECT_EQ(r2.out, "KVDISK is too long: '" + too_long + "/' (at most 51 characters).\n");
}

// ---- Failures ---------------------------------------------------------------

TEST(Kvdisk, UnwritableWorkDirectory)
{
    kvtest::TempDir dir;
    // Root writes into any folder whatever its mode; /proc refuses new files
    // even to root.
    std::string target = dir.file("locked");
    if (geteuid() == 0) {
        target = "/proc";
    } else {
        fs::create_directory(target);
        chmod(target.c_str(), 0555);
    }
    auto r = run_kvdisk({}, dir.path(), {{"KVDISK", target}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, std::string(BANNER) + "Generate data...Unable to open '" + target + "\\" + DAT + "' for 'wb'.\n");
    if (geteuid() != 0) chmod(target.c_str(), 0755);
}

namespace {

// Runs kvdisk with a limit on the size of the files it writes, as a full
// disk would stop it; SIGXFSZ is ignored so that the write fails with
// EFBIG instead of killing the program (both settings pass through exec).
kvtest::RunResult run_with_file_limit(const std::vector<std::string>& args, const std::string& cwd, rlim_t bytes)
{
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    auto r = run_kvdisk(args, cwd);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    return r;
}

}  // namespace

TEST(Kvdisk, DataFileThatCannotBeWritten)
{
    struct Case { const char* records; rlim_t limit; } cases[] = {
        {"-n500", 40000},  // a record write fails when the buffer is flushed
        {"-n10", 1000},    // everything is still buffered: the close fails
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        auto r = run_with_file_limit({c.records}, dir.path(), c.limit);
        EXPECT_EQ(r.exit_code, 1) << c.records;
        EXPECT_EQ(r.out, std::string(BANNER) + "Generate data...") << c.records;
        EXPECT_EQ(r.err, "Failure writing data file: File too large\n") << c.records;
        EXPECT_TRUE(files_in(dir.path()).empty()) << c.records;  // nothing left on the full disk
    }
    // With -s the partial file stays for inspection.
    kvtest::TempDir dir;
    auto r = run_with_file_limit({"-s"}, dir.path(), 40000);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{DAT});
}

TEST(Kvdisk, FullDiskInEveryPhase)
{
    // A small tmpfs of its own, mounted in a private mount namespace.
    if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "sizes below assume 4 KB pages";
    kvtest::TempDir dir;
    fs::create_directory(dir.file("disk"));
    const std::string phase3 = "Generate data...Build index...Shellsort: 8329 reads, 6098 writes.\n1st report...";
    struct Case { const char* size; const char* records; std::string out, err; } cases[] = {
        {"40k", "-n500", "Generate data...", "Failure writing data file: No space left on device\n"},
        {"92k", "-n500", "Generate data...Build index...", "Failed to write to index file: No space left on device\n"},
        // Every entry still buffered: the flush before the sort fails.
        {"4k", "-n10", "Generate data...Build index...", "Failed to write to index file: No space left on device\n"},
        {"96k", "-n500", phase3, "Failed to write to report file: No space left on device\n"},
        {"188k", "-n500", phase3 + "Reorganize database...", "Failure writing data file: No space left on device\n"},
        {"192k", "-n500", phase3 + "Reorganize database...", "Failed to write to index file: No space left on device\n"},
    };
    const std::string script =
        "mount -t tmpfs -o size=$1 tmpfs \"$2\" || exit 99\n"
        "KVDISK=\"$2\" \"$3\" -b $4; echo \"exit $?\"; ls -A \"$2\"; umount \"$2\"\n";
    for (const auto& c : cases) {
        kvtest::RunOptions opt;
        opt.cwd = dir.path();
        opt.env = {{"KVDISK", kvtest::UNSET}};
        auto r = run_program("/usr/bin/unshare", {"-r", "-m", "/bin/sh", "-c", script, "sh", c.size, dir.file("disk"),
                                                  kvtest::bin_dir() + "kvdisk", c.records},
                             opt);
        if (r.exit_code != 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
        // The program's exit code 1, and nothing left in the full folder.
        EXPECT_EQ(r.out, BANNER + c.out + "exit 1\n") << c.size;
        EXPECT_EQ(r.err, c.err) << c.size;
    }
}

// ---- Other programs and other runs ------------------------------------------

namespace {

// Starts kvdisk in the folder cwd without waiting for it, as run_kvdisk
// would start it, with its output in the file out. The ending signals take
// their normal course in it whatever this process does with them.
pid_t start_kvdisk(const std::vector<std::string>& args, const std::string& cwd, const std::string& out)
{
    const std::string path = kvtest::bin_dir() + "kvdisk";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        for (const char* name : {"KVMACHINE", "KVSNAP", "KVCLOCK", "KVADAPTER", "KVGRAPH", "KVDISK", "KVREPEAT"})
            unsetenv(name);
        setenv("KVDISPLAY", "none", 1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

bool wait_for_file(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!kvtest::file_exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int wait_status(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

TEST(Kvdisk, LinksUnderTheWorkFileNamesAreRemovedNotWrittenThrough)
{
    // Someone else's file behind a symbolic or a hard link under a work
    // file's name; a link to /dev/full, whose writes would all fail.
    kvtest::TempDir other;
    const Bytes precious = {'k', 'e', 'e', 'p', '\n'};
    const std::string victim = other.file("victim");
    for (const std::string& name : {DAT, NDX, RPT, std::string("$DSKDAT$.DAS"), std::string("$DSKDAT$.NDS")})
        for (const char* how : {"symbolic", "hard", "/dev/full"})
            for (bool keep : {false, true}) {
                const std::string what = name + " " + how + (keep ? " -s" : "");
                kvtest::TempDir dir;
                kvtest::write_file(victim, precious);
                const std::string link = dir.file(name);
                if (std::strcmp(how, "hard") == 0) {
                    ASSERT_EQ(::link(victim.c_str(), link.c_str()), 0);
                } else {
                    ASSERT_EQ(symlink(std::strcmp(how, "symbolic") == 0 ? victim.c_str() : how, link.c_str()), 0);
                }
                auto r = run_kvdisk(keep ? std::vector<std::string>{"-n10", "-b", "-s"} : std::vector<std::string>{"-n10", "-b"},
                                    dir.path());
                EXPECT_EQ(r.exit_code, 0) << what << r.err;
                EXPECT_EQ(r.out, progress(41, 29)) << what;
                EXPECT_EQ(kvtest::read_file(victim), precious) << what;
                EXPECT_EQ(files_in(dir.path()), keep ? (std::vector<std::string>{DAT, NDX, RPT}) : std::vector<std::string>{})
                    << what;
                if (keep) {
                    struct stat st {};
                    ASSERT_EQ(lstat(dir.file(DAT).c_str(), &st), 0);
                    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << what;
                    EXPECT_EQ(kvtest::read_text(dir.file(RPT)), expected_report(generate(10))) << what;
                }
                fs::remove(victim);
            }
}

TEST(Kvdisk, SecondRunInTheSameFolderIsRefused)
{
    kvtest::TempDir dir, logs, apart;
    // What the first run prints when it has the folder to itself.
    auto alone = run_kvdisk({"-n20000", "-b"}, apart.path());
    ASSERT_EQ(alone.exit_code, 0) << alone.err;

    const pid_t first = start_kvdisk({"-n20000", "-b"}, dir.path(), logs.file("first"));
    ASSERT_TRUE(wait_for_file(dir.file(DAT)));
    // Held still while the others try, so that it is surely running.
    kill(first, SIGSTOP);
    auto second = run_kvdisk({"-n10"}, dir.path());
    // The same folder under another name is the same folder.
    auto third = run_kvdisk({"-n10"}, apart.path(), {{"KVDISK", dir.path() + "/."}});
    // Another folder is free.
    auto elsewhere = run_kvdisk({"-n10", "-b"}, apart.path());
    kill(first, SIGCONT);
    const int status = wait_status(first);

    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.out, "Another KVDISK is using the work folder 'C:'.\n");
    EXPECT_EQ(third.exit_code, 1);
    EXPECT_EQ(third.out, "Another KVDISK is using the work folder '" + dir.path() + "/.'.\n");
    EXPECT_EQ(elsewhere.out, progress(41, 29));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kvtest::read_text(logs.file("first")), alone.out);
    EXPECT_TRUE(files_in(dir.path()).empty());
    // Once it has ended the folder is free again.
    EXPECT_EQ(run_kvdisk({"-n10", "-b"}, dir.path()).out, progress(41, 29));
}

TEST(Kvdisk, EndedBySignalRemovesItsWorkFiles)
{
    // By hand (Ctrl-C, kill), by a controller that dies (a hang-up), or by
    // a reader of its output that has gone: no work file is left, and the
    // program still ends by the signal.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        kvtest::TempDir dir, logs;
        const pid_t pid = start_kvdisk({"-n100000"}, dir.path(), logs.file("out"));
        ASSERT_TRUE(wait_for_file(dir.file(DAT))) << sig;
        kill(pid, sig);
        const int status = wait_status(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
        EXPECT_TRUE(files_in(dir.path()).empty()) << sig;
    }
    // With -s they stay, as after a failure.
    kvtest::TempDir dir, logs;
    const pid_t pid = start_kvdisk({"-n100000", "-s"}, dir.path(), logs.file("out"));
    ASSERT_TRUE(wait_for_file(dir.file(DAT)));
    kill(pid, SIGTERM);
    const int status = wait_status(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(files_in(dir.path()).empty());
}

TEST(Kvdisk, PlainConsoleOutputInATerminal)
{
    // Run by hand in a terminal it prints its lines and leaves the screen
    // alone: no alternate screen, no clearing.
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux missing";
    kvtest::TempDir dir;
    kvtest::Tmux tmux("kvdisk");
    std::string cmd = "cd '" + dir.path() + "' && env -u KVMACHINE -u KVDISK -u KVDISPLAY KVCLOCK=step:91 '" +
                      kvtest::bin_dir() + "kvdisk' -n10; sleep 60";
    ASSERT_TRUE(tmux.start("echo before; " + cmd));
    tmux.wait_for("Report Gen.", true, 100);
    const std::string screen = tmux.screen();
    EXPECT_EQ(screen.rfind("before\n" + progress(41, 29) + TIMES_STEP_91, 0), 0u) << screen;
}

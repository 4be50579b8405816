#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/machine/ticks.h"
#include "results/extension.h"
#include "results/results.h"
#include "test_support.h"

using kvtest::run_program;

namespace {

const char* const USAGE =
    "Usage:  KVSORT [-?] [-nNPTS] [-p]\n"
    "   NPTS is the number of points in the array (default 30,000).\n"
    "   -r reverse-sorts data after forward sort.\n"
    "      This can take a LONG time!\n";

std::vector<uint8_t> record(const std::vector<uint8_t>& file, int program, int item)
{
    auto at = static_cast<long>((program * 8 + item) * 64);
    return {file.begin() + at, file.begin() + at + 64};
}

int32_t ticks_of(const std::vector<uint8_t>& rec)
{
    return static_cast<int32_t>(rec[0] | rec[1] << 8 | rec[2] << 16 | static_cast<uint32_t>(rec[3]) << 24);
}

std::string text_of(const std::vector<uint8_t>& rec) { return reinterpret_cast<const char*>(rec.data() + 4); }

// The precise-time entry of a record, read from the block after the 64
// records (a 16-byte header, then 32 bytes per program and item).
PreciseTime entry_of(const std::vector<uint8_t>& file, int program, int item)
{
    const size_t at = 4112 + static_cast<size_t>(program * 8 + item) * 32;
    return file.size() >= at + 32 ? decode_precise(&file[at]) : PreciseTime{};
}

// The nanoseconds between two reads of the test clock KVCLOCK=step:N, the
// first read of a process being read 0.
int64_t step_ns(int step, int from_read, int to_read)
{
    return kv::ticks_to_ns(static_cast<int64_t>(to_read) * step) - kv::ticks_to_ns(static_cast<int64_t>(from_read) * step);
}

}  // namespace

TEST(Kvsort, TenValuesSortedWithTheTestClock)
{
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:3"}};
    auto r = run_program("kvsort", {"-n10", "-o"}, opt);
    EXPECT_EQ(r.exit_code, 0);
    // Generation and sort each take one step (3 ticks), the total four:
    // precise figures of whole ticks.
    EXPECT_EQ(r.out,
              "Generating 10 2-byte records.\n"
              " 659ms:  Total: CPU/Sort\n"
              " 164ms:  Data Generation\n"
              " 164ms:  Data Sort\n"
              "Sorted data:\n41\n6334\n11478\n15724\n18467\n19169\n24464\n26500\n26962\n29358\n");
}

TEST(Kvsort, ReverseAndMix)
{
    auto r = run_program("kvsort", {"-n10", "-r", "-o", "-a"}, {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Reverse sort of already-sorted data took "), std::string::npos);
    EXPECT_NE(r.out.find("Sorted data:\n29358\n26962\n26500\n24464\n19169\n18467\n15724\n11478\n6334\n41\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("Total"), std::string::npos);

    auto m = run_program("kvsort", {"-n10", "-R", "-M", "-O", "-B"}, {});
    EXPECT_EQ(m.exit_code, 0);
    EXPECT_NE(m.out.find("Sorted data:\n29358\n"), std::string::npos);
    auto zero = run_program("kvsort", {"-n0", "-r", "-m", "-o"}, {});  // nothing to exchange
    EXPECT_EQ(zero.exit_code, 0);
    EXPECT_NE(zero.out.find("Generating 0 2-byte records.\n"), std::string::npos);
}

TEST(Kvsort, DefaultRunPrintsThreeLinesAndWritesNoFile)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    auto r = run_program("kvsort", {}, opt);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Generating 30000 2-byte records.\n", 0), 0u);
    EXPECT_NE(r.out.find(":  Total: CPU/Sort\n"), std::string::npos);
    EXPECT_NE(r.out.find(":  Data Generation\n"), std::string::npos);
    EXPECT_NE(r.out.find(":  Data Sort\n"), std::string::npos);
    EXPECT_TRUE(kvtest::read_file(dir.file(".tim")).empty());
    // A file name without a program number, or the reverse, writes nothing.
    run_program("kvsort", {"-n5", "-fx"}, opt);
    run_program("kvsort", {"-n5", "-p4"}, opt);
    EXPECT_FALSE(kvtest::file_exists(dir.file("x.tim")));
}

TEST(Kvsort, CommandLineErrors)
{
    struct Case { std::vector<std::string> args; std::string first_line; } cases[] = {
        {{"-?"}, ""},
        {{"-?", "bogus"}, ""},  // checked in order: -? ends it first
        {{"x"}, "Invalid argument 'x'\n"},
        {{"-z"}, "Unknown argument '-z'\n"},
        {{"-n99999999999"}, "Invalid argument '-n99999999999'\n"},
        {{"-n5", "-zap"}, "Unknown argument '-zap'\n"},
        {{"-n-4"}, "Unable to alloc enough space for -4 2-byte records.\n"},
    };
    for (const auto& c : cases) {
        auto r = run_program("kvsort", c.args, {});
        EXPECT_EQ(r.exit_code, 1) << c.args[0];
        EXPECT_EQ(r.out, c.first_line + USAGE) << c.args[0];
    }
}

TEST(Kvsort, RecordsTheExactTimesAndLeavesOtherRecordsAlone)
{
    kvtest::TempDir dir;
    // An existing file: the other programs' records and items 4..7 of
    // program 4 must survive.
    std::vector<uint8_t> file(4096);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 1);
    kvtest::write_file(dir.file("model.tim"), file);
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:5"}};
    auto r = run_program("kvsort", {"-FMODEL.TIM", "-P4", "-B", "-n100"}, opt);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Generating 100 2-byte records.\n");

    // The 64 records, then the block with the precise times.
    auto after = kvtest::read_file(dir.file("model.tim"));
    ASSERT_EQ(after.size(), 6160u);
    EXPECT_EQ(std::string(after.begin() + 4096, after.begin() + 4100), "KVPT");
    // Reads of the clock: timers 0 and 1 started (0, 1), generation marked
    // (2), timer 1 again (3), sort marked (4).
    struct Expect { int item; int32_t ticks; const char* text; int64_t ns; } expect[] = {
        {0, 20, "Total: CPU/Sort", step_ns(5, 0, 4)},
        {1, 5, "Data Generation", step_ns(5, 1, 2)},
        {2, 5, "Data Sort", step_ns(5, 3, 4)},
        {3, -1, "KVSORT", -1},
    };
    for (const auto& e : expect) {
        auto rec = record(after, 4, e.item);
        EXPECT_EQ(ticks_of(rec), e.ticks) << e.item;
        EXPECT_EQ(text_of(rec), e.text) << e.item;
        size_t len = std::strlen(e.text);
        for (size_t i = 4 + len; i < 64; ++i) ASSERT_EQ(rec[i], 0) << e.item;
        const PreciseTime t = entry_of(after, 4, e.item);
        EXPECT_EQ(t.repetitions, e.ns < 0 ? 0u : 1u) << e.item;  // the end record has none
        if (e.ns < 0) continue;
        EXPECT_EQ(t.ticks, e.ticks) << e.item;
        EXPECT_EQ(t.fastest_ns, e.ns) << e.item;
        EXPECT_EQ(t.median_ns, e.ns) << e.item;
        EXPECT_TRUE(precise_matches(t, ticks_of(rec))) << e.item;
    }
    for (int program = 0; program < 8; ++program) {
        for (int item = 0; item < 8; ++item) {
            if (program != 4 || item > 3) {
                EXPECT_EQ(record(after, program, item), record(file, program, item));
            }
        }
    }
}

TEST(Kvsort, CreatesAMissingResultsFile)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    ASSERT_EQ(run_program("kvsort", {"-fx", "-p4", "-n10", "-a"}, opt).exit_code, 0);
    auto bytes = kvtest::read_file(dir.file("x.tim"));
    ASSERT_EQ(bytes.size(), 6160u);  // the 64 records and the block of precise times
    EXPECT_EQ(text_of(record(bytes, 0, 0)), "     System:");
    EXPECT_EQ(text_of(record(bytes, 4, 3)), "KVSORT");
    EXPECT_EQ(ticks_of(record(bytes, 4, 4)), -1);
}

TEST(Kvsort, TimesThatCannotBeRecordedAreReported)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    auto r = run_program("kvsort", {"-Fmissing/x", "-P4", "-n10"}, opt);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find(":  Total: CPU/Sort\n"), std::string::npos);  // the times are still shown
    EXPECT_EQ(r.err, "Unable to record the times in the results file 'missing/x'.\n");
}

TEST(Kvsort, RepetitionsKeepTheFastestAndTheMedian)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:3"}, {"KVREPEAT", "5"}};
    auto r = run_program("kvsort", {"-fx", "-p4", "-n10", "-r", "-m", "-o"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The generating line, the reverse sort and the table come once.
    EXPECT_EQ(r.out.rfind("Generating 10 2-byte records.\n", 0), 0u);
    EXPECT_EQ(r.out.find("Generating", 1), std::string::npos);
    const size_t reverse = r.out.find("Reverse sort of already-sorted data took 3 ticks.\n");
    ASSERT_NE(reverse, std::string::npos);
    EXPECT_EQ(r.out.find("Reverse sort", reverse + 1), std::string::npos);
    EXPECT_NE(r.out.find(" 164ms:  Data Sort\nSorted data:\n29358\n26962\n26500\n24464\n19169\n18467\n15724\n"
                         "11478\n6334\n41\n"),
              std::string::npos);

    // Five reads a repetition: timers 0 and 1 started, generation marked,
    // timer 1 again, sort marked. The step clock's nanoseconds differ by
    // the truncation of a tick's length, so the intervals differ by 1 ns.
    auto bytes = kvtest::read_file(dir.file("x.tim"));
    struct Phase { int item; int32_t ticks; int from, to; } phases[] = {{0, 12, 0, 4}, {1, 3, 1, 2}, {2, 3, 3, 4}};
    for (const auto& p : phases) {
        std::vector<int64_t> ns;
        for (int rep = 0; rep < 5; ++rep) ns.push_back(step_ns(3, rep * 5 + p.from, rep * 5 + p.to));
        std::sort(ns.begin(), ns.end());
        const PreciseTime t = entry_of(bytes, 4, p.item);
        EXPECT_EQ(ticks_of(record(bytes, 4, p.item)), p.ticks) << p.item;
        EXPECT_EQ(t.ticks, p.ticks) << p.item;
        EXPECT_EQ(t.repetitions, 5u) << p.item;
        EXPECT_EQ(t.fastest_ns, ns[0]) << p.item;
        EXPECT_EQ(t.median_ns, ns[2]) << p.item;
    }
    EXPECT_NE(entry_of(bytes, 4, 0).fastest_ns, entry_of(bytes, 4, 0).median_ns) << "the case tells them apart";

    // On the real clock: a time above zero for every record, the fastest
    // no slower than the median, and ticks that belong to it.
    opt.env = {{"KVREPEAT", "3"}};
    ASSERT_EQ(run_program("kvsort", {"-fy", "-p4", "-n2000", "-a"}, opt).exit_code, 0);
    bytes = kvtest::read_file(dir.file("y.tim"));
    for (int item = 0; item < 3; ++item) {
        const PreciseTime t = entry_of(bytes, 4, item);
        EXPECT_EQ(t.repetitions, 3u) << item;
        EXPECT_GT(t.fastest_ns, 0) << item;
        EXPECT_LE(t.fastest_ns, t.median_ns) << item;
        EXPECT_TRUE(precise_matches(t, ticks_of(record(bytes, 4, item)))) << item;
    }
}

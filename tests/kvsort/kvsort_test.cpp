#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace

TEST(Kvsort, TenValuesSortedWithTheTestClock)
{
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:3"}};
    auto r = run_program("kvsort", {"-n10", "-o"}, opt);
    EXPECT_EQ(r.exit_code, 0);
    // Generation and sort each take one step (3 ticks), the total four.
    EXPECT_EQ(r.out,
              "Generating 10 2-byte records.\n"
              "  0.65:  Total: CPU/Sort\n"
              "  0.16:  Data Generation\n"
              "  0.16:  Data Sort\n"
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

    auto after = kvtest::read_file(dir.file("model.tim"));
    ASSERT_EQ(after.size(), 4096u);
    struct Expect { int item; int32_t ticks; const char* text; } expect[] = {
        {0, 20, "Total: CPU/Sort"}, {1, 5, "Data Generation"}, {2, 5, "Data Sort"}, {3, -1, "KVSORT"},
    };
    for (const auto& e : expect) {
        auto rec = record(after, 4, e.item);
        EXPECT_EQ(ticks_of(rec), e.ticks) << e.item;
        EXPECT_EQ(text_of(rec), e.text) << e.item;
        size_t len = std::strlen(e.text);
        for (size_t i = 4 + len; i < 64; ++i) ASSERT_EQ(rec[i], 0) << e.item;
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
    ASSERT_EQ(bytes.size(), 4096u);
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

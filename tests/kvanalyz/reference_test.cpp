// The reference results file that comes with the suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::ENTER;
using kvtest::SnapScreen;

TEST(ShippedReference, HoldsNoTimesAndSaysHowToMakeOne)
{
    auto bytes = kvtest::read_file(kvtest::bin_dir() + "IBMAT339.TIM");
    ASSERT_EQ(bytes.size(), 4096u);
    for (int i = 0; i < 8; ++i) {
        ResultRecord r = decode_record(&bytes[static_cast<size_t>(i) * 64]);
        EXPECT_EQ(r.ticks, TICKS_DESCRIPTION) << i;
        size_t len = strnlen(r.text, 60);
        EXPECT_GT(len, 0u) << i;
        EXPECT_LT(len, 60u) << i;
    }
    for (size_t at = 512; at < 4096; at += 64) {
        ResultRecord r = decode_record(&bytes[at]);
        EXPECT_EQ(r.ticks, TICKS_NONE) << at;
        EXPECT_EQ(std::string(r.text, 60), std::string(60, '\0')) << at;
    }
}

TEST(ShippedReference, IsFoundBesideTheProgramsAndPutInTheFolder)
{
    kvtest::TempDir dir;
    auto r = anztest::run_analyzer(dir, {"-P0", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(kvtest::read_file(dir.file("IBMAT339.tim")), kvtest::read_file(kvtest::bin_dir() + "IBMAT339.TIM"));
    SnapScreen s(r.screens.at(0));
    // Items 1 to 7 and then item 0: its first line comes last.
    EXPECT_EQ(s.text(15, 8, 52), "No times: this reference file holds no measurements.");

    // A reference of the folder's own is used as it is.
    anztest::ResultsFile own;
    own.set(0, 0, TICKS_DESCRIPTION, "     System: my own reference");
    own.save(dir.file("IBMAT339.tim"));
    auto again = anztest::run_analyzer(dir, {"-P0", "-FCURRENT", "-Sibmat339"}, ENTER);
    EXPECT_EQ(SnapScreen(again.screens.at(0)).text(12, 8, 29), "     System: my own reference");
    EXPECT_EQ(kvtest::read_file(dir.file("IBMAT339.tim")), own.bytes());

    // Other names are never looked for beside the programs.
    auto other = anztest::run_analyzer(dir, {"-P0", "-FCURRENT", "-SKVSORT"}, " ");
    EXPECT_EQ(other.result.exit_code, 0);
    EXPECT_EQ(kvtest::read_file(dir.file("KVSORT.tim")).size(), 4096u) << "a new, empty results file";
}

}  // namespace

// The reference results file that comes with the suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::ENTER;
using anztest::DOWN;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;

// The shipped file is read from the programs' folder, not from a temporary one. Its 4096 bytes are
// 64 records of 64 bytes each. The first eight records are description lines whose text is set but
// shorter than 60 bytes, so a NUL ends it. The other 56 records are empty.
TEST(ShippedReference, HoldsNoTimesAndSaysHowToMakeOne)
{
    auto bytes = kvtest::read_file(kvtest::bin_dir() + "IBMAT339.TIM");
    ASSERT_EQ(bytes.size(), 4096u);
    for (int i = 0; i < 8; ++i) {
        // Record i of program 0 starts at byte i * 64, so the eight description records fill the
        // first 512 bytes.
        ResultRecord r = decode_record(&bytes[static_cast<size_t>(i) * 64]);
        EXPECT_EQ(r.ticks, TICKS_DESCRIPTION) << i;
        size_t len = strnlen(r.text, 60);
        EXPECT_GT(len, 0u) << i;
        EXPECT_LT(len, 60u) << i;
    }
    // Starts past program 0's eight records: 512 to 4032 in steps of 64 gives 56 records, each of
    // which must have TICKS_NONE and text made only of NUL bytes.
    for (size_t at = 512; at < 4096; at += 64) {
        ResultRecord r = decode_record(&bytes[at]);
        EXPECT_EQ(r.ticks, TICKS_NONE) << at;
        EXPECT_EQ(std::string(r.text, 60), std::string(60, '\0')) << at;
    }
}

TEST(ShippedReference, IsReadBesideTheProgramsNeverCopied)
{
    kvtest::TempDir dir;
    // The temporary folder is still empty, so IBMAT339.TIM can only come from beside the programs.
    // CURRENT names nothing, so only the reference supplies description lines.
    auto r = anztest::run_analyzer(dir, {"-P0", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_FALSE(r.shots.empty());
    // Items 1 to 7 and then item 0: its first line comes last.
    EXPECT_EQ(r.shots.front().text(15, 8, 52), "No times: this reference file holds no measurements.");
    // Lists what the run left in the folder, skipping the snapshot folder, which the harness makes
    // for itself.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != "snap") left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "reading creates nothing";

    // The machine list offers it as if it were in the folder; chosen, it is
    // the reference.
    anztest::current_machine().save(dir.file("CURRENT.tim"));
    // Five Ups and Enter open the machine list; Down and Enter pick its second name, IBMAT339.TIM;
    // ESC leaves. That is nine keys, so nine screens.
    auto list = anztest::run_analyzer(dir, {}, UP + UP + UP + UP + UP + ENTER + DOWN + ENTER + ESC);
    ASSERT_EQ(list.result.exit_code, 0) << list.result.err;
    ASSERT_EQ(list.shots.size(), 9u) << "one screen before each key";
    const SnapScreen* names = list.shots.first_with("*.tim");
    ASSERT_TRUE(names) << list.shots.listing();
    EXPECT_TRUE(names->region_is(4, 2, R"(
┌*.tim───────┐
│CURRENT.TIM │
│IBMAT339.TIM│
└────────────┘
)"));
    // The chosen file becomes the reference, and no second machine has been picked, which the
    // title shows as (none).
    const std::string title = " Display and compare IBMAT339.TIM and (none) ";
    EXPECT_EQ(list.shots.back().text(7, 12, static_cast<int>(title.size())), title);
    // Choosing the shipped file from the list must not put a copy of it into the folder.
    EXPECT_FALSE(kvtest::file_exists(dir.file("IBMAT339.tim")));

    // A reference of the folder's own is used as it is.
    anztest::ResultsFile own;
    own.set(0, 0, TICKS_DESCRIPTION, "     System: my own reference");
    own.save(dir.file("IBMAT339.tim"));
    // A lower-case name without an extension must still find the folder's own IBMAT339.tim, ahead
    // of the shipped one.
    auto again = anztest::run_analyzer(dir, {"-P0", "-FCURRENT", "-Sibmat339"}, ENTER);
    ASSERT_FALSE(again.shots.empty());
    EXPECT_EQ(again.shots.front().text(12, 8, 29), "     System: my own reference");
    // Reading the folder's reference leaves its bytes exactly as saved.
    EXPECT_EQ(kvtest::read_file(dir.file("IBMAT339.tim")), own.bytes());

    // Other names are never looked for beside the programs.
    auto other = anztest::run_analyzer(dir, {"-P0", "-FNOTHERE", "-SKVSORT"}, " ");
    // With neither file present, the run shows the no-data message, a space dismisses it, and it
    // still exits with 0.
    EXPECT_EQ(other.result.exit_code, 0);
    ASSERT_FALSE(other.shots.empty());
    EXPECT_EQ(other.shots.front().text(22, 12, 56), "There is no data in the file yet.  Run some tests first.");
    // KVSORT is not looked for beside the programs, and nothing is created under its name.
    EXPECT_FALSE(kvtest::file_exists(dir.file("KVSORT.tim")));
}

}  // namespace

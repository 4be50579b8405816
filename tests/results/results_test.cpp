#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/extension.h"
#include "results/results.h"
#include "test_support.h"

namespace {

class ResultsTest : public testing::Test {
protected:
    void TearDown() override { close_results(); }
    kvtest::TempDir dir_;
    kvtest::WorkIn in_{dir_.path()};
};

std::vector<uint8_t> record_bytes(int32_t ticks, const char* text)
{
    std::vector<uint8_t> bytes(64, 0);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(ticks) >> (8 * i));
    std::memcpy(bytes.data() + 4, text, std::strlen(text));
    return bytes;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t program, size_t item)
{
    size_t at = (program * 8 + item) * 64;
    return {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 64)};
}

}  // namespace

TEST_F(ResultsTest, NewFileHasTheDefaultRecordsByteForByte)
{
    ASSERT_EQ(open_results("CURRENT.TIM"), -1);
    ASSERT_EQ(close_results(), 0);
    auto bytes = kvtest::read_file("CURRENT.tim");
    ASSERT_EQ(bytes.size(), 4096u);
    const char* labels[] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                            "      Video:", "       Disk:", "   Software:", "      Other:"};
    for (size_t item = 0; item < 8; ++item) EXPECT_EQ(slice(bytes, 0, item), record_bytes(-1, labels[item])) << item;
    for (size_t program = 1; program < 8; ++program) {
        for (size_t item = 0; item < 8; ++item) EXPECT_EQ(slice(bytes, program, item), record_bytes(-1, ""));
    }
}

TEST_F(ResultsTest, NameCases)
{
    struct Case { const char* given; const char* file; } cases[] = {
        {"CURRENT.TIM", "CURRENT.tim"}, {"MODEL80", "MODEL80.tim"}, {"A.B.C", "A.tim"}, {"", ".tim"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open_results(c.given), -1) << c.given;
        close_results();
        EXPECT_EQ(kvtest::read_file(c.file).size(), 4096u) << c.given;
    }
    // Both spellings reach the one file created above.
    ASSERT_EQ(open_results("current"), -1);
    close_results();
    EXPECT_FALSE(kvtest::file_exists("current.tim"));
}

TEST_F(ResultsTest, OverlongNamesAreRefusedAndCreateNothing)
{
    // Names at the bounds: 31 characters and a base of 27 fit, one more
    // does not.
    struct Case { std::string name; int expected; } cases[] = {
        {std::string(27, 'n') + ".TIM", -1},                           // 31 characters, base of 27
        {std::string(20, 'w') + "." + std::string(10, 'v'), -1},       // 31 characters
        {std::string(28, 'x'), 0},                                     // base of 28
        {std::string(20, 'y') + "." + std::string(11, 'z'), 0},        // 32 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_results(c.name.c_str()), c.expected) << c.name.size() << " characters: " << c.name;
        close_results();
    }
    EXPECT_EQ(kvtest::read_file(std::string(28, 'x').substr(0, 27) + ".tim").size(), 0u);
    EXPECT_EQ(read_record(0, 0), nullptr);  // no file open
}

TEST_F(ResultsTest, ExistingFilesAreTakenAsTheyAre)
{
    kvtest::write_file("short.tim", {1, 2, 3});
    kvtest::write_file("empty.tim", {});
    for (const char* name : {"short", "EMPTY.TIM"}) {
        ASSERT_EQ(open_results(name), -1);
        ASSERT_EQ(close_results(), 0);
    }
    EXPECT_EQ(kvtest::read_file("short.tim"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(kvtest::read_file("empty.tim").empty());
}

TEST_F(ResultsTest, ReadAndWriteBounds)
{
    ASSERT_EQ(open_results("grid"), -1);
    EXPECT_EQ(read_record(8, 0), nullptr);
    EXPECT_EQ(read_record(0, 8), nullptr);
    EXPECT_EQ(read_record(-1, 0), nullptr);
    const ResultRecord* last = read_record(7, 7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->ticks, TICKS_NONE);
    EXPECT_EQ(last->text[0], '\0');

    ResultRecord r = make_record(1234, "Data Sort");
    EXPECT_EQ(write_record(3, 8, &r), 0);
    EXPECT_EQ(write_record(8, 0, &r), 0);
    EXPECT_EQ(read_record(4, 0)->ticks, TICKS_NONE);  // 3,8 did not land on 4,0

    ResultRecord d = make_record(TICKS_DESCRIPTION, "     System: test");
    EXPECT_EQ(write_record(0, 0, &d), 1);
    EXPECT_EQ(write_record(4, 2, &r), 1);
    const ResultRecord* a = read_record(0, 0);
    const ResultRecord* b = read_record(4, 2);
    EXPECT_EQ(a, b);  // one buffer, holding the second record
    EXPECT_EQ(b->ticks, 1234);
    EXPECT_STREQ(b->text, "Data Sort");
    ASSERT_EQ(close_results(), 0);

    auto bytes = kvtest::read_file("grid.tim");
    EXPECT_EQ(slice(bytes, 0, 0), record_bytes(-2, "     System: test"));
    EXPECT_EQ(bytes[0], 0xFE);
}

TEST_F(ResultsTest, RecordsPastTheEndOfAShortFileAreMissing)
{
    std::vector<uint8_t> bytes = record_bytes(77, "first");
    kvtest::write_file("short.tim", bytes);
    ASSERT_EQ(open_results("short"), -1);
    EXPECT_EQ(read_record(0, 0)->ticks, 77);
    // Beyond the end: the default record of the place, never the previous
    // read's bytes (which an editor would save into every line).
    const ResultRecord* past = read_record(5, 5);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(past->ticks, TICKS_NONE);
    EXPECT_STREQ(past->text, "");
    EXPECT_STREQ(read_record(0, 3)->text, "     Memory:");
    ASSERT_EQ(close_results(), 0);
    EXPECT_EQ(kvtest::read_file("short.tim"), bytes);  // reading changed nothing
}

TEST_F(ResultsTest, AnExistingFileThatCannotBeOpenedIsNeverTruncated)
{
    kvtest::write_file("wo.tim", {9, 9, 9});
    ASSERT_EQ(chmod("wo.tim", 0200), 0);  // writable, not readable
    if (geteuid() != 0) {
        EXPECT_EQ(open_results("wo"), 0);
    }
    close_results();
    ASSERT_EQ(chmod("wo.tim", 0600), 0);
    EXPECT_EQ(kvtest::read_file("wo.tim"), (std::vector<uint8_t>{9, 9, 9}));
    ASSERT_EQ(mkdir("dir.tim", 0755), 0);  // a folder under the name
    EXPECT_EQ(open_results("dir"), 0);
}

TEST_F(ResultsTest, NoOpenFileFailsSoftly)
{
    ResultRecord r = make_record(1, "x");
    EXPECT_EQ(read_record(0, 0), nullptr);
    EXPECT_EQ(write_record(0, 0, &r), 0);
    EXPECT_EQ(close_results(), -1);
    ASSERT_EQ(mkdir("locked", 0555), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(open_results("locked/x"), 0);
    }
}

TEST_F(ResultsTest, RecordResultsWritesUpToTheEndRecordAndReportsLostTimes)
{
    const ResultRecord list[] = {
        make_record(30, "Total: Test"), make_record(10, "One"), make_record(TICKS_NONE, "KVTEST"), make_record(99, "after"),
    };
    ASSERT_TRUE(record_results("rec", 5, list, 4));
    auto bytes = kvtest::read_file("rec.tim");
    EXPECT_EQ(slice(bytes, 5, 0), record_bytes(30, "Total: Test"));
    EXPECT_EQ(slice(bytes, 5, 2), record_bytes(-1, "KVTEST"));
    EXPECT_EQ(slice(bytes, 5, 3), record_bytes(-1, ""));  // nothing after the end record

    // Refused by the grid, not lost: program numbers outside 0..7 and an
    // end record as item 8.
    ResultRecord nine[9];
    for (int i = 0; i < 9; ++i) nine[i] = make_record(i == 8 ? TICKS_NONE : i, "x");
    EXPECT_TRUE(record_results("rec", 3, nine, 9));
    EXPECT_TRUE(record_results("rec", 8, list, 4));
    EXPECT_EQ(kvtest::read_file("rec.tim").size(), 4096u);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(record_results("nofolder/rec", 5, list, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to record the times in the results file 'nofolder/rec'.\n");
}

// A write the system refuses only when the buffered record reaches the file
// (a file size limit, as a full disk or a quota would): the record is lost,
// so is the time, and the caller must hear of it.
TEST_F(ResultsTest, RecordResultsReportsARecordRefusedOnItsWayToTheFile)
{
    ASSERT_EQ(open_results("limit"), -1);  // a whole file: nothing to complete
    ASSERT_EQ(close_results(), 0);
    const std::vector<uint8_t> before = kvtest::read_file("limit.tim");

    // Writes from program 7's first record on are refused, with EFBIG
    // rather than the signal.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 7 * 8 * 64;
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ResultRecord one[] = {make_record(55, "Total: Test")};
    testing::internal::CaptureStderr();
    const bool recorded = record_results("limit", 7, one, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(kvtest::read_file("limit.tim"), before) << "the record did reach the file";
    EXPECT_FALSE(recorded);
    EXPECT_EQ(said, "Unable to record the times in the results file 'limit'.\n");
}

// The records fit, the block after them does not: the times are recorded,
// only their precise figures are lost.
TEST_F(ResultsTest, ARefusedBlockLeavesTheRecordsRecorded)
{
    ASSERT_EQ(open_results("blk"), -1);
    ASSERT_EQ(close_results(), 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ResultRecord two[] = {make_record(55, "Total: Test"), make_record(TICKS_NONE, "END")};
    PreciseTime p[2];
    p[0] = {55, 1, 3000000000, 3000000000};
    const bool recorded = record_results("blk", 3, two, 2, p);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    const auto bytes = kvtest::read_file("blk.tim");
    EXPECT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(slice(bytes, 3, 0), record_bytes(55, "Total: Test"));
    EXPECT_TRUE(recorded);
}

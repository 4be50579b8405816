// Precise times beside the ticks: how they are shown, kept in the results
// file's extension block, and steadied by repetitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/machine/ticks.h"
#include "results/extension.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"
#include "test_support.h"

namespace {

constexpr int64_t TICK_NS = 54925401;  // 65536 / 1193182 s, truncated

TEST(FormatTime, PreciseFiguresKeepTheTickColumns)
{
    struct Case { int32_t ticks; int64_t ns; const char* text; } cases[] = {
        {0, 0, "   0ns"},           {0, 7, "   7ns"},           {0, 999, " 999ns"},
        {0, 1000, "1.00us"},        {0, 5239, "5.23us"},        {0, 52399, "52.3us"},
        {0, 523999, " 523us"},      {0, 999999, " 999us"},      {0, 1000000, "1.00ms"},
        {0, 5230001, "5.23ms"},     {0, 52399999, "52.3ms"},    {1, 54925401, "54.9ms"},
        {9, 523999999, " 523ms"},   {18, 999999999, " 999ms"},  {18, 1000000000, "  1.00"},
        {22, 1239999999, "  1.23"}, {224, 12345678901, " 12.34"}, {2247, 123456789012, "123.45"},
        {18200, 999999990000, "999.99"}, {18206, 1000000000000, "1000.00"},
        // No precise time, or no time at all: the ticks as they always were.
        {0, -1, "  0.00"},          {1, -1, "  0.05"},          {-1, -1, " N/A  "},
        {-2, 500, " N/A  "},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(format_time({c.ticks, c.ns}), c.text) << c.ticks << "," << c.ns;
        if (c.ns >= 0 && c.ns < 1000000000000 && c.ticks >= 0) {
            EXPECT_EQ(std::strlen(c.text), 6u) << c.text;
        }
    }
}

TEST(FormatRatio, PercentFromPreciseTimesWhereEitherSideHasOne)
{
    struct Case { TimeFigure time, reference; const char* text; } cases[] = {
        {{0, 1000}, {0, 2000}, " 200%"},
        {{0, 3000}, {0, 1000}, "  33%"},
        {{0, 2000}, {0, 2000}, " 100%"},
        // A reference of ticks only counts them as time.
        {{0, TICK_NS / 2}, {1, -1}, " 200%"},
        {{2, -1}, {4, 4 * TICK_NS + 10}, " 200%"},
        // No precise time on either side: the tick rules, zero ticks included.
        {{182, -1}, {364, -1}, " 200%"},
        {{0, -1}, {2, -1}, ">200%"},
        {{0, -1}, {0, -1}, " N/A  "},
        // Under one tick without a precise time against a precise reference.
        {{0, -1}, {0, TICK_NS * 3}, ">300%"},
        {{0, -1}, {0, 0}, " N/A  "},
        {{0, 0}, {0, 1000}, " N/A  "},
        // Either side without a time.
        {{-1, -1}, {0, 1000}, " N/A  "},
        {{0, 1000}, {-1, -1}, " N/A  "},
        {{0, 1000}, {-2, 1000}, " N/A  "},
        {{0, 1}, {18206, 1000000000000}, "99999999%"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(format_ratio(c.time, c.reference), c.text)
            << c.time.ticks << "," << c.time.ns << " vs " << c.reference.ticks << "," << c.reference.ns;
}

TEST(FormatTime, OwnRotatingBuffersLeaveTheTickFormattersAlone)
{
    const char* seconds = format_seconds(91);
    const char* first = format_time({0, 5000});
    for (int i = 0; i < 3; ++i) format_time({0, 1});
    EXPECT_STREQ(first, "5.00us");
    EXPECT_STREQ(seconds, "  5.00");
    EXPECT_EQ(format_time({0, 2}), first);  // the fifth call reuses the first buffer
}

TEST(PreciseEntry, MatchesOnlyItsOwnSaneTicks)
{
    PreciseTime good{3, 1, 3 * TICK_NS, 3 * TICK_NS};
    EXPECT_TRUE(precise_matches(good, 3));
    // A total summed from phases that each crossed a tick boundary.
    EXPECT_TRUE(precise_matches({9, 1, 2 * TICK_NS, 2 * TICK_NS}, 9));
    struct Case { const char* why; PreciseTime entry; int32_t record; } cases[] = {
        {"ticks rewritten", good, 4},
        {"record is a marker", {-1, 1, 0, 0}, -1},
        {"no repetitions", {3, 0, 3 * TICK_NS, 3 * TICK_NS}, 3},
        {"negative fastest", {0, 1, -5, 10}, 0},
        {"median below fastest", {3, 2, 3 * TICK_NS, 3 * TICK_NS - 1}, 3},
        {"absurd median", {3, 2, 3 * TICK_NS, PRECISE_MAX_NS + 1}, 3},
        {"fastest far too long", {3, 1, 11 * TICK_NS + 9000, 12 * TICK_NS}, 3},
        {"fastest far too short", {10, 1, 2 * TICK_NS - 9000, 3 * TICK_NS}, 10},
        {"zero ticks but a second", {0, 1, 1000000000, 1000000000}, 0},
    };
    for (const auto& c : cases) EXPECT_FALSE(precise_matches(c.entry, c.record)) << c.why;
    EXPECT_EQ(make_figure(4, good).ns, -1);
    EXPECT_EQ(make_figure(3, good).ns, 3 * TICK_NS);
}

TEST(Repeat, FastestAndMedianOfTheRepetitions)
{
    Repetitions r(3);
    const int64_t odd[] = {500, 100, 300, 900, 200};  // median 300
    for (int64_t ns : odd) r.add(0, 0, ns);
    const int64_t even[] = {400, 100, 300, 200};  // lower median 200
    for (int64_t ns : even) r.add(1, 0, ns);
    EXPECT_EQ(r.fastest(0).ns, 100);
    PreciseTime e = r.entry(0);
    EXPECT_EQ(e.repetitions, 5u);
    EXPECT_EQ(e.fastest_ns, 100);
    EXPECT_EQ(e.median_ns, 300);
    EXPECT_EQ(r.entry(1).median_ns, 200);
    // Nothing measured: no time and an empty entry.
    EXPECT_EQ(r.fastest(2).ticks, TICKS_NONE);
    EXPECT_EQ(r.entry(2).repetitions, 0u);
    EXPECT_EQ(r.fastest(7).ticks, TICKS_NONE);  // outside the figures
}

TEST(Repeat, TheFastestCarriesItsOwnTicksAndAMidnightIntervalIsLeftOut)
{
    Repetitions r(2);
    r.add(0, 2, 2 * TICK_NS + 10);
    r.add(0, 1, 2 * TICK_NS - 10);  // the fastest, a tick boundary fewer
    r.add(0, -1572000, 5);          // across midnight: no comparable time
    EXPECT_EQ(r.fastest(0).ticks, 1);
    EXPECT_EQ(r.entry(0).ticks, 1);
    EXPECT_EQ(r.entry(0).repetitions, 2u);
    r.add(1, -1572000, 5);  // nothing but the midnight interval: its ticks, no precise time
    EXPECT_EQ(r.fastest(1).ticks, -1572000);
    EXPECT_EQ(r.fastest(1).ns, -1);
}

TEST(Repeat, CountFromTheEnvironment)
{
    struct Case { const char* value; int count; } cases[] = {
        {nullptr, 1}, {"", 1}, {"5", 5}, {"1000", 1000}, {"1001", 1}, {"0", 1}, {"-3", 1}, {"7x", 1}, {"ten", 1},
    };
    for (const auto& c : cases) {
        if (c.value == nullptr) unsetenv("KVREPEAT");
        else setenv("KVREPEAT", c.value, 1);
        EXPECT_EQ(repeat_count(), c.count) << (c.value ? c.value : "(unset)");
    }
    unsetenv("KVREPEAT");
}

TEST(TimerNs, FollowsTheTestClock)
{
    // Each in a fresh process: the timers and the clock are the process's own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KVCLOCK", "step:3", 1);
            std::exit(elapsed_ns(1) == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv("KVCLOCK", "step:3", 1);
            start_timer(0);  // tick 0
            start_timer(1);  // tick 3
            mark_time();     // tick 6
            const bool ok = elapsed_ticks(1) == 3 && elapsed_ns(1) == kv::ticks_to_ns(6) - kv::ticks_to_ns(3) &&
                            elapsed_ns(0) == kv::ticks_to_ns(6) && std::llabs(elapsed_ns(1) - 3 * 54925401) <= 2;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

class BlockTest : public testing::Test {
protected:
    void TearDown() override { close_results(); }
    // The figure the file gives for (program, item), as a view reads it.
    TimeFigure figure(const char* name, int program, int item)
    {
        TimeFigure f;
        if (open_results(name) == 0) return f;
        const int32_t ticks = read_record(program, item)->ticks;
        PreciseTime entry;
        read_precise(program, item, &entry);
        close_results();
        return make_figure(ticks, entry);
    }
    kvtest::TempDir dir_;
    kvtest::WorkIn in_{dir_.path()};
};

const ResultRecord LIST[] = {make_record(2, "Total: Test"), make_record(1, "One"), make_record(TICKS_NONE, "KVTEST")};
const PreciseTime TIMES[] = {{2, 3, 2 * TICK_NS - 500, 2 * TICK_NS}, {1, 3, TICK_NS / 2, TICK_NS}, {}};

TEST_F(BlockTest, RecordsStayPlainAndTheBlockFollowsThem)
{
    ASSERT_TRUE(record_results("m", 4, LIST, 3, TIMES));
    auto bytes = kvtest::read_file("m.tim");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(EXTENSION_END));
    // A plain file with the same records, written without precise times.
    ASSERT_TRUE(record_results("plain", 4, LIST, 3));
    auto plain = kvtest::read_file("plain.tim");
    ASSERT_EQ(plain.size(), 4096u);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin()));
    EXPECT_EQ(std::string(bytes.begin() + 4096, bytes.begin() + 4100), "KVPT");

    EXPECT_EQ(figure("m", 4, 0).ns, 2 * TICK_NS - 500);
    EXPECT_EQ(figure("m", 4, 1).ns, TICK_NS / 2);
    EXPECT_EQ(figure("m", 4, 2).ns, -1);  // the end record has no time
    EXPECT_EQ(figure("plain", 4, 0).ns, -1);

    // A second writer keeps the first one's entries.
    const ResultRecord other[] = {make_record(0, "Total: Other"), make_record(TICKS_NONE, "KVOTHER")};
    const PreciseTime other_times[] = {{0, 1, 700, 700}, {}};
    ASSERT_TRUE(record_results("m", 2, other, 2, other_times));
    EXPECT_EQ(figure("m", 2, 0).ns, 700);
    EXPECT_EQ(figure("m", 4, 1).ns, TICK_NS / 2);
    EXPECT_EQ(kvtest::read_file("m.tim").size(), static_cast<size_t>(EXTENSION_END));
}

TEST_F(BlockTest, ARecordRewrittenByAPlainWriterFallsBackToItsTicks)
{
    ASSERT_TRUE(record_results("m", 4, LIST, 3, TIMES));
    ASSERT_EQ(open_results("m"), -1);
    const ResultRecord rewritten = make_record(5, "Total: Test");
    ASSERT_EQ(write_record(4, 0, &rewritten), 1);
    ASSERT_EQ(close_results(), 0);
    TimeFigure f = figure("m", 4, 0);
    EXPECT_EQ(f.ticks, 5);
    EXPECT_EQ(f.ns, -1);
    EXPECT_STREQ(format_time(f), "  0.27");
    EXPECT_EQ(figure("m", 4, 1).ns, TICK_NS / 2);  // its neighbour is untouched

    // The same list rewritten by a writer that has no precise times clears
    // the entries it writes over: equal ticks are no proof of the same run.
    ASSERT_TRUE(record_results("m", 4, LIST, 3));
    EXPECT_EQ(figure("m", 4, 1).ns, -1);
}

TEST_F(BlockTest, HostileBlocksGiveThePlainFigures)
{
    ASSERT_TRUE(record_results("good", 4, LIST, 3, TIMES));
    const auto good = kvtest::read_file("good.tim");
    struct Case { const char* why; size_t keep; size_t at; std::vector<uint8_t> bytes; } cases[] = {
        {"wrong magic", good.size(), 4096, {'X', 'V', 'P', 'T'}},
        {"another version", good.size(), 4100, {2, 0}},
        {"header only", 4112, 0, {}},
        {"entry cut short", static_cast<size_t>(extension_entry_offset(4, 1)) + 20, 0, {}},
        {"negative fastest", good.size(), static_cast<size_t>(extension_entry_offset(4, 1)) + 8,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"huge repetitions, zero durations", good.size(), static_cast<size_t>(extension_entry_offset(4, 1)) + 4,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.keep));
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        kvtest::write_file("bad.tim", bytes);
        EXPECT_EQ(figure("bad", 4, 1).ns, -1) << c.why;
        EXPECT_EQ(figure("bad", 4, 1).ticks, 1) << c.why;
    }
    // A 10-byte file: no records, no block, nothing read from past its end.
    kvtest::write_file("ten.tim", std::vector<uint8_t>(good.begin() + 4096, good.begin() + 4106));
    ASSERT_EQ(open_results("ten"), -1);
    PreciseTime entry;
    EXPECT_EQ(read_precise(0, 0, &entry), 0);
    EXPECT_EQ(entry.repetitions, 0u);
    close_results();
    EXPECT_EQ(kvtest::read_file("ten.tim").size(), 10u);
}

TEST_F(BlockTest, ShortFilesAreCompletedWithEmptyRecordsNeverZeros)
{
    // Cut inside program 1's first record: the whole record is replaced.
    ASSERT_TRUE(record_results("full", 4, LIST, 3));
    auto full = kvtest::read_file("full.tim");
    kvtest::write_file("short.tim", std::vector<uint8_t>(full.begin(), full.begin() + 530));
    ASSERT_TRUE(record_results("short", 4, LIST, 3, TIMES));
    auto bytes = kvtest::read_file("short.tim");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(EXTENSION_END));
    EXPECT_TRUE(std::equal(full.begin(), full.end(), bytes.begin()));  // the same as a new file's
    EXPECT_EQ(figure("short", 4, 0).ns, 2 * TICK_NS - 500);
}

TEST_F(BlockTest, ForeignBytesAfterTheRecordsAreLeftAlone)
{
    ASSERT_TRUE(record_results("f", 4, LIST, 3));
    auto bytes = kvtest::read_file("f.tim");
    const std::vector<uint8_t> tail = {'n', 'o', 't', 'e', 's', '\n'};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    kvtest::write_file("f.tim", bytes);
    ASSERT_TRUE(record_results("f", 4, LIST, 3, TIMES));  // the times are recorded, plainly
    EXPECT_EQ(kvtest::read_file("f.tim"), bytes);
    EXPECT_EQ(figure("f", 4, 0).ns, -1);
}

}  // namespace

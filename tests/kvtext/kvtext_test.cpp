#include <gtest/gtest.h>

#include <algorithm>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "kvtext/scroll.h"
#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/modes.h"
#include "platform/machine/ticks.h"
#include "platform/machine/video.h"
#include "results/extension.h"
#include "results/kvtimer.h"
#include "results/results.h"
#include "test_support.h"

namespace {

const std::string SHORT = "Cogito, ergo sum.\r\n";
const std::string MEDIUM = "Nothing that is worth knowing can be taught.\r\n";
const std::string LONG = "Any sufficiently advanced technology is indistinguishable from magic.\r\n";

const std::string USAGE =
    "Usage:  KVTEXT [-?] [-nNLINES]\n"
    "        NLINES is the number of lines to scroll for\n"
    "        each subtest (default = 200)\n";

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The table as the program prints it when every timer read advances the
// test clock by one tick: each line length takes one tick, a subtest six,
// the whole run twenty-eight (1.53 seconds, where the figure has no unit).
const std::string TABLE =
    "                 Short    Medium      Long     Total\n"
    "              19 bytes  46 bytes  71 bytes\n"
    "\n      BIOS:     54.9ms    54.9ms    54.9ms     329ms"
    "\n       DOS:     54.9ms    54.9ms    54.9ms     329ms"
    "\n       MSC:     54.9ms    54.9ms    54.9ms     329ms"
    "\n  Windowed:     54.9ms    54.9ms    54.9ms     329ms"
    "\n\nTotal time:   1.53\n";

std::vector<ResultRecord> read_records(const std::string& path, int program)
{
    auto bytes = kvtest::read_file(path);
    std::vector<ResultRecord> out;
    for (int item = 0; item < 8; ++item) {
        size_t at = static_cast<size_t>((program * 8 + item) * 64);
        if (at + 64 <= bytes.size()) out.push_back(decode_record(&bytes[at]));
    }
    return out;
}

TEST(Kvtext, DefaultRunWritesTwoHundredOfEachLineOnEveryPathAndTheTable)
{
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:1"}};
    auto r = kvtest::run_program("kvtext", {}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Only the standard output path reaches a pipe; the others went to the
    // screen. The line feeds stay as they are on a redirected stream.
    EXPECT_EQ(r.out, repeat(SHORT, 200) + repeat(MEDIUM, 200) + repeat(LONG, 200) + std::string(25, '\n') + TABLE);
    EXPECT_EQ(r.err, "");
}

TEST(Kvtext, RecordsWithTheTestClockAndNoTableWithA)
{
    for (const char* quiet : {"-a", "-B"}) {
        kvtest::TempDir dir;
        kvtest::RunOptions opt;
        opt.cwd = dir.path();
        opt.env = {{"KVCLOCK", "step:2"}};
        auto r = kvtest::run_program("kvtext", {"-FMine.xyz", "-P1", "-n3", quiet}, opt);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, repeat(SHORT, 3) + repeat(MEDIUM, 3) + repeat(LONG, 3) + std::string(25, '\n')) << quiet;
        auto rec = read_records(dir.file("Mine.tim"), 1);
        ASSERT_EQ(rec.size(), 8u);
        const struct {
            int32_t ticks;
            const char* text;
        } want[6] = {{56, "Total: Text Scrolling"}, {12, "BIOS Scrolling"},     {12, "DOS Scrolling"},
                     {12, "MSC Scrolling"},         {12, "Windowed Scrolling"}, {-1, "KVTEXT"}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(rec[i].ticks, want[i].ticks) << i;
            EXPECT_STREQ(rec[i].text, want[i].text) << i;
        }
    }
}

// The precise-time entry of a record in the block after the 64 records.
PreciseTime entry_of(const std::vector<uint8_t>& file, int program, int item)
{
    const size_t at = 4112 + static_cast<size_t>(program * 8 + item) * 32;
    return file.size() >= at + 32 ? decode_precise(&file[at]) : PreciseTime{};
}

TEST(Kvtext, RepetitionsKeepPreciseTimesBesideTheTicks)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:2"}, {"KVREPEAT", "3"}};
    auto r = kvtest::run_program("kvtext", {"-fRep", "-P1", "-n2", "-a"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The paths run three times; the 25 line feeds come once, after them.
    const std::string pass = repeat(SHORT, 2) + repeat(MEDIUM, 2) + repeat(LONG, 2);
    EXPECT_EQ(r.out, repeat(pass, 3) + std::string(25, '\n'));

    // 29 reads of the clock a repetition: timer 0, then for each path
    // timer 1 and three pairs of timer 2 and mark. Item 0 is the whole
    // run, items 1..4 each path from its timer 1 to its last mark.
    auto bytes = kvtest::read_file(dir.file("Rep.tim"));
    auto rec = read_records(dir.file("Rep.tim"), 1);
    ASSERT_EQ(rec.size(), 8u);
    for (int item = 0; item < 5; ++item) {
        const int from = item == 0 ? 0 : 1 + 7 * (item - 1), to = item == 0 ? 28 : from + 6;
        std::vector<int64_t> ns;
        for (int rep = 0; rep < 3; ++rep)
            ns.push_back(kv::ticks_to_ns(2LL * (29 * rep + to)) - kv::ticks_to_ns(2LL * (29 * rep + from)));
        std::sort(ns.begin(), ns.end());
        const PreciseTime t = entry_of(bytes, 1, item);
        EXPECT_EQ(rec[item].ticks, item == 0 ? 56 : 12) << item;
        EXPECT_EQ(t.ticks, rec[item].ticks) << item;
        EXPECT_EQ(t.repetitions, 3u) << item;
        EXPECT_EQ(t.fastest_ns, ns[0]) << item;
        EXPECT_EQ(t.median_ns, ns[1]) << item;
    }
    EXPECT_EQ(entry_of(bytes, 1, 5).repetitions, 0u) << "the end record has no time";
}

TEST(Kvtext, NoLinesStillTimesAndRecords)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    auto r = kvtest::run_program("kvtext", {"-n0", "-fzero", "-p1"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 25), std::string(25, '\n')) << "no line was written";
    EXPECT_NE(r.out.find("Total time:"), std::string::npos);
    auto rec = read_records(dir.file("zero.tim"), 1);
    ASSERT_EQ(rec.size(), 8u);
    for (int i = 0; i < 5; ++i) EXPECT_GE(rec[i].ticks, 0) << i;
    EXPECT_EQ(rec[5].ticks, -1);
    EXPECT_STREQ(rec[5].text, "KVTEXT");
}

TEST(Kvtext, RecordsOnlyWithAFileAndAProgramNumber)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    EXPECT_EQ(kvtest::run_program("kvtext", {"-n0", "-p1", "-g"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvtext", {"-n0", "-fnone", "-a"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvtext", {"-n0", "-fnone", "-p-1", "-a"}, opt).exit_code, 0);
    EXPECT_FALSE(kvtest::file_exists(dir.file("none.tim")));
    // A results file that cannot be created: the table is still printed, and
    // the lost times are said, not passed off as success.
    auto r = kvtest::run_program("kvtext", {"-n0", "-fno/such/dir/x", "-p1"}, opt);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Total time:"), std::string::npos);
    EXPECT_EQ(r.err, "Unable to record the times in the results file 'no/such/dir/x'.\n");
}

TEST(Kvtext, OptionErrorsGiveTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-?"}, {"-x"}, {"-"}, {"n200"}, {"-n-5"}, {"-n10", "extra"},
        {"-n4294967297"}, {"-n10", "-p4294967297"},  // beyond 32 bits: not wrapped to 1
    };
    for (const auto& args : cases) {
        auto r = kvtest::run_program("kvtext", args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_EQ(r.out, USAGE) << args[0];
    }
}

// Run by hand in a terminal: everything goes to the suite's screen, and the
// table is what stays on it.
TEST(KvtextOnScreen, TheTableIsLeftOnTheScreen)
{
    kv::MachineState& m = kvtest::test_machine();
    m.clock_step = 1;
    m.clock_next.store(0);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int saved_out = dup(1);
    dup2(slave, 1);
    std::string error;
    int rc = kv::spawn_wait(kvtest::bin_dir() + "kvtext", "-n2", &error);
    dup2(saved_out, 1);
    close(saved_out);
    close(slave);
    close(master);
    ASSERT_EQ(rc, 0) << error;

    const uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(mem[(r * 80 + c) * 2]);
        rows.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    // The table's nine lines end on row 24 (1-based), the cursor below
    // them; the 25 line feeds before it cleared everything above.
    std::vector<std::string> want;
    std::string t = TABLE, line;
    for (char c : t) {
        if (c == '\n') {
            want.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
            line.clear();
        } else {
            line += c;
        }
    }
    ASSERT_EQ(want.size(), 9u);
    for (int r = 0; r < 15; ++r) EXPECT_EQ(rows[r], "") << r;
    for (int r = 0; r < 9; ++r) EXPECT_EQ(rows[15 + r], want[r]) << r;
    EXPECT_EQ(rows[24], "");
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 0);
}

// The output paths themselves, on a screen of our own.
class ScrollPaths : public testing::Test {
protected:
    void SetUp() override
    {
        kvtest::test_machine();
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        for (int i = 0; i < 4000; i += 2) mem[i] = '.';
    }
    std::string row(int r, int col = 1, int n = 80)
    {
        std::string s;
        for (int c = col; c < col + n; ++c) s += static_cast<char>(mem[((r - 1) * 80 + c - 1) * 2]);
        return s;
    }
    uint8_t* mem = nullptr;
};

TEST_F(ScrollPaths, TeletypeScrollsTheWholeScreenOncePerLine)
{
    mem[(24 * 80 + 40) * 2] = '#';  // row 25: moves up one row per line
    kv::bios_set_cursor(24, 0);
    scroll_teletype(0, 5);
    EXPECT_EQ(row(20, 41, 1), "#");
    for (int r = 21; r <= 24; ++r) EXPECT_EQ(row(r, 1, 18), "Cogito, ergo sum. ") << r;
    EXPECT_EQ(row(25, 1, 3), "   ");
    int r = -1, c = -1;
    kv::bios_get_cursor(&r, &c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 0);
}

TEST_F(ScrollPaths, OuttextScrollsTheFullScreenWindow)
{
    _settextwindow(5, 5, 6, 6);  // whatever was set before is replaced
    scroll_outtext(2, 2);
    std::string text = LONG.substr(0, 69);
    EXPECT_EQ(row(23, 1, 69), text);
    EXPECT_EQ(row(24, 1, 69), text);
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(row(22, 1, 69), std::string(69, '.')) << "two lines, two scrolls";
}

TEST_F(ScrollPaths, WindowPathCutsLinesAtTheWindowEdgeAndLeavesItsSettings)
{
    _wrapon(_GWRAPON);
    scroll_window(1, 14);
    const std::string cut = MEDIUM.substr(0, 31);
    for (int r = 10; r <= 19; ++r) EXPECT_EQ(row(r, 20, 31), cut) << r;
    EXPECT_EQ(row(20, 20, 31), std::string(31, ' '));
    for (int r = 10; r <= 20; ++r) {
        EXPECT_EQ(row(r, 19, 1), ".") << r;
        EXPECT_EQ(row(r, 51, 1), ".") << r;
    }
    EXPECT_EQ(row(9), std::string(80, '.'));
    EXPECT_EQ(row(21), std::string(80, '.'));
    EXPECT_EQ(_wrapon(_GWRAPON), _GWRAPOFF);
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 11);
    EXPECT_EQ(p.col, 1);
}

TEST(KvtextLines, LengthsCountTheLineEnds)
{
    EXPECT_EQ(std::string(test_lines[0]), SHORT);
    EXPECT_EQ(std::string(test_lines[1]), MEDIUM);
    EXPECT_EQ(std::string(test_lines[2]), LONG);
    EXPECT_EQ(SHORT.size(), 19u);
    EXPECT_EQ(MEDIUM.size(), 46u);
    EXPECT_EQ(LONG.size(), 71u);
}

}  // namespace

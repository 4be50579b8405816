/*
 * Runs kvwindow as a separate program and checks three things: on this process's own screen, with
 * a pseudo-terminal as standard output, the screen afterwards must equal the one before except for
 * the added time line; with a results file and a stepped test clock (KVCLOCK), the records and
 * precise-time entries must match figures derived from the step; and every bad option must print
 * the usage text and exit with 1. The on-screen tests share the machine state, video memory and
 * cursor with the child, so the clock and cursor are set before each spawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "machine_fixture.h"
#include "platform/machine/child.h"
#include "platform/machine/ticks.h"
#include "platform/machine/video.h"
#include "results/extension.h"
#include "results/results.h"
#include "test_support.h"

namespace {

// Compared whole against standard output, so any change to the program's wording must be made here
// too.
const std::string USAGE =
    "Usage:  KVWINDOW [-?] [-nNLINES]\n"
    "This program opens seven windows in succession using\n"
    "direct video writes to do its work.  In each window, it\n"
    "uses the MSC _outtext() function to write NLINES lines\n"
    "text to the screen.  It then closes all the windows one\n"
    "by one, writing NLINES of text again before closing.\n"
    "NLINES defaults to 50.\n";

// The precise-time entry of a record in the block after the 64 records.
PreciseTime entry_of(const std::vector<uint8_t>& file, int program, int item)
{
    // The 64 records take 4096 bytes and the entries start at 4112, 32 bytes each, indexed like
    // the records: program 2, item 0 is at 4112 + 16 × 32 = 4624.
    const size_t at = 4112 + static_cast<size_t>(program * 8 + item) * 32;
    // A file too short to hold the entry gives a default PreciseTime instead of a read past its
    // end.
    return file.size() >= at + 32 ? decode_precise(&file[at]) : PreciseTime{};
}

// Runs kvwindow as a child of this process on this process's screen, with
// its standard output on a terminal so that the time line goes through the
// teletype onto the screen, as in a real session.
int run_on_screen(const std::string& args, std::string* error)
{
    int master = -1, slave = -1;
    // Returns -100 before anything is redirected, so the caller's check for 0 fails.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -100;
    // Descriptor 1 is saved and then pointed at the terminal's slave end, so the spawned child
    // inherits a terminal as its standard output.
    int saved_out = dup(1);
    dup2(slave, 1);
    int rc = kv::spawn_wait(kvtest::bin_dir() + "kvwindow", args, error);
    // The real standard output is restored before the terminal's two ends are closed, so the
    // test's own later output does not go to the terminal.
    dup2(saved_out, 1);
    close(saved_out);
    close(slave);
    close(master);
    return rc;
}

// The arguments, and the repetitions (KVREPEAT) when not empty: each
// repetition leaves the screen and the cursor as it found them.
class KvwindowOnScreen : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(KvwindowOnScreen, TheScreenAfterTheRunIsTheOneBeforePlusTheTimeLine)
{
    kv::MachineState& m = kvtest::test_machine();
    m.clock_step = 3;  // a test clock for this machine: two reads, 3 ticks apart
    m.clock_next.store(0);
    uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    // Each of the 2000 cells (80 × 25, one character byte and one attribute byte) gets a letter
    // cycling a..z and an attribute of the cell index modulo 251, so any cell the program leaves
    // changed differs from the copy.
    for (int i = 0; i < 4000; i += 2) {
        mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    // The expected screen is the one before, with only the character bytes of the time line
    // written at row 10, column 5 (0-based); their attribute bytes stay as they were.
    std::vector<uint8_t> expected(mem, mem + 4000);
    const std::string line = "Window/scrolling test took  164ms.";  // 3 ticks
    for (size_t k = 0; k < line.size(); ++k) expected[(10 * 80 + 5 + k) * 2] = static_cast<uint8_t>(line[k]);
    // The time line must appear here; after its line feed the cursor is expected at row 11, column
    // 0.
    kv::bios_set_cursor(10, 5);

    std::string error;
    // KVREPEAT is set only for a non-empty second parameter, and it is removed right after the run
    // so it cannot reach later tests in this process.
    if (*GetParam().second != '\0') setenv("KVREPEAT", GetParam().second, 1);
    const int rc = run_on_screen(GetParam().first, &error);
    unsetenv("KVREPEAT");
    ASSERT_EQ(rc, 0) << error;
    // All 4000 bytes are compared, attributes included.
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), expected);
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 0) << "the cursor came back to where it was, then the line was printed there";
}

// The arguments go to spawn_wait as one string, so "-N1 -a -b" is three options; the last case
// runs 14 lines three times.
INSTANTIATE_TEST_SUITE_P(Lines, KvwindowOnScreen,
                         testing::Values(std::pair{"", ""}, std::pair{"-n0", ""}, std::pair{"-n14", ""},
                                         std::pair{"-N1 -a -b", ""}, std::pair{"-n14", "3"}));

TEST(Kvwindow, RecordsWithTheTestClock)
{
    // Two reads of the clock a repetition: the start and the mark. Below a
    // second the figure carries its unit and the sentence ends with it.
    const struct {
        int step;
        const char* repeat;
        const char* line;
    } cases[] = {
        {5, "", "Window/scrolling test took  274ms.\n"},
        {20, "", "Window/scrolling test took   1.09 seconds.\n"},
        {5, "3", "Window/scrolling test took  274ms.\n"},
    };
    // Each case uses its own temporary folder, so one case's results file cannot reach another.
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        kvtest::RunOptions opt;
        opt.cwd = dir.path();
        opt.env = {{"KVCLOCK", "step:" + std::to_string(c.step)}, {"KVREPEAT", c.repeat}};
        // The file read back is Res.tim, not the Res.Tim given with -F.
        auto r = kvtest::run_program("kvwindow", {"-FRes.Tim", "-P2", "-B"}, opt);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.line);
        auto bytes = kvtest::read_file(dir.file("Res.tim"));
        // 6160 = 4112 + 64 × 32: the records plus a full block of precise-time entries.
        ASSERT_EQ(bytes.size(), 6160u);
        // Program 2 has records 16 and 17, at 1024 and 1088: the total first, then the end record.
        ResultRecord total = decode_record(&bytes[(2 * 8 + 0) * 64]);
        ResultRecord end = decode_record(&bytes[(2 * 8 + 1) * 64]);
        // Two clock reads one step apart give exactly the step as the tick count.
        EXPECT_EQ(total.ticks, c.step);
        EXPECT_STREQ(total.text, "Total: Window/Scrolling");
        EXPECT_EQ(end.ticks, -1);
        EXPECT_STREQ(end.text, "KVWINDOW");

        // An empty KVREPEAT counts as one repetition.
        const int reps = c.repeat[0] == '\0' ? 1 : std::atoi(c.repeat);
        int64_t fastest = INT64_MAX;
        // Repetition rep reads the clock at step × 2rep and step × (2rep + 1); with step 5 and
        // three repetitions the tick pairs are (0,5), (10,15), (20,25), each converted to
        // nanoseconds before subtracting.
        for (int rep = 0; rep < reps; ++rep)
            fastest = std::min(fastest, kv::ticks_to_ns(c.step * (2LL * rep + 1)) - kv::ticks_to_ns(c.step * 2LL * rep));
        const PreciseTime t = entry_of(bytes, 2, 0);
        EXPECT_EQ(t.ticks, c.step);
        EXPECT_EQ(t.repetitions, static_cast<uint32_t>(reps));
        EXPECT_EQ(t.fastest_ns, fastest);
        // Every repetition covers the same number of ticks, so the median may differ from the
        // fastest only by the rounding of that conversion, allowed here up to one nanosecond.
        EXPECT_GE(t.median_ns, fastest);
        EXPECT_LE(t.median_ns, fastest + 1);
        // The end record's entry has no repetitions.
        EXPECT_EQ(entry_of(bytes, 2, 1).repetitions, 0u);
    }
}

TEST(Kvwindow, RecordsOnlyWithAFileAndAProgramNumber)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    // With -f alone, or with a negative program number, nothing is recorded, and the run still
    // succeeds.
    EXPECT_EQ(kvtest::run_program("kvwindow", {"-n0", "-fres"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvwindow", {"-n0", "-fres", "-p-1"}, opt).exit_code, 0);
    EXPECT_FALSE(kvtest::file_exists(dir.file("res.tim")));
    auto r = kvtest::run_program("kvwindow", {"-n0", "-p2"}, opt);
    EXPECT_EQ(r.exit_code, 0);
    // rfind from position 0 checks only that the output starts with the time sentence.
    EXPECT_EQ(r.out.rfind("Window/scrolling test took ", 0), 0u);
}

TEST(Kvwindow, OptionErrorsGiveTheUsage)
{
    // 4294967301 is 2^32 + 5, so the count must be rejected and not wrapped to 5.
    const std::vector<std::vector<std::string>> cases = {{"-?"}, {"-g"}, {"-"}, {"n5"}, {"-n-1"}, {"-n4294967301"}};
    for (const auto& args : cases) {
        auto r = kvtest::run_program("kvwindow", args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_EQ(r.out, USAGE) << args[0];
    }
}

}  // namespace

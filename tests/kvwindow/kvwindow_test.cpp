#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "machine_fixture.h"
#include "platform/child.h"
#include "platform/video.h"
#include "results/kvtimer.h"
#include "results/results.h"
#include "test_support.h"

namespace {

const std::string USAGE =
    "Usage:  KVWINDOW [-?] [-nNLINES]\n"
    "This program opens seven windows in succession using\n"
    "direct video writes to do its work.  In each window, it\n"
    "uses the MSC _outtext() function to write NLINES lines\n"
    "text to the screen.  It then closes all the windows one\n"
    "by one, writing NLINES of text again before closing.\n"
    "NLINES defaults to 50.\n";

std::string time_line(int ticks) { return std::string("Window/scrolling test took ") + format_seconds(ticks) + " seconds."; }

// Runs kvwindow as a child of this process on this process's screen, with
// its standard output on a terminal so that the time line goes through the
// teletype onto the screen, as in a real session.
int run_on_screen(const std::string& args, std::string* error)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -100;
    int saved_out = dup(1);
    dup2(slave, 1);
    int rc = kv::spawn_wait(kvtest::bin_dir() + "kvwindow", args, error);
    dup2(saved_out, 1);
    close(saved_out);
    close(slave);
    close(master);
    return rc;
}

class KvwindowOnScreen : public testing::TestWithParam<const char*> {};

TEST_P(KvwindowOnScreen, TheScreenAfterTheRunIsTheOneBeforePlusTheTimeLine)
{
    kv::MachineState& m = kvtest::test_machine();
    m.clock_step = 3;  // a test clock for this machine: two reads, 3 ticks apart
    m.clock_next.store(0);
    uint8_t* mem = kv::video_memory(0xB800);
    for (int i = 0; i < 4000; i += 2) {
        mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    std::vector<uint8_t> expected(mem, mem + 4000);
    const std::string line = time_line(3);
    for (size_t k = 0; k < line.size(); ++k) expected[(10 * 80 + 5 + k) * 2] = static_cast<uint8_t>(line[k]);
    kv::bios_set_cursor(10, 5);

    std::string error;
    ASSERT_EQ(run_on_screen(GetParam(), &error), 0) << error;
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), expected);
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 0) << "the cursor came back to where it was, then the line was printed there";
}

INSTANTIATE_TEST_SUITE_P(Lines, KvwindowOnScreen, testing::Values("", "-n0", "-n14", "-N1 -a -b"));

TEST(Kvwindow, RecordsWithTheTestClock)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:5"}};
    auto r = kvtest::run_program("kvwindow", {"-FRes.Tim", "-P2", "-B"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, time_line(5) + "\n");
    auto bytes = kvtest::read_file(dir.file("Res.tim"));
    ASSERT_EQ(bytes.size(), 4096u);
    ResultRecord total = decode_record(&bytes[(2 * 8 + 0) * 64]);
    ResultRecord end = decode_record(&bytes[(2 * 8 + 1) * 64]);
    EXPECT_EQ(total.ticks, 5);
    EXPECT_STREQ(total.text, "Total: Window/Scrolling");
    EXPECT_EQ(end.ticks, -1);
    EXPECT_STREQ(end.text, "KVWINDOW");
}

TEST(Kvwindow, RecordsOnlyWithAFileAndAProgramNumber)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    EXPECT_EQ(kvtest::run_program("kvwindow", {"-n0", "-fres"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvwindow", {"-n0", "-fres", "-p-1"}, opt).exit_code, 0);
    EXPECT_FALSE(kvtest::file_exists(dir.file("res.tim")));
    auto r = kvtest::run_program("kvwindow", {"-n0", "-p2"}, opt);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Window/scrolling test took ", 0), 0u);
}

TEST(Kvwindow, OptionErrorsGiveTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {{"-?"}, {"-g"}, {"-"}, {"n5"}, {"-n-1"}};
    for (const auto& args : cases) {
        auto r = kvtest::run_program("kvwindow", args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_EQ(r.out, USAGE) << args[0];
    }
}

}  // namespace

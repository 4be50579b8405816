/*
 * Checks where the helper's "print" output goes: when its standard output and error are a terminal
 * they are drawn on the shared text screen through the teletype, and when they are redirected the
 * bytes arrive unchanged.
 */
#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "test_support.h"

namespace {

// Characters only: each cell is 2 bytes (character, then attribute) and each row 80 cells.
std::string row_text(const uint8_t* mem, int row, int col, int n)
{
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(mem[(row * 80 + c) * 2]);
    return s;
}

// Runs the helper with its standard output and error on a terminal, as
// when the suite runs in one.
int run_on_terminal(const std::string& args)
{
    // -100 when no pseudo-terminal can be opened, a value apart from the exit codes and
    // spawn_wait's -1.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -100;
    // Descriptors 1 and 2 are pointed at the terminal only while the child runs, then restored
    // before the terminal is closed.
    int saved_out = dup(1), saved_err = dup(2);
    dup2(slave, 1);
    dup2(slave, 2);
    std::string error;
    int rc = kv::spawn_wait(kvtest::bin_dir() + "core_helper", args, &error);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(slave);
    close(master);
    return rc;
}

TEST(Console, TerminalOutputOfAnAttachedProgramGoesThroughTheTeletype)
{
    kvtest::test_machine();
    ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);  // an earlier case may have left a graphics mode
    uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    kv::bios_set_cursor(2, 0);
    ASSERT_EQ(run_on_terminal("print"), 0);
    EXPECT_EQ(row_text(mem, 2, 0, 10), "Hello   X ");  // the tab reaches column 8
    EXPECT_EQ(row_text(mem, 3, 0, 9), "line two ");
    // The error output is drawn too, on the row after the two lines of standard output.
    EXPECT_EQ(row_text(mem, 4, 0, 5), "oops ");
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 0) << "a line feed goes out as carriage return and line feed";
}

TEST(Console, RedirectedOutputStaysByteForByte)
{
    kvtest::RunResult r = kvtest::run_program("core_helper", {"print"});
    EXPECT_EQ(r.exit_code, 0);
    // No carriage returns added and the tab kept as a tab.
    EXPECT_EQ(r.out, "Hello\tX\nline two\n");
    EXPECT_EQ(r.err, "oops\n");
}

}  // namespace

/*
 * Runs core_helper as a child through kv::spawn_wait and checks what comes back: exit codes,
 * arguments split at blanks, -1 with an error text on failure, the order of folders searched for a
 * program, and that the child reads the parent's keyboard queue and draws on the parent's screen.
 * The cases that depend on where programs are looked for call start_here first, so the test
 * binary's folder counts as the program's folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"
#include "test_support.h"

namespace {

// The helper is built beside the test binary, so its full path comes from that folder.
const std::string helper = kvtest::bin_dir() + "core_helper";

// A shell script exiting with the given code and made executable, so that a rival program of a
// chosen name can be planted in any folder and recognised by its exit code.
void write_script(const std::string& path, int code)
{
    std::string body = "#!/bin/sh\nexit " + std::to_string(code) + "\n";
    kvtest::write_file(path, {body.begin(), body.end()});
    chmod(path.c_str(), 0755);
}

// Makes the test binary's folder (where the programs are built) the
// running program's folder, as program_start does in a real program.
void start_here()
{
    static char name[] = "core_platform_test";
    // argv ends with a null pointer, as a real main's does.
    static char* argv[] = {name, nullptr};
    kv::program_start(1, argv);
}

TEST(Child, ExitCodeAndArgumentsSplitAtBlanks)
{
    kvtest::TempDir dir;
    std::string error;
    // The helper writes the count of the arguments after the file name, then each one after a '|':
    // 3 here shows that runs of spaces, a tab and the trailing blank give no empty arguments.
    EXPECT_EQ(kv::spawn_wait(helper, "args " + dir.file("a.txt") + "  one   two\tthree ", &error), 0);
    EXPECT_EQ(kvtest::read_text(dir.file("a.txt")), "3|one|two|three");
    EXPECT_EQ(kv::spawn_wait(helper, "exit 7", &error), 7);
    // With no arguments the helper matches no command and returns 99.
    EXPECT_EQ(kv::spawn_wait(helper, "", &error), 99);
}

TEST(Child, FailuresGiveMinusOneWithTheErrorText)
{
    start_here();
    struct Case {
        const char* program;
        const char* args;
        const char* text;
    } cases[] = {
        {"no_such_program_here", "", "No such file or directory"},
        {"/nowhere/at/all", "", "No such file or directory"},
        {"", "", "No such file or directory"},
        {helper.c_str(), "kill", "Ended by signal 15 (Terminated)"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The helper's "kill" raises SIGTERM, so a child ended by a signal also gives -1, with the
        // signal's number and name as the text instead of an exit code.
        EXPECT_EQ(kv::spawn_wait(c.program, c.args, &error), -1) << c.program;
        EXPECT_EQ(error, c.text) << c.program;
    }
}

TEST(Child, SearchBesideTheProgramThenCurrentFolderThenPath)
{
    start_here();
    kvtest::TempDir cwd, path_dir;
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", path_dir.path().c_str(), 1);
    write_script(cwd.file("core_helper"), 42);  // loses to the one beside the program
    write_script(cwd.file("localprog"), 6);
    write_script(path_dir.file("localprog"), 9);  // loses to the current folder
    write_script(path_dir.file("pathprog"), 8);

    std::string error;
    // 5 rather than 42: the helper beside the program wins over the script of the same name in the
    // current folder.
    EXPECT_EQ(kv::spawn_wait("core_helper", "exit 5", &error), 5);
    EXPECT_EQ(kv::spawn_wait("CORE_HELPER.EXE", "exit 5", &error), 5) << "names as the suite writes them";
    EXPECT_EQ(kv::spawn_wait("localprog", "", &error), 6);
    EXPECT_EQ(kv::spawn_wait("pathprog", "", &error), 8);

    // The original PATH and folder are put back so that later cases search as before.
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_EQ(chdir(old_cwd), 0);
}

TEST(Child, TheChildWorksOnTheParentsMachine)
{
    kv::MachineState& m = kvtest::test_machine();
    ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);  // an earlier case may have left a graphics mode
    while (kv::kb_hit()) kv::kb_getch();
    kvtest::TempDir dir;
    uint8_t keys[] = {'a', 0, 72};
    // 'a' goes in as one byte and the pair 0, 72 as one two-byte key; the child reads three with
    // kb_getch, and an empty queue afterwards shows it took them from the parent's queue.
    ASSERT_TRUE(kv::kb_put(m, keys, 1));
    ASSERT_TRUE(kv::kb_put(m, keys + 1, 2));
    std::string error;
    ASSERT_EQ(kv::spawn_wait(helper, "keys 3 " + dir.file("k.txt"), &error), 0) << error;
    EXPECT_EQ(kvtest::read_text(dir.file("k.txt")), "97 0 72 ");
    EXPECT_FALSE(kv::kb_hit());

    // The child fills every cell with 'C' on attribute 0x4E, puts the cursor on row 24 and writes
    // "child\n" by teletype: the line feed on the last row scrolls the screen up, so its text
    // lands on row 23 (160 bytes per row), the cursor stays at column 5 because a line feed alone
    // does not return it, and mem[0] still shows 'C', scrolled up from row 1.
    ASSERT_EQ(kv::spawn_wait(helper, "draw", &error), 0) << error;
    const uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    EXPECT_EQ(mem[0], 'C');
    EXPECT_EQ(mem[1], 0x4E);
    EXPECT_EQ(mem[23 * 160], 'c') << "the child's teletype output scrolled up one row";
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 5);
}

}  // namespace

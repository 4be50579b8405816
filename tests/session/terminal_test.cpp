// The suite in a real terminal (tmux): a short session from a shell, and
// the controller ended by a signal from outside. Afterwards the shell's
// screen and terminal settings are as they were and the shell answers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "results/extension.h"
#include "session_fixture.h"
#include "test_support.h"

namespace {

// The program the shell runs in the foreground.
pid_t foreground_child(pid_t shell)
{
    std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

// A shell in an 80 x 25 pane, in a scratch folder, its screen cleared.
class TerminalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
        tmux_.run("new-session -d -s kvs -x 80 -y 25 -c '" + dir_.path() + "' 'env -i PATH=/usr/bin:/bin HOME=" +
                  dir_.path() + " TERM=tmux-256color PS1=\"$ \" bash --norc --noprofile'");
        ASSERT_TRUE(tmux_.wait_for("$"));
        tmux_.line("stty -g > before.stty; clear");
        ASSERT_TRUE(tmux_.wait_for("stty", false));
    }

    // Starts kvbench and waits for its menu, past the title.
    void start_suite(const std::string& display = "terminal")
    {
        tmux_.line("KVCLOCK=step:1 KVDISPLAY=" + display + " KVPIXELS=symbols " + kvtest::bin_dir() + "kvbench");
        ASSERT_TRUE(wait_child());
        for (int i = 0; i < 50 && tmux_.screen().find("Benchmark Main Menu") == std::string::npos; ++i) {
            tmux_.keys("Enter");  // the title waits for a key
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(tmux_.wait_for("Benchmark Main Menu")) << tmux_.screen();
    }

    bool wait_child()
    {
        for (int i = 0; i < 100; ++i) {
            if (foreground_child(tmux_.pane_pid()) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The shell is back and answers with the terminal settings it had; after
    // a session that closed its screen, the shell's screen holds only what
    // was typed at it (a program that was ended leaves its text rows below
    // the prompt, as the suite does by design).
    void expect_shell_as_before(const std::string& command_shown, bool clean)
    {
        for (int i = 0; i < 100 && foreground_child(tmux_.pane_pid()) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(foreground_child(tmux_.pane_pid()), 0) << tmux_.screen();
        tmux_.line("stty -g > after.stty; echo al''ive");
        ASSERT_TRUE(tmux_.wait_for("alive\n$")) << tmux_.screen();
        std::string screen = tmux_.screen();
        EXPECT_EQ(kvtest::read_text(dir_.file("after.stty")), kvtest::read_text(dir_.file("before.stty")));
        if (!clean) return;
        std::string expected = "$ " + command_shown;
        EXPECT_EQ(screen.substr(0, expected.size()), expected) << screen;
        EXPECT_EQ(screen.find("Benchmark"), std::string::npos) << screen;
    }

    kvtest::TempDir dir_;
    kvtest::Tmux tmux_{"kvs"};
};

TEST_F(TerminalSession, SortItsTableTheAnalyzerAndBack)
{
    start_suite();
    // From "Run all" up to the sort test; its table follows it.
    tmux_.keys("Up Up Up Enter");
    ASSERT_TRUE(tmux_.wait_for("% of Ref")) << tmux_.screen();
    EXPECT_TRUE(tmux_.wait_for("Data Sort")) << tmux_.screen();
    tmux_.keys("Enter");
    ASSERT_TRUE(tmux_.wait_for("CPU Speed -- Sort test")) << tmux_.screen();
    // Down to "Display and compare results": the analyzer's menu, its text
    // comparison, then out of both.
    tmux_.keys("Down Down Down Down Enter");
    ASSERT_TRUE(tmux_.wait_for("Display and compare IBMAT339.TIM and CURRENT.TIM")) << tmux_.screen();
    tmux_.keys("Up Enter");
    ASSERT_TRUE(tmux_.wait_for("Total: CPU/Sort")) << tmux_.screen();
    tmux_.keys("Escape");
    ASSERT_TRUE(tmux_.wait_for("Return to main menu")) << tmux_.screen();
    tmux_.keys("Escape");
    ASSERT_TRUE(tmux_.wait_for("Return to main menu", false)) << tmux_.screen();
    tmux_.keys("Escape");
    expect_shell_as_before("KVCLOCK=step:1", true);
}

// The keys that would start the sort test, typed while the pane is too
// small for the menu, start nothing: once the menu shows again it waits.
TEST_F(TerminalSession, KeysTypedBehindTheTooSmallNoticeStartNothing)
{
    start_suite();
    tmux_.run("resize-window -t kvs -x 70 -y 20");
    ASSERT_TRUE(tmux_.wait_for("at least 80 x 25")) << tmux_.screen();
    tmux_.keys("Up Up Up Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tmux_.run("resize-window -t kvs -x 80 -y 25");
    ASSERT_TRUE(tmux_.wait_for("Benchmark Main Menu")) << tmux_.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(tmux_.wait_for_any({"% of Ref", "Data Sort", "at least"}, 5), "") << tmux_.screen();
    EXPECT_NE(tmux_.screen().find("Benchmark Main Menu"), std::string::npos) << tmux_.screen();
    EXPECT_FALSE(kvtest::file_exists(dir_.file("CURRENT.tim")));
    tmux_.keys("Escape");
    expect_shell_as_before("KVCLOCK=step:1", true);
}

// The window asked for where there is no display (the shell has no
// DISPLAY): one line says so, and the suite runs in the terminal instead of
// leaving it blank.
TEST_F(TerminalSession, TheWindowWithoutADisplayGivesTheTerminal)
{
    start_suite("window");
    tmux_.keys("Escape");
    expect_shell_as_before("KVCLOCK=step:1", false);
    const std::string screen = tmux_.screen();
    EXPECT_NE(screen.find("The window cannot be opened (no display:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("using the terminal display."), std::string::npos) << screen;
    EXPECT_EQ(screen.find("XDG_RUNTIME_DIR"), std::string::npos) << screen;
}

TEST_F(TerminalSession, TheWholeSessionTypedAhead)
{
    // The headless session's keys, typed ahead into the terminal once the
    // suite has its screen (before that the shell's terminal would echo them).
    tmux_.line("KVCLOCK=step:1 KVDISPLAY=terminal KVPIXELS=symbols PRINTER=report.txt " + kvtest::bin_dir() +
               "kvbench");
    ASSERT_TRUE(wait_child());
    ASSERT_TRUE(tmux_.wait_for("$ KVCLOCK", false)) << tmux_.screen();
    std::string keys_file = dir_.file("keys.bin");
    std::string keys = sessiontest::session_keys();
    kvtest::write_file(keys_file, std::vector<uint8_t>(keys.begin(), keys.end()));
    tmux_.run("load-buffer " + keys_file);
    tmux_.run("paste-buffer -t kvs");
    expect_shell_as_before("KVCLOCK=step:1", true);

    // What the session left: the results under the new name with every
    // benchmark's end record and the description, and the printed report.
    auto results = kvtest::read_file(dir_.file("MODEL80.tim"));
    ASSERT_EQ(results.size(), static_cast<size_t>(EXTENSION_END));  // the records and the precise times
    EXPECT_EQ(sessiontest::record(results, 0, 0).text, "     System:Fast box");
    const char* ends[] = {"KVTEXT", "KVWINDOW", nullptr, "KVSORT", "KVFLOAT", "KVDISK"};
    const int end_items[] = {5, 1, 0, 3, 4, 6};
    for (int p = 1; p <= 6; ++p) {
        if (ends[p - 1] == nullptr) continue;  // kvgraph's end record is refused as item 8
        EXPECT_EQ(sessiontest::record(results, p, end_items[p - 1]).text, ends[p - 1]) << p;
    }
    std::string report = kvtest::read_text(dir_.file("report.txt"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\f');
}

class KilledController : public TerminalSession, public ::testing::WithParamInterface<int> {};

TEST_P(KilledController, LeavesTheTerminalAsItWas)
{
    start_suite();
    pid_t suite = foreground_child(tmux_.pane_pid());
    ASSERT_GT(suite, 0);
    ASSERT_EQ(kill(suite, GetParam()), 0);
    expect_shell_as_before("KVCLOCK=step:1", false);
    // Out of the suite's screen: the shell's own lines are on the screen.
    EXPECT_NE(tmux_.screen().find("$ stty -g > after.stty; echo alive\nalive\n$"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Session, KilledController, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace

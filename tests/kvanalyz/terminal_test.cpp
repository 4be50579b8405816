// The analyzer in a real terminal (tmux): the keys arrive one by one, so
// the description preview follows the selection bar, and the chart comes
// and goes with the menu screen restored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "analyz_fixture.h"

namespace {

class Tmux {
public:
    Tmux() : socket_("kvanalyz_test_" + std::to_string(getpid())) {}
    ~Tmux() { run("kill-server"); }
    std::string run(const std::string& args) const
    {
        std::string out;
        if (FILE* p = popen(("tmux -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    std::string screen() const { return run("capture-pane -p -t anz"); }
    bool wait_for(const std::string& text, bool present = true) const
    {
        for (int i = 0; i < 100; ++i) {
            if ((screen().find(text) != std::string::npos) == present) return true;
            usleep(100 * 1000);
        }
        return false;
    }
    void keys(const std::string& k) const { run("send-keys -t anz " + k); }

private:
    std::string socket_;
};

TEST(KvanalyzTerminal, PreviewChartAndBack)
{
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const std::string program = kvtest::bin_dir() + "kvanalyz";
    kvtest::TempDir dir;
    anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
    anztest::current_machine().save(dir.file("CURRENT.tim"));
    Tmux tmux;
    const std::string shell = "cd '" + dir.path() + "' && TERM=xterm-256color KVDISPLAY=terminal KVGRAPH=16 '" +
                              program + "' -FCURRENT -SIBMAT339.TIM -B; echo $? > done; sleep 60";
    tmux.run("new-session -d -s anz -x 80 -y 25 \"" + shell + "\"");
    ASSERT_TRUE(tmux.wait_for("Display and compare IBMAT339.TIM and CURRENT")) << tmux.screen();

    // The machine list; Down moves to IBMAT339.TIM and its description shows.
    tmux.keys("Up Up Up Up Up Enter");
    ASSERT_TRUE(tmux.wait_for("CURRENT.TIM")) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("        CPU: current cpu")) << tmux.screen();
    tmux.keys("Down");
    EXPECT_TRUE(tmux.wait_for("System: Reference box")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Return to main menu")) << tmux.screen();

    // The chart, and any key brings the menu back.
    tmux.keys("Down Down Down Down Down Enter");
    ASSERT_TRUE(tmux.wait_for("Return to main menu", false)) << tmux.screen();
    tmux.keys("x");
    ASSERT_TRUE(tmux.wait_for("Graphical comparison of major features")) << tmux.screen();
    tmux.keys("Escape");
    for (int i = 0; i < 100 && !kvtest::file_exists(dir.file("done")); ++i) usleep(100 * 1000);
    EXPECT_EQ(kvtest::read_text(dir.file("done")), "0\n");
    EXPECT_EQ(tmux.screen().find("Display and compare"), std::string::npos) << "the screen is restored";
}

}  // namespace

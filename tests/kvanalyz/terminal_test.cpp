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

TEST(KvanalyzTerminal, PreviewChartAndBack)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = kvtest::bin_dir() + "kvanalyz";
    kvtest::TempDir dir;
    anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
    anztest::current_machine().save(dir.file("CURRENT.tim"));
    kvtest::Tmux tmux("anz");
    const std::string shell = "cd '" + dir.path() + "' && TERM=xterm-256color KVDISPLAY=terminal KVGRAPH=16 '" +
                              program + "' -FCURRENT -SIBMAT339.TIM -B; echo $? > done; sleep 60";
    tmux.start(shell);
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

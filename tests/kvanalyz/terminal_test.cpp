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

// The chart in a terminal without pixel graphics: the bars are block
// symbols, and every word of the chart is there as characters, on a
// terminal with as many rows as the mode has text rows and on one with
// fewer, where the rows of text keep their order on rows of their own.
TEST(KvanalyzTerminal, ChartWordsReadableAsText)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = kvtest::bin_dir() + "kvanalyz";
    for (int rows : {25, 30}) {
        SCOPED_TRACE(rows);
        kvtest::TempDir dir;
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        anztest::current_machine().save(dir.file("CURRENT.tim"));
        kvtest::Tmux tmux("anzchart");
        const std::string shell = "cd '" + dir.path() +
                                  "' && TERM=xterm-256color KVDISPLAY=terminal KVPIXELS=symbols KVGRAPH=18 '" +
                                  program + "' -FCURRENT -SIBMAT339.TIM -B; sleep 60";
        ASSERT_TRUE(tmux.start(shell, 80, rows));
        ASSERT_TRUE(tmux.wait_for("Display and compare IBMAT339.TIM and CURRENT")) << tmux.screen();
        tmux.keys("Up Up Up Up Up Enter");
        ASSERT_TRUE(tmux.wait_for("CURRENT.TIM")) << tmux.screen();
        tmux.keys("Escape");
        ASSERT_TRUE(tmux.wait_for("Return to main menu")) << tmux.screen();
        tmux.keys("Down Down Down Down Down Enter");
        // The legend's last words are the chart's last text.
        ASSERT_TRUE(tmux.wait_for("6) Disk Performance                      20.00     10.00      200%"))
            << tmux.screen();
        const std::string screen = tmux.screen();
        for (const char* text : {"IBMAT339.TIM", "CURRENT", "Veltrane System Benchmarks",
                                 "1) Text Scrolling                        20.00     10.00      200%",
                                 "2) Window/Scrolling                       5.49      2.74      200%",
                                 "3) Graphics (640x480,16 col)             27.47     13.73      200%",
                                 "4) CPU/Sort                               2.74      1.37      200%",
                                 "5) Floating Point                        10.98      5.49      200%",
                                 "6) Disk Performance                      20.00     10.00      200%", "Press ESC"})
            EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
        // The legend's rows in order, each on a row of its own.
        size_t at = 0;
        for (const char* number : {"\n1) ", "\n2) ", "\n3) ", "\n4) ", "\n5) ", "\n6) "}) {
            size_t line = screen.find('\n', at);
            at = line == std::string::npos ? line : screen.find(std::string(number).substr(1), line);
            ASSERT_NE(at, std::string::npos) << number << " in\n" << screen;
        }
        tmux.keys("x");
        EXPECT_TRUE(tmux.wait_for("Graphical comparison of major features")) << tmux.screen();
        tmux.keys("Escape");
    }
}

}  // namespace

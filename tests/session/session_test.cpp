// A whole session headless, as a user would go through it in an empty
// folder: the title, each benchmark by itself with its table, all of them
// together, the analyzer's views, the printed report, the description, a
// new name for the results, the help, and the way out. The test clock makes
// every time known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_pixels.h"
#include "results/extension.h"
#include "session_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;

const std::vector<std::string> MENU_ITEMS = {
    "Text Scrolling -- DOS/BIOS/C", "Text Windows -- direct video access", "Graphics Video -- lines, fills, graphs",
    "CPU Speed -- Sort test",       "Floating Point -- FFT",                "Disk Speed -- Database test",
    "Run all above tests",          "Display and compare results",          "Describe this machine",
    "Save data file",               "Return to DOS",                        "About these benchmarks",
};


// The same session headless and in the window back end under Xvfb (where
// the window takes the piped keys as well).
class WholeSession : public testing::TestWithParam<std::string> {};

TEST_P(WholeSession, FromTheTitleToReturnToDos)
{
    const bool window = GetParam() == "window";
    if (window && std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    kvtest::TempDir dir;
    const std::string work = dir.file("work"), snap = dir.file("snap");
    fs::create_directories(work);
    fs::create_directories(snap);

    kvtest::RunOptions o;
    o.cwd = work;
    o.input = session_keys();
    o.env = {{"KVCLOCK", "step:1"}, {"KVSNAP", snap}, {"PRINTER", "report.txt"}, {"KVADAPTER", "vga"},
             {"KVGRAPH", kvtest::UNSET}, {"KVDISK", kvtest::UNSET}};
    o.timeout_seconds = 120;
    o.env.emplace_back("KVDISPLAY", GetParam());
    // The system's X and D-Bus libraries keep blocks to the end that a leak
    // check counts; the suite's own leaks are checked in the headless run.
    if (window) o.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    auto r = window ? kvtest::run_program("/usr/bin/xvfb-run", {"-a", kvtest::bin_dir() + "kvbench"}, o)
                    : kvtest::run_program("kvbench", {}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // What the session leaves in the folder: the renamed results, XREF.TXT
    // and the report; the reference is read beside the programs, and there
    // are no work files of the disk test and no results under the old name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MODEL80.tim", "XREF.TXT", "report.txt"}));
    EXPECT_EQ(kvtest::read_text(work + "/XREF.TXT"), "IBMAT339.TIM\n");

    // The records of all six programs, end records where the list is short,
    // and the description typed.
    const auto results = kvtest::read_file(work + "/MODEL80.tim");
    ASSERT_EQ(results.size(), static_cast<size_t>(EXTENSION_END));  // the records and the precise times
    const std::vector<std::string> totals = {"Total: Text Scrolling", "Total: Window/Scrolling", "Total: Graphics",
                                             "Total: CPU/Sort",       "Total: Floating Point",  "Total: Disk Performance"};
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        Record total = record(results, p, 0);
        EXPECT_EQ(total.text.rfind(totals[static_cast<size_t>(p - 1)], 0), 0u) << total.text;
        EXPECT_GT(total.ticks, 0);
        for (int i = 1; i < 8; ++i) {
            Record item = record(results, p, i);
            if (item.ticks == -1) break;  // the end record
            EXPECT_GT(item.ticks, 0) << item.text;
        }
    }
    // Each phase of the sort is one read of the test clock after the other.
    EXPECT_EQ(record(results, 4, 1).ticks, 1);
    EXPECT_EQ(record(results, 4, 2).ticks, 1);
    EXPECT_EQ(record(results, 4, 3).text, "KVSORT");
    EXPECT_EQ(record(results, 0, 0).text, "     System:Fast box");
    EXPECT_EQ(record(results, 0, 0).ticks, -2);
    EXPECT_EQ(record(results, 0, 1).text, "        CPU:");

    // The printed report: both machines, every program's rows, a form feed.
    const std::string report = kvtest::read_text(work + "/report.txt");
    for (const char* text : {"Veltrane System Benchmarks, version 1.00", "Reference Machine", "Tested Machine",
                             "Total: Text Scrolling", "Data Sort", "Total: Disk Performance", "IBMAT339  CURRENT."})
        EXPECT_NE(report.find(text), std::string::npos) << text;
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\f');

    // The menu, whole, on its background; the first shown with "Run all".
    auto menus = screens_with(snap, MENU_ITEMS);
    ASSERT_FALSE(menus.empty());
    EXPECT_NE(kvtest::read_text(menus.front()).find("Benchmark Main Menu"), std::string::npos);
    // A table after a benchmark chosen by itself: the sort beside the reference.
    EXPECT_FALSE(screens_with(snap, {"Data Generation", "Data Sort", "Total: CPU/Sort", "% of Ref"}).empty());
    // The message for a reference without times, the analyzer's title, the
    // machine list (its preview is skipped while keys are waiting, as they
    // all are here; the terminal session sees it), the help and the rename
    // field.
    EXPECT_FALSE(screens_with(snap, {"There is no data in the file yet."}).empty());
    EXPECT_FALSE(screens_with(snap, {"Display and compare IBMAT339.TIM and CURRENT.TIM"}).empty());
    EXPECT_FALSE(screens_with(snap, {"*.tim", "CURRENT.TIM", "IBMAT339.TIM"}).empty());
    EXPECT_FALSE(screens_with(snap, {"About these benchmarks", "PgUp PgDn; press ESC to exit"}).empty());
    EXPECT_FALSE(screens_with(snap, {"Enter data file name:  MODEL80"}).empty());

    // The chart is the last graphics screen of the session: a 640 x 480
    // picture in more than two colours.
    auto pictures = snapshots(snap, ".png");
    ASSERT_GE(pictures.size(), 4u);  // title, kvgraph, kvfloat, chart
    auto chart = kvtest::read_png(pictures.back());
    ASSERT_EQ(chart.width, 640);
    ASSERT_EQ(chart.height, 480);
    std::vector<bool> seen(16, false);
    for (int y = 0; y < chart.height; y += 3)
        for (int x = 0; x < chart.width; x += 3)
            if (int c = chart.colour(x, y); c >= 0) seen[static_cast<size_t>(c)] = true;
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 2);

    // The machine ended on the screen the session found: blank.
    auto last = snapshots(snap, ".txt").back();
    EXPECT_EQ(kvtest::read_text(last).find_first_not_of(" \n"), std::string::npos) << kvtest::read_text(last);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Display, WholeSession, testing::Values("none", "window"),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

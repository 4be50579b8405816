// "Run all above tests" headless, as a new user meets it: the benchmarks
// write their console to the suite's screen, not into the user's output,
// and with the real clock every total of the comparison that follows is a
// time above zero.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;

const std::string QUOTATION = "Cogito, ergo sum.";  // one of kvtext's lines

struct Folders {
    kvtest::TempDir dir;
    std::string work = dir.file("work"), snap = dir.file("snap");
    Folders()
    {
        fs::create_directories(work);
        fs::create_directories(snap);
    }
};

kvtest::RunResult run_suite(const Folders& f, const std::string& keys,
                            std::vector<std::pair<std::string, std::string>> env)
{
    kvtest::RunOptions o;
    o.cwd = f.work;
    o.input = keys;
    o.timeout_seconds = 240;
    o.env = {{"KVSNAP", f.snap}, {"KVADAPTER", "vga"}, {"KVGRAPH", kvtest::UNSET}, {"KVDISK", kvtest::UNSET},
             {"KVREPEAT", kvtest::UNSET}, {"KVCONSOLE", kvtest::UNSET}};
    o.env.insert(o.env.end(), env.begin(), env.end());
    return kvtest::run_program("kvbench", {}, o);
}

TEST(RunAll, TheBenchmarksWriteOnTheScreenNotIntoTheRedirectedOutput)
{
    Folders f;
    // The title picture, "Run all above tests", out.
    auto r = run_suite(f, ENTER + ENTER + ESC, {{"KVCLOCK", "step:1"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // kvtext did its work all the same: its total is recorded.
    const auto results = kvtest::read_file(f.work + "/CURRENT.tim");
    EXPECT_EQ(record(results, 1, 0).text.rfind("Total: Text Scrolling", 0), 0u);
    EXPECT_GT(record(results, 1, 0).ticks, 0);
}

TEST(RunAll, ABenchmarkStartedByHandKeepsItsRedirection)
{
    // Even with the controller's word for its children in the environment:
    // a program that makes its own machine was not started by the suite.
    kvtest::RunOptions o;
    o.env = {{"KVCONSOLE", "screen"}, {"KVCLOCK", "step:1"}};
    auto r = kvtest::run_program("kvtext", {"-n1"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(QUOTATION), std::string::npos);
    EXPECT_NE(r.out.find("Total time:"), std::string::npos);
}

// A figure of the comparison as a number of seconds: "  1.23", "52.3ms",
// "1.23us", "   5ns"; negative when it is no time at all (" N/A  ").
double seconds_of(const std::string& figure)
{
    static const std::regex time(R"(^ *([0-9]+(\.[0-9]+)?)(ns|us|ms)? *$)");
    std::smatch m;
    if (!std::regex_match(figure, m, time)) return -1;
    const double value = std::stod(m[1].str());
    const std::string unit = m[3].str();
    return unit == "ns" ? value * 1e-9 : unit == "us" ? value * 1e-6 : unit == "ms" ? value * 1e-3 : value;
}

TEST(RunAll, WithTheRealClockEveryTotalOfTheComparisonIsATime)
{
    Folders f;
    // The title picture, "Run all above tests", then "Display and compare
    // results" (its bar on the chart), "Text comparison of both machines";
    // out of the summary, the analyzer and the suite.
    auto r = run_suite(f, ENTER + ENTER + ENTER + UP + ENTER + ESC + ESC + ESC, {{"KVCLOCK", kvtest::UNSET}});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<std::string> totals = {"Total: Text Scrolling", "Total: Window/Scrolling", "Total: Graphics",
                                             "Total: CPU/Sort",       "Total: Floating Point",  "Total: Disk Performance"};
    const auto screens = screens_with(f.snap, {"% of Ref", totals.front(), totals.back()});
    ASSERT_FALSE(screens.empty()) << "no text comparison was shown";
    const std::string screen = kvtest::read_text(screens.back());

    // A row: the label right-aligned in 32 columns, ':', then the reference
    // time, this machine's time and the percentage, 8 columns each.
    static const std::regex row(R"(Total: .*:  (.{8})  (.{8})  (.{8}))");
    for (const auto& total : totals) {
        SCOPED_TRACE(total);
        const size_t at = screen.find(total);
        ASSERT_NE(at, std::string::npos) << screen;
        const size_t begin = screen.rfind('\n', at) + 1;
        const std::string line = screen.substr(begin, screen.find('\n', at) - begin);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, row)) << line;
        EXPECT_GT(seconds_of(m[2].str()), 0.0) << "this machine's time is '" << m[2].str() << "' in\n" << screen;
    }
}

}  // namespace

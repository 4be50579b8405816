// Precise times from the extension block of a results file in the tables
// and the report, the fall-back to the ticks wherever an entry cannot be
// trusted, and what a comparison says when the reference has no times.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::DOWN;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;

// The current machine with precise times: totals and measurements under
// one tick, times a little off their ticks, and one record (program 6)
// rewritten by a writer that knows nothing of the block.
anztest::ResultsFile precise_machine()
{
    anztest::ResultsFile f = anztest::current_machine();
    f.set_timed(1, 0, 182, 9996500000, "Total: Text Scrolling");
    f.set_timed(4, 0, 0, 5234567, "Total: CPU/Sort");
    f.set_timed(4, 1, 0, 1234567, "Data Generation").set_timed(4, 2, 0, 4000000, "Data Sort");
    f.set_timed(5, 0, 27, 1500000000, "Total: Floating Point");
    f.set_timed(6, 0, 180, 9886572288, "Total: Disk Performance");
    f.set(6, 0, 182, "Total: Disk Performance");
    return f;
}

class Precise : public testing::Test {
protected:
    void SetUp() override
    {
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        precise_machine().save(dir.file("CURRENT.tim"));
    }
    anztest::Run run(const std::vector<std::string>& args, const std::string& keys,
                     std::vector<std::pair<std::string, std::string>> env = {})
    {
        return anztest::run_analyzer(dir, args, keys, std::move(env));
    }
    std::string report()
    {
        auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + ESC, {{"PRINTER", "report.prn"}});
        EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
        std::string text = kvtest::read_text(dir.file("report.prn"));
        std::filesystem::remove(dir.file("report.prn"));
        return text;
    }
    kvtest::TempDir dir;
};

TEST_F(Precise, SummaryDetailAndReportShowThePreciseFigures)
{
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM", "-B"}, UP + ENTER + DOWN + DOWN + DOWN + ENTER + ESC + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    // The reference has only ticks: its side of "% of Ref" counts them as
    // time. 9.9965 s is shown cut, as ticks are. Window/Scrolling has no
    // entry and shows as before; CPU/Sort is 0 ticks and 5.234567 ms;
    // Floating Point 27 ticks and 1.5 s; Disk Performance was rewritten
    // and shows its ticks again.
    const SnapScreen* summary = r.shots.first_with("Overall index");
    ASSERT_TRUE(summary) << r.shots.listing();
    EXPECT_TRUE(summary->region_is(9, 7, R"(
│           Total: Text Scrolling:     20.00      9.99      199%│
│         Total: Window/Scrolling:      5.49      2.74      200%│
│Total: Graphics (640x480,16 col):     27.47     13.73      200%│
│                 Total: CPU/Sort:      2.74    5.23ms    52464%│
│           Total: Floating Point:     10.98      1.50      732%│
│         Total: Disk Performance:     20.00     10.00      200%│
)"));

    const SnapScreen* detail = r.shots.first_with("Data Generation:");
    ASSERT_TRUE(detail) << r.shots.listing();
    EXPECT_TRUE(detail->region_is(11, 7, R"(
│                 Data Generation:      0.54    1.23ms    44489%│
│                       Data Sort:      2.19    4.00ms    54925%│
│                 Total: CPU/Sort:      2.74    5.23ms    52464%│
)"));

    const std::string printed = report();
    for (const char* line : {"                   Total: Text Scrolling     20.00      9.99      199%\n\n",
                             "                         Data Generation      0.54    1.23ms    44489%\n",
                             "                         Total: CPU/Sort      2.74    5.23ms    52464%\n\n",
                             "                 Total: Disk Performance     20.00     10.00      200%\n\nOverall index: ",
                             " (6 programs)\n\f"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
    EXPECT_EQ(printed.find("No reference times"), std::string::npos) << "the reference has times";
}

TEST_F(Precise, BothSidesPreciseAndThePreciseReference)
{
    // The roles swapped: the precise file is the reference now.
    auto r = run({"-P4", "-FIBMAT339.TIM", "-SCURRENT"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_FALSE(r.shots.empty());
    EXPECT_TRUE(r.shots.front().region_is(11, 7, R"(
│                 Data Generation:    1.23ms      0.54        0%│
│                       Data Sort:    4.00ms      2.19        0%│
│                 Total: CPU/Sort:    5.23ms      2.74        0%│
)"));

    // Both precise: the ratio of the two precise times.
    precise_machine().save(dir.file("IBMAT339.TIM"));
    anztest::ResultsFile twice = anztest::current_machine();
    twice.set_timed(4, 0, 0, 2617283, "Total: CPU/Sort");
    twice.save(dir.file("CURRENT.tim"));
    auto both = run({"-P4", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_FALSE(both.shots.empty());
    EXPECT_EQ(both.shots.front().text(13, 8, 63), "                 Total: CPU/Sort:    5.23ms    2.61ms      200%");
}

// Entries that cannot be trusted, each made from a valid one; the file
// then shows exactly what the same file without a block shows.
TEST(PreciseUntrusted, HostileBlocksGiveThePlainFigures)
{
    kvtest::TempDir dir;
    anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
    auto detail = [&](const std::vector<uint8_t>& bytes) {
        kvtest::write_file(dir.file("CURRENT.tim"), bytes);
        auto r = anztest::run_analyzer(dir, {"-P4", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
        EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
        EXPECT_EQ(r.result.err.find("Sanitizer"), std::string::npos) << r.result.err;
        EXPECT_EQ(kvtest::read_file(dir.file("CURRENT.tim")), bytes) << "the analyzer only reads";
        std::string rows;
        if (!r.shots.empty())
            for (const auto& row : r.shots.front().rows(10, 7, 14, 72)) rows += row + "\n";
        return rows;
    };
    const std::string plain = detail(anztest::current_machine().bytes());
    ASSERT_NE(plain.find("Total: CPU/Sort:      2.74      1.37      200%"), std::string::npos) << plain;

    // Program 4: total 25 ticks, Data Generation 5 ticks.
    const PreciseTime total{25, 3, 1350000000, 1380000000}, generation{5, 1, 250000000, 250000000};
    auto valid = [&] {
        anztest::ResultsFile f = anztest::current_machine();
        f.set_precise(4, 0, total).set_precise(4, 1, generation);
        return f;
    };
    const std::string shown = detail(valid().bytes());
    EXPECT_NE(shown.find("Data Generation:      0.54     250ms      219%"), std::string::npos)
        << "the valid block is shown, or the cases below prove nothing\n" << shown;
    EXPECT_NE(shown.find("Total: CPU/Sort:      2.74      1.35      203%"), std::string::npos) << shown;

    auto header = [](std::vector<uint8_t>& b, size_t at, uint8_t value) { b[static_cast<size_t>(EXTENSION_OFFSET) + at] = value; };
    struct Case {
        const char* name;
        std::function<void(anztest::ResultsFile&)> change;
    };
    auto entry = [](PreciseTime t) {
        return [t](anztest::ResultsFile& f) { f.set_precise(4, 0, t).set_precise(4, 1, t); };
    };
    const std::vector<Case> cases = {
        {"wrong magic", [&](anztest::ResultsFile& f) { header(f.bytes(), 3, 'X'); }},
        {"another version", [&](anztest::ResultsFile& f) { header(f.bytes(), 4, 2); }},
        {"absurd entry count", [&](anztest::ResultsFile& f) { header(f.bytes(), 9, 0xFF); }},
        {"absurd entry size", [&](anztest::ResultsFile& f) { header(f.bytes(), 6, 0xFF); }},
        {"header cut short", [&](anztest::ResultsFile& f) { f.bytes().resize(static_cast<size_t>(EXTENSION_OFFSET) + 10); }},
        {"entries cut off", [&](anztest::ResultsFile& f) { f.bytes().resize(static_cast<size_t>(extension_entry_offset(4, 0)) + 20); }},
        {"no repetitions", entry({25, 0, 1350000000, 1380000000})},
        {"negative fastest", entry({25, 3, -1350000000, 1380000000})},
        {"fastest above median", entry({25, 3, 1350000000, 1000})},
        {"median beyond eleven days", entry({25, 3, 1350000000, PRECISE_MAX_NS + 1})},
        {"all bits set", entry({-1, 0xFFFFFFFF, -1, -1})},
        {"nine ticks away", entry({25, 3, 1350000000 + 9 * 54925401, 2000000000})},
        {"record rewritten", [](anztest::ResultsFile& f) { f.set(4, 0, 26, "Total: CPU/Sort").set(4, 1, 6, "Data Generation"); }},
    };
    for (const auto& c : cases) {
        anztest::ResultsFile f = valid();
        c.change(f);
        std::string expected = plain;
        if (c.name == std::string("record rewritten")) {
            anztest::ResultsFile rewritten = anztest::current_machine();
            rewritten.set(4, 0, 26, "Total: CPU/Sort").set(4, 1, 6, "Data Generation");
            expected = detail(rewritten.bytes());
        }
        EXPECT_EQ(detail(f.bytes()), expected) << c.name;
    }
}

TEST(NoReferenceTimes, SaidInTheFooterTheReportAndNotWhereThereAreTimes)
{
    // The reference that comes with the suite holds no times.
    kvtest::TempDir dir;
    precise_machine().save(dir.file("CURRENT.tim"));
    auto one = anztest::run_analyzer(dir, {"-P4", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_EQ(one.result.exit_code, 0) << one.result.err;
    ASSERT_FALSE(one.shots.empty());
    EXPECT_TRUE(one.shots.front().region_is(13, 7, R"(
│                 Total: CPU/Sort:     N/A      5.23ms     N/A  │
└Press ESC to exit  No reference times.─────────────────────────┘
)"));

    auto menu = anztest::run_analyzer(dir, {"-FCURRENT", "-SIBMAT339.TIM"}, UP + ENTER + ESC + DOWN + DOWN + ENTER + ESC,
                                      {{"PRINTER", "report.prn"}});
    ASSERT_EQ(menu.result.exit_code, 0) << menu.result.err;
    const SnapScreen* summary = menu.shots.first_with("Overall index");
    ASSERT_TRUE(summary) << menu.shots.listing();
    EXPECT_TRUE(summary->region_is(15, 7, R"(
│                    Overall index: none (no programs in common)│
└Press Enter for detail, ESC to return.  No reference times.────┘
)"));
    const std::string report = kvtest::read_text(dir.file("report.prn"));
    const std::string tail = "                 Total: Disk Performance     N/A       10.00     N/A  \n\n"
                             "Overall index: none (no programs in common)\n"
                             "No reference times: select a reference machine with times.\n\f";
    EXPECT_TRUE(report.ends_with(tail)) << report;

    // A reference with a time on just one of the compared rows has times:
    // the footer is the table's own.
    anztest::ResultsFile ref;
    ref.set(4, 2, 40, "Data Sort");
    ref.save(dir.file("IBMAT339.tim"));  // over the copy the analyzer made
    auto some = anztest::run_analyzer(dir, {"-P4", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_FALSE(some.shots.empty());
    EXPECT_TRUE(some.shots.front().region_is(14, 7, R"(
└Press ESC to exit──────────────────────────────────────────────┘
)"));

    // One machine shown alone is no comparison.
    auto alone = anztest::run_analyzer(dir, {"-FCURRENT", "-SIBMAT339.TIM"}, UP + UP + ENTER + ESC + ESC);
    const SnapScreen* table = alone.shots.first_with("% of Ref");
    ASSERT_TRUE(table) << alone.shots.listing();
    EXPECT_TRUE(table->region_is(15, 7, R"(
└Press Enter for detail, ESC to return.─────────────────────────┘
)"));
}

}  // namespace

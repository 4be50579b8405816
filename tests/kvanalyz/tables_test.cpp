// The analyzer's command line, its one-program mode and the tables and
// printed report it shows for two machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::DOWN;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;

// Compared byte for byte with standard output, so any change to the wording or line breaks of the
// help text breaks the cases that expect it.
const std::string USAGE =
    "Usage:  KVANALYZ [-pprog -ffile] [-sstandard]\n"
    "   Without prog specified, allows comparison of benchmark\n"
    "   results.  With it, prog is the program number assigned by\n"
    "   KVBENCH, and file and standard are the filenames for the\n"
    "   files.  With prog specified, file must be included.\n";

// Each test gets a fresh folder holding the reference machine as IBMAT339.TIM and the current
// machine as CURRENT.tim. The tests name the current machine only as -FCURRENT, so the run has to
// find the .tim file from the bare name.
class Analyzer : public testing::Test {
protected:
    void SetUp() override
    {
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        anztest::current_machine().save(dir.file("CURRENT.tim"));
    }
    // Runs the analyzer in the fixture's folder; the pairs in env are extra environment settings,
    // such as PRINTER or PATH, for that one run.
    anztest::Run run(const std::vector<std::string>& args, const std::string& keys,
                     std::vector<std::pair<std::string, std::string>> env = {})
    {
        return anztest::run_analyzer(dir, args, keys, std::move(env));
    }
    kvtest::TempDir dir;
};

// Each bad command line must end with exit code 1 and print the help text on standard output. An
// unknown or bare option first names itself as an invalid argument. A program without a file, an
// empty -F, -? and a bare word give the help text alone.
TEST_F(Analyzer, CommandLineErrorsGiveTheUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"-p3"}, USAGE},
        {{"-P3", "-F"}, USAGE},
        {{"-x"}, "Invalid argument '-x'\n" + USAGE},
        {{"-FCURRENT", "-Qfoo"}, "Invalid argument '-Qfoo'\n" + USAGE},
        {{"-"}, "Invalid argument '-'\n" + USAGE},
        {{"-?"}, USAGE},
        {{"CURRENT"}, USAGE},
    };
    for (const auto& c : cases) {
        auto r = run(c.args, "").result;
        // The first argument tags a failure, so the case that failed can be told apart.
        EXPECT_EQ(r.exit_code, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

// Program 6 compares both machines. The reference takes 364 ticks and the current 182, shown as
// 20.00 and 10.00 seconds, and the percentage is the reference's time over the current's: 20.00 /
// 10.00 gives 200%.
TEST_F(Analyzer, OneProgramModeShowsTheDetailBesideTheReference)
{
    auto r = run({"-P6", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    // Enter is the only key, and a screen is taken before each key, so there is exactly one
    // screen.
    ASSERT_EQ(r.shots.size(), 1u);
    const SnapScreen& s = r.shots.front();
    // Four rows, centred with their interior at row 10, column 8: Index
    // File Creation only the current machine has; a -2 line is not
    // skipped; the total is 364 and 182 ticks.
    EXPECT_TRUE(s.region_is(9, 7, R"(
┌────────────────────────────────   IBMAT339   CURRENT  % of Ref┐
│              Data File Creation:      5.49      2.74      200%│
│             Index File Creation:     N/A        1.09     N/A  │
│               Report Generation:     N/A       N/A       N/A  │
│         Total: Disk Performance:     20.00     10.00      200%│
└Press ESC to exit──────────────────────────────────────────────┘
)"));
    // No selection bar in the detail.
    EXPECT_TRUE(s.attrs_are(10, 8, {{0x1E, '.'}}, R"(
...............................................................
...............................................................
...............................................................
...............................................................
)"));

    // ESC ends it as Enter does.
    EXPECT_EQ(run({"-p6", "-fCURRENT", "-sIBMAT339.TIM"}, ESC).result.exit_code, 0);
}

// The reference file is empty. The comparison holds program 2's total at 91 ticks, shown as 5.00,
// followed by a TICKS_NONE record that ends the program's list.
TEST_F(Analyzer, ATotalOnlyInTheComparisonFileIsLabelledFromIt)
{
    anztest::ResultsFile ref, cur;
    cur.set(2, 0, 91, "Total: Window/Scrolling").set(2, 1, TICKS_NONE, "KVWINDOW");
    ref.save(dir.file("A.tim"));
    cur.save(dir.file("B.tim"));
    // The reference is named only as A, so the run must add the extension and match A.tim.
    auto r = run({"-P2", "-FB.TIM", "-SA"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0);
    ASSERT_FALSE(r.shots.empty());
    // One row: interior at row 12; the end record is never shown.
    EXPECT_TRUE(r.shots.front().region_is(11, 7, R"(
┌────────────────────────────────          A     B.TIM  % of Ref┐
│         Total: Window/Scrolling:     N/A        5.00     N/A  │
└Press ESC to exit  No reference times.─────────────────────────┘
)"));
}

// The reference's CPU record is TICKS_NONE while the others are description lines, so the CPU row
// shows the current machine's text, "current cpu", and every other row comes from the reference.
TEST_F(Analyzer, ProgramZeroShowsThePlainDescriptionLines)
{
    // Lines as the description editor saves them (-2), except one the
    // reference never saved (-1), which comes from the current machine.
    anztest::ResultsFile ref = anztest::reference_machine();
    const char* const saved[8] = {"     System: Reference box", "        CPU:", "Coprocessor: none", "     Memory: 640K",
                                  "      Video: VGA", "       Disk: 20 MB", "   Software: DOS 3.3", "      Other:"};
    // Only index 1 gets TICKS_NONE; the other seven are saved as description lines.
    for (int i = 0; i < 8; ++i) ref.set(0, i, i == 1 ? TICKS_NONE : TICKS_DESCRIPTION, saved[i]);
    ref.save(dir.file("IBMAT339.TIM"));
    auto r = run({"-P0", "-FCURRENT", "-SIBMAT339.TIM"}, ENTER);
    ASSERT_EQ(r.result.exit_code, 0);
    ASSERT_FALSE(r.shots.empty());
    // Eight rows at row 8, items 1 to 7 first, then item 0. The heading
    // does not cut the name; the box shows what fits.
    EXPECT_TRUE(r.shots.front().region_is(7, 7, R"(
┌────────────────────────────────                       IBMAT339┐
│        CPU: current cpu                                       │
│Coprocessor: none                                              │
│     Memory: 640K                                              │
│      Video: VGA                                               │
│       Disk: 20 MB                                             │
│   Software: DOS 3.3                                           │
│      Other:                                                   │
│     System: Reference box                                     │
└Press ESC to exit──────────────────────────────────────────────┘
)"));
}

// Programs 7, 8 and 99 all get the no-data message with its prompt, and a space dismisses it.
// Program 99 shows that large numbers are turned away in the same way.
TEST_F(Analyzer, NoDataAndProgramsBeyondSevenShowTheMessage)
{
    for (const char* program : {"-P7", "-P8", "-P99"}) {
        auto r = run({program, "-FCURRENT", "-SIBMAT339.TIM"}, " ");
        ASSERT_EQ(r.result.exit_code, 0) << program;
        const SnapScreen* s = r.shots.first_with("There is no data in the file yet.");
        ASSERT_TRUE(s) << program << r.shots.listing();
        EXPECT_EQ(s->text(22, 12, 56), "There is no data in the file yet.  Run some tests first.") << program;
        EXPECT_EQ(s->text(23, 33, 13), "Press any key") << program;
    }
}

TEST_F(Analyzer, WithoutAReferenceTheReferenceColumnIsEmpty)
{
    // Leaving out -S and giving it an empty name must behave alike: the reference column shows N/A
    // and the footer adds "No reference times."
    for (auto args : {std::vector<std::string>{"-P4", "-FCURRENT"}, {"-P4", "-FCURRENT", "-S"}}) {
        auto r = run(args, ENTER);
        ASSERT_EQ(r.result.exit_code, 0);
        ASSERT_FALSE(r.shots.empty());
        EXPECT_TRUE(r.shots.front().region_is(10, 7, R"(
┌────────────────────────────────      N/A     CURRENT  % of Ref┐
│                 Data Generation:     N/A        0.27     N/A  │
│                       Data Sort:     N/A        1.09     N/A  │
│                 Total: CPU/Sort:     N/A        1.37     N/A  │
└Press ESC to exit  No reference times.─────────────────────────┘
)"));
    }
    // An empty reference name must not be turned into the file name ".tim".
    EXPECT_FALSE(kvtest::file_exists(dir.file(".tim"))) << "nothing opened under an empty name";
}

// From item 5, Up and Enter open the summary. Three Downs move the bar from the first total to the
// fourth, CPU/Sort, and Enter opens its detail. The three ESCs leave the detail, the summary and
// then the menu.
TEST_F(Analyzer, SummaryOfSixProgramsWithDetailOnEnter)
{
    // The menu starts on item 5; Up and Enter choose the text comparison.
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM", "-B"}, UP + ENTER + DOWN + DOWN + DOWN + ENTER + ESC + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    // The totals end with the overall index; Enter there shows no detail.
    constexpr std::string_view SUMMARY = R"(
┌────────────────────────────────   IBMAT339   CURRENT  % of Ref┐
│           Total: Text Scrolling:     20.00     10.00      200%│
│         Total: Window/Scrolling:      5.49      2.74      200%│
│Total: Graphics (640x480,16 col):     27.47     13.73      200%│
│                 Total: CPU/Sort:      2.74      1.37      200%│
│           Total: Floating Point:     10.98      5.49      200%│
│         Total: Disk Performance:     20.00     10.00      200%│
│                                Overall index: 200 (6 programs)│
└Press Enter for detail, ESC to return.─────────────────────────┘
)";
    // The bar on the first row.
    constexpr std::string_view BAR_ON_FIRST = R"(
###############################################################
...............................................................
...............................................................
...............................................................
...............................................................
...............................................................
...............................................................
)";
    // Taken before the first Down, so the bar is still on the first row.
    const SnapScreen* summary = r.shots.first_with("Overall index");
    ASSERT_TRUE(summary) << r.shots.listing();
    EXPECT_TRUE(summary->region_is(8, 7, SUMMARY));
    // Each '#' is a cell with attribute 0x30 (the bar) and each '.' a cell with 0x1E; the seven
    // rows include the overall index row.
    EXPECT_TRUE(summary->attrs_are(9, 8, {{0x1E, '.'}, {0x30, '#'}}, BAR_ON_FIRST));

    // Down three times and Enter: the detail of program 4.
    const SnapScreen* detail = r.shots.first_with("Data Generation:");
    ASSERT_TRUE(detail) << r.shots.listing();
    EXPECT_TRUE(detail->region_is(10, 7, R"(
┌────────────────────────────────   IBMAT339   CURRENT  % of Ref┐
│                 Data Generation:      0.54      0.27      200%│
│                       Data Sort:      2.19      1.09      200%│
│                 Total: CPU/Sort:      2.74      1.37      200%│
└Press ESC to exit──────────────────────────────────────────────┘
)"));

    // ESC goes back to the summary, rebuilt with the bar on its first row.
    const SnapScreen* again = r.shots.next(detail);
    ASSERT_TRUE(again) << r.shots.listing();
    EXPECT_TRUE(again->region_is(8, 7, SUMMARY));
    EXPECT_TRUE(again->attrs_are(9, 8, {{0x1E, '.'}, {0x30, '#'}}, BAR_ON_FIRST));
}

// With only -S given, four Ups from item 5 reach item 1, which shows the reference alone. The
// second column is N/A in every row, so no percentage can be worked out.
TEST_F(Analyzer, DisplayingOneMachineShowsNoSecondColumn)
{
    // Item 1 from the menu: the reference alone.
    auto r = run({"-SIBMAT339.TIM"}, UP + UP + UP + UP + ENTER + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    const SnapScreen* s = r.shots.first_with("% of Ref");
    ASSERT_TRUE(s) << r.shots.listing();
    EXPECT_TRUE(s->region_is(8, 7, R"(
┌────────────────────────────────   IBMAT339     N/A    % of Ref┐
│           Total: Text Scrolling:     20.00     N/A       N/A  │
│         Total: Window/Scrolling:      5.49     N/A       N/A  │
│Total: Graphics (640x480,16 col):     27.47     N/A       N/A  │
)"));
}

// Builds what one printed report holds after its title line. Description lines are indented four
// spaces and padded to 64 characters, so no line given here may be longer than 64.
std::string expected_report()
{
    auto line = [](const std::string& s) { return "    " + s + std::string(64 - s.size(), ' ') + "\n"; };
    // The reference machine's description holds only its System line; the current machine's holds
    // only its CPU line.
    std::string r = "\nReference Machine\n";
    for (const char* s : {"     System: Reference box", "        CPU:", "Coprocessor:", "     Memory:", "      Video:",
                          "       Disk:", "   Software:", "      Other:"})
        r += line(s);
    r += "Tested Machine\n";
    for (const char* s : {"     System:", "        CPU: current cpu", "Coprocessor:", "     Memory:", "      Video:",
                          "       Disk:", "   Software:", "      Other:"})
        r += line(s);
    // "Description" and 28 blanks fill 39 columns, then the two machine names and the percentage
    // heading follow, each right-aligned.
    r += "\nDescription" + std::string(28, ' ') + "  IBMAT339   CURRENT  % of Ref.\n";
    // Labels are right-aligned in 40 columns. Each program's detail rows end with its total, and a
    // blank line follows each group.
    r += "                   Total: Text Scrolling     20.00     10.00      200%\n\n"
         "                 Total: Window/Scrolling      5.49      2.74      200%\n\n"
         "        Total: Graphics (640x480,16 col)     27.47     13.73      200%\n\n"
         "                         Data Generation      0.54      0.27      200%\n"
         "                               Data Sort      2.19      1.09      200%\n"
         "                         Total: CPU/Sort      2.74      1.37      200%\n\n"
         "                   Total: Floating Point     10.98      5.49      200%\n\n"
         "                      Data File Creation      5.49      2.74      200%\n"
         "                     Index File Creation     N/A        1.09     N/A  \n"
         "                       Report Generation     N/A       N/A       N/A  \n"
         "                 Total: Disk Performance     20.00     10.00      200%\n\n"
         // After the report's own lines: every total at half the time.
         "Overall index: 200 (6 programs)\n"
         "\f";
    return r;
}

// The title line of a report: the title, nine blanks, "Printed", the
// weekday, month and day of the date text, and its year.
bool is_title_line(const std::string& line)
{
    // The expected start of every title line; the 16 characters after it are the date text.
    const std::string head = "Veltrane System Benchmarks, version 1.00         Printed ";
    // 16 characters is "Www Mmm dd yyyy" plus the newline, so any other length fails before a
    // single character of the date is looked at.
    if (line.size() != head.size() + 16 || line.compare(0, head.size(), head) != 0) return false;
    const std::string date = line.substr(head.size());  // "Www Mmm dd yyyy\n"
    static const std::vector<std::string> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // True when the n characters of the date starting at position at are all digits.
    auto digits = [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
        return true;
    };
    // Checks the weekday, a capital letter starting the month, and a day whose first digit may be
    // a blank. It then checks the four-digit year and the newline, so a title can be matched
    // whatever day it was printed.
    return std::find(days.begin(), days.end(), date.substr(0, 3)) != days.end() && date[3] == ' ' && std::isupper(static_cast<unsigned char>(date[4])) &&
           date[7] == ' ' && (date[8] == ' ' || std::isdigit(static_cast<unsigned char>(date[8]))) && digits(9, 1) &&
           date[10] == ' ' && digits(11, 4) && date[15] == '\n';
}

// Splits a printer file into reports (each ends in a form feed) and checks
// each one's title line, returning the rest.
std::vector<std::string> reports_in(const std::string& text)
{
    // Each report runs up to and including its form feed. Text after the last form feed becomes a
    // final report of its own, so a report without a form feed is still checked and returned.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t ff = text.find('\f', start);
        std::string one = text.substr(start, ff == std::string::npos ? std::string::npos : ff + 1 - start);
        size_t nl = one.find('\n');
        // A report with no newline or a bad title line fails the test but is still returned whole,
        // so the comparison that follows can show it.
        EXPECT_TRUE(nl != std::string::npos && is_title_line(one.substr(0, nl + 1))) << one.substr(0, 80);
        // The title line is dropped, so what is left can be compared exactly with
        // expected_report().
        out.push_back(nl == std::string::npos ? one : one.substr(nl + 1));
        if (ff == std::string::npos) break;
        start = ff + 1;
    }
    return out;
}

// Down moves from item 5 to item 6. Enter prints there twice, since the menu stays on item 6, and
// each report is added to the end of the printer file rather than replacing it, giving two
// reports.
TEST_F(Analyzer, PrintedReportIsAppendedToThePrinterFile)
{
    // Item 6 twice, then leave.
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + ENTER + ESC, {{"PRINTER", "report.prn"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    auto reports = reports_in(kvtest::read_text(dir.file("report.prn")));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], expected_report());
    EXPECT_EQ(reports[1], expected_report());
    // The menu's footer says where the report went, until the next choice.
    const SnapScreen* said = r.shots.first_with("Report added to report.prn.");
    ASSERT_TRUE(said) << r.shots.listing();
    EXPECT_TRUE(said->contains("Printed comparison in detail"));
}

TEST_F(Analyzer, LptOneIsTheSpooler)
{
    // A stand-in for lp that keeps what it is given.
    const std::string bin = dir.file("bin");
    // A folder ahead of the system's on PATH, holding a script named lp that adds whatever it
    // reads to the file "spooled".
    std::filesystem::create_directory(bin);
    kvtest::write_file(bin + "/lp", std::vector<uint8_t>{});
    {
        std::string script = "#!/bin/sh\ncat >> '" + dir.file("spooled") + "'\n";
        kvtest::write_file(bin + "/lp", std::vector<uint8_t>(script.begin(), script.end()));
        std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
    }
    const std::string path = bin + ":/usr/bin:/bin";
    // PRINTER unset, set to LPT1 and set to prn: must each hand the report to lp, not write a file
    // of that name.
    for (const char* printer : {kvtest::UNSET, "LPT1", "prn:"}) {
        // Each pass starts without a spooled file, so the single report found there belongs to
        // that pass.
        std::filesystem::remove(dir.file("spooled"));
        auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + ESC, {{"PRINTER", printer}, {"PATH", path}});
        ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
        auto reports = reports_in(kvtest::read_text(dir.file("spooled")));
        ASSERT_EQ(reports.size(), 1u) << printer;
        EXPECT_EQ(reports[0], expected_report());
        EXPECT_FALSE(kvtest::file_exists(dir.file("LPT1"))) << "the device is not a file";
        EXPECT_TRUE(r.shots.first_with("Report handed to the lp spooler.")) << r.shots.listing();
    }
}

TEST_F(Analyzer, AnInaccessiblePrinterIsSaidWithWhereAReportCanGo)
{
    // A spooler that refuses every job.
    const std::string bin = dir.file("bin");
    std::filesystem::create_directory(bin);
    const std::string script = "#!/bin/sh\ncat >/dev/null\nexit 1\n";
    kvtest::write_file(bin + "/lp", std::vector<uint8_t>(script.begin(), script.end()));
    std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);

    struct Case {
        const char* printer;
        std::string path;
        std::string message;
        std::string advice;
    };
    const std::string to_a_file = "Set PRINTER to a file name to print to a file.";
    const std::string long_name = "/no/such/folder/" + std::string(60, 'x') + "/report.prn";
    // The cases are: no lp on PATH, an lp that exits with 1, and a folder that does not exist. The
    // last case uses a path too long to fit the message line, whose message keeps "..." and the
    // last 45 characters.
    const std::vector<Case> cases = {
        {kvtest::UNSET, "/nonexistent", "Printer/file LPT1 not accessible!",
         "No print spooler (lp) found. " + to_a_file},
        {"prn", bin + ":/usr/bin:/bin", "Printer/file prn not accessible!", "lp did not take the report. " + to_a_file},
        {"/no/such/folder/report.prn", "/usr/bin:/bin", "Printer/file /no/such/folder/report.prn not accessible!",
         "The file cannot be written: No such file or directory."},
        {long_name.c_str(), "/usr/bin:/bin",
         "Printer/file ..." + long_name.substr(long_name.size() - 45) + " not accessible!",
         "The file cannot be written: No such file or directory."},
    };
    for (const auto& c : cases) {
        // Down and Enter print, the space dismisses the error, and ESC leaves the menu.
        auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + " " + ESC, {{"PRINTER", c.printer}, {"PATH", c.path}});
        ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
        const SnapScreen* s = r.shots.first_with(c.message);
        ASSERT_TRUE(s) << r.shots.listing();
        // For the long name the message is 13 + 3 + 45 + 16 = 77 characters, 78 with the bell, so
        // it starts at column (80 - 78) / 2 = 1.
        const int len = static_cast<int>(c.message.size()) + 1;  // and the bell
        ASSERT_LE(len, 78);
        EXPECT_EQ(s->text(21, (80 - len) / 2, len - 1), c.message);
        EXPECT_TRUE(s->is(21, (80 - len) / 2 + len - 1, 0x07)) << "the message ends in the bell character";
        const int advice = static_cast<int>(c.advice.size());
        EXPECT_EQ(s->text(22, (80 - advice) / 2, advice), c.advice);
        EXPECT_EQ(s->text(23, 33, 13), "Press any key");
        // A failed print must not be followed by a notice that a report was added or handed to lp.
        EXPECT_FALSE(r.shots.first_with("Report ")) << "no notice of a print";
    }
    EXPECT_FALSE(kvtest::file_exists(dir.file("LPT1")));
}

TEST_F(Analyzer, TheReportIsCleanUtf8WithItsColumnsKept)
{
    // A label with an escape sequence, a carriage return and code page 437
    // characters, in the description and in a measurement.
    auto ref = anztest::reference_machine();
    // Raw bytes 0x1B, 0x0D, 0x81, 0xC4, 0xB3 and 0xE6 are stored in a description line.
    ref.set(0, 1, TICKS_DESCRIPTION,
            "        CPU: \x1b[31mred\r\x81"
            "ber \xC4\xB3\xE6s");
    // The label "Data\x1bGen \x84\x07" is 11 bytes long and holds ESC, a code page 437 letter and
    // BEL.
    ref.set(4, 1, 10, "Data\x1bGen \x84\x07");
    ref.save(dir.file("IBMAT339.TIM"));
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + ESC, {{"PRINTER", "report.prn"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    const std::string text = kvtest::read_text(dir.file("report.prn"));
    auto reports = reports_in(text);
    ASSERT_EQ(reports.size(), 1u);

    // ESC is the left arrow, CR the note, BEL the dot, as on the screen;
    // each byte one character, so the padding is as wide as before.
    const std::string cpu = "        CPU: \u2190[31mred\u266A\u00FCber \u2500\u2502\u00B5s";
    // The description text is 31 bytes, so the padding is 64 - 31 = 33 blanks, counted per
    // character however many UTF-8 bytes each one takes.
    const std::string expected_cpu_line = "    " + cpu + std::string(64 - 31, ' ') + "\n";
    EXPECT_NE(reports[0].find(expected_cpu_line), std::string::npos) << reports[0];
    const std::string gen = "Data\u2190Gen \u00E4\u2022";
    // The 11-character label is right-aligned in 40 columns behind 29 blanks, just as an ASCII
    // label of the same length would be.
    EXPECT_NE(reports[0].find("\n" + std::string(40 - 11, ' ') + gen + "      0.54      0.27      200%\n"),
              std::string::npos)
        << reports[0];

    // Valid UTF-8, and no control byte but the line ends and the form feed.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        ASSERT_TRUE(c >= 0x20 || c == '\n' || c == '\f') << "control byte " << int(c) << " at " << i;
        ASSERT_NE(c, 0x7F);
        // Only sequences of one to three bytes are accepted, so a stray continuation byte or a
        // four-byte sequence fails the check.
        const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        ASSERT_TRUE(len > 0 && i + len <= text.size()) << "not UTF-8 at " << i;
        for (size_t k = 1; k < len; ++k)
            ASSERT_EQ(static_cast<unsigned char>(text[i + k]) & 0xC0, 0x80) << "not UTF-8 at " << i;
        i += len;
    }
    // Exactly one form feed, as only one report was printed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);
}

TEST_F(Analyzer, APrinterFifoIsWrittenOnlyWithAReader)
{
    const std::string fifo = dir.file("printer.fifo");
    // With no reader holding the FIFO open, opening it for writing would block. The run must
    // instead report the printer as not accessible at once and explain why.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads: not accessible, said at once instead of waiting.
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + " " + ESC, {{"PRINTER", "printer.fifo"}});
    ASSERT_EQ(r.result.exit_code, 0) << "waited for a reader";
    const std::string message = "Printer/file printer.fifo not accessible!";
    const SnapScreen* said = r.shots.first_with(message);
    ASSERT_TRUE(said) << r.shots.listing();
    const int len = static_cast<int>(message.size()) + 1;  // and the bell
    EXPECT_EQ(said->text(21, (80 - len) / 2, len - 1), message);
    EXPECT_TRUE(said->contains("Nothing reads from that FIFO: start its reader first."));

    // With a reader the report goes through, as to a spooler's pipe; it is
    // small enough to wait in the pipe until the analyzer has ended.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto ok = run({"-FCURRENT", "-SIBMAT339.TIM"}, DOWN + ENTER + ESC, {{"PRINTER", "printer.fifo"}});
    EXPECT_EQ(ok.result.exit_code, 0) << ok.result.err;
    std::string text;
    char buf[4096];
    // Reads until the pipe is drained and the analyzer's end has closed; the report is small
    // enough to wait there in full.
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(reader);
    auto reports = reports_in(text);
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_EQ(reports[0], expected_report());
}

}  // namespace

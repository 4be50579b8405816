// The analyzer menu, the messages for missing machines, and the machine
// list with its description preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "analyz_fixture.h"
#include "kvanalyz/analyzer_menu.h"
#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"
#include "textui/textwin.h"

namespace {

using anztest::DOWN;
using anztest::END;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;

const char* const ITEMS[8] = {
    "Select a different reference machine",  "Display data for the reference machine",
    "Select a machine to compare to the reference           ",
    "Display data for comparison machine",   "Text comparison of both machines",
    "Graphical comparison of major features", "Printed comparison in detail", "Return to main menu",
};

std::string repeat(const std::string& key, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// The item under the selection bar of a menu snapshot, or -1.
int bar_on(const SnapScreen& s)
{
    int found = -1;
    for (int i = 0; i < 8; ++i)
        if (s.attr(8 + i, 12) == 0x30 && s.attr(8 + i, 66) == 0x30) found = found < 0 ? i : 99;
    return found;
}

std::string title_of(const SnapScreen& s) { return s.text(7, 12, 55); }

// The title as drawn over the frame line of 55 columns.
std::string framed(const std::string& title)
{
    std::string s = title;
    for (size_t i = title.size(); i < 55; ++i) s += SnapScreen::glyph(0xC4);
    return s;
}

class AnalyzerMenu : public testing::Test {
protected:
    void SetUp() override
    {
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        anztest::current_machine().save(dir.file("CURRENT.tim"));
    }
    anztest::Run run(const std::vector<std::string>& args, const std::string& keys)
    {
        return anztest::run_analyzer(dir, args, keys);
    }
    kvtest::TempDir dir;
};

TEST_F(AnalyzerMenu, LayoutTitleAndFirstPosition)
{
    auto r = run({"-FCURRENT", "-SIBMAT339.TIM", "-B"}, ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    SnapScreen s(r.screens.at(0));
    // Eight items 55 columns wide: the interior at row 8, column 12.
    EXPECT_TRUE(s.is(7, 11, 0xDA));
    EXPECT_TRUE(s.is(16, 67, 0xD9));
    for (int i = 0; i < 8; ++i) {
        std::string item = ITEMS[i];
        item.resize(55, ' ');
        EXPECT_EQ(s.text(8 + i, 12, 55), item) << i;
    }
    EXPECT_EQ(title_of(s), framed(" Display and compare IBMAT339.TIM and CURRENT "));
    EXPECT_EQ(s.text(16, 12, 36), "Press Enter to select, ESC to return");
    EXPECT_EQ(bar_on(s), 5) << "the bar starts on the chart";

    // -a and -b alone, or a negative program number, start the menu too.
    for (auto args : {std::vector<std::string>{"-a", "-b"}, {"-p-1", "-fX"}, {}}) {
        auto m = run(args, repeat(DOWN, 2) + ENTER);
        ASSERT_EQ(m.result.exit_code, 0) << args.size();
        SnapScreen first(m.screens.at(0));
        EXPECT_EQ(bar_on(first), 5);
        EXPECT_EQ(title_of(first), framed(args.size() == 2 && args[1] == "-fX"
                                              ? " Display and compare (none) and X "
                                              : " Display and compare (none) and (none) "));
        EXPECT_EQ(bar_on(SnapScreen(m.screens.at(2))), 7) << "Return to main menu ends it";
    }
}

TEST_F(AnalyzerMenu, MissingMachinesAreSaidAndMoveTheBar)
{
    const std::string keys = UP + ENTER + " "          // text comparison without machines
                             + ENTER + DOWN + ENTER     // item 0: choose IBMAT339.TIM as reference
                             + repeat(DOWN, 4) + ENTER + " "  // text comparison without a comparison
                             + DOWN + ENTER + " "       // item 3 without a comparison machine
                             + ESC;
    auto r = run({}, keys);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_EQ(r.screens.size(), 16u);
    auto screen = [&](size_t i) { return SnapScreen(r.screens[i]); };

    EXPECT_EQ(screen(2).text(22, 21, 37), "You must specify both machines first!");
    EXPECT_EQ(bar_on(screen(3)), 0);

    // The machine list: sorted names from row 5, column 3.
    SnapScreen list = screen(4);
    EXPECT_EQ(list.text(5, 3, 12), "CURRENT.TIM ");
    EXPECT_EQ(list.text(6, 3, 12), "IBMAT339.TIM");
    EXPECT_EQ(list.text(4, 3, 5), "*.tim");
    EXPECT_EQ(list.attr(5, 3), 0x30);

    EXPECT_EQ(title_of(screen(6)), framed(" Display and compare IBMAT339.TIM and (none) "));
    EXPECT_EQ(bar_on(screen(6)), 0) << "the menu comes back on the item chosen";
    EXPECT_EQ(screen(11).text(22, 21, 37), "You must specify both machines first!");
    EXPECT_EQ(bar_on(screen(12)), 2) << "with a reference, the bar goes to the comparison choice";
    EXPECT_EQ(screen(14).text(22, 24, 32), "You must select a machine first!");
    EXPECT_EQ(bar_on(screen(15)), 0);
}

TEST_F(AnalyzerMenu, LeavingTheListKeepsTheMachine)
{
    // Item 2: choose CURRENT.TIM as the comparison; then item 2 again and ESC.
    auto r = run({"-SIBMAT339.TIM", "-FX"}, repeat(UP, 3) + ENTER + ENTER + ENTER + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    ASSERT_EQ(r.screens.size(), 8u);
    EXPECT_EQ(title_of(SnapScreen(r.screens[3])), framed(" Display and compare IBMAT339.TIM and X "));
    EXPECT_EQ(title_of(SnapScreen(r.screens[5])), framed(" Display and compare IBMAT339.TIM and CURRENT.TIM "));
    EXPECT_EQ(title_of(SnapScreen(r.screens[7])), framed(" Display and compare IBMAT339.TIM and CURRENT.TIM "));
    EXPECT_EQ(bar_on(SnapScreen(r.screens[7])), 2);
}

TEST_F(AnalyzerMenu, AnEmptyListGivesNoMachine)
{
    // A copy of the program without the suite's reference beside it, which
    // the list would offer otherwise.
    kvtest::TempDir empty, bare;
    std::filesystem::copy_file(kvtest::bin_dir() + "kvanalyz", bare.file("kvanalyz"));
    std::filesystem::permissions(bare.file("kvanalyz"), std::filesystem::perms::owner_all);
    auto r = anztest::run_analyzer(empty, {"-Sref"}, repeat(UP, 5) + ENTER + ENTER + ESC, {}, bare.file("kvanalyz"));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_EQ(r.screens.size(), 8u);
    EXPECT_EQ(title_of(SnapScreen(r.screens[7])), framed(" Display and compare ref and (none) "));
}

TEST_F(AnalyzerMenu, AtMostTwoHundredFiftySixMachinesAndTheMessageInABand)
{
    kvtest::TempDir many;
    anztest::ResultsFile().save(many.file("IBMAT339.TIM"));
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d.tim", 299 - i);
        kvtest::write_file(many.file(name), {});
    }
    // The message waits for a key; End and Enter choose the last name of
    // the list.
    auto r = anztest::run_analyzer(many, {}, repeat(UP, 5) + ENTER + " " + END + ENTER + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.result.out, "") << "nothing on the console, which would scroll the screen";
    ASSERT_EQ(r.screens.size(), 10u);
    SnapScreen band(r.screens[6]);
    EXPECT_EQ(band.text(22, 29, 22), "Sorry, too many files.");
    EXPECT_EQ(band.text(23, 33, 13), "Press any key");
    SnapScreen list(r.screens.at(7));
    EXPECT_EQ(list.text(5, 3, 12), "IBMAT339.TIM");
    EXPECT_EQ(list.text(6, 3, 12), "M000.TIM    ");
    EXPECT_EQ(title_of(SnapScreen(r.screens[9])), framed(" Display and compare M254.TIM and (none) "));
    for (int row : {1, 8, 16, 25})
        EXPECT_EQ(SnapScreen(r.screens[9]).text(row, 1, 80), SnapScreen(r.screens[0]).text(row, 1, 80)) << row;
}

TEST_F(AnalyzerMenu, LongNamesAreCutToFitTheTitle)
{
    auto r = run({"-S" + std::string(30, 'R'), "-F" + std::string(20, 'C')}, ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(title_of(SnapScreen(r.screens.at(0))),
              " Display and compare " + std::string(12, 'R') + ".. and " + std::string(12, 'C') + ".. ");
}

// The preview drawn by the list's hooks, in this process.
class Preview : public testing::Test {
protected:
    void SetUp() override
    {
        kvtest::test_machine();
        ASSERT_NE(_setvideomode(3), 0);
        while (kv::kb_hit()) kv::kb_getch();
        saved_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        uint8_t* mem = kv::video_memory(0xB800);
        for (int i = 0; i < 4000; i += 2) {
            mem[i] = static_cast<uint8_t>('a' + i / 2 % 26);
            mem[i + 1] = 0x1E;
        }
        before.assign(mem, mem + 4000);
    }
    void TearDown() override { std::filesystem::current_path(saved_cwd); }

    std::string row(int r, int c, int len)
    {
        const uint8_t* mem = kv::video_memory(0xB800);
        std::string s;
        for (int i = 0; i < len; ++i) s += static_cast<char>(mem[((r - 1) * 80 + c - 1 + i) * 2]);
        return s;
    }
    int attr(int r, int c) { return kv::video_memory(0xB800)[((r - 1) * 80 + c - 1) * 2 + 1]; }

    // Draws the preview of a list line in the selection colours.
    void preview(const char* line)
    {
        _settextcolor(0);
        _setbkcolor(3);
        preview_item(line, 0);
    }

    kvtest::TempDir dir;
    std::filesystem::path saved_cwd;
    std::vector<uint8_t> before;
};

TEST_F(Preview, ShowsTheEightDescriptionLinesAndRestoresTheScreen)
{
    anztest::ResultsFile f;
    f.set(0, 0, TICKS_DESCRIPTION, "     System: Test box").set(0, 5, TICKS_NONE, "       Disk:");
    f.set_unterminated(0, 7, TICKS_DESCRIPTION, 'Z');
    f.set(0, 3, TICKS_DESCRIPTION, "two\nlines");
    f.save(dir.file("BOX.TIM"));

    preview_open();
    EXPECT_EQ(attr(5, 18), 0x00);
    preview("BOX.TIM     ");
    const std::string expected[8] = {"     System: Test box", "        CPU:", "Coprocessor:", "two lines",
                                     "      Video:",          "       Disk:", "   Software:", std::string(60, 'Z')};
    for (int i = 0; i < 8; ++i) {
        std::string line = expected[i];
        line.resize(60, ' ');
        EXPECT_EQ(row(5 + i, 18, 60), line) << i;
        EXPECT_EQ(attr(5 + i, 18), 0x30);
        EXPECT_EQ(attr(5 + i, 77), 0x30);
    }
    EXPECT_EQ(attr(13, 18), 0x1E) << "nothing below the preview";
    preview_close();
    EXPECT_EQ(std::vector<uint8_t>(kv::video_memory(0xB800), kv::video_memory(0xB800) + 4000), before);
}

TEST_F(Preview, IsSkippedWhileAKeyWaitsAndReadsNothingPastAShortFile)
{
    anztest::ResultsFile f;
    f.set(0, 0, TICKS_DESCRIPTION, "     System: Short box");
    f.bytes().resize(100);  // item 0 whole, item 1 cut
    f.save(dir.file("SHORT.tim"));

    preview_open();
    const uint8_t key = 'x';
    ASSERT_TRUE(kv::kb_put(kvtest::test_machine(), &key, 1));
    preview("SHORT.TIM   ");
    EXPECT_EQ(row(5, 18, 60), std::string(60, ' '));
    EXPECT_EQ(attr(5, 18), 0x00) << "nothing drawn while the user moves on";
    kv::kb_getch();

    preview("SHORT.TIM   ");
    std::string first = "     System: Short box";
    first.resize(60, ' ');
    EXPECT_EQ(row(5, 18, 60), first);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(row(5 + i, 18, 60), std::string(60, ' ')) << i;
    preview_close();
    EXPECT_EQ(kvtest::read_file(dir.file("SHORT.tim")).size(), 100u) << "the file is only read";
}

TEST_F(Preview, ShowsTheListedFileItselfAndCreatesNothing)
{
    // The list shows M.X.TIM; cut at its first '.' the name would mean M.tim.
    anztest::ResultsFile dotted, plain;
    dotted.set(0, 0, TICKS_DESCRIPTION, "     System: dotted");
    dotted.save(dir.file("m.x.tim"));
    plain.set(0, 0, TICKS_DESCRIPTION, "     System: plain");
    std::string expected = "     System: dotted";
    expected.resize(60, ' ');

    preview_open();
    preview("M.X.TIM     ");
    EXPECT_EQ(row(5, 18, 60), expected);
    EXPECT_FALSE(kvtest::file_exists(dir.file("M.tim")));
    // A file that has gone since the list was made is no data, not a new file.
    preview("GONE.TIM    ");
    EXPECT_EQ(row(5, 18, 60), std::string(60, ' '));
    EXPECT_FALSE(kvtest::file_exists(dir.file("GONE.tim")));

    plain.save(dir.file("M.TIM"));
    preview("M.X.TIM     ");
    EXPECT_EQ(row(5, 18, 60), expected) << "not the file the cut name means";
    preview_close();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"M.TIM", "m.x.tim"}));
}

}  // namespace

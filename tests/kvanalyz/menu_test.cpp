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
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "textui/textwin.h"

namespace {

using anztest::DOWN;
using anztest::END;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;
using kvtest::SnapScreen;
using kvtest::Snapshots;

// Concatenates `n` copies of a key sequence, so a count of zero or less gives an empty string and
// sends no key.
std::string repeat(const std::string& key, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// The item under the selection bar of a menu snapshot, or -1.
int bar_on(const SnapScreen& s)
{
    // Stays -1 when no row carries the bar; a second matching row turns it into 99, which no valid
    // item number can equal, so a doubled bar fails every comparison.
    int found = -1;
    // Items sit on rows 8 to 15. The bar must colour both ends of the 55-column interior, column
    // 12 and column 66 (12 + 54), with attribute 0x30, the bar colour the layout test below
    // expects.
    for (int i = 0; i < 8; ++i)
        if (s.attr(8 + i, 12) == 0x30 && s.attr(8 + i, 66) == 0x30) found = found < 0 ? i : 99;
    return found;
}

// Reads the 55 interior columns of the top frame row; a null snapshot gives a marker string, so a
// failed search shows up in the assertion message instead of crashing.
std::string title_of(const SnapScreen* s) { return s != nullptr ? s->text(7, 12, 55) : "(no screen)"; }

// The machine list (its pattern in the frame at row 4) is shown.
bool list_shown(const SnapScreen& s) { return s.text(4, 3, 5) == "*.tim"; }

// The title as drawn over the frame line of 55 columns.
std::string framed(const std::string& title)
{
    std::string s = title;
    // Pads the title to 55 columns with the frame glyph; a title of 55 or more is left as it is.
    // For example, " Display and compare (none) and (none) " has 39 characters and gets 16 glyphs.
    for (size_t i = title.size(); i < 55; ++i) s += SnapScreen::glyph(0xC4);
    return s;
}

// Each test gets a fresh temporary directory holding two machine files, one with an upper-case and
// one with a lower-case extension.
class AnalyzerMenu : public testing::Test {
protected:
    void SetUp() override
    {
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        anztest::current_machine().save(dir.file("CURRENT.tim"));
    }
    // Runs the analyzer in the fixture's directory with the given arguments, feeding `keys` as
    // input.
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
    ASSERT_FALSE(r.shots.empty());
    const SnapScreen& s = r.shots.front();
    // Eight items 55 columns wide: the interior at row 8, column 12; the
    // bar starts on the chart.
    EXPECT_TRUE(s.region_is(7, 11, R"(
┌ Display and compare IBMAT339.TIM and CURRENT ─────────┐
│Select a different reference machine                   │
│Display data for the reference machine                 │
│Select a machine to compare to the reference           │
│Display data for comparison machine                    │
│Text comparison of both machines                       │
│Graphical comparison of major features                 │
│Printed comparison in detail                           │
│Return to main menu                                    │
└Press Enter to select, ESC to return───────────────────┘
)"));
    // Row 13, the sixth item "Graphical comparison of major features", is the only one with the
    // bar attribute; every other interior cell is 0x1E.
    EXPECT_TRUE(s.attrs_are(8, 12, {{0x1E, '.'}, {0x30, '#'}}, R"(
.......................................................
.......................................................
.......................................................
.......................................................
.......................................................
#######################################################
.......................................................
.......................................................
)"));

    // -a and -b alone, or a negative program number, start the menu too.
    for (auto args : {std::vector<std::string>{"-a", "-b"}, {"-p-1", "-fX"}, {}}) {
        // From item 5, two DOWNs reach item 7, "Return to main menu", and ENTER ends the run.
        auto m = run(args, repeat(DOWN, 2) + ENTER);
        // The argument count is streamed only to tell the three cases apart in a failure message.
        ASSERT_EQ(m.result.exit_code, 0) << args.size();
        ASSERT_FALSE(m.shots.empty());
        EXPECT_EQ(bar_on(m.shots.front()), 5);
        // Only the second case names a comparison machine, with the lower-case `-f`, and it must
        // appear as X.
        EXPECT_EQ(title_of(&m.shots.front()),
                  framed(args.size() == 2 && args[1] == "-fX" ? " Display and compare (none) and X "
                                                              : " Display and compare (none) and (none) "));
        EXPECT_EQ(bar_on(m.shots.back()), 7) << "Return to main menu ends it";
    }
}

TEST_F(AnalyzerMenu, MissingMachinesAreSaidAndMoveTheBar)
{
    // From item 5, UP reaches item 4, and each space dismisses a message. This gives 16 keys in
    // all, which matches the 16 snapshots expected below.
    const std::string keys = UP + ENTER + " "          // text comparison without machines
                             + ENTER + DOWN + ENTER     // item 0: choose IBMAT339.TIM as reference
                             + repeat(DOWN, 4) + ENTER + " "  // text comparison without a comparison
                             + DOWN + ENTER + " "       // item 3 without a comparison machine
                             + ESC;
    // No arguments, so neither machine is set when the menu opens.
    auto r = run({}, keys);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    const Snapshots& shots = r.shots;
    ASSERT_EQ(shots.size(), 16u) << "one screen before each key";

    const SnapScreen* both = shots.first_with("You must specify both machines first!");
    ASSERT_TRUE(both) << shots.listing();
    // The message is exactly 37 characters long and starts at row 22, column 21.
    EXPECT_EQ(both->text(22, 21, 37), "You must specify both machines first!");
    const SnapScreen* menu = shots.next(both);
    ASSERT_TRUE(menu);
    // With no reference, dismissing the message puts the bar on "Select a different reference
    // machine".
    EXPECT_EQ(bar_on(*menu), 0);

    // The machine list: sorted names from row 5, column 3.
    const SnapScreen* list = shots.first(list_shown, menu);
    ASSERT_TRUE(list) << shots.listing();
    // The names come sorted and upper-cased (CURRENT.tim shows as CURRENT.TIM), and the frame is
    // as wide as the longest name, 12 columns.
    EXPECT_TRUE(list->region_is(4, 2, R"(
┌*.tim───────┐
│CURRENT.TIM │
│IBMAT339.TIM│
└────────────┘
)"));
    // The first name is highlighted when the list opens, so the DOWN in the key string selects
    // IBMAT339.TIM.
    EXPECT_EQ(list->attr(5, 3), 0x30);

    // The first snapshot after the list that no longer shows it is the menu redrawn after the
    // choice.
    menu = shots.first([](const SnapScreen& s) { return !list_shown(s); }, list);
    ASSERT_TRUE(menu) << shots.listing();
    EXPECT_EQ(title_of(menu), framed(" Display and compare IBMAT339.TIM and (none) "));
    EXPECT_EQ(bar_on(*menu), 0) << "the menu comes back on the item chosen";
    // The search starts at the redrawn menu so it skips the first "both machines" message.
    both = shots.first_with("You must specify both machines first!", menu);
    ASSERT_TRUE(both) << shots.listing();
    EXPECT_EQ(both->text(22, 21, 37), "You must specify both machines first!");
    menu = shots.next(both);
    ASSERT_TRUE(menu);
    EXPECT_EQ(bar_on(*menu), 2) << "with a reference, the bar goes to the comparison choice";
    // The message has 32 characters, starting at column 24.
    const SnapScreen* select = shots.first_with("You must select a machine first!", menu);
    ASSERT_TRUE(select) << shots.listing();
    EXPECT_EQ(select->text(22, 24, 32), "You must select a machine first!");
    // Asserted first so that the dereference on the next line cannot hit a null snapshot.
    ASSERT_TRUE(shots.next(select));
    EXPECT_EQ(bar_on(*shots.next(select)), 0);
}

// Three UPs from item 5 reach item 2. The first ENTER opens the list, and the second picks its
// highlighted first name, CURRENT.TIM. The third ENTER reopens the list, ESC leaves it, and the
// final ESC ends the menu: 8 keys in all.
TEST_F(AnalyzerMenu, LeavingTheListKeepsTheMachine)
{
    // Item 2: choose CURRENT.TIM as the comparison; then item 2 again and ESC.
    auto r = run({"-SIBMAT339.TIM", "-FX"}, repeat(UP, 3) + ENTER + ENTER + ENTER + ESC + ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    const Snapshots& shots = r.shots;
    ASSERT_EQ(shots.size(), 8u) << "one screen before each key";
    const SnapScreen* first_list = shots.first(list_shown);
    ASSERT_TRUE(first_list) << shots.listing();
    // The snapshot taken after ENTER in the first list, that is, the menu showing the chosen
    // machine.
    const SnapScreen* chosen = shots.next(first_list);  // Enter in the list
    const SnapScreen* second_list = shots.first(list_shown, chosen);
    // The snapshot after ESC in the second list; ESC must leave the earlier choice in place rather
    // than clear it.
    const SnapScreen* left = shots.next(second_list);  // ESC in the list
    ASSERT_TRUE(left) << shots.listing();
    EXPECT_EQ(title_of(&shots.front()), framed(" Display and compare IBMAT339.TIM and X "));
    EXPECT_EQ(title_of(chosen), framed(" Display and compare IBMAT339.TIM and CURRENT.TIM "));
    EXPECT_EQ(title_of(left), framed(" Display and compare IBMAT339.TIM and CURRENT.TIM "));
    // Leaving the list returns the bar to the item that opened it.
    EXPECT_EQ(bar_on(*left), 2);
}

TEST_F(AnalyzerMenu, AnEmptyListGivesNoMachine)
{
    // A copy of the program without the suite's reference beside it, which
    // the list would offer otherwise.
    kvtest::TempDir empty, bare;
    // Runs a copy from its own directory so no reference file sits next to the program.
    std::filesystem::copy_file(kvtest::bin_dir() + "kvanalyz", bare.file("kvanalyz"));
    // The copied binary needs its owner permissions, including execute, so it can be run.
    std::filesystem::permissions(bare.file("kvanalyz"), std::filesystem::perms::owner_all);
    // Five UPs from item 5 reach item 0. The fifth argument runs the copied program, and the
    // working directory is empty, so the list has no entries.
    auto r = anztest::run_analyzer(empty, {"-Sref"}, repeat(UP, 5) + ENTER + ENTER + ESC, {}, bare.file("kvanalyz"));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_EQ(r.shots.size(), 8u) << "one screen before each key";
    const SnapScreen* list = r.shots.first(list_shown);
    ASSERT_TRUE(list) << r.shots.listing();
    // With no names, the frame shrinks to the width of its pattern, 5 columns.
    EXPECT_TRUE(list->region_is(4, 2, R"(
┌*.tim┐
│     │
└─────┘
)"));
    // ENTER on the empty list goes straight back to the menu, and that menu is the last snapshot,
    // taken before the closing ESC.
    EXPECT_EQ(r.shots.next(list), &r.shots.back()) << "Enter in the empty list goes back to the menu";
    // The reference given with `-Sref` is kept, because the empty list chooses nothing.
    EXPECT_EQ(title_of(&r.shots.back()), framed(" Display and compare ref and (none) "));
}

TEST_F(AnalyzerMenu, AtMostTwoHundredFiftySixMachinesAndTheMessageInABand)
{
    kvtest::TempDir many;
    // A default results file stands in as the reference, so the directory holds 301 machine files
    // in all.
    anztest::ResultsFile().save(many.file("IBMAT339.TIM"));
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // The names are written from m299 down to m000, so the list's order comes from sorting,
        // not from creation order.
        std::snprintf(name, sizeof name, "m%03d.tim", 299 - i);
        kvtest::write_file(many.file(name), {});
    }
    // The message waits for a key; End and Enter choose the last name of
    // the list.
    auto r = anztest::run_analyzer(many, {}, repeat(UP, 5) + ENTER + " " + END + ENTER + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.result.out, "") << "nothing on the console, which would scroll the screen";
    const Snapshots& shots = r.shots;
    ASSERT_EQ(shots.size(), 10u) << "one screen before each key";
    const SnapScreen* band = shots.first_with("Sorry, too many files.");
    ASSERT_TRUE(band) << shots.listing();
    // The message has 22 characters at row 22, column 29, and the prompt below it has 13
    // characters at row 23, column 33.
    EXPECT_EQ(band->text(22, 29, 22), "Sorry, too many files.");
    EXPECT_EQ(band->text(23, 33, 13), "Press any key");
    const SnapScreen* list = shots.next(band);
    ASSERT_TRUE(list && list_shown(*list)) << shots.listing();
    EXPECT_EQ(list->text(5, 3, 12), "IBMAT339.TIM");
    // Names are padded to the 12-column width of the list.
    EXPECT_EQ(list->text(6, 3, 12), "M000.TIM    ");
    // After End and Enter: the menu as it was, with the last name listed.
    const SnapScreen& menu = shots.back();
    // The list keeps 256 names: IBMAT339.TIM plus M000 to M254 (1 + 255), so M254.TIM is the last
    // one.
    EXPECT_EQ(title_of(&menu), framed(" Display and compare M254.TIM and (none) "));
    // Rows above, through and below the menu match the first screen, so the list and the message
    // leave nothing behind.
    for (int row : {1, 8, 16, 25}) EXPECT_EQ(menu.row(row), shots.front().row(row)) << row;
}

TEST_F(AnalyzerMenu, LongNamesAreCutToFitTheTitle)
{
    // Both names are cut to 12 characters plus "..". With them the title is exactly 55 columns (21
    // + 14 + 5 + 14 + 1), so no frame glyph follows it.
    auto r = run({"-S" + std::string(30, 'R'), "-F" + std::string(20, 'C')}, ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    ASSERT_FALSE(r.shots.empty());
    EXPECT_TRUE(r.shots.front().region_is(7, 11, R"(
┌ Display and compare RRRRRRRRRRRR.. and CCCCCCCCCCCC.. ┐
)"));
}

// The preview drawn by the list's hooks, in this process.
class Preview : public testing::Test {
protected:
    void SetUp() override
    {
        // Prepares the in-process test machine before the video mode is set and video memory is
        // used.
        kvtest::test_machine();
        // A zero return means the text mode could not be set, and the test stops.
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        while (kv::kb_hit()) kv::kb_getch();
        saved_cwd = std::filesystem::current_path();
        // The preview opens the listed name in the current directory, so the test's files must be
        // there; TearDown restores the old directory.
        std::filesystem::current_path(dir.path());
        uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        for (int i = 0; i < 4000; i += 2) {
            // Fills all 2000 cells with a repeating alphabet. For example, the cell at row 5,
            // column 17 has index 4*80 + 16 = 336, and 336 % 26 = 24 gives 'y', the letter at the
            // start of the second row of the expected regions.
            mem[i] = static_cast<uint8_t>('a' + i / 2 % 26);
            mem[i + 1] = 0x1E;
        }
        // Kept so the test can check that the screen was restored byte for byte after
        // preview_close.
        before.assign(mem, mem + 4000);
    }
    void TearDown() override { std::filesystem::current_path(saved_cwd); }

    std::string row(int r, int c, int len)
    {
        return kv::screen_text_rows(kvtest::test_machine(), r, c, r, c + len - 1).at(0);
    }
    // Rows and columns are 1-based, and each cell is a character byte followed by its attribute.
    // Row 5, column 18 is byte (320 + 17) * 2 + 1 = 675.
    int attr(int r, int c) { return kv::video_memory(kv::COLOUR_TEXT_SEGMENT)[((r - 1) * 80 + c - 1) * 2 + 1]; }

    // Draws the preview of a list line in the selection colours.
    void preview(const char* line)
    {
        // Black on colour 3 gives attribute 0x30, the same as the menu bar, which the tests expect
        // on the preview's edges.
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
    // Item 5 has no ticks but its text still shows, and unset items keep their default labels.
    f.set(0, 0, TICKS_DESCRIPTION, "     System: Test box").set(0, 5, TICKS_NONE, "       Disk:");
    // An item with no terminator fills the 60-column row with 'Z' and is cut at its edge.
    f.set_unterminated(0, 7, TICKS_DESCRIPTION, 'Z');
    f.set(0, 3, TICKS_DESCRIPTION, "two\nlines");
    f.save(dir.file("BOX.TIM"));

    // Right after preview_open, before any line is drawn, the preview area already has attribute
    // 0x00.
    preview_open();
    EXPECT_EQ(attr(5, 18), 0x00);
    // The line is passed as the list shows it, padded to 12 columns.
    preview("BOX.TIM     ");
    // Rows 5 to 12, columns 18 to 77, inside the letters the screen held: a
    // line break in a line shows as a blank, a line without its end is cut.
    EXPECT_TRUE(kvtest::screen_region_is(4, 17, R"(
wxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef
y     System: Test box                                       h
a        CPU:                                                j
cCoprocessor:                                                l
etwo lines                                                   n
g      Video:                                                p
i       Disk:                                                r
k   Software:                                                t
mZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZv
opqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx
)"));
    // Both edge columns of the 60-column area, 18 and 77, carry the selection colour on all eight
    // rows.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(attr(5 + i, 18), 0x30);
        EXPECT_EQ(attr(5 + i, 77), 0x30);
    }
    EXPECT_EQ(attr(13, 18), 0x1E) << "nothing below the preview";
    preview_close();
    // All 4000 bytes, both characters and attributes, must match the copy taken in SetUp.
    EXPECT_EQ(std::vector<uint8_t>(kv::video_memory(kv::COLOUR_TEXT_SEGMENT),
                                   kv::video_memory(kv::COLOUR_TEXT_SEGMENT) + 4000),
              before);
}

TEST_F(Preview, IsSkippedWhileAKeyWaitsAndReadsNothingPastAShortFile)
{
    anztest::ResultsFile f;
    f.set(0, 0, TICKS_DESCRIPTION, "     System: Short box");
    // Cuts the file after the first item, so the second item is incomplete.
    f.bytes().resize(100);  // item 0 whole, item 1 cut
    f.save(dir.file("SHORT.tim"));

    preview_open();
    const uint8_t key = 'x';
    // A queued key must make preview_item skip reading and drawing, leaving the area blank.
    ASSERT_TRUE(kv::kb_put(kvtest::test_machine(), &key, 1));
    preview("SHORT.TIM   ");
    EXPECT_TRUE(kvtest::screen_region_is(4, 17, R"(
wxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef
y                                                            h
a                                                            j
c                                                            l
e                                                            n
g                                                            p
i                                                            r
k                                                            t
m                                                            v
opqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx
)"));
    EXPECT_EQ(attr(5, 18), 0x00) << "nothing drawn while the user moves on";
    // Takes the key back out so the next preview is drawn.
    kv::kb_getch();

    // Only the complete item 0 appears; the cut item and everything after it show as blanks.
    preview("SHORT.TIM   ");
    EXPECT_TRUE(kvtest::screen_region_is(4, 17, R"(
wxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef
y     System: Short box                                      h
a                                                            j
c                                                            l
e                                                            n
g                                                            p
i                                                            r
k                                                            t
m                                                            v
opqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx
)"));
    preview_close();
    // The file must keep its 100 bytes; previewing must not grow or rewrite it.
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
    // Padded to the 60 preview columns that the row helper reads.
    expected.resize(60, ' ');

    preview_open();
    // The upper-case listed name must find the lower-case file on disk.
    preview("M.X.TIM     ");
    EXPECT_EQ(row(5, 18, 60), expected);
    EXPECT_FALSE(kvtest::file_exists(dir.file("M.tim")));
    // A file that has gone since the list was made is no data, not a new file.
    preview("GONE.TIM    ");
    EXPECT_EQ(row(5, 18, 60), std::string(60, ' '));
    EXPECT_FALSE(kvtest::file_exists(dir.file("GONE.tim")));

    // Now the name that a cut at the first '.' would give does exist, and it must still not be
    // read.
    plain.save(dir.file("M.TIM"));
    preview("M.X.TIM     ");
    EXPECT_EQ(row(5, 18, 60), expected) << "not the file the cut name means";
    preview_close();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two files saved by the test remain, so previewing created nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"M.TIM", "m.x.tim"}));
}

}  // namespace

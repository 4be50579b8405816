/*
 * Tests for a text-mode menu library that runs on an emulated machine; they cover key reading,
 * framed boxes, item drawing, menu_select, view_lines, edit_line, message_box and the switch to
 * monochrome colours. Every library call here blocks until it reads a key, so each test first
 * queues the keys it needs into the machine's keyboard buffer. The fixture fills colour text
 * memory with a pattern and keeps a copy, and most tests then check that the screen comes back
 * byte for byte. Setting KVSNAP makes snapshot files appear in a temporary directory, and the
 * tests count on one snapshot for each key waited for. The view_lines tests install record_step as
 * the item hook, and it reads the screen through file-level globals that must be set before each
 * call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "snap_screen.h"
#include "test_support.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

using kvtest::SnapScreen;

// Keys as the keyboard buffer holds them: a character code, or 0 and the
// scan code.
void put_keys(std::initializer_list<int> keys)
{
    // Uses the same machine name as the fixture's SetUp, so the keys go into the buffer that the
    // library reads.
    kv::MachineState& m = kvtest::test_machine("vga-mono");
    for (int key : keys) {
        // Extended keys are coded as 256 plus the scan code, so subtracting 256 gives the second
        // byte; for example 328 becomes the pair 0, 72.
        uint8_t bytes[2] = {0, static_cast<uint8_t>(key - 256)};
        // Passes the int's first byte in memory, which holds the character code on a little-endian
        // host; if the buffer refuses the key, the ASSERT returns from put_keys only.
        if (key < 256) ASSERT_TRUE(kv::kb_put(m, reinterpret_cast<const uint8_t*>(&key), 1));
        else ASSERT_TRUE(kv::kb_put(m, bytes, 2));
    }
}

// Queues the keys one at a time in order, for key lists built at run time.
void put_key_list(const std::vector<int>& keys)
{
    for (int key : keys) put_keys({key});
}

// Item 3 is 38 characters wide, so the menu box is 38 columns wide and the centring arithmetic in
// the tests below rests on it.
std::vector<std::string> thirteen_items()
{
    std::vector<std::string> items;
    for (int i = 0; i < 13; ++i) items.push_back("Item " + std::to_string(i));
    items[3] = std::string(38, '=');  // the widest
    return items;
}

// Builds the null-terminated array of C strings that the library takes; ptrs points into the
// strings held in store, so store must stay unchanged while the pointers are used.
struct Lines {
    explicit Lines(const std::vector<std::string>& text) : store(text)
    {
        for (const auto& s : store) ptrs.push_back(s.c_str());
        // The trailing null ends the list; a list holding only the null is the empty list used in
        // EmptyListsShowTheirBoxAndGiveNoChoice.
        ptrs.push_back(nullptr);
    }
    const char* const* get() const { return ptrs.data(); }
    std::vector<std::string> store;
    std::vector<const char*> ptrs;
};

Lines numbered_lines(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i));
    v[0] = "line 0 is the widest";
    return Lines(v);
}

class Menus : public testing::Test {
protected:
    void SetUp() override
    {
        // The return value is not needed here; the call brings the emulated machine up before the
        // first video call.
        kvtest::test_machine("vga-mono");  // accepts mode 3 and mode 7
        // With KVSNAP unset no snapshots are written; only tests that call snap_on get them.
        unsetenv("KVSNAP");
        while (kv::kb_hit()) kv::kb_getch();
        // Every test starts in 80-column colour text; the monochrome test switches away and back.
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        // The library keeps these settings as globals across calls, and some tests change them, so
        // each test resets them. With text 14 on back 1, normal cells get attribute 0x1E (1
        // shifted up four bits, plus 14); with select 0 on 3, the bar gets 0x30.
        display_base = kv::COLOUR_TEXT_SEGMENT;
        text_color = 14;
        back_color = 1;
        select_text_color = 0;
        select_back_color = 3;
        insert_mode = 1;
        view_open_hook = nullptr;
        view_item_hook = nullptr;
        view_close_hook = nullptr;
        // Holds 4000 bytes, 80 columns by 25 rows by a character and an attribute byte each.
        mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        // Every cell differs from its neighbours, so any stray byte shows.
        for (int i = 0; i < 4000; i += 2) {
            // The character steps through 90 values and the attribute through 5, so neighbouring
            // cells always differ and a byte written or left behind by mistake changes the
            // comparison.
            mem[i] = static_cast<uint8_t>('!' + (i / 2) % 90);
            mem[i + 1] = static_cast<uint8_t>(0x02 + (i / 2) % 5);
        }
        // screen_restored compares against this copy.
        before.assign(mem, mem + 4000);
    }
    void TearDown() override { unsetenv("KVSNAP"); }

    // Snapshots land in this test's own temporary directory, which screens() lists afterwards.
    void snap_on() { setenv("KVSNAP", snaps.path().c_str(), 1); }
    std::vector<SnapScreen> screens() const
    {
        std::vector<SnapScreen> out;
        for (const auto& f : kvtest::snapshots(snaps.path())) out.emplace_back(f);
        return out;
    }
    bool screen_restored() const { return std::memcmp(mem, before.data(), 4000) == 0; }
    // Rows and columns count from 1; for example row 8, column 7 is byte ((7 × 80) + 6) × 2 =
    // 1132.
    uint8_t ch(int row, int col) const { return mem[((row - 1) * 80 + col - 1) * 2]; }
    uint8_t attr(int row, int col) const { return mem[((row - 1) * 80 + col - 1) * 2 + 1]; }
    std::string text(int row, int col, int len) const
    {
        std::string s;
        for (int c = col; c < col + len; ++c) s += static_cast<char>(ch(row, c));
        return s;
    }

    uint8_t* mem = nullptr;
    std::vector<uint8_t> before;
    kvtest::TempDir snaps;
};

TEST_F(Menus, ReadKeyGivesCharacterCodesAndExtendedKeysAbove256)
{
    // 255 is still below 256, so it stays a character code and is not taken as an extended key.
    put_keys({'a', KEY_UP, KEY_F10, KEY_CTRL_BACKSPACE, KEY_SHIFT_TAB, 255});
    EXPECT_EQ(read_key(), 'a');
    // KEY_UP comes back as 328, KEY_F10 as 324 and KEY_SHIFT_TAB as 271, each being 256 plus its
    // scan code.
    EXPECT_EQ(read_key(), 328);
    EXPECT_EQ(read_key(), 324);
    EXPECT_EQ(read_key(), KEY_CTRL_BACKSPACE);
    EXPECT_EQ(read_key(), 271);
    EXPECT_EQ(read_key(), 255);
}

TEST_F(Menus, OpenBoxDrawsFrameTitleFooterAndItemsAndClosesClean)
{
    const char* items[] = {"first", "a somewhat longer second"};
    // The arguments are two items, row 8, column 8 and width 30 for the interior, so the frame
    // sits one cell outside it: rows 7 to 10 and columns 7 to 38.
    Window* box = open_box(items, "Title", "Foot", 2, 8, 8, 30);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->top, 7);
    EXPECT_EQ(box->left, 7);
    EXPECT_EQ(box->bottom, 10);
    EXPECT_EQ(box->right, 38);
    // The title starts right after the corner, and the horizontal line fills the remaining 25 of
    // the 32 cells (1 + 5 + 25 + 1).
    EXPECT_EQ(text(7, 7, 32), "\xDATitle" + std::string(25, '\xC4') + "\xBF");
    EXPECT_EQ(text(8, 7, 32), "\xB3" "first" + std::string(25, ' ') + "\xB3");
    EXPECT_EQ(text(9, 7, 32), "\xB3" "a somewhat longer second      \xB3");
    EXPECT_EQ(text(10, 7, 32), "\xC0" "Foot" + std::string(26, '\xC4') + "\xD9");
    // The whole frame, the interior included, uses the library's text_color and back_color (0x1E),
    // whatever colours are current.
    for (int r = 7; r <= 10; ++r)
        for (int c = 7; c <= 38; ++c) ASSERT_EQ(attr(r, c), 0x1E) << r << "," << c;
    // Column 39 of row 8 is the first cell past the right border and must still hold its pattern
    // attribute.
    EXPECT_EQ(attr(8, 39), before[((8 - 1) * 80 + 38) * 2 + 1]);  // nothing beyond the frame
    close_window(box);
    EXPECT_TRUE(screen_restored());

    // A title longer than the box is cut, so the corner stays.
    box = open_box(items, "A title far too long for it", nullptr, 1, 3, 3, 6);
    // The interior is 6 columns wide, so the 27-character title is cut to 6 and the top-right
    // corner stays in column 8.
    EXPECT_EQ(text(2, 2, 8), "\xDA" "A titl\xBF");
    EXPECT_EQ(text(4, 2, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
    close_window(box);
    EXPECT_TRUE(screen_restored());
}

TEST_F(Menus, DrawItemsNeverCutsAndShowsLineBreaksInPlace)
{
    const char* items[] = {"abc", "toolongitem", "x\ny"};
    _setbkcolor(0);
    _settextcolor(7);
    // Draws 3 items starting at row 3 with the left bar at column 5; the 5 is the width that short
    // items are padded to, so "abc" gets two blanks and the right bar lands in column 11.
    draw_items(3, 5, items, 3, 5);
    EXPECT_EQ(text(3, 5, 7), "\xB3" "abc  \xB3");
    // An item longer than the width is written whole, and its right bar moves out to column 17.
    EXPECT_EQ(text(4, 5, 13), "\xB3" "toolongitem\xB3");
    EXPECT_EQ(text(5, 5, 7), "\xB3x\ny  \xB3");  // the glyph of 0Ah, no line feed
    // Byte (5 × 80 + c − 1) × 2 is row 6, the row below the three items.
    for (int c = 5; c <= 11; ++c) EXPECT_EQ(ch(6, c), before[(5 * 80 + c - 1) * 2]) << c;  // row below untouched
}

TEST_F(Menus, MenuSelectCentresTheBoxAndPutsTheBarOnTheDefault)
{
    auto items = thirteen_items();
    Lines list(items);
    snap_on();
    put_keys({KEY_ENTER});
    // The caller's current colours are set to 2 on 5 so the test can show that the box ignores
    // them and that they come back afterwards.
    _settextcolor(2);
    _setbkcolor(5);
    EXPECT_EQ(menu_select(list.get(), "Menu", "Footer", 5), 5);
    auto shots = screens();
    ASSERT_EQ(shots.size(), 1u);
    const SnapScreen& s = shots[0];
    ASSERT_TRUE(s.valid());
    // 13 items on 25 rows: interior from row 6; 38 columns on 80: from column 21.
    EXPECT_TRUE(s.is(5, 20, 0xDA));
    EXPECT_TRUE(s.is(5, 59, 0xBF));
    EXPECT_TRUE(s.is(19, 20, 0xC0));
    EXPECT_TRUE(s.is(19, 59, 0xD9));
    for (int r = 6; r <= 18; ++r) {
        EXPECT_TRUE(s.is(r, 20, 0xB3) && s.is(r, 59, 0xB3)) << r;
        EXPECT_EQ(s.text(r, 21, 38), items[r - 6] + std::string(38 - items[r - 6].size(), ' '));
    }
    EXPECT_EQ(s.text(5, 21, 4), "Menu");
    EXPECT_EQ(s.text(19, 21, 6), "Footer");
    // The bar is on item 5, which is row 6 + 5 = 11, and spans all 38 interior columns in 0x30; a
    // count of exactly 38 means the bar appears nowhere else.
    for (int c = 21; c <= 58; ++c) EXPECT_EQ(s.attr(11, c), 0x30) << c;  // item 5
    EXPECT_EQ(s.count_attr(0x30), 38);
    // Rows other than the bar's use 0x1E from the library's settings, not the caller's 2 on 5.
    EXPECT_EQ(s.attr(6, 21), 0x1E);
    // Afterwards: the screen, the caller's colours, the last row's first column.
    EXPECT_TRUE(screen_restored());
    EXPECT_EQ(_gettextcolor(), 2);
    EXPECT_EQ(_getbkcolor(), 5);
    rccoord p = _gettextposition();
    // On return the cursor is left at row 25, column 1.
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.col, 1);
}

TEST_F(Menus, MenuSelectMovesWithWrapAround)
{
    Lines list(thirteen_items());
    struct Case {
        int default_item;
        std::vector<int> keys;
        int expected;
    };
    // Down, Tab and Space move the bar one item down and Up, Backspace and Shift+Tab move it one
    // item up, wrapping at both ends: from 5, Down, Tab and Space give 8, and from 0 two
    // Shift+Tabs go 0 → 12 → 11.
    const Case cases[] = {
        {5, {KEY_ENTER}, 5},
        {0, {KEY_UP, KEY_ENTER}, 12},
        {12, {KEY_DOWN, KEY_ENTER}, 0},
        {5, {KEY_DOWN, KEY_TAB, KEY_SPACE, KEY_ENTER}, 8},
        {5, {KEY_UP, KEY_BACKSPACE, KEY_SHIFT_TAB, KEY_ENTER}, 2},
        {0, {KEY_SHIFT_TAB, KEY_SHIFT_TAB, KEY_ENTER}, 11},
        {5, {'x', KEY_PGDN, KEY_END, KEY_HOME, KEY_LEFT, KEY_ENTER}, 5},  // no other key moves it
        {5, {KEY_DOWN, KEY_ESC}, -1},
        {20, {KEY_ENTER}, 12},  // a default beyond the list is the last item
    };
    for (const Case& c : cases) {
        put_key_list(c.keys);
        EXPECT_EQ(menu_select(list.get(), "T", "F", c.default_item), c.expected) << "default " << c.default_item;
        // Every queued key must be used up, so a case cannot leave keys behind for the next one.
        EXPECT_FALSE(kv::kb_hit());
        EXPECT_TRUE(screen_restored());
    }
}

TEST_F(Menus, MenuSelectWithoutDefaultShowsNoBar)
{
    Lines list(thirteen_items());
    snap_on();
    put_keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});
    // With a default of −1 no bar is drawn, and two Downs then Enter still give 0.
    EXPECT_EQ(menu_select(list.get(), "T", "F", -1), 0);
    for (const SnapScreen& s : screens()) EXPECT_EQ(s.count_attr(0x30), 0);
    put_keys({KEY_UP, KEY_ESC});
    EXPECT_EQ(menu_select(list.get(), "T", "F", -1), -1);
    EXPECT_TRUE(screen_restored());
}

TEST_F(Menus, EmptyListsShowTheirBoxAndGiveNoChoice)
{
    const char* empty[] = {nullptr};
    int opened = 0, items = 0, closed = 0;
    // The hooks take lambdas without captures, so the lambdas reach the local counters through
    // this static array.
    static int* counters[3];
    counters[0] = &opened;
    counters[1] = &items;
    counters[2] = &closed;
    view_open_hook = [] { ++*counters[0]; };
    view_item_hook = [](const char*, int) { ++*counters[1]; };
    view_close_hook = [] { ++*counters[2]; };
    snap_on();
    put_keys({KEY_DOWN, KEY_END, 'q', KEY_ENTER});
    // With no items, Down, End and 'q' change nothing and Enter gives −1; the open and close hooks
    // run once and the item hook never runs, because there is no item to report.
    EXPECT_EQ(view_lines(empty, "No files", "Esc", 5, 3, 17, 1), -1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(items, 0);
    EXPECT_EQ(closed, 1);
    auto shots = screens();
    // Four snapshots, one before each of the four keys.
    ASSERT_EQ(shots.size(), 4u);
    // The box is as wide as its title: the frame runs from column 2 to column 11 around "No
    // files", with one interior row, so the bottom is row 6.
    EXPECT_EQ(shots[0].text(4, 3, 8), "No files");
    EXPECT_TRUE(shots[0].is(4, 2, 0xDA));
    EXPECT_TRUE(shots[0].is(4, 11, 0xBF));
    EXPECT_TRUE(shots[0].is(6, 2, 0xC0));
    EXPECT_EQ(shots[0].count_attr(0x30), 0);
    EXPECT_TRUE(screen_restored());

    put_keys({KEY_ESC});
    // The same happens without a bar, and menu_select also gives −1 for an empty list, with or
    // without a title and a default.
    EXPECT_EQ(view_lines(empty, "No files", "Esc", 5, 3, 17, 0), -1);
    put_keys({KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(menu_select(empty, "Nothing here", "", 0), -1);
    put_keys({KEY_ESC});
    EXPECT_EQ(menu_select(empty, nullptr, nullptr, -1), -1);
    EXPECT_TRUE(screen_restored());
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.col, 1);
}

// What view_lines shows before each key: the index it would return, the
// first line shown, the two scroll marks and whether a bar is drawn.
struct ViewStep {
    // One record per call of the item hook, that is, one per key that view_lines reads.
    int index;
    std::string top_line;
    uint8_t up_mark, down_mark;
    int bar_row;  // row of the bar, 0 without one
    std::string hook_text;
};
// record_step appends here; each test points it at a live vector before calling view_lines.
std::vector<ViewStep>* steps = nullptr;
// Geometry of the view box's interior, which record_step needs to find the marks and the bar; it
// must match the arguments passed to view_lines.
int view_row = 0, view_col = 0, view_width = 0, view_visible = 0;

// Called as the item hook just before each key is read, so it sees the screen as the user would.
void record_step(const char* text, int index)
{
    const uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    auto at = [&](int r, int c) { return mem + ((r - 1) * 80 + c - 1) * 2; };
    // The up mark is the top frame cell above the interior's last column, and the down mark is the
    // bottom frame cell at view_row + view_visible in the same column.
    ViewStep s{index, "", *at(view_row - 1, view_col + view_width - 1),
               *at(view_row + view_visible, view_col + view_width - 1), 0, text};
    for (int c = 0; c < view_width; ++c) s.top_line += static_cast<char>(*at(view_row, view_col + c));
    while (!s.top_line.empty() && s.top_line.back() == ' ') s.top_line.pop_back();
    for (int r = view_row; r < view_row + view_visible; ++r)
        if (at(r, view_col)[1] == 0x30 && at(r, view_col + view_width - 1)[1] == 0x30) s.bar_row = r - view_row + 1;
    steps->push_back(s);
}

TEST_F(Menus, ViewLinesScrollsMarksAndMovesTheBar)
{
    Lines lines = numbered_lines(30);
    // 0xC4 is the plain frame line, which the UP and DOWN marks replace when there is more text
    // above or below the visible part.
    const uint8_t H = 0xC4, UP = 0x18, DOWN = 0x19;
    struct Case {
        const char* name;
        int with_bar;
        std::vector<int> keys;
        int expected;
        // The last step before the final key.
        int index, bar_row;
        const char* top_line;
        uint8_t up, down;
    };
    // 30 lines with 17 visible puts the last page's first line at 30 − 17 = 13. With a bar, 16
    // Downs reach row 17 and the 17th scrolls the text by one. PgDn from 0 stops at index 13 on
    // row 1, and a second PgDn goes to 29 on row 17. Without a bar, the index is the first line
    // shown, and Down scrolls at once.
    const Case cases[] = {
        {"bar down to the last row", 1, std::vector<int>(16, KEY_DOWN), 16, 16, 17, "line 0 is the widest", H, DOWN},
        {"bar down scrolls at the last row", 1, std::vector<int>(17, KEY_DOWN), 17, 17, 17, "line 1", UP, DOWN},
        {"bar PgDn stops at the last page", 1, {KEY_PGDN}, 13, 13, 1, "line 13", UP, H},
        {"bar PgDn twice reaches the last row", 1, {KEY_PGDN, KEY_PGDN}, 29, 29, 17, "line 13", UP, H},
        {"bar End", 1, {KEY_END}, 29, 29, 17, "line 13", UP, H},
        {"bar End then Home", 1, {KEY_END, KEY_HOME}, 0, 0, 1, "line 0 is the widest", H, DOWN},
        {"bar PgUp at the top puts the bar on row 1", 1, {KEY_DOWN, KEY_DOWN, KEY_PGUP}, 0, 0, 1,
         "line 0 is the widest", H, DOWN},
        {"bar PgUp keeps the bar row", 1, {KEY_END, KEY_UP, KEY_PGUP}, 15, 15, 16, "line 0 is the widest", H, DOWN},
        {"bar Down then Up is back on row 1", 1, {KEY_DOWN, KEY_UP}, 0, 0, 1, "line 0 is the widest", H, DOWN},
        {"bar Up at row 1 scrolls", 1, {KEY_END, KEY_HOME, KEY_PGDN, KEY_UP}, 12, 12, 1, "line 12", UP, DOWN},
        {"bar Tab Space Backspace Shift+Tab", 1, {KEY_TAB, KEY_SPACE, KEY_SPACE, KEY_BACKSPACE, KEY_SHIFT_TAB}, 1, 1,
         2, "line 0 is the widest", H, DOWN},
        {"viewer Down scrolls at once", 0, {KEY_DOWN}, 1, 1, 0, "line 1", UP, DOWN},
        {"viewer stops at the last page", 0, std::vector<int>(20, KEY_DOWN), 13, 13, 0, "line 13", UP, H},
        {"viewer PgDn then PgDn on the last page", 0, {KEY_PGDN, KEY_PGDN}, 29, 29, 0, "line 13", UP, H},
        {"viewer End", 0, {KEY_END}, 29, 29, 0, "line 13", UP, H},
        {"viewer End then Up scrolls", 0, {KEY_END, KEY_UP}, 28, 28, 0, "line 12", UP, DOWN},
        {"viewer PgUp", 0, {KEY_PGDN, KEY_PGUP}, 0, 0, 0, "line 0 is the widest", H, DOWN},
        {"other keys do nothing", 1, {KEY_LEFT, 'x', KEY_F10, KEY_INS}, 0, 0, 1, "line 0 is the widest", H, DOWN},
    };
    view_row = 5;
    view_col = 10;
    view_visible = 17;
    // The interior is 20 columns, the width of the widest line.
    view_width = static_cast<int>(std::strlen("line 0 is the widest"));
    for (const Case& c : cases) {
        std::vector<ViewStep> got;
        steps = &got;
        view_item_hook = record_step;
        put_key_list(c.keys);
        put_keys({KEY_ENTER});
        EXPECT_EQ(view_lines(lines.get(), "Help", "Esc ends", 5, 10, 17, c.with_bar), c.expected) << c.name;
        // One step for each case key plus the final Enter, so the last step shows the state after
        // all the case keys.
        ASSERT_EQ(got.size(), c.keys.size() + 1) << c.name;
        const ViewStep& last = got.back();
        EXPECT_EQ(last.index, c.index) << c.name;
        EXPECT_EQ(last.bar_row, c.bar_row) << c.name;
        EXPECT_EQ(last.top_line, c.top_line) << c.name;
        EXPECT_EQ(last.up_mark, c.up) << c.name;
        EXPECT_EQ(last.down_mark, c.down) << c.name;
        EXPECT_EQ(last.hook_text, lines.store[static_cast<size_t>(c.index)] +
                                      std::string(static_cast<size_t>(view_width) -
                                                      lines.store[static_cast<size_t>(c.index)].size(),
                                                  ' '))
            << c.name;
        EXPECT_TRUE(screen_restored()) << c.name;
    }
    // Removes the hook before the last call, because steps still points at the vector from the
    // loop's last pass, which no longer exists.
    view_item_hook = nullptr;
    put_keys({KEY_DOWN, KEY_ESC});
    EXPECT_EQ(view_lines(lines.get(), "Help", "Esc ends", 5, 10, 17, 1), -1);
}

TEST_F(Menus, ViewLinesWithFewerLinesThanVisibleShrinksAndShowsNoMarks)
{
    Lines lines = numbered_lines(5);
    std::vector<ViewStep> got;
    steps = &got;
    view_item_hook = record_step;
    view_row = 5;
    view_col = 3;
    // view_visible is set to 5 rather than 17, because with only 5 lines the box shrinks to 5
    // rows.
    view_visible = 5;
    view_width = static_cast<int>(std::strlen("line 0 is the widest"));
    snap_on();
    put_key_list({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_PGDN, KEY_END, KEY_ENTER});
    EXPECT_EQ(view_lines(lines.get(), "Files", "", 5, 3, 17, 1), 4);
    for (const ViewStep& s : got) {
        EXPECT_EQ(s.up_mark, 0xC4);
        EXPECT_EQ(s.down_mark, 0xC4);
        EXPECT_EQ(s.top_line, "line 0 is the widest");
    }
    // got[4] is taken before the fifth Down, when four Downs have put the bar on row 5, the last
    // line.
    EXPECT_EQ(got[4].bar_row, 5);
    EXPECT_EQ(got[5].bar_row, 5);  // Down on the last line stays
    auto shots = screens();
    ASSERT_FALSE(shots.empty());
    EXPECT_TRUE(shots[0].is(10, 2, 0xC0));  // bottom frame right under line 4
    EXPECT_EQ(shots[0].text(9, 3, 6), "line 4");
    EXPECT_TRUE(screen_restored());
}

TEST_F(Menus, ViewLinesCallsItsHooksAroundTheBoxAndRestoresTheCallersColours)
{
    Lines lines = numbered_lines(3);
    static std::vector<std::string> calls;
    calls.clear();
    view_open_hook = [] { calls.push_back("open"); };
    view_item_hook = [](const char*, int index) { calls.push_back("item " + std::to_string(index)); };
    view_close_hook = [] { calls.push_back("close"); };
    _settextcolor(4);
    _setbkcolor(2);
    put_keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(view_lines(lines.get(), "T", "F", 5, 3, 17, 1), 2);
    // The item hook runs before each of the three keys with the current index (0, 1, 2), between
    // single open and close calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "item 0", "item 1", "item 2", "close"}));
    EXPECT_EQ(_gettextcolor(), 4);
    EXPECT_EQ(_getbkcolor(), 2);
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 25);
    EXPECT_EQ(p.col, 1);
}

// Found by the analyzer fuzz target: a results file whose name is longer
// than the screen is wide made the machine list wrap its rows onto the
// next ones, outside the box's window, where they stayed after it closed.
TEST_F(Menus, LinesWiderThanTheScreenAreCutAtItsEdgeAndLeaveNothingBehind)
{
    // The first name is 204 characters, far wider than the 80-column screen.
    std::vector<std::string> text = {std::string(200, 'L') + ".TIM", "SHORT.TIM"};
    Lines lines(text);
    put_keys({KEY_DOWN, KEY_END, KEY_ENTER});
    // Down then End reach item 1, the last item, in a list with a bar.
    EXPECT_EQ(view_lines(lines.get(), "*.tim", "", 5, 3, 17, 1), 1);
    EXPECT_TRUE(screen_restored());

    put_keys({KEY_ENTER});
    EXPECT_EQ(view_lines(lines.get(), "Help", "", 5, 10, 17, 0), 0);
    EXPECT_TRUE(screen_restored());

    put_keys({KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(menu_select(lines.get(), "Menu", "Footer", 0), 1);
    EXPECT_TRUE(screen_restored());

    // The box's rows end at the screen's edge; the row below the frame is
    // the screen's own.
    const char* items[] = {text[0].c_str(), nullptr};
    // An interior 204 wide would reach column 211; the item rows are cut at column 80, and row 10,
    // just below the bottom frame on row 9, keeps the fixture's pattern.
    Window* box = open_box(items, "T", "F", 1, 8, 8, 204);
    EXPECT_EQ(ch(8, 80), 'L');
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(ch(10, c), before[(9 * 80 + c - 1) * 2]) << c;
    close_window(box);
    EXPECT_TRUE(screen_restored());
}

TEST_F(Menus, EditLineKeySequences)
{
    struct Case {
        const char* name;
        const char* initial;
        int width;
        std::vector<int> keys;  // the last one ends editing
        const char* expected;
    };
    // edit_line works on a field of the given width with a cursor that can sit one column past the
    // field. Insert mode (set by the fixture) drops the last column when the field is full. For
    // example, "abcd" in width 5: 'e' fills column 4, the cursor moves past the field, Left brings
    // it back to column 4, and 'X' inserts there and pushes 'e' out, giving "abcdX".
    // Ctrl+Backspace restores the starting text but keeps the cursor: "abcd", Left, Backspace
    // gives "abd" with the cursor at 2, undo gives "abcd", and 'X' gives "abXcd".
    const Case cases[] = {
        {"typing appends after the text", "ABCDEFG", 12, {'x', KEY_F10}, "ABCDEFGx"},
        {"End goes after the last character", "ABCDEFG", 12, {'x', KEY_HOME, KEY_END, 'y', KEY_ENTER}, "ABCDEFGxy"},
        {"insert in the middle", "abcdef", 10, {KEY_HOME, KEY_RIGHT, 'X', KEY_ENTER}, "aXbcdef"},
        {"insert drops the last column", "abcde", 5, {KEY_HOME, 'X', KEY_ENTER}, "Xabcd"},
        {"Backspace at column 0 does nothing", "abc", 8, {KEY_HOME, KEY_BACKSPACE, KEY_ENTER}, "abc"},
        {"Backspace deletes left of the cursor", "abcdef", 8, {KEY_LEFT, KEY_LEFT, KEY_BACKSPACE, KEY_ENTER},
         "abcef"},
        {"Backspace past the field", "abc", 3, {KEY_BACKSPACE, KEY_ENTER}, "ab"},
        {"Del at column 0", "abc", 8, {KEY_HOME, KEY_DEL, KEY_ENTER}, "bc"},
        {"Del past the field does nothing", "abc", 3, {KEY_DEL, KEY_ENTER}, "abc"},
        {"Ctrl+Backspace undoes", "abc", 8, {KEY_BACKSPACE, 'z', 'z', KEY_HOME, KEY_DEL, KEY_CTRL_BACKSPACE, KEY_ENTER},
         "abc"},
        {"undo keeps the cursor", "abcd", 8, {KEY_LEFT, KEY_BACKSPACE, KEY_CTRL_BACKSPACE, 'X', KEY_ENTER}, "abXcd"},
        {"typing into the last column then ignored", "abcd", 5, {'e', 'f', 'g', KEY_ENTER}, "abcde"},
        {"back from past the field", "abcd", 5, {'e', KEY_LEFT, 'X', KEY_ENTER}, "abcdX"},
        {"Right stops at the last column", "", 3, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'Q', KEY_ENTER}, "  Q"},
        {"Left stops at column 0", "ab", 5, {KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT, 'Q', KEY_ENTER}, "Qab"},
        {"trailing blanks removed", "ab   ", 12, {KEY_F10}, "ab"},
        {"tabs count as blanks", "ab\t \t", 12, {KEY_F10}, "ab"},
        {"all blank gives empty", "     ", 5, {KEY_ENTER}, ""},
        {"text cut to the width", "abcdefghij", 4, {KEY_ENTER}, "abcd"},
        {"Esc keeps the edits", "abc", 8, {'d', KEY_ESC}, "abcd"},
        {"control characters are text", "a", 8, {1, 10, 255, KEY_ENTER}, "a\x01\n\xff"},
        {"other extended keys do nothing", "ab", 8, {KEY_PGUP, KEY_PGDN, KEY_F1, KEY_ENTER}, "ab"},
        {"blank first column is kept", "  ab", 8, {KEY_ENTER}, "  ab"},
    };
    for (const Case& c : cases) {
        char buf[100];
        // The '#' filler shows any byte written past the terminator.
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.initial);
        put_key_list(c.keys);
        // edit_line returns the key that ended editing, which here is always the last key queued.
        EXPECT_EQ(edit_line(buf, c.width, 8, 8), c.keys.back()) << c.name;
        EXPECT_STREQ(buf, c.expected) << c.name;
        // Checked only when the starting text fits, because an over-long start string already
        // fills the buffer past width + 1.
        if (std::strlen(c.initial) <= static_cast<size_t>(c.width)) {
            EXPECT_EQ(buf[c.width + 1], '#') << c.name;  // nothing written beyond width + 1 bytes
        }
        EXPECT_FALSE(kv::kb_hit()) << c.name;
    }
}

TEST_F(Menus, EditLineEndsOnItsKeys)
{
    // Each of these keys ends editing at once and leaves the text unchanged.
    for (int key : {KEY_ENTER, KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_UP, KEY_DOWN, KEY_F2, KEY_F10}) {
        char buf[13] = "name";
        put_keys({key});
        EXPECT_EQ(edit_line(buf, 12, 12, 46), key);
        EXPECT_STREQ(buf, "name");
    }
}

TEST_F(Menus, InsKeepsOverwriteModeForTheNextCall)
{
    char buf[13] = "abcdef";
    // Ins switches to overwrite, so 'X' at column 0 replaces 'a'.
    put_keys({KEY_INS, KEY_HOME, 'X', KEY_ENTER});
    edit_line(buf, 12, 12, 46);
    EXPECT_STREQ(buf, "Xbcdef");
    // The mode is the global insert_mode, so it carries over to the next call: there 'Y'
    // overwrites 'b', and the second Ins returns to insert, where 'Z' pushes the text right.
    EXPECT_EQ(insert_mode, 0);
    put_keys({KEY_HOME, KEY_RIGHT, 'Y', KEY_ENTER});
    edit_line(buf, 12, 12, 46);
    EXPECT_STREQ(buf, "XYcdef");
    put_keys({KEY_INS, KEY_HOME, 'Z', KEY_ENTER});
    edit_line(buf, 12, 12, 46);
    EXPECT_STREQ(buf, "ZXYcdef");
    EXPECT_EQ(insert_mode, 1);
}

TEST_F(Menus, EditLineDrawsTheFieldInTheSelectColoursAndLeavesItInTheCallers)
{
    char buf[13] = "SAMPLE";
    _settextcolor(14);
    _setbkcolor(1);
    snap_on();
    put_keys({KEY_BACKSPACE, 'X', KEY_ENTER});
    edit_line(buf, 12, 12, 46);
    auto shots = screens();
    // Three snapshots, one before each of the three keys.
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].text(12, 46, 12), "SAMPLE      ");
    // While editing, the field is drawn in the select colours (0x30) across all 12 columns, padded
    // with blanks.
    for (int c = 46; c < 58; ++c) EXPECT_EQ(shots[0].attr(12, c), 0x30);
    EXPECT_EQ(shots[1].text(12, 46, 12), "SAMPL       ");
    EXPECT_EQ(shots[2].text(12, 46, 12), "SAMPLX      ");
    EXPECT_EQ(text(12, 46, 12), "SAMPLX      ");
    // Once editing ends, the field is redrawn as 0x1E, the caller's 14 on 1, and column 58 just
    // past the field keeps its pattern attribute.
    for (int c = 46; c < 58; ++c) EXPECT_EQ(attr(12, c), 0x1E);
    EXPECT_EQ(attr(12, 58), before[(11 * 80 + 57) * 2 + 1]);
    EXPECT_EQ(_gettextcolor(), 14);
    EXPECT_EQ(_getbkcolor(), 1);
}

TEST_F(Menus, MessageBoxBandOnRows21To24AndTheScreenComesBack)
{
    snap_on();
    put_keys({'y'});
    EXPECT_EQ(message_box("A file with that name exists -- use it anyway? (Y/N)"), 'y');
    auto shots = screens();
    ASSERT_EQ(shots.size(), 1u);
    const SnapScreen& s = shots[0];
    for (int r = 21; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.attr(r, c), 0x4F) << r << "," << c;
    EXPECT_EQ(s.count_attr(0x4F), 320);
    const std::string message = "A file with that name exists -- use it anyway? (Y/N)";
    // The 52-character message is centred on row 22, starting at column (80 − 52) / 2 = 14.
    EXPECT_EQ(s.text(22, static_cast<int>(80 - message.size()) / 2, static_cast<int>(message.size())), message);
    // "Press any key" is 13 characters and starts at column (80 − 13) / 2 = 33, with the column
    // before it blank.
    EXPECT_EQ(s.text(23, 33, 13), "Press any key");
    EXPECT_EQ(s.text(23, 32, 1), " ");
    EXPECT_TRUE(screen_restored());
    // After message_box the current colours are the message colours, 15 on 4, not the 14 on 1 that
    // SetUp left.
    EXPECT_EQ(_gettextcolor(), 15);
    EXPECT_EQ(_getbkcolor(), 4);

    put_keys({KEY_F10});
    // An empty message still shows the band, and an extended key is returned as its code.
    EXPECT_EQ(message_box(""), KEY_F10);
    EXPECT_TRUE(screen_restored());
}

TEST_F(Menus, MonochromeModeSwitchesTheColourSettingsOnce)
{
    ASSERT_NE(_setvideomode(kv::MODE_TEXT_MONO), 0);
    uint8_t* mono = kv::video_memory(kv::MONO_TEXT_SEGMENT);
    const char* items[] = {"only"};
    Window* box = open_box(items, "T", "F", 1, 8, 8, 10);
    // The first open_box in mono mode replaces the colour settings with 7 on 0 for text and 0 on 7
    // for the bar, while the message colours stay 15 on 4.
    EXPECT_EQ(text_color, 7);
    EXPECT_EQ(back_color, 0);
    EXPECT_EQ(select_text_color, 0);
    EXPECT_EQ(select_back_color, 7);
    EXPECT_EQ(message_text_color, 15);
    EXPECT_EQ(message_back_color, 4);
    EXPECT_EQ(box->attribute, 0x07);
    // Byte (7 × 80 + 7) × 2 is row 8, column 8, the first interior cell in the mono segment, and
    // (6 × 80 + 6) × 2 is the top-left corner at row 7, column 7.
    EXPECT_EQ(mono[(7 * 80 + 7) * 2], 'o');
    EXPECT_EQ(mono[(7 * 80 + 7) * 2 + 1], 0x07);
    EXPECT_EQ(mono[(6 * 80 + 6) * 2], 0xDA);
    close_window(box);

    // Settings the program changes afterwards stay its own.
    text_color = 15;
    // A second box in mono mode does not switch the settings again, so the program's text_color of
    // 15 gives attribute 0x0F.
    box = open_box(items, "T", "F", 1, 8, 8, 10);
    EXPECT_EQ(text_color, 15);
    EXPECT_EQ(mono[(7 * 80 + 7) * 2 + 1], 0x0F);
    close_window(box);
    // Back to colour text, with display_base again pointing at the colour segment.
    ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
    display_base = kv::COLOUR_TEXT_SEGMENT;
}

}  // namespace

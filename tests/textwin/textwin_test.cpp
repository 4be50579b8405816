/*
 * Checks the text-window code on a test machine in 80-column text mode. SetUp switches the mode,
 * points display_base at the colour segment and paints all 2000 cells with distinct bytes. Each
 * test then opens windows and checks three things: the covered cells land in the window's buffer,
 * the cells are blanked with the window's attribute, and closing puts back every byte and the
 * cursor. Other tests cover monochrome attribute mapping, saving and restoring a window's text
 * state, the cursor helpers, loading screen images from files, a child process drawing on the
 * screen, and the exit on a damaged window record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "test_support.h"
#include "textui/textwin.h"

namespace {

class TextWin : public testing::Test {
protected:
    void SetUp() override
    {
        m = &kvtest::test_machine("vga-mono");  // accepts both mode 3 and mode 7
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        // The window code reads this segment and switches it (the monochrome test sees it at the
        // mono segment), so each test starts again from the colour one.
        display_base = kv::COLOUR_TEXT_SEGMENT;
        mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        paint(mem);
    }
    // A screen where every cell differs from its neighbours in character
    // and attribute, so that any misplaced byte shows.
    static void paint(uint8_t* page)
    {
        // 4000 bytes are 80 x 25 cells, each a character byte followed by an attribute byte.
        for (int i = 0; i < 4000; i += 2) {
            // Characters cycle through 90 printable codes from '!', so cell 0 and cell 90 both
            // hold '!'.
            page[i] = static_cast<uint8_t>('!' + (i / 2) % 90);
            // Attributes step by 7 modulo 256, so neighbours never match: cell 1 gets 7, and cell
            // 37 gets 259 % 256 = 3.
            page[i + 1] = static_cast<uint8_t>((i / 2) * 7 % 256);
        }
    }
    std::vector<uint8_t> screen(const uint8_t* page) const { return {page, page + 4000}; }
    // Rows and columns count from 1, as in _settextposition: ch(13, 40) reads byte ((12 * 80) +
    // 39) * 2 = 1998.
    uint8_t ch(int row, int col) { return mem[((row - 1) * 80 + col - 1) * 2]; }
    uint8_t attr(int row, int col) { return mem[((row - 1) * 80 + col - 1) * 2 + 1]; }

    kv::MachineState* m = nullptr;
    uint8_t* mem = nullptr;
};

TEST_F(TextWin, FullScreenWindowSavesBlanksAndRestoresEveryByte)
{
    auto before = screen(mem);
    _settextposition(7, 9);
    Window* w = open_window(1, 1, 25, 80, 0x1F);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->buffer_size, 4000);
    EXPECT_EQ(w->check, 'X');
    EXPECT_EQ(w->attribute, 0x1F);
    EXPECT_EQ(std::memcmp(w->buffer, before.data(), 4000), 0);
    EXPECT_EQ(w->saved_row, 7);
    EXPECT_EQ(w->saved_col, 9);
    EXPECT_EQ(w->text_row, 1);
    EXPECT_EQ(w->text_col, 1);
    for (int i = 0; i < 4000; i += 2) {
        ASSERT_EQ(mem[i], ' ');
        ASSERT_EQ(mem[i + 1], 0x1F);
    }
    // The cursor is moved before closing, so the check below shows that close_window puts back the
    // position saved at opening.
    _settextposition(20, 30);
    EXPECT_EQ(close_window(w), 0);
    EXPECT_EQ(screen(mem), before);
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 7);
    EXPECT_EQ(p.col, 9);
}

TEST_F(TextWin, OverlappingWindowsClosedInReverseLeaveTheScreenAsItWas)
{
    auto before = screen(mem);
    Window* a = open_window(3, 10, 15, 50, 0x20);
    Window* b = open_window(8, 30, 22, 75, 0x30);
    // Row 12 runs through both earlier windows. Closing in reverse order lets each window restore
    // exactly what lay under it when it opened.
    Window* c = open_window(12, 1, 12, 80, 0x40);  // one full row across both
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(attr(12, 40), 0x40);
    EXPECT_EQ(attr(10, 40), 0x30);
    EXPECT_EQ(attr(5, 20), 0x20);
    close_window(c);
    close_window(b);
    close_window(a);
    EXPECT_EQ(screen(mem), before);
}

TEST_F(TextWin, OneCellWindow)
{
    uint8_t saved[2] = {ch(13, 40), attr(13, 40)};
    Window* w = open_window(13, 40, 13, 40, 0x70);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->buffer_size, 2);
    EXPECT_EQ(w->buffer[0], saved[0]);
    EXPECT_EQ(w->buffer[1], saved[1]);
    EXPECT_EQ(ch(13, 40), ' ');
    EXPECT_EQ(attr(13, 40), 0x70);
    EXPECT_NE(attr(13, 41), 0x70);
    close_window(w);
    EXPECT_EQ(ch(13, 40), saved[0]);
    EXPECT_EQ(attr(13, 40), saved[1]);
}

TEST_F(TextWin, RectanglesAreKeptOnTheScreen)
{
    auto before = screen(mem);
    uint8_t beyond[64];
    // These 64 bytes past the page must stay as they are, which shows that a clipped window writes
    // nothing beyond the last cell.
    std::memcpy(beyond, mem + 4000, sizeof beyond);
    Window* w = open_window(20, 70, 30, 90, 0x07);  // hangs off the bottom right
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bottom, 25);
    EXPECT_EQ(w->right, 80);
    // Clipped to rows 20..25 and columns 70..80: 6 rows of 11 cells, 2 bytes each, 132 bytes.
    EXPECT_EQ(w->buffer_size, 6 * 11 * 2);
    EXPECT_EQ(std::memcmp(beyond, mem + 4000, sizeof beyond), 0);
    close_window(w);
    EXPECT_EQ(screen(mem), before);
    // Nothing of these is on the screen: no window, nothing changed.
    EXPECT_EQ(open_window(26, 1, 30, 80, 0x07), nullptr);
    EXPECT_EQ(open_window(5, 10, 4, 20, 0x07), nullptr);
    EXPECT_EQ(open_window(5, 20, 6, 10, 0x07), nullptr);
    EXPECT_EQ(open_window(-5, -5, 0, 0, 0x07), nullptr);
    EXPECT_EQ(screen(mem), before);
}

TEST_F(TextWin, MonochromeModeMapsTheAttributesAndUsesSegmentB000)
{
    ASSERT_NE(_setvideomode(kv::MODE_TEXT_MONO), 0);
    uint8_t* mono = kv::video_memory(kv::MONO_TEXT_SEGMENT);
    paint(mono);
    auto colour_before = screen(mem);
    struct Case {
        uint8_t asked, kept;
        short text, background;
    } cases[] = {{0x0F, 0x07, 7, 0}, {0x94, 0x70, 0, 7}, {0x00, 0x07, 7, 0}, {0x1E, 0x70, 0, 7}};
    for (const auto& c : cases) {
        Window* w = open_window(2, 2, 4, 6, c.asked);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(display_base, kv::MONO_TEXT_SEGMENT);
        EXPECT_EQ(w->attribute, c.kept) << std::hex << int(c.asked);
        // The cell at row 2, column 2 of the mono page, the window's top-left corner, carries the
        // mapped attribute.
        EXPECT_EQ(mono[(1 * 80 + 1) * 2 + 1], c.kept);
        restore_text_state(w);
        EXPECT_EQ(_gettextcolor(), c.text);
        EXPECT_EQ(_getbkcolor(), c.background);
        close_window(w);
    }
    EXPECT_EQ(screen(mem), colour_before) << "the colour segment is not touched";
    // Puts back the colour segment that opening in monochrome mode switched away from.
    display_base = kv::COLOUR_TEXT_SEGMENT;
}

TEST_F(TextWin, TextStateOfANewWindowAndWrapOff)
{
    Window* w = open_window(5, 10, 8, 20, 0x2E);  // 4 rows of 11 columns
    ASSERT_NE(w, nullptr);
    // Wrap is turned on first, so the cut line below shows that restore_text_state turns it off.
    _wrapon(_GWRAPON);
    restore_text_state(w);
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 1);
    EXPECT_EQ(p.col, 1);
    // 0x2E splits into text colour 0x0E (low nibble) and background 0x02 (high nibble).
    EXPECT_EQ(_gettextcolor(), 0x0E);
    EXPECT_EQ(_getbkcolor(), 0x02);
    _outtext("a line much longer than the window\n");
    // Cut at the window's right edge, no wrap onto the next row; the
    // painted screen around it is untouched.
    EXPECT_TRUE(kvtest::screen_region_is(4, 9, R"(
efghijklmnopq
[a line muchg
Q           ]
G           S
=           I
3456789:;<=>?
)"));
    EXPECT_EQ(attr(5, 10), 0x2E);

    // Saved, then another window's state in between, then back.
    _outtext("xy");
    // The newline moved output to the window's second row, and "xy" then leaves the cursor at
    // column 3.
    save_text_state(w);
    EXPECT_EQ(w->text_row, 2);
    EXPECT_EQ(w->text_col, 3);
    EXPECT_EQ(w->attribute, 0x2E);
    Window* other = open_window(1, 1, 3, 30, 0x47);
    restore_text_state(other);
    _outtext("elsewhere");
    // Restoring puts the cursor back at row 2, column 3, so "z" follows "xy" and "elsewhere" stays
    // in the other window.
    restore_text_state(w);
    _outtext("z");
    EXPECT_TRUE(kvtest::screen_region_is(4, 9, R"(
efghijklmnopq
[a line muchg
Qxyz        ]
G           S
=           I
3456789:;<=>?
)"));
    close_window(other);
    close_window(w);
}

TEST_F(TextWin, SaveTextStateTakesTheLibrarysColours)
{
    Window* w = open_window(5, 10, 8, 20, 0x07);
    // 26 is 0x1A; it keeps 0xA, and with background 9 the attribute is 9 * 16 + 0xA = 0x9A.
    _settextcolor(26);  // only the low nibble is kept
    _setbkcolor(9);
    _settextposition(3, 4);
    save_text_state(w);
    EXPECT_EQ(w->attribute, 0x9A);
    // Saving the text state changes only the state fields, not the rectangle.
    EXPECT_EQ(w->top, 5);
    EXPECT_EQ(w->right, 20);
    close_window(w);
}

TEST_F(TextWin, CursorGetAndSet)
{
    kv::bios_set_cursor(3, 4);
    CursorPos p = get_cursor();
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.col, 4);
    CursorPos old = set_cursor(p.row, p.col);
    EXPECT_EQ(old.row, 3);
    EXPECT_EQ(old.col, 4);
    EXPECT_EQ(get_cursor().row, 3);
    // Row 24, column 79 is the bottom-right cell when counting from 0; set_cursor hands back the
    // position it replaces.
    old = set_cursor(24, 79);
    EXPECT_EQ(old.row, 3);
    EXPECT_EQ(old.col, 4);
    EXPECT_EQ(get_cursor().row, 24);
    EXPECT_EQ(get_cursor().col, 79);
}

TEST_F(TextWin, LoadScreenReadsOneScreenAndNoMore)
{
    kvtest::TempDir dir;
    std::vector<uint8_t> image(4001);
    for (size_t i = 0; i < 4000; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
    // A byte after a full page shows that loading stops at 4000 bytes and leaves the file
    // positioned on it.
    image[4000] = 0xEE;
    kvtest::write_file(dir.file("a.sct"), image);
    FILE* f = std::fopen(dir.file("a.sct").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    load_screen(f);
    EXPECT_EQ(std::ftell(f), 4000);
    EXPECT_EQ(std::fgetc(f), 0xEE);
    std::fclose(f);
    EXPECT_EQ(screen(mem), std::vector<uint8_t>(image.begin(), image.begin() + 4000));
}

TEST_F(TextWin, LoadScreenOfAShortFilePaintsOnlyTheCellsItHolds)
{
    kvtest::TempDir dir;
    auto before = screen(mem);
    // The odd 101st byte is read but not written: the check below expects byte 100 onward to be
    // unchanged.
    std::vector<uint8_t> image(101, 'S');  // 50 whole cells and half of one more
    kvtest::write_file(dir.file("short.sct"), image);
    FILE* f = std::fopen(dir.file("short.sct").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    load_screen(f);
    std::fclose(f);
    auto after = screen(mem);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 100, image.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 100, after.end(), before.begin() + 100));
}

TEST_F(TextWin, AChildWritingOnTheScreenIsUndoneByTheParentsWindow)
{
    auto before = screen(mem);
    kv::bios_set_cursor(6, 7);
    Window* w = open_window(1, 1, 25, 80, 0x07);
    ASSERT_NE(w, nullptr);
    std::string error;
    // The helper program draws on the same screen, so closing the parent's full-screen window must
    // undo the child's cells and cursor too.
    ASSERT_EQ(kv::spawn_wait(kvtest::bin_dir() + "core_helper", "draw", &error), 0) << error;
    EXPECT_EQ(ch(1, 1), 'C') << "the child drew on this screen";
    close_window(w);
    EXPECT_EQ(screen(mem), before);
    EXPECT_EQ(get_cursor().row, 6);
    EXPECT_EQ(get_cursor().col, 7);
}

// Puts a backslash before every character that is not a letter or digit, so the parentheses, dots
// and address in the message match literally in the death test's pattern.
std::string regex_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    return out;
}

TEST_F(TextWin, ClosingARecordWithoutTheMarkerIsAnInternalError)
{
    Window* w = open_window(2, 2, 3, 3, 0x07);
    ASSERT_NE(w, nullptr);
    // A record whose marker is not 'X' makes close_window print the message, wait for a key and
    // exit with code 1.
    w->check = 'Y';
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(w));
    std::string expected = "Internal error in close_window(" + std::string(address) + ").\nPress any key.\n";
    uint8_t key = ' ';
    // The messages go to standard output; the death test reads the error output.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            kv::kb_put(*m, &key, 1);
            close_window(w);
        },
        testing::ExitedWithCode(1), regex_escape(expected));
    // For a null record, the printed address has no fixed form, so any text is accepted between
    // the parentheses.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            kv::kb_put(*m, &key, 1);
            close_window(nullptr);
        },
        testing::ExitedWithCode(1), "Internal error in close_window\\(.*\\)\\.");
    // Death tests run in a child process, so here the window is still open; the marker is put back
    // so that it closes normally.
    w->check = 'X';
    close_window(w);
}

}  // namespace

/*
 * Tests the graph library's text output on the shared screen: text mode 3 (80 x 25) configuration,
 * a window that clamps the position, text and background colours packed into attributes, scrolling
 * and wrapping inside the window, clearing, and text drawn as 8 x 16 pixel cells in a graphics
 * mode. Each case starts in text mode on a screen of dots with attribute 0x07, so any cell written
 * or scrolled shows, and it reads cells back through the fixture's 1-based helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"

namespace {

class GraphText : public testing::Test {
protected:
    void SetUp() override
    {
        m = &kvtest::test_machine();
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        // A screen of dots, so that every write and every scroll shows.
        for (int i = 0; i < 4000; i += 2) {
            mem[i] = '.';
            mem[i + 1] = 0x07;
        }
    }
    // 1-based absolute row and column, as the library counts.
    uint8_t ch(int row, int col) { return mem[((row - 1) * 80 + col - 1) * 2]; }
    uint8_t attr(int row, int col) { return mem[((row - 1) * 80 + col - 1) * 2 + 1]; }
    std::string text(int row, int col, int n)
    {
        std::string s;
        for (int c = col; c < col + n; ++c) s += static_cast<char>(ch(row, c));
        return s;
    }
    // The BIOS cursor as 0-based row and column.
    std::pair<int, int> bios_cursor()
    {
        int r = -1, c = -1;
        kv::bios_get_cursor(&r, &c);
        return {r, c};
    }
    kv::MachineState* m = nullptr;
    uint8_t* mem = nullptr;
};

TEST_F(GraphText, TextModeConfiguration)
{
    videoconfig vc{};
    _getvideoconfig(&vc);
    // Text mode reports no pixels, 80 columns, 25 rows and mode number 3.
    EXPECT_EQ(vc.numxpixels, 0);
    EXPECT_EQ(vc.numypixels, 0);
    EXPECT_EQ(vc.numcolors, 32);
    EXPECT_EQ(vc.numtextcols, 80);
    EXPECT_EQ(vc.numtextrows, 25);
    EXPECT_EQ(vc.mode, 3);
}

TEST_F(GraphText, PositionIsTheBiosCursorRelativeToTheWindow)
{
    _settextwindow(10, 20, 20, 50);
    rccoord old = _settextposition(3, 4);
    (void)old;
    // The window starts at row 10, column 20, so window position (3, 4) is absolute (12, 23),
    // 0-based (11, 22).
    EXPECT_EQ(bios_cursor(), std::make_pair(11, 22));
    rccoord now = _gettextposition();
    EXPECT_EQ(now.row, 3);
    EXPECT_EQ(now.col, 4);
    // Outside the window the position goes to the nearest edge: (25, 1) is
    // the first column of the last row.
    old = _settextposition(25, 1);
    EXPECT_EQ(old.row, 3);
    EXPECT_EQ(old.col, 4);
    // The window has 11 rows and 31 columns: row 25 becomes row 11, absolute 20, and column 1
    // absolute 20, 0-based (19, 19); (0, 99) becomes (1, 31), 0-based (9, 49).
    EXPECT_EQ(bios_cursor(), std::make_pair(19, 19));
    _settextposition(0, 99);
    EXPECT_EQ(bios_cursor(), std::make_pair(9, 49));
    // The BIOS moving the cursor moves the library's position.
    kv::bios_set_cursor(14, 29);
    now = _gettextposition();
    // BIOS (14, 29) is absolute (15, 30), window (15 - 10 + 1, 30 - 20 + 1) = (6, 11).
    EXPECT_EQ(now.row, 6);
    EXPECT_EQ(now.col, 11);
}

TEST_F(GraphText, WindowCoordinatesAreOrderedAndKeptOnTheScreen)
{
    _settextwindow(20, 50, 10, 20);  // corners given the other way round
    _settextposition(1, 1);
    EXPECT_EQ(bios_cursor(), std::make_pair(9, 19));
    // Corners off the screen are cut to rows 1..25 and columns 70..80, so (99, 99) clamps to the
    // screen's last cell.
    _settextwindow(-3, 70, 40, 200);
    _settextposition(99, 99);
    EXPECT_EQ(bios_cursor(), std::make_pair(24, 79));
}

TEST_F(GraphText, OutputUsesTheColoursAndAdvances)
{
    _settextcolor(14);
    _setbkcolor(1);
    _settextposition(2, 3);
    _outtext("Hi");
    EXPECT_EQ(text(2, 3, 2), "Hi");
    // Attribute = background in the high four bits, text colour in the low: 1 and 14 give 0x1E.
    EXPECT_EQ(attr(2, 3), 0x1E);
    EXPECT_EQ(attr(2, 5), 0x07) << "nothing beyond the text";
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.col, 5);
    // A background of 8..15 sets bit 7 (shown as a bright background).
    _setbkcolor(12);
    _settextcolor(3);
    _outtext("x");
    // Background 12 gives 4 in bits 4..6 plus bit 7, and text colour 3: 0x40 | 0x80 | 3 = 0xC3.
    EXPECT_EQ(attr(2, 5), 0xC3);
}

TEST_F(GraphText, ColoursAboveTheHighestGiveTheHighest)
{
    struct Case {
        int mode;
        short asked, kept;
    } cases[] = {{3, 31, 31}, {3, 40, 31}, {3, -1, 31}, {18, 15, 15}, {18, 255, 15}, {6, 7, 1}};
    for (const auto& c : cases) {
        ASSERT_NE(_setvideomode(static_cast<short>(c.mode)), 0);
        short before = _gettextcolor();
        // _settextcolor returns the previous colour, not the one kept.
        EXPECT_EQ(_settextcolor(c.asked), before);
        EXPECT_EQ(_gettextcolor(), c.kept) << "mode " << c.mode << " colour " << c.asked;
    }
    // _setbkcolor returns the previous background too, 0 here.
    EXPECT_EQ(_setbkcolor(5), 0);
    EXPECT_EQ(_getbkcolor(), 5);
}

TEST_F(GraphText, LineFeedsScrollOnlyInsideTheWindow)
{
    _settextwindow(3, 10, 5, 14);  // 3 rows of 5 columns
    _setbkcolor(2);
    _settextcolor(15);
    // Rows 3..5 of columns 10..14: "three" fills a row and its line feed scrolls "one" out;
    // "four\n" scrolls again, leaving "three", "four" and an empty last row, with the position
    // back on window row 3, column 1.
    _outtext("one\ntwo\nthree\nfour\n");
    EXPECT_EQ(text(3, 10, 5), "three");
    EXPECT_EQ(text(4, 10, 5), "four ");
    EXPECT_EQ(text(5, 10, 5), "     ");
    EXPECT_EQ(attr(5, 10), 0x2F) << "the new row is in the background colour";
    // Around the window nothing moved.
    EXPECT_EQ(text(2, 9, 7), ".......");
    EXPECT_EQ(text(6, 9, 7), ".......");
    EXPECT_EQ(ch(4, 9), '.');
    EXPECT_EQ(ch(4, 15), '.');
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 3);
    EXPECT_EQ(p.col, 1);
    // A carriage return goes back to the window's first column.
    _outtext("abc\rX");
    EXPECT_EQ(text(5, 10, 5), "Xbc  ");
}

TEST_F(GraphText, WrapOffCutsAtTheRightEdge)
{
    _settextwindow(10, 20, 20, 50);  // 31 columns
    // _wrapon returns the previous setting, wrapping on.
    EXPECT_EQ(_wrapon(_GWRAPOFF), _GWRAPON);
    _settextposition(25, 1);
    _outtext("Any sufficiently advanced technology is indistinguishable from magic.\r\n");
    _outtext("short\n");
    // The long line went to window row 11 (absolute 20) and was cut at 31 columns; the two line
    // feeds each scrolled the window, moving it up to row 18 with "short" below it and an empty
    // row 20.
    EXPECT_EQ(text(18, 20, 31), "Any sufficiently advanced techn");
    EXPECT_EQ(ch(18, 51), '.') << "cut at the window's edge, not at the screen's";
    EXPECT_EQ(text(19, 20, 6), "short ");
    EXPECT_EQ(text(20, 20, 31), std::string(31, ' '));
}

TEST_F(GraphText, WrapOnContinuesOnTheNextRow)
{
    _settextwindow(1, 1, 3, 4);
    EXPECT_EQ(_wrapon(_GWRAPON), _GWRAPON);
    // With wrapping on, 10 characters in a 4-column window fill rows of 4, 4 and 2.
    _outtext("abcdefghij");
    EXPECT_EQ(text(1, 1, 4), "abcd");
    EXPECT_EQ(text(2, 1, 4), "efgh");
    EXPECT_EQ(text(3, 1, 2), "ij");
    // A line exactly as wide as the window, then a line feed: no empty row.
    _settextposition(1, 1);
    _outtext("WXYZ\nnext");
    EXPECT_EQ(text(1, 1, 4), "WXYZ");
    EXPECT_EQ(text(2, 1, 4), "next");
}

TEST_F(GraphText, ClearScreenAndClearWindow)
{
    _setbkcolor(1);
    _settextcolor(7);
    _settextwindow(5, 5, 6, 8);
    _settextposition(2, 3);
    // The window (rows 5..6, columns 5..8) is filled with spaces on attribute 0x17 (background 1,
    // text 7) while the cells around it keep their dots.
    _clearscreen(_GWINDOW);
    EXPECT_EQ(text(5, 5, 4), "    ");
    EXPECT_EQ(attr(6, 8), 0x17);
    EXPECT_EQ(ch(5, 4), '.');
    EXPECT_EQ(ch(7, 5), '.');
    EXPECT_EQ(bios_cursor(), std::make_pair(4, 4)) << "output starts again top left";
    // A full clear blanks all 2000 cells with the same attribute.
    _clearscreen(_GCLEARSCREEN);
    for (int i = 0; i < 4000; i += 2) ASSERT_EQ(mem[i], ' ');
    EXPECT_EQ(attr(25, 80), 0x17);
}

TEST_F(GraphText, GraphicsModesDrawCellsAndKeepTheirOwnPosition)
{
    // In mode 640 x 480 x 16 text goes to the framebuffer, not to text memory.
    ASSERT_NE(_setvideomode(kv::MODE_640X480X16), 0);
    auto pixel = [&](int x, int y) { return m->framebuffer[y * kv::FB_WIDTH + x]; };
    kv::bios_set_cursor(0, 0);
    _settextposition(2, 3);
    _outtext("\xDB");
    // Row 2, column 3 starts at pixel (16, 16); character 0xDB fills its cell, so (19, 24) is lit
    // in colour 15.
    EXPECT_EQ(pixel(16 + 3, 16 + 8), 15);  // cell of row 2, column 3: 8 x 16 pixels
    rccoord p = _gettextposition();
    EXPECT_EQ(p.row, 2);
    EXPECT_EQ(p.col, 4);
    EXPECT_EQ(bios_cursor(), std::make_pair(0, 0)) << "the BIOS cursor is not the text position here";
    // Clearing the window (rows 2..3) blanks the drawn cell; the full clear then also blanks the
    // bottom-right pixel set to 9 outside any text drawn.
    _settextwindow(2, 1, 3, 80);
    _clearscreen(_GWINDOW);
    EXPECT_EQ(pixel(16 + 3, 16 + 8), 0);
    _outtext("\xDB");
    m->framebuffer[479 * kv::FB_WIDTH + 639] = 9;
    _clearscreen(_GCLEARSCREEN);
    EXPECT_EQ(pixel(3, 24), 0);
    EXPECT_EQ(pixel(639, 479), 0);
}

}  // namespace

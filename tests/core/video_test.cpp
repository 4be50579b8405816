/*
 * Drives the BIOS-style video calls on this test process's shared machine and checks what they did
 * by reading the colour text memory directly. Each case first puts the machine in 80-column text
 * mode and only then fetches the memory pointer, because earlier cases may have left another mode.
 * The ch and attr helpers read the interleaved character and attribute bytes of page 0. The cases
 * cover the segment lookup, the text the display reads back, the teletype's writing, control
 * bytes, scrolling, an off-screen cursor and glyph drawing in a graphics mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"

namespace {

class Video : public testing::Test {
protected:
    void SetUp() override
    {
        m = &kvtest::test_machine();
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    }
    // Cells are two bytes, character then attribute, 80 to a row: cell (3, 5) is byte 490 and its
    // attribute byte 491. This layout only fits 80-column modes, so the 40-column case indexes mem
    // itself.
    uint8_t& ch(int row, int col) { return mem[(row * 80 + col) * 2]; }
    uint8_t& attr(int row, int col) { return mem[(row * 80 + col) * 2 + 1]; }
    std::string row_text(int row, int col, int n)
    {
        std::string s;
        for (int c = col; c < col + n; ++c) s += static_cast<char>(ch(row, c));
        return s;
    }
    void teletype(const char* s)
    {
        while (*s) kv::bios_teletype(static_cast<uint8_t>(*s++));
    }
    std::pair<int, int> cursor()
    {
        int r = -1, c = -1;
        kv::bios_get_cursor(&r, &c);
        return {r, c};
    }
    kv::MachineState* m = nullptr;
    uint8_t* mem = nullptr;
};

TEST_F(Video, SegmentsAndCursor)
{
    EXPECT_EQ(kv::video_memory(kv::COLOUR_TEXT_SEGMENT), m->text_colour);
    EXPECT_EQ(kv::video_memory(kv::MONO_TEXT_SEGMENT), m->text_mono);
    EXPECT_EQ(kv::video_memory(0xA000), nullptr);
    kv::bios_set_cursor(12, 34);
    EXPECT_EQ(cursor(), std::make_pair(12, 34));
    EXPECT_EQ(kv::bios_video_mode(), kv::MODE_TEXT80);
}

// What tests and the .txt snapshots read of a screen: every byte as its
// glyph, control bytes too; the region cut to the mode's screen; no text in
// a graphics mode.
TEST_F(Video, ScreenTextRowsOfARegion)
{
    const uint8_t bytes[] = {0xDA, 0xC4, 'A', 0x0A, 0x00, 0x1B};
    // i / 3 picks the row and i % 3 the column, so row 10 gets DA C4 'A' and row 11 gets 0A 00 1B.
    for (int i = 0; i < 6; ++i) ch(10 + i / 3, 20 + i % 3) = bytes[i];
    // The bounds are 1-based and inclusive: rows 11..12 and columns 21..23 are 0-based rows 10-11
    // and columns 20-22. The zero byte reads as a blank.
    EXPECT_EQ(kv::screen_text_rows(*m, 11, 21, 12, 23), (std::vector<std::string>{"┌─A", "◙ ←"}));
    ch(24, 79) = 'z';
    // Rows 25..30 and columns 78..90 are cut to row 25 and columns 78..80. The 'z' at 0-based
    // column 79 is the third character.
    EXPECT_EQ(kv::screen_text_rows(*m, 25, 78, 30, 90), std::vector<std::string>{"  z"});
    // A top of -3 is cut to row 1, which leaves a one-cell region.
    EXPECT_EQ(kv::screen_text_rows(*m, -3, 0, 1, 1), std::vector<std::string>{" "});
    // A top below the bottom gives no rows at all.
    EXPECT_TRUE(kv::screen_text_rows(*m, 5, 5, 4, 10).empty());

    ASSERT_NE(_setvideomode(kv::MODE_TEXT40), 0);  // 40 columns a row
    // In 40 columns, byte 39 * 2 is row 0, column 39, and (40 + 39) * 2 is row 1, column 39.
    // Columns 39..80 are cut to 39..40, which gives " e".
    mem[39 * 2] = 'e';
    mem[(40 + 39) * 2] = 'f';
    EXPECT_EQ(kv::screen_text_rows(*m, 1, 39, 2, 80), (std::vector<std::string>{" e", " f"}));
    ASSERT_NE(_setvideomode(kv::MODE_640X480X16), 0);
    EXPECT_TRUE(kv::screen_text_rows(*m, 1, 1, 25, 80).empty());
}

TEST_F(Video, TeletypeWritesKeepingTheAttributeAndMovesTheCursor)
{
    attr(3, 5) = 0x1E;
    attr(3, 6) = 0x2F;
    kv::bios_set_cursor(3, 5);
    // The change counter is read before writing, so a larger value afterwards shows the write was
    // made known.
    uint32_t before = m->change.load();
    teletype("ab");
    EXPECT_EQ(row_text(3, 5, 2), "ab");
    EXPECT_EQ(attr(3, 5), 0x1E);
    EXPECT_EQ(attr(3, 6), 0x2F);
    EXPECT_EQ(cursor(), std::make_pair(3, 7));
    EXPECT_GT(m->change.load(), before) << "the display must learn of the change";
}

TEST_F(Video, TeletypeControlCharacters)
{
    struct Case {
        const char* name;
        int row, col;
        const char* text;
        int want_row, want_col;
    } cases[] = {
        {"carriage return", 4, 30, "\r", 4, 0},
        {"line feed keeps the column", 4, 30, "\n", 5, 30},
        {"backspace moves back without erasing", 4, 30, "\b", 4, 29},
        {"backspace stops at column 0", 4, 0, "\b", 4, 0},
        {"bell changes nothing", 4, 30, "\a", 4, 30},
        {"the last column wraps to the next row", 4, 79, "x", 5, 0},
    };
    for (const auto& c : cases) {
        kv::bios_set_cursor(c.row, c.col);
        // The byte under the cursor is kept so the test can show that control characters leave it
        // alone. The 'x' case is skipped because it really writes there.
        uint8_t under = ch(c.row, c.col);
        teletype(c.text);
        EXPECT_EQ(cursor(), std::make_pair(c.want_row, c.want_col)) << c.name;
        if (c.text[0] != 'x') {
            EXPECT_EQ(ch(c.row, c.col), under) << c.name;
        }
    }
}

TEST_F(Video, LineFeedOnTheBottomRowScrollsTheWholeScreen)
{
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // Each row holds its own letter and an attribute equal to its row number, so a scroll
            // by one row shows up as +1 in both.
            ch(r, c) = static_cast<uint8_t>('A' + r);
            attr(r, c) = static_cast<uint8_t>(r);
        }
    attr(24, 10) = 0x4E;  // the cell under the cursor gives the new row's colour
    kv::bios_set_cursor(24, 10);
    teletype("\n");
    EXPECT_EQ(cursor(), std::make_pair(24, 10));
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(ch(r, 0), 'A' + r + 1) << r;
        EXPECT_EQ(attr(r, 79), r + 1) << r;
    }
    for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(ch(24, c), ' ');
        EXPECT_EQ(attr(24, c), 0x4E);
    }
    // A character in the bottom-right corner scrolls as well.
    kv::bios_set_cursor(24, 79);
    teletype("z");
    // Writing into the last cell wraps the cursor to the next row, which scrolls the screen. The
    // 'z' ends up on row 23 and the cursor at (24, 0).
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(ch(23, 79), 'z');
}

TEST_F(Video, CursorOffTheScreenNeverWritesOutsidePageZero)
{
    uint8_t after_page[16];
    // 4000 is 25 * 80 * 2, so these are the first bytes after page 0.
    std::memcpy(after_page, mem + 4000, sizeof after_page);
    kv::bios_set_cursor(200, 200);
    teletype("q");  // lands in the bottom-right cell, then the screen scrolls
    EXPECT_EQ(ch(23, 79), 'q');
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(std::memcmp(after_page, mem + 4000, sizeof after_page), 0);
}

TEST_F(Video, TeletypeInAGraphicsModeDrawsGlyphCells)
{
    ASSERT_NE(_setvideomode(kv::MODE_640X480X16), 0);
    teletype("\xDB");  // a full block: every pixel of the cell in the highest colour
    // The framebuffer is one byte per pixel, row after row. Pixel (3, 8) lies inside the first 8 x
    // 16 cell.
    auto pixel = [&](int x, int y) { return m->framebuffer[y * kv::FB_WIDTH + x]; };
    EXPECT_EQ(pixel(3, 8), 15);
    EXPECT_EQ(cursor(), std::make_pair(0, 1));
    EXPECT_EQ(kv::video_memory(kv::COLOUR_TEXT_SEGMENT)[0], ' ') << "text memory is not used in graphics modes";
    // Row 29 is the last of this mode's 30 text rows.
    kv::bios_set_cursor(29, 0);
    teletype("\n");  // the block moves up one row of 16 pixels... off the top
    EXPECT_EQ(pixel(3, 8), 0);
}

}  // namespace

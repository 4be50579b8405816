// The code page 437 fonts, the glyph cells of the graphics modes, and the
// display combination service of the adapter profiles.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gfx_fixture.h"
#include "platform/machine/cells.h"
#include "platform/machine/font.h"
#include "platform/machine/video.h"

using gfxtest::in_mode;
using gfxtest::px;
using gfxtest::region;
using kv::Adapter;

namespace {

// Copies the glyph's rows into a string of exactly height bytes, so glyphs compare by value and
// fit in a std::set; the length is passed because rows may be zero bytes.
std::string glyph_bytes(int height, uint8_t ch)
{
    const uint8_t* g = kv::font_glyph(height, ch);
    return std::string(reinterpret_cast<const char*>(g), static_cast<size_t>(height));
}

}  // namespace

TEST(Font, EveryGlyphOfEverySizeIsPresent)
{
    // Only the three blanks of the code page (NUL, space, 255) may be empty,
    // and no two other glyphs may be the same.
    for (int height : {8, 14, 16}) {
        std::set<std::string> seen;
        for (int ch = 0; ch < 256; ++ch) {
            std::string g = glyph_bytes(height, static_cast<uint8_t>(ch));
            // A glyph is blank when every row byte is zero.
            bool blank = g.find_first_not_of('\0') == std::string::npos;
            bool may_be_blank = ch == 0 || ch == 0x20 || ch == 0xFF;
            EXPECT_EQ(blank, may_be_blank) << "8 x " << height << " glyph " << ch;
            // insert reports false for a glyph already in the set; blanks are skipped because the
            // three allowed ones are alike.
            if (!blank) { EXPECT_TRUE(seen.insert(g).second) << "8 x " << height << " glyph " << ch << " repeats another"; }
        }
    }
}

TEST(Font, KnownGlyphs)
{
    using S = std::string;
    EXPECT_EQ(glyph_bytes(8, 'A'), S("\x30\x78\xCC\xCC\xFC\xCC\xCC\x00", 8));
    EXPECT_EQ(glyph_bytes(8, 0x01), S("\x7E\x81\xA5\x81\xBD\x99\x81\x7E", 8));  // smiley
    EXPECT_EQ(glyph_bytes(14, 'A'), S("\x00\x00\x10\x38\x6C\xC6\xC6\xFE\xC6\xC6\xC6\x00\x00\x00", 14));
    EXPECT_EQ(glyph_bytes(16, 0xC4), S("\x00\x00\x00\x00\x00\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00\x00", 16));
    EXPECT_EQ(glyph_bytes(16, 0xDB), S(16, '\xFF'));  // full block
    EXPECT_EQ(glyph_bytes(14, 0xB3), S(14, '\x18'));  // vertical line
    // Other heights get the nearest font.
    EXPECT_EQ(kv::font_glyph(9, 'A'), kv::font_glyph(8, 'A'));
    EXPECT_EQ(kv::font_glyph(13, 'A'), kv::font_glyph(14, 'A'));
    EXPECT_EQ(kv::font_glyph(100, 'A'), kv::font_glyph(16, 'A'));
}

TEST(GlyphCells, GlyphLandsInItsCellWithBothColours)
{
    // Cell width and height per mode and adapter; the height also picks the font the drawn pixels
    // are compared against.
    struct Case { short mode; Adapter adapter; int cw, ch; } cases[] = {
        {18, Adapter::vga, 8, 16}, {16, Adapter::vga, 8, 14}, {4, Adapter::vga, 8, 8}, {8, Adapter::hercules, 8, 14},
    };
    for (const auto& c : cases) {
        in_mode(c.mode, c.adapter);
        // Row and column count from 1, so row 2, column 3 puts the cell's corner at pixel (2 × cw,
        // ch), e.g. (16, 16) in mode 18; foreground 255 is expected to come out as the mode's
        // highest colour.
        kv::cell_draw(2, 3, 'A', 255, 1);
        const uint8_t* g = kv::font_glyph(c.ch, 'A');
        int fg = kv::machine()->gfx_colors - 1;
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x)
                ASSERT_EQ(px(2 * c.cw + x, c.ch + y), (g[y] & (0x80 >> x)) ? fg : 1) << "mode " << c.mode << " " << x << "," << y;
        // Nothing outside the cell.
        EXPECT_EQ(px(2 * c.cw - 1, c.ch), 0);
        EXPECT_EQ(px(3 * c.cw, c.ch), 0);
        EXPECT_EQ(px(2 * c.cw, c.ch - 1), 0);
        EXPECT_EQ(px(2 * c.cw, 2 * c.ch), 0);
        // Cells beyond the grid are ignored.
        kv::cell_draw(0, 1, 0xDB, 1, 1);
        // Row 0 and row or column 200 lie outside the grid; the check at pixel (0, 0) catches a
        // row 0 that is moved onto row 1.
        kv::cell_draw(1, 200, 0xDB, 1, 1);
        kv::cell_draw(200, 1, 0xDB, 1, 1);
        EXPECT_EQ(px(0, 0), 0);
    }
}

TEST(GlyphCells, FillAndScrollWorkOnCellRectangles)
{
    in_mode(18);
    // Rows 2..4, columns 2..3 (pixels 8..23 by 16..63).
    kv::cells_fill(2, 2, 4, 3, 4);
    // In mode 18 the 8 × 16 cells put rows 2..4 at pixels 16..63 and columns 2..3 at 8..23, so
    // these are the rectangle's corners and its first pixels outside.
    EXPECT_EQ(px(8, 16), 4);
    EXPECT_EQ(px(23, 63), 4);
    EXPECT_EQ(px(7, 16), 0);
    EXPECT_EQ(px(24, 16), 0);
    EXPECT_EQ(px(8, 64), 0);
    kv::cell_draw(3, 2, 0xDB, 15, 0);  // a full block in the middle row
    kv::cell_draw(4, 3, 0xDB, 9, 0);
    // Moves the rectangle up one row and fills the freed bottom row with colour 2: the block at
    // row 3 lands on row 2, the one at row 4, column 3 on row 3, and row 3, column 2 takes row 4's
    // fill 4.
    kv::cells_scroll_up(2, 2, 4, 3, 2);
    EXPECT_EQ(px(8, 16), 15) << "middle row moved up";
    EXPECT_EQ(px(16, 32), 9) << "bottom row moved up";
    EXPECT_EQ(px(8, 32), 4);
    EXPECT_EQ(px(8, 48), 2) << "new bottom row in the background";
    EXPECT_EQ(px(23, 63), 2);
    EXPECT_EQ(px(24, 48), 0) << "outside the rectangle";
    // Rectangles reaching past the grid are cut to it.
    kv::cells_fill(29, 79, 99, 99, 5);
    // Mode 18 has 30 rows of 80 cells, so only rows 29..30 and columns 79..80, pixels 624..639 by
    // 448..479, are filled.
    EXPECT_EQ(px(639, 479), 5);
    EXPECT_EQ(px(623, 447), 0);
    // Cut to the whole grid, the scroll clears the bottom row to colour 0.
    kv::cells_scroll_up(-5, -5, 100, 100, 0);
    EXPECT_EQ(px(639, 479), 0);
}

TEST(GlyphCells, TextModesAreLeftAlone)
{
    // Mode 3 is a text mode; both calls must leave every framebuffer byte zero.
    kv::MachineState& m = in_mode(3);
    kv::cell_draw(1, 1, 'A', 15, 1);
    kv::cells_fill(1, 1, 25, 80, 3);
    for (uint8_t b : m.framebuffer) ASSERT_EQ(b, 0);
}

TEST(DisplayCombination, AnswersOnVgaAndMcgaOnly)
{
    struct Case { Adapter adapter; bool present; uint8_t active; } cases[] = {
        {Adapter::vga, true, 0x08},    {Adapter::vga_mono, true, 0x07}, {Adapter::mcga_mono, true, 0x0B},
        {Adapter::ega, false, 0},      {Adapter::cga, false, 0},        {Adapter::hercules, false, 0},
        {Adapter::mda, false, 0},
    };
    for (const auto& c : cases) {
        gfxtest::machine_for(c.adapter);
        // Both outputs start at 0xFF so the checks show the call wrote them, the alternate
        // included.
        uint8_t active = 0xFF, alternate = 0xFF;
        EXPECT_EQ(kv::bios_display_combination(&active, &alternate), c.present) << static_cast<int>(c.adapter);
        // When the service is absent, whatever is left in the outputs is not checked.
        if (c.present) {
            EXPECT_EQ(active, c.active);
            EXPECT_EQ(alternate, 0);
        }
    }
}

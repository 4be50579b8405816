// Graphics set-up: the mode and colour map init_graphics chooses on each
// adapter profile and for each KVGRAPH value, the monochrome display test,
// and text placed at pixel positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx_fixture.h"
#include "graphics/graphics.h"
#include "platform/machine/font.h"
#include "platform/machine/modes.h"

using kv::Adapter;

namespace {

// A fresh display in the adapter's start-up text mode, no map chosen yet.
void start_on(Adapter adapter, const char* kvgraph)
{
    gfxtest::machine_for(adapter);
    bool mono_text = adapter == Adapter::mda || adapter == Adapter::hercules || adapter == Adapter::vga_mono;
    EXPECT_NE(_setvideomode(mono_text ? kv::MODE_TEXT_MONO : kv::MODE_TEXT80), 0);
    if (kvgraph != nullptr) setenv("KVGRAPH", kvgraph, 1);
    else unsetenv("KVGRAPH");
    colour_map = nullptr;
}

}  // namespace

TEST(InitGraphics, ChoosesTheBestModeAndItsMap)
{
    struct Case {
        Adapter adapter;
        const char* kvgraph;
        short mode;
        const int16_t* map;
        short width, height, colours;
    } cases[] = {
        {Adapter::vga, nullptr, 18, colour_map_16, 640, 480, 16},
        {Adapter::ega, nullptr, 16, colour_map_16, 640, 350, 16},
        {Adapter::hercules, nullptr, 8, colour_map_2, 720, 348, 2},
        {Adapter::cga, nullptr, 4, colour_map_4, 320, 200, 4},
        {Adapter::vga_mono, nullptr, 15, colour_map_mono, 640, 350, 4},
        // MCGA has none of the 16-colour modes and no mode 15: the mode
        // stays 4, the map is the monochrome one.
        {Adapter::mcga_mono, nullptr, 4, colour_map_mono, 320, 200, 4},
        {Adapter::vga, "13", 13, colour_map_16, 320, 200, 16},
        {Adapter::vga, " +14", 14, colour_map_16, 640, 200, 16},
        {Adapter::vga, "4", 4, colour_map_4, 320, 200, 4},
        {Adapter::vga, "6", 6, colour_map_mono, 640, 200, 2},
        {Adapter::hercules, "8", 8, colour_map_mono, 720, 348, 2},
        // A text mode reports 32 colours and no pixels.
        {Adapter::vga, "3", 3, colour_map_16, 0, 0, 32},
        // No digits, or nothing: mode 0 is asked for.
        {Adapter::vga, "abc", 0, colour_map_16, 0, 0, 32},
        {Adapter::vga, "", 0, colour_map_16, 0, 0, 32},
        // Refused or unknown: the display stays as it was.
        {Adapter::vga, "8", 3, colour_map_16, 0, 0, 32},
        {Adapter::vga, "99", 3, colour_map_16, 0, 0, 32},
        {Adapter::cga, "18", 3, colour_map_16, 0, 0, 32},
        // Too large for a mode: refused, never wrapped onto mode 18.
        {Adapter::vga, "4294967314", 3, colour_map_16, 0, 0, 32},
        {Adapter::vga, "65554", 3, colour_map_16, 0, 0, 32},
        // The monochrome display wins over KVGRAPH.
        {Adapter::vga_mono, "18", 15, colour_map_mono, 640, 350, 4},
        {Adapter::vga_mono, "4", 15, colour_map_mono, 640, 350, 4},
    };
    for (const auto& c : cases) {
        std::string what = std::string("adapter ") + std::to_string(static_cast<int>(c.adapter)) + " KVGRAPH=" +
                           (c.kvgraph != nullptr ? c.kvgraph : "(unset)");
        start_on(c.adapter, c.kvgraph);
        videoconfig vc{};
        EXPECT_EQ(init_graphics(&vc), 1) << what;
        EXPECT_EQ(vc.mode, c.mode) << what;
        EXPECT_EQ(colour_map, c.map) << what;
        EXPECT_EQ(vc.numxpixels, c.width) << what;
        EXPECT_EQ(vc.numypixels, c.height) << what;
        EXPECT_EQ(vc.numcolors, c.colours) << what;
        EXPECT_EQ(kv::machine()->video_mode.load(), c.mode) << what;
    }
    unsetenv("KVGRAPH");
}

TEST(InitGraphics, NoGraphicsAdapterChangesNothing)
{
    start_on(Adapter::mda, nullptr);
    colour_map = colour_map_4;  // from an earlier call
    videoconfig vc{};
    vc.mode = 1234;
    EXPECT_EQ(init_graphics(&vc), 0);
    EXPECT_EQ(vc.mode, 1234) << "the caller's record is untouched";
    EXPECT_EQ(colour_map, colour_map_4);
    EXPECT_EQ(kv::machine()->video_mode.load(), kv::MODE_TEXT_MONO);
}

TEST(InitGraphics, ColourMapsHoldTheirTables)
{
    // Entry 0 is the background in every map; the 16-colour map swaps the
    // order of 3..5 and 11..13.
    const int16_t expect16[16] = {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 12, 13, 11, 14, 15};
    const int16_t expect4[16] = {0, 1, 2, 3, 1, 2, 3, 3, 0, 1, 2, 3, 1, 2, 3, 3};
    EXPECT_EQ(std::memcmp(colour_map_16, expect16, sizeof expect16), 0);
    EXPECT_EQ(std::memcmp(colour_map_4, expect4, sizeof expect4), 0);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(colour_map_2[k], k == 0 ? 0 : 1) << k;
        EXPECT_EQ(colour_map_mono[k], k == 0 ? 0 : (k % 2 == 1 ? 3 : 1)) << k;
    }
}

TEST(InitGraphics, MonochromeDisplayTest)
{
    struct Case { Adapter adapter; int16_t mono; } cases[] = {
        {Adapter::vga, 0}, {Adapter::vga_mono, 1}, {Adapter::mcga_mono, 1}, {Adapter::ega, 0},
        {Adapter::cga, 0}, {Adapter::hercules, 0}, {Adapter::mda, 0},
    };
    for (const auto& c : cases) {
        gfxtest::machine_for(c.adapter);
        EXPECT_EQ(is_mono_vga(), c.mono) << static_cast<int>(c.adapter);
    }
}

namespace {

// Pixel (x, y) of the 8 x 16 glyph of ch, set or not.
bool glyph_bit(uint8_t ch, int x, int y) { return (kv::font_glyph(16, ch)[y] >> (7 - x)) & 1; }

}  // namespace

TEST(DrawBanner, PutsTheTextAtAPixelPositionAndClearsTheCorner)
{
    gfxtest::in_mode(18);
    EXPECT_EQ(draw_banner("AB", 101, 53, 255, _GOR), 1);
    // The picture is 17 x 17 pixels: both cells, and the corners included.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            bool on = y < 16 && x < 16 && glyph_bit(x < 8 ? 'A' : 'B', x % 8, y);
            ASSERT_EQ(gfxtest::px(101 + x, 53 + y), on ? 15 : 0) << x << "," << y;
        }
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) ASSERT_EQ(gfxtest::px(x, y), 0) << "corner " << x << "," << y;
    EXPECT_EQ(_gettextcolor(), 0);

    // A colour of the mode, and a put action that replaces what was there.
    _setcolor(9);
    _rectangle(_GFILLINTERIOR, 300, 300, 330, 330);
    EXPECT_EQ(draw_banner("A", 300, 300, 4, _GPSET), 1);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 9; ++x) {
            bool on = y < 16 && x < 8 && glyph_bit('A', x, y);
            ASSERT_EQ(gfxtest::px(300 + x, 300 + y), on ? 4 : 0) << x << "," << y;
        }
    EXPECT_EQ(gfxtest::px(309, 300), 9) << "right of the picture";
}

TEST(DrawBanner, CapturesThePhysicalCornerAndPutsRelativeToTheOrigin)
{
    gfxtest::in_mode(16);  // 8 x 14 cells
    _setlogorg(200, 100);
    EXPECT_EQ(draw_banner("A", -10, -20, 255, _GOR), 1);
    const uint8_t* glyph = kv::font_glyph(14, 'A');
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 9; ++x) {
            bool on = y < 14 && x < 8 && ((glyph[y] >> (7 - x)) & 1);
            ASSERT_EQ(gfxtest::px(190 + x, 80 + y), on ? 15 : 0) << x << "," << y;
        }
    EXPECT_EQ(_getlogcoord(200, 100).xcoord, 0) << "the origin stays where the caller put it";
}

TEST(DrawBanner, EmptyTextCopiesOneColumnOfTheCorner)
{
    gfxtest::in_mode(18);
    _setcolor(5);
    _setpixel(0, 3);
    _setpixel(0, 16);
    _setpixel(1, 3);  // outside the one-pixel-wide picture
    EXPECT_EQ(draw_banner("", 400, 200, 255, _GOR), 1);
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(gfxtest::px(400, 200 + y), (y == 3 || y == 16) ? 5 : 0) << y;
        EXPECT_EQ(gfxtest::px(401, 200 + y), 0) << y;
    }
    EXPECT_EQ(gfxtest::px(0, 3), 5) << "nothing was written over the corner";
}

TEST(DrawBanner, TheTextIsKeptInTheCellsNearestToThePicture)
{
    kv::MachineState& m = gfxtest::in_mode(kv::MODE_640X480X16);  // 8 x 16 cells
    _setlogorg(1, 3);
    // (100, 50) logical is (101, 53) on the screen: nearest to the corner
    // of cell row 3, column 13 (0-based).
    EXPECT_EQ(draw_banner("AB", 100, 50, 255, _GOR), 1);
    EXPECT_EQ(m.gfx_text[3][13][0], 'A');
    EXPECT_EQ(m.gfx_text[3][14][0], 'B');
    EXPECT_EQ(m.gfx_text[3][13][1], 0x0F);
    EXPECT_EQ(m.gfx_text[0][0][1] & 0x0F, m.gfx_text[0][0][1] >> 4) << "the corner's copy is gone";
    // An AND over black shows nothing; a banner off the screen keeps what
    // lies on it.
    EXPECT_EQ(draw_banner("C", 300, 300, 255, _GAND), 1);
    EXPECT_EQ(m.gfx_text[19][37][0], 0);
    EXPECT_EQ(draw_banner("XYZ", -17, 0, 255, _GOR), 1);
    EXPECT_EQ(m.gfx_text[0][0][0], 'Z');
}

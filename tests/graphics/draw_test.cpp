// The drawing operations of the graphics library on small cases whose
// pixels are known, clipping against wild coordinates, and pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"

using gfxtest::in_mode;
using gfxtest::px;
using gfxtest::region;
using kv::Adapter;

TEST(Draw, SetColorGivesTheHighestForValuesAboveIt)
{
    struct Case { short mode; Adapter adapter; int highest; } cases[] = {
        {18, Adapter::vga, 15}, {16, Adapter::vga, 15},      {13, Adapter::vga, 15},
        {4, Adapter::vga, 3},   {6, Adapter::vga, 1},        {15, Adapter::vga_mono, 3},
        {8, Adapter::hercules, 1},
    };
    for (const auto& c : cases) {
        in_mode(c.mode, c.adapter);
        EXPECT_EQ(_getcolor(), c.highest) << "default colour, mode " << c.mode;
        _setcolor(1);
        EXPECT_EQ(_setcolor(255), 1) << "returns the previous colour";
        EXPECT_EQ(_getcolor(), c.highest) << c.mode;
        _setcolor(static_cast<short>(c.highest + 1));
        EXPECT_EQ(_getcolor(), c.highest) << c.mode;
        _setcolor(0);
        EXPECT_EQ(_getcolor(), 0);
    }
}

TEST(Draw, LineStyleRestartsAtTheTopBitOfEachLine)
{
    in_mode(18);
    _setcolor(15);
    _setlinestyle(0xF00F);
    _moveto(0, 0);
    EXPECT_EQ(_lineto(19, 0), 1);
    EXPECT_EQ(_lineto(19, 5), 1);  // starts afresh at (19, 0)
    EXPECT_EQ(region(0, 0, 19, 5),
              "FFFF........FFFFFFFF\n"
              "...................F\n"
              "...................F\n"
              "...................F\n"
              "....................\n"
              "....................\n");
    // Drawn right to left, the pattern starts at the right-hand end.
    _setlinestyle(0xC000);
    _moveto(19, 10);
    _lineto(0, 10);
    EXPECT_EQ(region(0, 10, 19, 10), "..FF..............FF\n");
    EXPECT_EQ(_getlinestyle(), 0xC000);
    // The current position is the line's end.
    EXPECT_EQ(_moveto(0, 0).ycoord, 10);
}

TEST(Draw, SlantedLineHasOnePixelPerStepAndBothEnds)
{
    in_mode(18);
    _setcolor(2);
    _moveto(0, 20);
    _lineto(9, 24);
    for (int x = 0; x <= 9; ++x) {
        int count = 0, last_y = 0;
        for (int y = 18; y <= 26; ++y)
            if (px(x, y) == 2) ++count, last_y = y;
        EXPECT_EQ(count, 1) << "column " << x;
        EXPECT_GE(last_y, 20);
        EXPECT_LE(last_y, 24);
    }
    EXPECT_EQ(px(0, 20), 2);
    EXPECT_EQ(px(9, 24), 2);
    // A styled slanted line: the mask runs along the steps.
    _setlinestyle(0xAAAA);
    _moveto(0, 40);
    _lineto(7, 47);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px(i, 40 + i), i % 2 == 0 ? 2 : 0) << i;
}

TEST(Draw, RectanglesFilledAndBordered)
{
    in_mode(18);
    _setcolor(15);
    EXPECT_EQ(_rectangle(_GFILLINTERIOR, 5, 3, 2, 1), 1);  // corners in any order
    EXPECT_EQ(region(0, 0, 6, 4),
              ".......\n"
              "..FFFF.\n"
              "..FFFF.\n"
              "..FFFF.\n"
              ".......\n");
    _setcolor(2);
    EXPECT_EQ(_rectangle(_GBORDER, 11, 1, 14, 3), 1);
    EXPECT_EQ(region(10, 0, 15, 4),
              "......\n"
              ".2222.\n"
              ".2..2.\n"
              ".2222.\n"
              "......\n");
    // The border takes the line style, each side from its own start.
    _setlinestyle(0xA000);
    _rectangle(_GBORDER, 20, 0, 25, 4);
    EXPECT_EQ(region(20, 0, 25, 4),
              "2.2..2\n"
              "......\n"
              "2....2\n"
              "......\n"
              "2..2.2\n");
    EXPECT_EQ(_rectangle(7, 0, 0, 5, 5), 0) << "unknown control";
}

TEST(Draw, EllipseTouchesItsRectangleAndStaysInside)
{
    in_mode(18);
    _setcolor(15);
    // Odd diameters (21 x 11) and even ones (22 x 12).
    struct Box { short x1, y1, x2, y2; } boxes[] = {{10, 20, 30, 30}, {50, 20, 71, 31}, {100, 20, 179, 60}};
    for (const Box& b : boxes) {
        EXPECT_EQ(_ellipse(_GBORDER, b.x2, b.y2, b.x1, b.y1), 1);
        int top = 9999, bottom = -1, left = 9999, right = -1;
        for (int y = b.y1 - 2; y <= b.y2 + 2; ++y)
            for (int x = b.x1 - 2; x <= b.x2 + 2; ++x)
                if (px(x, y) != 0) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                    // Symmetric about both axes of the rectangle.
                    EXPECT_NE(px(b.x1 + b.x2 - x, y), 0) << x << "," << y;
                    EXPECT_NE(px(x, b.y1 + b.y2 - y), 0) << x << "," << y;
                }
        EXPECT_EQ(top, b.y1);
        EXPECT_EQ(bottom, b.y2);
        EXPECT_EQ(left, b.x1);
        EXPECT_EQ(right, b.x2);
        EXPECT_EQ(px((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2), 0) << "an outline only";
    }
    // The extreme points of the odd one are the midpoints of the sides.
    EXPECT_EQ(px(10, 25), 15);
    EXPECT_EQ(px(30, 25), 15);
    EXPECT_EQ(px(20, 20), 15);
    EXPECT_EQ(px(20, 30), 15);
    EXPECT_EQ(px(10, 20), 0) << "not the corners";
}

TEST(Draw, FilledEllipseIsTheOutlineWithItsInside)
{
    in_mode(18);
    _setcolor(3);
    _ellipse(_GBORDER, 10, 10, 40, 30);
    std::string outline = region(10, 10, 40, 30);
    _rectangle(_GFILLINTERIOR, 0, 0, 100, 100);
    _setcolor(0);
    _rectangle(_GFILLINTERIOR, 0, 0, 100, 100);
    _setcolor(3);
    _ellipse(_GFILLINTERIOR, 10, 10, 40, 30);
    std::string filled = region(10, 10, 40, 30);
    // Each row of the filled one runs from the outline's leftmost to its
    // rightmost pixel of that row, without gaps.
    for (size_t row = 0; row < 21; ++row) {
        std::string o = outline.substr(row * 32, 31), f = filled.substr(row * 32, 31);
        size_t first = o.find('3'), last = o.rfind('3');
        ASSERT_NE(first, std::string::npos) << row;
        EXPECT_EQ(f, std::string(first, '.') + std::string(last - first + 1, '3') + std::string(30 - last, '.')) << row;
    }
}

TEST(Draw, SmallEllipsesFillTheirRectangleExactly)
{
    // Every size from a point to 13 x 13: the outline reaches all four
    // sides, leaves no row or column of the rectangle empty, and is
    // symmetric; the filled one covers the same rows.
    in_mode(18);
    for (int w = 0; w <= 12; ++w)
        for (int h = 0; h <= 12; ++h) {
            _setcolor(0);
            _rectangle(_GFILLINTERIOR, 0, 0, 40, 40);
            _setcolor(1);
            _ellipse(_GBORDER, 20, 20, static_cast<short>(20 + w), static_cast<short>(20 + h));
            for (int y = 18; y <= 22 + h; ++y)
                for (int x = 18; x <= 22 + w; ++x) {
                    bool in_box = x >= 20 && x <= 20 + w && y >= 20 && y <= 20 + h;
                    if (!in_box) { ASSERT_EQ(px(x, y), 0) << w << "x" << h << " at " << x << "," << y; }
                    if (px(x, y) != 0) {
                        ASSERT_NE(px(40 + w - x, y), 0) << w << "x" << h;
                        ASSERT_NE(px(x, 40 + h - y), 0) << w << "x" << h;
                    }
                }
            for (int y = 20; y <= 20 + h; ++y) {
                bool any = false;
                for (int x = 20; x <= 20 + w; ++x) any = any || px(x, y) != 0;
                ASSERT_TRUE(any) << w << "x" << h << " row " << y;
            }
            for (int x = 20; x <= 20 + w; ++x) {
                bool any = false;
                for (int y = 20; y <= 20 + h; ++y) any = any || px(x, y) != 0;
                ASSERT_TRUE(any) << w << "x" << h << " column " << x;
            }
        }
}

TEST(Draw, DegenerateEllipsesAreLinesAndPoints)
{
    in_mode(18);
    _setcolor(15);
    _ellipse(_GBORDER, 5, 100, 5, 104);
    EXPECT_EQ(region(4, 99, 6, 105), "...\n.F.\n.F.\n.F.\n.F.\n.F.\n...\n");
    _ellipse(_GFILLINTERIOR, 20, 100, 24, 100);
    EXPECT_EQ(region(19, 99, 25, 101), ".......\n.FFFFF.\n.......\n");
    _ellipse(_GBORDER, 30, 100, 30, 100);
    EXPECT_EQ(region(29, 99, 31, 101), "...\n.F.\n...\n");
}

TEST(Draw, PieFillsTheCounterclockwiseSweep)
{
    in_mode(18);
    _setcolor(15);
    // From the ray to the right round to the ray upward: the upper right quarter.
    EXPECT_EQ(_pie(_GFILLINTERIOR, 0, 0, 40, 40, 40, 20, 20, 0), 1);
    EXPECT_EQ(px(30, 10), 15);
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(px(10, 30), 0);
    EXPECT_EQ(px(30, 30), 0);
    EXPECT_EQ(px(20, 20), 15) << "the centre";
    // The same rays the other way round: the other three quarters.
    _pie(_GFILLINTERIOR, 100, 0, 140, 40, 120, 0, 140, 20);
    EXPECT_EQ(px(130, 10), 0);
    EXPECT_EQ(px(110, 10), 15);
    EXPECT_EQ(px(110, 30), 15);
    EXPECT_EQ(px(130, 30), 15);
    // An outline: the arc of the quarter and the two radii.
    _pie(_GBORDER, 200, 0, 240, 40, 240, 20, 220, 0);
    EXPECT_EQ(px(240, 20), 15);
    EXPECT_EQ(px(220, 0), 15);
    EXPECT_EQ(px(230, 20), 15) << "radius to the right";
    EXPECT_EQ(px(220, 10), 15) << "radius upward";
    EXPECT_EQ(px(200, 20), 0) << "the arc stops at the rays";
    EXPECT_EQ(px(220, 40), 0);
    EXPECT_EQ(px(230, 10), 0) << "inside stays empty";
    // The outline of three quarters, right round to downward: its arc goes
    // on through the lower left quarter, far from both rays.
    _pie(_GBORDER, 400, 0, 440, 40, 440, 20, 420, 40);
    auto lit = [](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += px(x, y) != 0;
        return n;
    };
    EXPECT_GT(lit(400, 21, 419, 40), 0) << "arc in the lower left quarter";
    EXPECT_GT(lit(400, 0, 419, 19), 0) << "arc in the upper left quarter";
    EXPECT_GT(lit(421, 0, 440, 19), 0) << "arc in the upper right quarter";
    EXPECT_EQ(lit(421, 21, 440, 40), 0) << "nothing in the quarter left out";
    // Both rays the same: the whole ellipse.
    _pie(_GFILLINTERIOR, 300, 0, 340, 40, 340, 20, 340, 20);
    EXPECT_EQ(px(310, 30), 15);
    EXPECT_EQ(px(330, 10), 15);
    EXPECT_EQ(_pie(9, 0, 0, 1, 1, 0, 0, 1, 1), 0) << "unknown control";
}

TEST(Draw, LogicalOriginMovesEveryOperation)
{
    in_mode(18);
    _setcolor(15);
    xycoord old = _setlogorg(100, 50);
    EXPECT_EQ(old.xcoord, 0);
    EXPECT_EQ(_getlogcoord(100, 50).xcoord, 0);
    EXPECT_EQ(_getlogcoord(0, 0).ycoord, -50);
    EXPECT_EQ(_getphyscoord(-1, 2).xcoord, 99);
    EXPECT_EQ(_getphyscoord(-1, 2).ycoord, 52);
    EXPECT_EQ(_setpixel(-1, -1), 0);
    EXPECT_EQ(px(99, 49), 15);
    EXPECT_EQ(_getpixel(-1, -1), 15);
    _rectangle(_GFILLINTERIOR, 10, 10, 11, 11);
    EXPECT_EQ(region(109, 59, 112, 62), "....\n.FF.\n.FF.\n....\n");
    _moveto(-100, -50);
    _lineto(-98, -50);
    EXPECT_EQ(region(0, 0, 3, 0), "FFF.\n");
    EXPECT_EQ(_getpixel(-101, -51), -1) << "off the screen";
    EXPECT_EQ(_setpixel(540, 0), -1);
}

TEST(Draw, PicturesRoundTripAndCombine)
{
    in_mode(18);
    EXPECT_EQ(_imagesize(0, 0, 3, 1), 4 + 4 * 2);
    EXPECT_EQ(_imagesize(3, 1, 0, 0), 4 + 4 * 2);
    EXPECT_EQ(_imagesize(-32768, 0, 32767, 0), 0) << "too wide for the header";

    // A 4 x 2 picture of colours 0..7.
    for (int i = 0; i < 8; ++i) {
        _setcolor(static_cast<short>(i));
        _setpixel(static_cast<short>(10 + i % 4), static_cast<short>(10 + i / 4));
    }
    std::vector<char> pic(static_cast<size_t>(_imagesize(10, 10, 13, 11)));
    _getimage(13, 11, 10, 10, pic.data());
    EXPECT_EQ(pic[0], 4);
    EXPECT_EQ(pic[2], 2);
    EXPECT_EQ(pic[4 + 5], 5);

    _putimage(20, 20, pic.data(), _GPSET);
    EXPECT_EQ(region(20, 20, 23, 21), ".123\n4567\n");
    _setcolor(9);
    _rectangle(_GFILLINTERIOR, 30, 20, 33, 21);
    _putimage(30, 20, pic.data(), _GOR);
    EXPECT_EQ(region(30, 20, 33, 21), "99BB\nDDFF\n");
    _putimage(30, 20, pic.data(), _GAND);
    EXPECT_EQ(region(30, 20, 33, 21), ".123\n4567\n");
    _putimage(30, 20, pic.data(), _GXOR);
    EXPECT_EQ(region(30, 20, 33, 21), "....\n....\n");
    _putimage(30, 20, pic.data(), _GPRESET);
    EXPECT_EQ(region(30, 20, 33, 21), "FEDC\nBA98\n");
    // Partly off the screen: only the visible part lands.
    _putimage(638, 479, pic.data(), _GPSET);
    EXPECT_EQ(region(638, 479, 639, 479), ".1\n");
    _putimage(-2, -1, pic.data(), _GPSET);
    EXPECT_EQ(region(0, 0, 2, 0), "67.\n");
    // Capturing beyond the edge reads 0 there.
    _getimage(638, 478, 641, 479, pic.data());
    EXPECT_EQ(pic[4 + 2], 0);
    EXPECT_EQ(pic[4 + 4 + 1], 1);
}

TEST(Draw, NothingLandsOutsideTheVisibleScreen)
{
    // In a small mode, mark every byte of the framebuffer outside the
    // visible 320 x 200 and the text memory that follows it; then draw with
    // wild coordinates and origins.
    kv::MachineState& m = in_mode(4);
    constexpr uint8_t MARK = 0xEE;
    for (int y = 0; y < kv::FB_HEIGHT; ++y)
        for (int x = 0; x < kv::FB_WIDTH; ++x)
            if (x >= 320 || y >= 200) m.framebuffer[y * kv::FB_WIDTH + x] = MARK;
    std::vector<uint8_t> text(m.text_colour, m.text_colour + sizeof m.text_colour);

    const short wild[] = {-32768, -32767, -1000, -1, 0, 199, 200, 319, 320, 639, 720, 32767};
    std::vector<char> pic(4 + 400 * 300, 3);
    pic[0] = static_cast<char>(400 & 0xFF), pic[1] = 400 >> 8, pic[2] = static_cast<char>(300 & 0xFF), pic[3] = 300 >> 8;
    for (short ox : {short(0), short(-32768), short(32767), short(160)}) {
        _setlogorg(ox, ox);
        for (short a : wild)
            for (short b : wild) {
                _setcolor(3);
                _setlinestyle(0xFFFF);
                _moveto(a, b);
                _lineto(b, a);
                _lineto(a, a);
                _setlinestyle(0x5A5A);
                _lineto(b, b);
                _lineto(a, static_cast<short>(b / 3));
                _setpixel(a, b);
                _rectangle(_GFILLINTERIOR, a, b, b, a);
                _rectangle(_GBORDER, a, a, b, b);
                _putimage(a, b, pic.data(), _GXOR);
            }
        // Ellipses and pies are slower: a coarser set of boxes.
        for (short a : {short(-32768), short(-1), short(199), short(32767)})
            for (short b : {short(-32768), short(0), short(320), short(32767)}) {
                _ellipse(_GBORDER, a, b, b, a);
                _ellipse(_GFILLINTERIOR, a, a, b, b);
                _pie(_GFILLINTERIOR, a, b, b, a, a, a, b, b);
                _pie(_GBORDER, a, a, b, b, b, a, a, b);
            }
    }
    for (int y = 0; y < kv::FB_HEIGHT; ++y)
        for (int x = 0; x < kv::FB_WIDTH; ++x)
            if (x >= 320 || y >= 200) { ASSERT_EQ(m.framebuffer[y * kv::FB_WIDTH + x], MARK) << x << "," << y; }
    EXPECT_TRUE(std::equal(text.begin(), text.end(), m.text_colour));
    // The visible screen was drawn on, and only with the mode's colours.
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            ASSERT_LE(px(x, y), 3);
            drawn += px(x, y) != 0;
        }
    EXPECT_GT(drawn, 0);
}

TEST(Draw, TextModesDrawNothing)
{
    kv::MachineState& m = in_mode(3);
    std::memset(m.framebuffer, 0x55, sizeof m.framebuffer);
    _setcolor(255);
    EXPECT_EQ(_getcolor(), 15);
    _moveto(0, 0);
    EXPECT_EQ(_lineto(10, 10), 0);
    EXPECT_EQ(_rectangle(_GFILLINTERIOR, 0, 0, 10, 10), 0);
    EXPECT_EQ(_ellipse(_GFILLINTERIOR, 0, 0, 10, 10), 0);
    EXPECT_EQ(_pie(_GFILLINTERIOR, 0, 0, 10, 10, 10, 5, 5, 0), 0);
    EXPECT_EQ(_setpixel(1, 1), -1);
    EXPECT_EQ(_getpixel(1, 1), -1);
    std::vector<char> pic(static_cast<size_t>(_imagesize(0, 0, 1, 1)), 9);
    _getimage(0, 0, 1, 1, pic.data());
    EXPECT_EQ(pic[0], 2);
    EXPECT_EQ(pic[4], 0) << "a blank picture";
    _putimage(0, 0, pic.data(), _GPSET);
    for (uint8_t b : m.framebuffer) ASSERT_EQ(b, 0x55);
}

// The text of graphics screens: kept by the glyph cells and the graphics
// library as it is drawn, lost to what is drawn over it, and laid out as
// characters over a block-symbol picture of another size than the mode's
// text grid, whatever the shared memory holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx_text.h"
#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

using kv::disp::LineItem;
using kv::disp::OverlayCell;
using kv::disp::PictureArea;

namespace {

// Row r (1-based) of the text the display reads from this process's machine.
std::string text_row(int r)
{
    auto rows = kv::disp::graphics_text_rows(kvtest::test_machine());
    return r >= 1 && r <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r - 1)] : "(no row)";
}

// 640 x 480 (8 x 16 cells) with "ABCDEFGH" in row 5 from column 11: the
// middle of 0-based cell (row r, column c) is pixel (8c + 4, 16r + 8).
void abc_on_640x480()
{
    kvtest::test_machine();
    ASSERT_NE(_setvideomode(kv::MODE_640X480X16), 0);
    _settextposition(5, 11);
    _settextcolor(14);
    _outtext("ABCDEFGH");
}

}  // namespace

TEST(GraphicsText, TextOutputIsKeptInItsCellsWithItsColours)
{
    abc_on_640x480();
    kv::MachineState& m = kvtest::test_machine();
    EXPECT_EQ(text_row(5), std::string(10, ' ') + "ABCDEFGH" + std::string(62, ' '));
    EXPECT_EQ(m.gfx_text[4][10][0], 'A');
    EXPECT_EQ(m.gfx_text[4][10][1], 0x0E);  // yellow on black
    EXPECT_EQ(kv::disp::graphics_text_rows(m).size(), 30u);
    // The teletype's glyphs too (console output on a graphics screen).
    m.cursor_row = 9;
    m.cursor_col = 0;
    kv::bios_teletype('Z');
    EXPECT_EQ(text_row(10).substr(0, 2), "Z ");
}

TEST(GraphicsText, WhatIsDrawnOverTheMiddleOfACellTakesItsText)
{
    struct Case {
        const char* what;
        std::function<void()> draw;
        const char* row5;  // columns 11 to 18 afterwards
    };
    static char picture[4 + 16 * 4];
    picture[0] = 16, picture[2] = 4;  // 16 x 4 pixels, all colour 0
    const Case cases[] = {
        {"a fill over the middles of columns 13 and 14", [] { _rectangle(_GFILLINTERIOR, 100, 60, 108, 80); },
         "AB  EFGH"},
        {"a fill over the left half of column 13 only", [] { _rectangle(_GFILLINTERIOR, 96, 60, 99, 80); }, "ABCDEFGH"},
        {"a fill above the middle row", [] { _rectangle(_GFILLINTERIOR, 0, 64, 639, 71); }, "ABCDEFGH"},
        {"an outline around it all", [] { _rectangle(_GBORDER, 0, 0, 639, 479); }, "ABCDEFGH"},
        {"a line through the middles",
         [] {
             _moveto(0, 72);
             _lineto(639, 72);
         },
         "ABCDEFGH"},
        {"a filled ellipse over columns 15 and 16", [] { _ellipse(_GFILLINTERIOR, 112, 60, 127, 84); }, "ABCD  GH"},
        {"an ellipse's outline", [] { _ellipse(_GBORDER, 80, 40, 160, 100); }, "ABCDEFGH"},
        {"a filled pie over the whole row", [] { _pie(_GFILLINTERIOR, -200, 0, 840, 144, 840, 71, 840, 72); },
         "        "},
        {"a picture over columns 11 and 12", [] { _putimage(80, 70, picture, _GOR); }, "  CDEFGH"},
        {"text in its own background colour",
         [] {
             _settextcolor(0);
             _settextposition(5, 11);
             _outtext("AB");
         },
         "  CDEFGH"},
        {"a clear of the text window",
         [] {
             _settextwindow(5, 17, 5, 18);
             _clearscreen(_GWINDOW);
         },
         "ABCDEF  "},
        {"a clear of the screen", [] { _clearscreen(_GCLEARSCREEN); }, "        "},
        {"a mode change", [] { _setvideomode(kv::MODE_640X480X16); }, "        "},
    };
    for (const Case& c : cases) {
        abc_on_640x480();
        c.draw();
        EXPECT_EQ(text_row(5).substr(10, 8), c.row5) << c.what;
    }
}

TEST(GraphicsText, ScrollingTakesTheTextAlong)
{
    kvtest::test_machine();
    ASSERT_NE(_setvideomode(kv::MODE_640X350X16), 0);  // 8 x 14 cells, 25 rows
    _settextwindow(2, 1, 4, 80);
    _outtext("one\ntwo\nthree\nfour");
    EXPECT_EQ(text_row(2).substr(0, 5), "two  ");
    EXPECT_EQ(text_row(3).substr(0, 5), "three");
    EXPECT_EQ(text_row(4).substr(0, 5), "four ");
    EXPECT_EQ(text_row(5).substr(0, 5), "     ");
}

TEST(GraphicsText, TextModesAndUnknownModesHaveNone)
{
    auto m = std::make_unique<kv::MachineState>();
    std::fill(&m->gfx_text[0][0][0], &m->gfx_text[0][0][0] + sizeof m->gfx_text, 0x41);
    for (int mode : {kv::MODE_TEXT80, kv::MODE_TEXT_MONO, -1, 12, 1 << 30}) {
        m->video_mode.store(mode);
        EXPECT_TRUE(kv::disp::graphics_text_rows(*m).empty()) << mode;
        EXPECT_TRUE(kv::disp::graphics_text_overlay(*m, {0, 0, 80, 25, 80}).empty()) << mode;
    }
}

TEST(GraphicsTextLayout, ItemsKeepTheirOrderAndTheLine)
{
    struct Case {
        const char* what;
        std::vector<LineItem> items;
        int gap, limit;
        bool keep_last;
        std::vector<int> at;
    };
    const Case cases[] = {
        {"room for all", {{0, 3}, {10, 2}}, 1, 20, false, {0, 10}},
        {"pushed right", {{0, 5}, {3, 2}}, 1, 20, false, {0, 6}},
        {"back from the end", {{0, 5}, {17, 5}}, 1, 20, false, {0, 15}},
        {"both pushed back", {{8, 5}, {12, 9}}, 1, 20, false, {5, 11}},
        {"too long: the end is cut", {{0, 15}, {10, 10}}, 1, 20, false, {0, 16}},
        {"beyond the end entirely", {{0, 20}, {5, 3}}, 1, 20, false, {0, 20}},
        {"rows sharing a cell move apart", {{18, 1}, {22, 1}, {22, 1}, {24, 1}}, 0, 25, true, {18, 22, 23, 24}},
        {"rows at the bottom move up", {{23, 1}, {24, 1}, {24, 1}}, 0, 25, true, {22, 23, 24}},
        {"more rows than room: the first are dropped", {{0, 1}, {0, 1}, {0, 1}}, 0, 2, true, {-1, 0, 1}},
        {"nothing at all", {}, 1, 20, false, {}},
        {"no room", {{0, 1}}, 0, 0, true, {-1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::disp::place_on_line(c.items, c.gap, c.limit, c.keep_last), c.at) << c.what;
}

namespace {

// A machine of our own in 640 x 480 with text in the given rows (0-based row,
// column, text), in white on black.
std::unique_ptr<kv::MachineState> mode_18_with(const std::vector<std::tuple<int, int, std::string>>& texts)
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(kv::MODE_640X480X16);
    kv::mode_palette(kv::MODE_640X480X16, kv::Adapter::vga, m->palette);
    for (const auto& [row, col, text] : texts)
        for (size_t i = 0; i < text.size(); ++i) {
            m->gfx_text[row][col + static_cast<int>(i)][0] = static_cast<uint8_t>(text[i]);
            m->gfx_text[row][col + static_cast<int>(i)][1] = 0x0F;
        }
    return m;
}

// The characters of the overlay as screen rows of the given size.
std::vector<std::string> overlay_rows(const std::vector<OverlayCell>& cells, int cols, int rows)
{
    std::vector<std::string> out(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), '.'));
    for (const OverlayCell& c : cells)
        if (c.y >= 0 && c.y < rows && c.x >= 0 && c.x < cols)
            out[static_cast<size_t>(c.y)][static_cast<size_t>(c.x)] = c.ch < 0x80 ? static_cast<char>(c.ch) : '?';
    return out;
}

}  // namespace

TEST(GraphicsTextLayout, OneCellPerCharacterWhenThePictureMatchesTheGrid)
{
    auto m = mode_18_with({{0, 0, "REF"}, {0, 15, "CUR"}, {29, 69, "Press ESC"}});
    auto rows = overlay_rows(kv::disp::graphics_text_overlay(*m, {0, 0, 80, 30, 80}), 80, 30);
    EXPECT_EQ(rows[0].substr(0, 18), "REF............CUR");
    EXPECT_EQ(rows[29].substr(69), "Press ESC..");
    for (int r = 1; r < 29; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], std::string(80, '.')) << r;
}

TEST(GraphicsTextLayout, ThirtyRowsOnTwentyFivekeepEveryRowAndWord)
{
    // The chart's bottom on a 67 x 25 picture in an 80-column terminal:
    // eight rows of text in the last eight of thirty, a legend line as
    // long as the picture is wide and a word after it.
    std::vector<std::tuple<int, int, std::string>> texts;
    texts.emplace_back(22, 5, "0");
    texts.emplace_back(23, 10, "1     2");
    for (int r = 24; r < 30; ++r) texts.emplace_back(r, 0, std::to_string(r) + ") legend line " + std::string(50, '='));
    texts.emplace_back(29, 69, "Press ESC");
    auto m = mode_18_with(texts);
    const PictureArea area{6, 0, 67, 25, 80};
    auto cells = kv::disp::graphics_text_overlay(*m, area);
    auto rows = overlay_rows(cells, 80, 25);
    std::vector<int> found;
    for (int r = 0; r < 25; ++r) {
        const std::string& row = rows[static_cast<size_t>(r)];
        for (int t = 24; t < 30; ++t)
            if (row.find(std::to_string(t) + ") legend line " + std::string(50, '=')) != std::string::npos)
                found.push_back(t);
    }
    EXPECT_EQ(found, (std::vector<int>{24, 25, 26, 27, 28, 29})) << "each legend row on a row of its own, in order";
    EXPECT_NE(rows[24].find("Press ESC"), std::string::npos) << rows[24];
    EXPECT_NE(rows[24].find("= Press ESC"), std::string::npos) << "one blank between the two";
    bool digits = false, zero = false;
    for (const std::string& row : rows) {
        digits = digits || row.find("1     2") != std::string::npos;
        zero = zero || row.find('0') != std::string::npos;
    }
    EXPECT_TRUE(digits && zero);
}

TEST(GraphicsTextLayout, HostileSharedMemoryDrawsOnlyInsideThePicture)
{
    // Whatever another process left in the region (any bytes, any mode
    // number, any sizes), every cell lies on the picture's rows and the
    // terminal's columns and is a printable character in a PC colour.
    std::mt19937 random(19);
    auto m = std::make_unique<kv::MachineState>();
    auto* bytes = reinterpret_cast<uint8_t*>(m.get());
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < sizeof *m; ++i) bytes[i] = static_cast<uint8_t>(random());
        const int modes[] = {kv::MODE_320X200X4,  kv::MODE_640X200X2,        kv::MODE_HERCULES,   kv::MODE_320X200X16,
                             kv::MODE_640X200X16, kv::MODE_640X350_MONO,     kv::MODE_640X350X16, kv::MODE_640X480X2,
                             kv::MODE_640X480X16, static_cast<int>(random())};
        m->video_mode.store(modes[round % 10]);
        const PictureArea areas[] = {{6, 0, 67, 25, 80}, {0, 0, 1, 1, 1}, {40, 10, 3, 2, 45}, {0, 0, 200, 90, 200}};
        for (const PictureArea& a : areas) {
            for (const OverlayCell& c : kv::disp::graphics_text_overlay(*m, a)) {
                ASSERT_GE(c.y, a.top);
                ASSERT_LT(c.y, a.top + a.rows);
                ASSERT_GE(c.x, 0);
                ASSERT_LT(c.x, a.screen_cols);
                ASSERT_GE(c.ch, U' ');
                ASSERT_FALSE(c.ch >= 0x7F && c.ch < 0xA0);
                ASSERT_LT(c.fg, 16);
                ASSERT_LT(c.bg, 16);
            }
        }
        const kv::ModeInfo* info = kv::mode_info(m->video_mode.load());
        auto rows = kv::disp::graphics_text_rows(*m);
        ASSERT_EQ(rows.size(), info != nullptr && info->graphics ? static_cast<size_t>(info->text_rows) : 0u);
    }
    // An area that makes no sense gets nothing.
    m->video_mode.store(kv::MODE_640X480X16);
    for (const PictureArea& a : {PictureArea{0, 0, 0, 25, 80}, PictureArea{-3, 0, 67, 25, 80},
                                 PictureArea{0, -1, 67, 25, 80}, PictureArea{0, 0, 67, 25, 0}})
        EXPECT_TRUE(kv::disp::graphics_text_overlay(*m, a).empty());
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "kvgraph/drawing.h"
#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/machine.h"
#include "platform/machine/ticks.h"
#include "test_support.h"

namespace {

class KvgraphDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        kvtest::test_machine();
        unsetenv("KVGRAPH");
        ASSERT_EQ(init_graphics(&vc), 1);
        ASSERT_EQ(vc.numxpixels, 640);
        ASSERT_EQ(vc.numypixels, 480);
        clear();
    }
    void clear()
    {
        _setlogorg(0, 0);
        _clearscreen(_GCLEARSCREEN);
    }
    static std::vector<uint8_t> screen()
    {
        const uint8_t* fb = kv::machine()->framebuffer;
        std::vector<uint8_t> out;
        for (int y = 0; y < 480; ++y) out.insert(out.end(), fb + y * kv::FB_WIDTH, fb + y * kv::FB_WIDTH + 640);
        return out;
    }
    static int px(int x, int y) { return kv::machine()->framebuffer[y * kv::FB_WIDTH + x]; }
    // Columns x0..x1 of rows y0..y1: '.' for colour 0, else the hex digit.
    static std::string region(int x0, int y0, int x1, int y1)
    {
        std::string out;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) out += px(x, y) == 0 ? '.' : "0123456789ABCDEF"[px(x, y) & 15];
            out += '\n';
        }
        return out;
    }
    // Smallest box holding every pixel that is not colour 0.
    struct Box {
        int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    };
    static Box drawn_box()
    {
        Box b;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (px(x, y) != 0) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    videoconfig vc{};
};

TEST_F(KvgraphDrawing, PixelFiguresDependOnlyOnTheScreenSize)
{
    const struct {
        int16_t x, y;
        int32_t figures[6];
    } screens[] = {
        {640, 480, {8034, 9142, 212, 204, 579, 591}},
        {640, 350, {6013, 5827, 190, 185, 518, 523}},
        {320, 200, {1692, 1800, 99, 98, 274, 271}},
    };
    for (const auto& s : screens) {
        const auto hx = static_cast<int16_t>(s.x / 2), hy = static_cast<int16_t>(s.y / 2);
        EXPECT_EQ(area_kpels(400, hx, hy), s.figures[0]) << s.y;
        EXPECT_EQ(area_kpels(100, s.x, s.y), s.figures[1]) << s.y;
        EXPECT_EQ(ellipse_kpels(400, hx, hy), s.figures[2]) << s.y;
        EXPECT_EQ(ellipse_kpels(200, s.x, s.y), s.figures[3]) << s.y;
        EXPECT_EQ(line_kpels(4000, hx, hy), s.figures[4]) << s.y;
        EXPECT_EQ(line_kpels(2000, s.x, s.y), s.figures[5]) << s.y;
    }
    EXPECT_EQ(area_kpels(0, 10, 10), 0);
    EXPECT_EQ(line_kpels(1, 1, 1), 0);  // one line to (0, 0): no length
}

TEST_F(KvgraphDrawing, ShapesFollowTheGeneratorAndTheColourStep)
{
    // From seed 1 the first numbers are 41, 18467, 6334, 26500: in a
    // 320 x 240 rectangle w = 41, h = 227, x = 6334 mod 279 = 196,
    // y = 26500 mod 13 = 6.
    colour_step = 5;
    draw_areas(1, 320, 240);
    Box b = drawn_box();
    EXPECT_EQ(b.x0, 196);
    EXPECT_EQ(b.y0, 6);
    EXPECT_EQ(b.x1, 237);
    EXPECT_EQ(b.y1, 233);
    EXPECT_EQ(px(200, 100), colour_map_16[5]);
    EXPECT_EQ(colour_step, 6);

    clear();
    colour_step = 15;
    draw_ellipses(1, 320, 240);
    b = drawn_box();
    EXPECT_EQ(b.x0, 196);
    EXPECT_EQ(b.x1, 237);
    EXPECT_EQ(px(216, 120), 0) << "an outline only";
    EXPECT_EQ(colour_step, 0) << "15 wraps to 0";

    // The lines start at the top-left corner: the first goes to (41, 227).
    clear();
    colour_step = 1;
    draw_lines(1, 320, 240);
    b = drawn_box();
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y0, 0);
    EXPECT_EQ(b.x1, 41);
    EXPECT_EQ(b.y1, 227);
    EXPECT_EQ(px(0, 0), colour_map_16[1]);

    // Every shape advances the step; 400 shapes bring it round 25 times.
    colour_step = 3;
    draw_areas(400, 320, 240);
    EXPECT_EQ(colour_step, 3);
    draw_lines(4000, 320, 240);
    EXPECT_EQ(colour_step, 3);
    draw_ellipses(200, 640, 480);
    EXPECT_EQ(colour_step, 11);
}

TEST_F(KvgraphDrawing, GraphBarDrawsSideTopFaceAndEdge)
{
    _setlogorg(10, 20);
    colour_step = 1;
    // Side colour 0 + 1 and face colour 8 + 1, two pixels deep.
    graph_bar(0, 0, 3, -5, 2, 0, 8);
    EXPECT_EQ(region(10, 13, 16, 20),
              "..1111.\n"
              ".1111..\n"
              "9999.1.\n"
              "999911.\n"
              "999911.\n"
              "999911.\n"
              "99991..\n"
              "9999...\n");
    EXPECT_EQ(colour_step, 1) << "a bar does not advance the step";
}

// Which graph the general graphs test draws where: the same screen drawn
// graph by graph from the figures worked out by hand.
std::vector<uint8_t> composite(const std::vector<std::pair<char, std::pair<int, int>>>& graphs, int16_t w,
                               int16_t h)
{
    _setlogorg(0, 0);
    _clearscreen(_GCLEARSCREEN);
    colour_step = 12;
    for (const auto& [kind, at] : graphs) {
        const auto x = static_cast<int16_t>(at.first), y = static_cast<int16_t>(at.second);
        if (kind == 'f') fan_graph(x, y, w, h);
        if (kind == 'p') pie_graph(x, y, w, h);
        if (kind == 'b') bar_graph(x, y, w, h);
    }
    const uint8_t* fb = kv::machine()->framebuffer;
    std::vector<uint8_t> out;
    for (int y = 0; y < 480; ++y) out.insert(out.end(), fb + y * kv::FB_WIDTH, fb + y * kv::FB_WIDTH + 640);
    return out;
}

TEST_F(KvgraphDrawing, OneGraphIsAFanTwoThirdsWideAndHalfHigh)
{
    // 2X/3 = 426 wide, Y/2 = 240 high, bottom-left at (X/4, Y/2 + Y/4).
    const auto want = composite({{'f', {160, 360}}}, 426, -240);
    colour_step = 12;
    _setcolor(9);
    _rectangle(_GFILLINTERIOR, 0, 0, 639, 479);  // cleared by the test itself
    general_graphs(1, 1, 640, 480);
    EXPECT_TRUE(screen() == want);
    EXPECT_EQ(colour_step, 13);
    const Box b = drawn_box();
    EXPECT_EQ(b.x0, 160);
    EXPECT_EQ(b.y0, 120);
    EXPECT_EQ(b.x1, 160 + 426);
    EXPECT_EQ(b.y1, 360);
    EXPECT_EQ(px(160, 120), colour_map_16[12]);  // the fan starts at (0, H)
    EXPECT_EQ(px(164, 360), colour_map_16[12]);  // and runs to (4, 0)
    // The origin stays at the last graph's corner.
    xycoord origin = _getlogcoord(0, 0);
    EXPECT_EQ(origin.xcoord, -160);
    EXPECT_EQ(origin.ycoord, -360);
}

TEST_F(KvgraphDrawing, TwoByTwoGraphsAreFanPieBarFanFromTheBottomRow)
{
    // W = 1280/6 = 213, H = -480/4 = -120, pitches 213 and 160.
    const auto want = composite({{'f', {106, 400}}, {'p', {319, 400}}, {'b', {106, 240}}, {'f', {319, 240}}}, 213, -120);
    colour_step = 12;
    general_graphs(2, 2, 640, 480);
    EXPECT_TRUE(screen() == want);
    EXPECT_EQ(colour_step, 0);

    // A different order of the same graphs is a different screen.
    const auto swapped = composite({{'p', {106, 400}}, {'f', {319, 400}}, {'b', {106, 240}}, {'f', {319, 240}}}, 213, -120);
    EXPECT_FALSE(swapped == want);
}

TEST_F(KvgraphDrawing, DefaultLayoutOnAVgaScreen)
{
    // 85 x 80 graphs, five to a row at x = 53, 159, 265, 371, 477, bottom
    // edges at 420, 300, 180.
    std::vector<std::pair<char, std::pair<int, int>>> graphs;
    const char kinds[3] = {'f', 'p', 'b'};
    int k = 0;
    for (int y : {420, 300, 180})
        for (int x : {53, 159, 265, 371, 477}) graphs.push_back({kinds[k++ % 3], {x, y}});
    const auto want = composite(graphs, 85, -80);
    colour_step = 12;
    general_graphs(5, 3, 640, 480);
    EXPECT_TRUE(screen() == want);
    EXPECT_EQ(colour_step, (12 + 15) % 16);
    // The third graph is a bar chart: its axes in the highest colour.
    EXPECT_EQ(px(265, 420), 15);
    EXPECT_EQ(px(265, 341), 15);
    EXPECT_EQ(px(265 + 85, 420), 15);
}

// The automatic run's pause, counted in reads of the session's test clock:
// two for each of the seven tests, one to start the pause and one per tick
// until 36 have passed.
TEST(KvgraphPause, AutomaticRunWaitsThirtySixTicksAndEndsAtMidnight)
{
    kv::MachineState& m = kvtest::test_machine();
    m.clock_step = 1;
    const struct {
        int64_t start;
        int64_t reads;
    } cases[] = {
        {0, 14 + 1 + 36},
        {1000, 14 + 1 + 36},
        // The pause starts two ticks before midnight: its second mark reads
        // 0, and the pause ends instead of waiting for the next midnight.
        {kv::TICKS_PER_DAY - 16, 14 + 1 + 2},
    };
    for (const auto& c : cases) {
        m.clock_next.store(c.start);
        std::string error;
        ASSERT_EQ(kv::spawn_wait(kvtest::bin_dir() + "kvgraph", "-a", &error), 0) << error;
        EXPECT_EQ(m.clock_next.load() - c.start, c.reads) << c.start;
    }
    m.clock_step = 0;
}

}  // namespace

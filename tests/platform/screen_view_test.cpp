// The views of the screen in shared memory, which another process may have
// filled with anything: whatever the mode number and sizes say, a view
// stays inside the memory it names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"

namespace {

std::unique_ptr<kv::MachineState> hostile_machine(int mode, int width, int height)
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(mode);
    m->gfx_width = width;
    m->gfx_height = height;
    return m;
}

TEST(ScreenView, ModesAndSizesFromSharedMemoryAreCutToItsBounds)
{
    constexpr int NO_TEXT = 0;
    struct Case {
        const char* name;
        int mode, gfx_width, gfx_height;
        int cols, rows;  // text view; NO_TEXT in graphics modes
        bool mono;
        int width, height;  // pixel view; 0 in text modes
    } cases[] = {
        {"colour text", kv::MODE_TEXT80, 640, 480, 80, 25, false, 0, 0},
        {"40-column text", kv::MODE_TEXT40, 0, 0, 40, 25, false, 0, 0},
        {"monochrome text", kv::MODE_TEXT_MONO, 0, 0, 80, 25, true, 0, 0},
        {"unknown mode is the colour text mode", 9, 640, 480, 80, 25, false, 0, 0},
        {"negative mode", -1, 0, 0, 80, 25, false, 0, 0},
        {"huge mode", INT_MAX, 720, 480, 80, 25, false, 0, 0},
        {"640 x 480", kv::MODE_640X480X16, 640, 480, NO_TEXT, NO_TEXT, false, 640, 480},
        {"Hercules", kv::MODE_HERCULES, 720, 348, NO_TEXT, NO_TEXT, false, 720, 348},
        {"negative sizes", kv::MODE_320X200X16, -5, INT_MIN, NO_TEXT, NO_TEXT, false, 1, 1},
        {"zero sizes", kv::MODE_640X200X2, 0, 0, NO_TEXT, NO_TEXT, false, 1, 1},
        {"huge sizes", kv::MODE_640X350X16, INT_MAX, 100000, NO_TEXT, NO_TEXT, false, kv::FB_WIDTH, kv::FB_HEIGHT},
        {"one size too large", kv::MODE_640X480X2, kv::FB_WIDTH + 1, 200, NO_TEXT, NO_TEXT, false, kv::FB_WIDTH, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = hostile_machine(c.mode, c.gfx_width, c.gfx_height);
        const kv::ConstTextView text = kv::text_view(static_cast<const kv::MachineState&>(*m));
        const kv::PixelView pixels = kv::pixel_view(*m);

        EXPECT_EQ(text.cols, c.cols);
        EXPECT_EQ(text.rows, c.rows);
        EXPECT_EQ(text.empty(), c.cols == NO_TEXT);
        EXPECT_EQ(pixels.width, c.width);
        EXPECT_EQ(pixels.height, c.height);
        EXPECT_EQ(pixels.empty(), c.width == 0);
        ASSERT_NE(text.mode, nullptr);
        EXPECT_EQ(text.mode, pixels.mode);

        const uint8_t* const segment = c.mono ? m->text_mono : m->text_colour;
        if (!text.empty()) {
            EXPECT_EQ(text.mono, c.mono);
            EXPECT_EQ(text.cells, segment);
            EXPECT_EQ(text.segment_bytes, c.mono ? sizeof m->text_mono : sizeof m->text_colour);
            // The last cell of page 0 lies inside its segment.
            EXPECT_LE(text.cell(text.rows - 1, text.cols - 1) + 2, segment + text.segment_bytes);
        }
        if (!pixels.empty()) {
            EXPECT_EQ(pixels.pixels, m->framebuffer);
            EXPECT_EQ(pixels.stride, kv::FB_WIDTH);
            EXPECT_EQ(&pixels.palette[0][0], &m->palette[0][0]);
            // The last pixel lies inside the framebuffer.
            EXPECT_LE(pixels.row(pixels.height - 1) + pixels.width, m->framebuffer + sizeof m->framebuffer);
        }
    }
}

TEST(ScreenView, FillingAndBlankingStayInsideTheView)
{
    auto m = hostile_machine(kv::MODE_TEXT40, 0, 0);
    std::memset(m->text_colour, 0xEE, sizeof m->text_colour);
    const kv::TextView text = kv::text_view(*m);

    // Wild rectangles are cut to the 40 x 25 page.
    kv::fill_text(text, -100, -100, INT_MAX, 1, 0x1E);
    kv::fill_text(text, INT_MIN, 39, -1, INT_MAX, 0x4F);  // wholly above: nothing
    kv::fill_text(text, 5, 30, 2, 10, 0x4F);              // upside down: nothing
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
            const uint8_t* cell = text.cell(row, col);
            const bool filled = col <= 1;
            EXPECT_EQ(cell[0], filled ? ' ' : 0xEE) << row << "," << col;
            EXPECT_EQ(cell[1], filled ? 0x1E : 0xEE) << row << "," << col;
        }
    EXPECT_EQ(m->text_colour[25 * 40 * 2], 0xEE) << "past page 0";

    // A mode set blanks the whole segment, every page; the other one is left.
    std::memset(m->text_mono, 0xEE, sizeof m->text_mono);
    kv::blank_text(text);
    for (size_t i = 0; i < sizeof m->text_colour; i += 2)
        ASSERT_TRUE(m->text_colour[i] == ' ' && m->text_colour[i + 1] == 0x07) << i;
    EXPECT_EQ(m->text_mono[0], 0xEE);

    // A graphics mode has no text to blank.
    m->video_mode.store(kv::MODE_640X480X16);
    kv::blank_text(kv::text_view(*m));
    kv::fill_text(kv::text_view(*m), 0, 0, 24, 79, 0x1E);
    EXPECT_EQ(m->text_mono[0], 0xEE);
}

// The graphics library and the video BIOS draw through the view: a width
// written from outside bounds their drawing however large the shapes.
TEST(ScreenView, DrawingFollowsTheSizesInSharedMemory)
{
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVMACHINE");
    setenv("KVADAPTER", "vga", 1);
    ASSERT_NE(_setvideomode(kv::MODE_320X200X16), 0);
    kv::MachineState& m = *kv::machine();
    m.gfx_width = 8;  // another process shrinks the screen
    m.gfx_height = INT_MAX;
    _setcolor(15);
    _rectangle(_GFILLINTERIOR, -30000, -30000, 30000, 30000);
    _settextposition(25, 1);
    _outtext("\n\nwritten at the bottom, then scrolled");
    for (int y = 0; y < kv::FB_HEIGHT; ++y)
        for (int x = 8; x < kv::FB_WIDTH; ++x) ASSERT_EQ(m.framebuffer[y * kv::FB_WIDTH + x], 0) << x << "," << y;
    EXPECT_EQ(m.framebuffer[(kv::FB_HEIGHT - 1) * kv::FB_WIDTH], 15) << "the height is cut to the framebuffer";
    ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
}

}  // namespace

// Glyph cells of the graphics modes, drawn with the font of the mode's
// character cell into the framebuffer. Cells beyond the mode's rows and
// columns, and the parts of a cell beyond the visible screen, are left
// alone.
#include "platform/machine/cells.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace kv {
namespace {

struct Cells {
    MachineState* m = nullptr;
    const ModeInfo* info = nullptr;
    int w = 0, h = 0;  // visible pixels
    int max_color = 0;
    bool ok = false;
};

Cells cells()
{
    Cells c;
    c.m = machine();
    c.info = &mode_in_force(*c.m);
    if (!c.info->graphics || c.info->cell_width <= 0 || c.info->cell_height <= 0) return c;
    c.w = std::clamp(static_cast<int>(c.m->gfx_width), 0, FB_WIDTH);
    c.h = std::clamp(static_cast<int>(c.m->gfx_height), 0, FB_HEIGHT);
    c.max_color = c.info->colors - 1;
    c.ok = true;
    return c;
}

uint8_t color_of(const Cells& c, int color) { return static_cast<uint8_t>(std::clamp(color, 0, c.max_color)); }

// Clips a 1-based inclusive rectangle of cells to the mode's grid; false
// when nothing is left.
bool clip(const Cells& c, int* top, int* left, int* bottom, int* right)
{
    *top = std::max(*top, 1);
    *left = std::max(*left, 1);
    *bottom = std::min(*bottom, c.info->text_rows);
    *right = std::min(*right, c.info->text_cols);
    return *top <= *bottom && *left <= *right;
}

// Pixel rectangle [x0, x1) x [y0, y1) of a cell rectangle, cut to the screen.
struct Pixels {
    int x0, y0, x1, y1;
};

Pixels pixels(const Cells& c, int top, int left, int bottom, int right)
{
    const int cw = c.info->cell_width, ch = c.info->cell_height;
    return {std::min((left - 1) * cw, c.w), std::min((top - 1) * ch, c.h), std::min(right * cw, c.w),
            std::min(bottom * ch, c.h)};
}

void fill(const Cells& c, const Pixels& p, uint8_t color)
{
    if (p.x0 >= p.x1) return;
    for (int y = p.y0; y < p.y1; ++y)
        std::memset(c.m->framebuffer + static_cast<size_t>(y) * FB_WIDTH + p.x0, color, static_cast<size_t>(p.x1 - p.x0));
}

}  // namespace

void cell_draw(int row, int col, uint8_t ch, int fg, int bg)
{
    Cells c = cells();
    int top = row, left = col, bottom = row, right = col;
    if (!c.ok || !clip(c, &top, &left, &bottom, &right)) return;
    const uint8_t* glyph = font_glyph(c.info->cell_height, ch);
    const uint8_t f = color_of(c, fg), b = color_of(c, bg);
    Pixels p = pixels(c, row, col, row, col);
    for (int y = p.y0; y < p.y1; ++y) {
        uint8_t bits = glyph[y - p.y0];
        uint8_t* out = c.m->framebuffer + static_cast<size_t>(y) * FB_WIDTH;
        // Cells wider than the font's 8 pixels get background on the right.
        for (int x = p.x0; x < p.x1; ++x) {
            int bit = x - p.x0;
            out[x] = (bit < 8 && (bits & (0x80 >> bit))) ? f : b;
        }
    }
    machine_touch(*c.m);
}

void cells_scroll_up(int top, int left, int bottom, int right, int bg)
{
    Cells c = cells();
    if (!c.ok || !clip(c, &top, &left, &bottom, &right)) return;
    Pixels p = pixels(c, top, left, bottom, right);
    const int step = c.info->cell_height;
    if (p.x0 < p.x1) {
        for (int y = p.y0; y + step < p.y1; ++y)
            std::memmove(c.m->framebuffer + static_cast<size_t>(y) * FB_WIDTH + p.x0,
                         c.m->framebuffer + static_cast<size_t>(y + step) * FB_WIDTH + p.x0,
                         static_cast<size_t>(p.x1 - p.x0));
    }
    fill(c, pixels(c, bottom, left, bottom, right), color_of(c, bg));
    machine_touch(*c.m);
}

void cells_fill(int top, int left, int bottom, int right, int bg)
{
    Cells c = cells();
    if (!c.ok || !clip(c, &top, &left, &bottom, &right)) return;
    fill(c, pixels(c, top, left, bottom, right), color_of(c, bg));
    machine_touch(*c.m);
}

}  // namespace kv

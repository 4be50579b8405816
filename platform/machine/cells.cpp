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
#include "platform/machine/screen_view.h"

namespace kv {
namespace {

using Cells = PixelView;

// The screen of the mode in force when it is a graphics mode with
// character cells; empty otherwise.
Cells cells()
{
    Cells c = pixel_view(*machine());
    if (c.empty() || c.mode->cell_width <= 0 || c.mode->cell_height <= 0) return {};
    return c;
}

uint8_t color_of(const Cells& c, int color) { return static_cast<uint8_t>(std::clamp(color, 0, c.mode->colors - 1)); }

// Clips a 1-based inclusive rectangle of cells to the mode's grid; false
// when nothing is left.
bool clip(const Cells& c, int* top, int* left, int* bottom, int* right)
{
    *top = std::max(*top, 1);
    *left = std::max(*left, 1);
    *bottom = std::min(*bottom, c.mode->text_rows);
    *right = std::min(*right, c.mode->text_cols);
    return *top <= *bottom && *left <= *right;
}

// Pixel rectangle [x0, x1) x [y0, y1) of a cell rectangle, cut to the screen.
struct Pixels {
    int x0, y0, x1, y1;
};

Pixels pixels(const Cells& c, int top, int left, int bottom, int right)
{
    const int cw = c.mode->cell_width, ch = c.mode->cell_height;
    return {std::min((left - 1) * cw, c.width), std::min((top - 1) * ch, c.height), std::min(right * cw, c.width),
            std::min(bottom * ch, c.height)};
}

void fill(const Cells& c, const Pixels& p, uint8_t color)
{
    if (p.x0 >= p.x1) return;
    for (int y = p.y0; y < p.y1; ++y) std::memset(c.row(y) + p.x0, color, static_cast<size_t>(p.x1 - p.x0));
}

}  // namespace

void cell_draw(int row, int col, uint8_t ch, int fg, int bg)
{
    Cells c = cells();
    int top = row, left = col, bottom = row, right = col;
    if (c.empty() || !clip(c, &top, &left, &bottom, &right)) return;
    const uint8_t* glyph = font_glyph(c.mode->cell_height, ch);
    const uint8_t f = color_of(c, fg), b = color_of(c, bg);
    Pixels p = pixels(c, row, col, row, col);
    for (int y = p.y0; y < p.y1; ++y) {
        uint8_t bits = glyph[y - p.y0];
        uint8_t* out = c.row(y);
        // Cells wider than the font's 8 pixels get background on the right.
        for (int x = p.x0; x < p.x1; ++x) {
            int bit = x - p.x0;
            out[x] = (bit < 8 && (bits & (0x80 >> bit))) ? f : b;
        }
    }
    machine_touch(*machine());
}

void cells_scroll_up(int top, int left, int bottom, int right, int bg)
{
    Cells c = cells();
    if (c.empty() || !clip(c, &top, &left, &bottom, &right)) return;
    Pixels p = pixels(c, top, left, bottom, right);
    const int step = c.mode->cell_height;
    if (p.x0 < p.x1) {
        for (int y = p.y0; y + step < p.y1; ++y)
            std::memmove(c.row(y) + p.x0, c.row(y + step) + p.x0, static_cast<size_t>(p.x1 - p.x0));
    }
    fill(c, pixels(c, bottom, left, bottom, right), color_of(c, bg));
    machine_touch(*machine());
}

void cells_fill(int top, int left, int bottom, int right, int bg)
{
    Cells c = cells();
    if (c.empty() || !clip(c, &top, &left, &bottom, &right)) return;
    fill(c, pixels(c, top, left, bottom, right), color_of(c, bg));
    machine_touch(*machine());
}

}  // namespace kv

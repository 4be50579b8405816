// Glyph cells of the graphics modes, drawn with the font of the mode's
// character cell into the framebuffer. Cells beyond the mode's rows and
// columns, and the parts of a cell beyond the visible screen, are left
// alone. The text of the cells is kept beside the pixels; lines and
// outlines drawn across a cell leave its text (the glyph stays legible), a
// fill or a picture over its middle takes it away.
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

// The remembered text of a cell, 1-based; the grid of every graphics mode
// fits the region.
static_assert(GFX_TEXT_COLS >= 90 && GFX_TEXT_ROWS >= 30);
uint8_t* text_of(const Cells& c, int row, int col)
{
    return row >= 1 && col >= 1 && row <= GFX_TEXT_ROWS && col <= GFX_TEXT_COLS && row <= c.mode->text_rows &&
                   col <= c.mode->text_cols
               ? machine()->gfx_text[row - 1][col - 1]
               : nullptr;
}

void remember(const Cells& c, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg)
{
    uint8_t* cell = text_of(c, row, col);
    if (cell == nullptr) return;
    const bool seen = fg != bg;  // a glyph in its own background shows nothing
    cell[0] = seen ? ch : 0;
    cell[1] = seen ? static_cast<uint8_t>((bg & 0x0F) << 4 | (fg & 0x0F)) : 0;
}

// The cells (1-based, inclusive) cut to the mode's grid and the region.
void forget(MachineState& m, const ModeInfo& info, int top, int left, int bottom, int right)
{
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min({bottom, info.text_rows, GFX_TEXT_ROWS});
    right = std::min({right, info.text_cols, GFX_TEXT_COLS});
    if (left > right) return;
    for (int row = top; row <= bottom; ++row)
        std::memset(m.gfx_text[row - 1][left - 1], 0, static_cast<size_t>(right - left + 1) * 2);
}
void forget(const Cells& c, int top, int left, int bottom, int right) { forget(*machine(), *c.mode, top, left, bottom, right); }

// Floor of a / b for b > 0, for pixels left of or above the screen.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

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
    remember(c, row, col, ch, f, b);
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
    for (int row = top; row < bottom; ++row)
        for (int col = left; col <= right; ++col) {
            const uint8_t* below = text_of(c, row + 1, col);
            uint8_t* cell = text_of(c, row, col);
            if (cell != nullptr && below != nullptr) cell[0] = below[0], cell[1] = below[1];
        }
    forget(c, bottom, left, bottom, right);
    machine_touch(*machine());
}

void cells_fill(int top, int left, int bottom, int right, int bg)
{
    Cells c = cells();
    if (c.empty() || !clip(c, &top, &left, &bottom, &right)) return;
    fill(c, pixels(c, top, left, bottom, right), color_of(c, bg));
    forget(c, top, left, bottom, right);
    machine_touch(*machine());
}

void cells_forget_pixels(int x0, int y0, int x1, int y1)
{
    Cells c = cells();
    if (!c.empty()) cells_forget_pixels(*machine(), *c.mode, x0, y0, x1, y1);
}

void cells_forget_pixels(MachineState& m, const ModeInfo& info, int x0, int y0, int x1, int y1)
{
    if (!info.graphics || info.cell_width <= 0 || info.cell_height <= 0) return;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const int cw = info.cell_width, ch = info.cell_height;
    // Cell k (1-based) has its middle at (k - 1) * size + size / 2: the
    // first and last cells whose middle lies within [from, to].
    auto first = [](int from, int size) { return floor_div(from - size / 2 + size - 1, size) + 1; };
    auto last = [](int to, int size) { return floor_div(to - size / 2, size) + 1; };
    forget(m, info, first(y0, ch), first(x0, cw), last(y1, ch), last(x1, cw));
}

void cells_forget_all()
{
    MachineState& m = *machine();
    std::memset(m.gfx_text, 0, sizeof m.gfx_text);
    machine_touch(m);
}

void cells_remember(int x, int y, const char* text, size_t length, int fg, int bg)
{
    Cells c = cells();
    if (c.empty() || text == nullptr) return;
    const int cw = c.mode->cell_width, ch = c.mode->cell_height;
    // The cell nearest to the picture's corner: a banner put a few pixels
    // off the grid still reads in the row and column it mostly covers.
    const int row = floor_div(y + ch / 2, ch) + 1, col = floor_div(x + cw / 2, cw) + 1;
    if (row < 1 || row > c.mode->text_rows) return;
    const uint8_t f = color_of(c, fg), b = color_of(c, bg);
    for (size_t i = 0; i < length; ++i) {
        const long at = static_cast<long>(col) + static_cast<long>(i);
        if (at > c.mode->text_cols) break;
        if (at >= 1) remember(c, row, static_cast<int>(at), static_cast<uint8_t>(text[i]), f, b);
    }
    machine_touch(*machine());
}

}  // namespace kv

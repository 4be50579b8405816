// Character cells of the graphics modes: the video BIOS writes, scrolls and
// clears text there by drawing the glyphs of its ROM font into the
// framebuffer. The teletype uses them, and so does the graphics library's
// text output in graphics modes.
#pragma once
#include <cstdint>

namespace kv {

// 1-based absolute text rows and columns of the current mode; colours are
// colour numbers of the mode. Nothing happens in text modes.
void cell_draw(int row, int col, uint8_t ch, int fg, int bg);
void cells_scroll_up(int top, int left, int bottom, int right, int bg);
void cells_fill(int top, int left, int bottom, int right, int bg);

}  // namespace kv

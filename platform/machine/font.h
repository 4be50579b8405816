// Bitmap fonts of code page 437 for the three character cells of the
// graphics modes (8 x 8, 8 x 14, 8 x 16), all 256 glyphs each.
#pragma once
#include <cstdint>

namespace kv {

// The glyph of ch in the font of the given cell height (8, 14 or 16; other
// heights get the nearest): cell_height bytes, one per pixel row from the
// top, the most significant bit the leftmost pixel.
const uint8_t* font_glyph(int cell_height, uint8_t ch);

}  // namespace kv

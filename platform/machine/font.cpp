#include "platform/machine/font.h"

namespace kv::font_tables {
// Generated at build time from the VGA BIOS ROM image (tools/fontgen).
extern const uint8_t font_8x8[256 * 8];
extern const uint8_t font_8x14[256 * 14];
extern const uint8_t font_8x16[256 * 16];
}  // namespace kv::font_tables

namespace kv {

const uint8_t* font_glyph(int cell_height, uint8_t ch)
{
    using namespace font_tables;
    if (cell_height <= 11) return font_8x8 + ch * 8;
    if (cell_height <= 15) return font_8x14 + ch * 14;
    return font_8x16 + ch * 16;
}

}  // namespace kv

// How a text cell's attribute byte looks: the colours (PC colour numbers
// 0..15) and the underline of monochrome adapters. Shared by the display
// and the snapshots so that both show a screen the same way.
#pragma once
#include <cstdint>

namespace kv {

struct CellLook {
    uint8_t fg, bg;
    bool underline;
};

// Colour adapters: low nibble foreground, high nibble background with bit 7
// as a bright background (not blinking). Monochrome (segment B000h): the
// MDA's normal, intense, underlined, reverse and invisible attributes in
// light grey, white and black.
inline CellLook cell_look(uint8_t attr, bool mono)
{
    if (!mono) return {static_cast<uint8_t>(attr & 0x0F), static_cast<uint8_t>(attr >> 4), false};
    if ((attr & 0x77) == 0x00) return {0, 0, false};
    if ((attr & 0x77) == 0x70) return {0, 7, false};
    uint8_t fg = (attr & 0x08) ? 15 : 7;
    return {fg, 0, (attr & 0x77) == 0x01};
}

// PC colour order to ANSI order (PC 1 is blue, ANSI 4 is blue, ...).
inline int pc_to_ansi(int colour)
{
    constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ORDER[colour & 7] + (colour & 8);
}

}  // namespace kv

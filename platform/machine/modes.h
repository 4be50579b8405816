// The video modes of the virtual PC and which adapter accepts which.
#pragma once

#include "platform/machine/machine.h"

namespace kv {

// The BIOS video modes of the virtual PC.
inline constexpr int MODE_TEXT40_GREY = 0;  // 40 x 25 text, colour burst off
inline constexpr int MODE_TEXT40 = 1;
inline constexpr int MODE_TEXT80_GREY = 2;
inline constexpr int MODE_TEXT80 = 3;  // the colour adapters' power-on mode
inline constexpr int MODE_320X200X4 = 4;
inline constexpr int MODE_320X200X4_GREY = 5;
inline constexpr int MODE_640X200X2 = 6;
inline constexpr int MODE_TEXT_MONO = 7;  // the monochrome adapters' power-on mode
inline constexpr int MODE_HERCULES = 8;   // 720 x 348, 2 colours
inline constexpr int MODE_320X200X16 = 13;
inline constexpr int MODE_640X200X16 = 14;
inline constexpr int MODE_640X350_MONO = 15;  // black, normal, blinking, intense
inline constexpr int MODE_640X350X16 = 16;
inline constexpr int MODE_640X480X2 = 17;
inline constexpr int MODE_640X480X16 = 18;

struct ModeInfo {
    int mode;
    bool graphics;
    int width, height;    // pixels; 0 in text modes
    int colors;           // colour numbers of the mode (32 reported in text modes)
    int text_cols, text_rows;
    int cell_width, cell_height;  // glyph cell in graphics modes
    uint16_t text_segment;        // COLOUR_TEXT_SEGMENT or MONO_TEXT_SEGMENT in text modes; 0 in graphics modes
};

// Null for a mode the library does not know.
const ModeInfo* mode_info(int mode);

// Whether the adapter profile accepts the mode.
bool adapter_accepts(Adapter adapter, int mode);

// The mode the machine is in; MODE_TEXT80 stands in for a number the table
// does not know.
const ModeInfo& mode_in_force(const MachineState& m);

}  // namespace kv

namespace kv {

// The colours (RGB) of the mode's colour numbers as the adapter's display
// shows them: the 16 standard colours, the 4 of the 320 x 200 modes, black
// and white, or shades of grey on an analog monochrome display.
void mode_palette(int mode, Adapter adapter, uint8_t out[16][3]);

}  // namespace kv

// The video modes of the virtual PC and which adapter accepts which.
#pragma once

#include "machine.h"

namespace kv {

struct ModeInfo {
    int mode;
    bool graphics;
    int width, height;    // pixels; 0 in text modes
    int colors;           // colour numbers of the mode (32 reported in text modes)
    int text_cols, text_rows;
    int cell_width, cell_height;  // glyph cell in graphics modes
    uint16_t text_segment;        // B800h or B000h in text modes
};

// Null for a mode the library does not know.
const ModeInfo* mode_info(int mode);

// Whether the adapter profile accepts the mode.
bool adapter_accepts(Adapter adapter, int mode);

}  // namespace kv

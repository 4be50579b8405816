// The video modes of the virtual PC and which adapter accepts which.
#pragma once

#include "platform/machine/machine.h"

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

// The mode the machine is in; mode 3 stands in for a number the table does
// not know.
const ModeInfo& mode_in_force(const MachineState& m);

}  // namespace kv

namespace kv {

// The colours (RGB) of the mode's colour numbers as the adapter's display
// shows them: the 16 standard colours, the 4 of the 320 x 200 modes, black
// and white, or shades of grey on an analog monochrome display.
void mode_palette(int mode, Adapter adapter, uint8_t out[16][3]);

}  // namespace kv

// Inside the graphics library (not for programs): the library's state in
// this process. The text side (modes, text window, _outtext) and the
// drawing side (lines, shapes, pictures) both work on it.
#pragma once
#include <cstdint>

#include "platform/machine/modes.h"

namespace kv::gfx {

struct LibraryState {
    int startup_mode = -1;  // the mode found at this program's first use of the library
    // Drawing
    int color = 0;  // default: the mode's highest colour, set by _setvideomode
    unsigned short line_style = 0xFFFF;
    int origin_x = 0, origin_y = 0;  // logical origin, physical pixels
    int pos_x = 0, pos_y = 0;        // current graphics position, logical
    // Text output
    int text_color = 7;
    long bk_color = 0;
    int win_top = 1, win_left = 1, win_bottom = 25, win_right = 80;  // text window, 1-based inclusive
    bool wrap = true;
    int text_row = 1, text_col = 1;  // graphics modes: absolute 1-based text position (text modes use the BIOS cursor)
};

LibraryState& state();

// The mode in force (the machine's current mode).
const ModeInfo& current_mode();

}  // namespace kv::gfx

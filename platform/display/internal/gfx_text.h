// Inside the display (not for programs): the text of a graphics screen
// (MachineState::gfx_text) as the display shows it. Block symbols are far
// too coarse for glyphs, so the terminal draws the words as characters over
// the picture; the snapshots keep them as lines of text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {
struct MachineState;
}

namespace kv::disp {

// Things to lay out on one line of cells, in order: where each would like
// to start and how many cells it takes.
struct LineItem {
    int target;
    int length;
};

// Where each item starts on a line of `limit` cells, in order and at least
// `gap` cells apart, each as near its target as the others let it: items
// pushed together move right, and back left from the line's end. When they
// cannot all fit, keep_last drops the first ones (start -1), otherwise the
// first ones keep their place and the last ones run over the end (the
// caller cuts them).
std::vector<int> place_on_line(const std::vector<LineItem>& items, int gap, int limit, bool keep_last);

// A cell of the terminal to draw over the picture: a character, or a blank
// in the text's background where the text's place shows no character.
struct OverlayCell {
    int y, x;
    char32_t ch;
    uint8_t fg, bg;  // PC colours 0..15
};

// Where the picture of the screen stands on the terminal, in cells, and
// how wide the terminal is (text may use the margins beside the picture).
struct PictureArea {
    int left, top, cols, rows;
    int screen_cols;
};

// The text of the graphics screen in force as cells over the picture:
// each row of text in the terminal row over its middle, and each run of
// characters from the cell over its first character's middle. Rows that
// would share a terminal row (a picture with fewer rows than the mode has
// text rows) move to the nearest free rows in order; when there are more
// rows of text than the picture has rows, the lowest ones win. A run that
// would run into the next one is pushed right, a line too long for the
// terminal is pushed left and then cut. Nothing lies outside the picture's
// rows or the terminal's columns. Empty in text modes.
std::vector<OverlayCell> graphics_text_overlay(const MachineState& m, const PictureArea& area);

// The text of the graphics screen in force as UTF-8 lines, one per text row
// of the mode, blanks where there is no text. Empty in text modes.
std::vector<std::string> graphics_text_rows(const MachineState& m);

}  // namespace kv::disp

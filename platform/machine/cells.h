// Character cells of the graphics modes: the video BIOS writes, scrolls and
// clears text there by drawing the glyphs of its ROM font into the
// framebuffer. The teletype uses them, and so does the graphics library's
// text output in graphics modes.
//
// Each cell drawn is also remembered as text (MachineState::gfx_text), and
// forgotten again when it is scrolled away, cleared, or covered by later
// drawing, so that a display can show the words as characters.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

struct MachineState;
struct ModeInfo;

// 1-based absolute text rows and columns of the current mode; colours are
// colour numbers of the mode. Nothing happens in text modes.
void cell_draw(int row, int col, uint8_t ch, int fg, int bg);
void cells_scroll_up(int top, int left, int bottom, int right, int bg);
void cells_fill(int top, int left, int bottom, int right, int bg);

// Forgets the text of the cells whose middle pixel lies in the rectangle of
// physical pixels, corners included: something was drawn over them.
void cells_forget_pixels(int x0, int y0, int x1, int y1);
// The same for a caller that has the machine and its mode at hand (drawing
// calls it for every filled row that crosses the cells' middles).
void cells_forget_pixels(MachineState& m, const ModeInfo& info, int x0, int y0, int x1, int y1);
// Forgets all the text (the whole screen was cleared or the mode changed).
void cells_forget_all();
// Remembers text that was drawn as a picture with its top-left corner at
// physical pixel (x, y): in the cells nearest to where its glyphs stand,
// as far as they lie on the screen. The framebuffer is not touched.
void cells_remember(int x, int y, const char* text, size_t length, int fg, int bg);

}  // namespace kv

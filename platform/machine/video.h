// Text video memory and the BIOS video services (interrupt 10h) of the
// virtual PC. Touching any of them creates the machine and its display if
// this process has none yet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct MachineState;

// Paragraphs of text video memory: the colour adapters' and the monochrome
// adapters'.
inline constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
inline constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;

// Text video memory of a segment, COLOUR_TEXT_SEGMENT or MONO_TEXT_SEGMENT;
// null for any other paragraph. Page 0 starts at the returned address.
uint8_t* video_memory(uint16_t paragraph);

// To be called after writing video memory directly, so that the display
// scans out again.
void video_changed();

// Function 02h and 03h on display page 0, 0-based row and column.
void bios_set_cursor(int row, int col);
void bios_get_cursor(int* row, int* col);

// Function 0Eh on display page 0: carriage return, line feed (scrolling
// the whole screen at the bottom row), backspace, bell; other bytes are
// written as characters with the attribute already in the cell.
void bios_teletype(uint8_t ch);

// Function 1A00h: true when the adapter has the service (AL = 1Ah), with
// the active and alternate display codes (BL, BH).
bool bios_display_combination(uint8_t* active, uint8_t* alternate);

// The current BIOS video mode.
int bios_video_mode();

// What page 0 of the current text mode shows from (top, left) to (bottom,
// right), 1-based and inclusive: a row each, every cell as the UTF-8 of its
// code page 437 glyph, so never a control character. The region is cut to
// the screen; a graphics mode gives no rows. The .txt snapshots are these
// rows of the whole screen.
std::vector<std::string> screen_text_rows(const MachineState& m, int top, int left, int bottom, int right);

}  // namespace kv

// Inside the display (not for programs): the ways a terminal can show a
// graphics screen, and the pictures sent as files in the terminal's own
// protocol: the screen at its own size as PNG (iTerm2's inline images, and
// the snapshots) or as zlib-compressed RGB (kitty's graphics protocol), the
// terminal scaling it to the cells it is given.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/screen_view.h"

namespace kv {
struct MachineState;
}

namespace kv::disp {

// symbols: coloured block characters; the others are pixel protocols.
enum class PixelMode { symbols, sixel, kitty, iterm2 };

const char* pixel_mode_name(PixelMode mode);
// The mode a name stands for (as KVPIXELS gives it); false when none does.
bool pixel_mode_from_name(std::string_view name, PixelMode* mode);

// The screen, shown as 4:3 like on the PC's monitor, fitted into at most
// cols x rows terminal cells of cell_w x cell_h pixels (at least one cell).
struct CellArea {
    int cols = 1, rows = 1;
    bool operator==(const CellArea&) const = default;
};
CellArea fit_picture(int cols, int rows, int cell_w, int cell_h);

// A graphics screen: one palette index (0..15) per pixel, row by row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t palette[16][3] = {};
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const IndexedImage&) const = default;
};

// The machine's graphics screen at the current mode's size (empty when the
// size is not a valid one).
IndexedImage screen_image(const MachineState& m);
IndexedImage screen_image(const ConstPixelView& screen);

// The one PNG encoder (terminal pictures, snapshots, screenshots): one
// byte per pixel indexing a colour map of entries RGB triples (1 to 256).
// Empty when libpng fails.
std::vector<uint8_t> encode_indexed_png(int width, int height, const uint8_t* indices, const uint8_t* map, int entries);
// The image as a PNG file with a 16-colour palette; empty when libpng
// fails.
std::vector<uint8_t> encode_png(const IndexedImage& image);

std::string base64(const uint8_t* data, size_t size);

// Terminal output that shows the image over cols x rows cells from the
// cursor, leaving the cursor where it was. kitty: one picture of its own
// (id 1), replaced by the next frame, sent in the protocol's chunks.
std::string kitty_frame(const IndexedImage& image, int cols, int rows);
std::string iterm2_frame(const IndexedImage& image, int cols, int rows);

// Deletes the kitty pictures on the screen.
inline constexpr std::string_view KITTY_DELETE_ALL = "\x1b_Ga=d,q=2\x1b\\";

}  // namespace kv::disp

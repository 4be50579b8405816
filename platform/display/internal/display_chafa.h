// Inside the display (not for programs): the framebuffer of a graphics mode
// turned into terminal output with libchafa, as coloured block symbols
// (cells for curses) or as a sixel picture (bytes for the tty).
#pragma once
#include <cstdint>
#include <string>

#include "pixelframe.h"

// Declared, not included: chafa's headers (and glib's under them) stay with
// the display's own sources.
typedef struct ChafaCanvasConfig ChafaCanvasConfig;
typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace kv {
struct MachineState;
}

namespace kv::disp {

// What the terminal database knows of the terminal this process runs in
// (TERM and the variables terminals set): kitty, sixel or symbols.
PixelMode known_pixel_mode();

struct PictureCell {
    char32_t ch;
    uint8_t fg, bg;  // PC colour numbers 0..15
};

class Picture {
public:
    explicit Picture(PixelMode mode);  // symbols or sixel
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    PixelMode mode() const { return mode_; }

    // Fits the screen, shown as 4:3 like on the PC's monitor, into at most
    // cols x rows terminal cells of cell_w x cell_h pixels.
    void fit(int cols, int rows, int cell_w, int cell_h);
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    // Draws the machine's framebuffer (the current mode's size) into the
    // picture.
    void draw(const MachineState& m);

    // Symbols: the cell at (x, y) of the picture.
    PictureCell cell(int x, int y) const;

    // Sixel: the picture as terminal output (empty for symbols).
    std::string print() const;

private:
    void rebuild();

    PixelMode mode_;
    int cols_ = 0, rows_ = 0, cell_w_ = 8, cell_h_ = 16;
    ChafaCanvasConfig* config_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    ChafaTermInfo* term_ = nullptr;
    uint8_t* rgba_ = nullptr;  // framebuffer as RGBA, FB_WIDTH x FB_HEIGHT at most
};

// The PC colour (0..15) nearest to an RGB colour 0xRRGGBB.
uint8_t nearest_pc_colour(uint32_t rgb);

}  // namespace kv::disp

// Typed views of the screen in the shared memory: the text page of a text
// mode and the framebuffer of a graphics mode. Another process may write
// anything into that memory, so a view reads the mode and the sizes there
// once, cuts them to the memory's own bounds, and can then be indexed by its
// own sizes without further checks. Every reader and writer of the screen
// (the video BIOS, the graphics library, the display, the snapshots) takes
// its view here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace kv {

// Page 0 of the text mode in force: a character and an attribute byte per
// cell, row after row. Empty (no cells, no rows) in graphics modes.
template <class Byte>
struct TextViewOf {
    const ModeInfo* mode = nullptr;  // the mode the view was taken for
    Byte* cells = nullptr;           // page 0 at the start of the segment
    size_t segment_bytes = 0;        // the whole segment, every page
    int cols = 0, rows = 0;
    bool mono = false;  // the monochrome segment: MDA attributes, not colours

    bool empty() const { return cells == nullptr; }
    // The cell at a 0-based row and column inside the view.
    Byte* cell(int row, int col) const
    {
        return cells + (static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)) * 2;
    }
    // A view to write through serves to read as well.
    operator TextViewOf<const uint8_t>() const requires(!std::is_const_v<Byte>)
    {
        return {mode, cells, segment_bytes, cols, rows, mono};
    }
};
using TextView = TextViewOf<uint8_t>;
using ConstTextView = TextViewOf<const uint8_t>;

// The framebuffer of the graphics mode in force: a colour number per
// pixel, rows stride bytes apart. Empty (no pixels, no size) in text modes;
// in a graphics mode at least one pixel and at most the framebuffer.
template <class Byte>
struct PixelViewOf {
    const ModeInfo* mode = nullptr;  // the mode the view was taken for
    Byte* pixels = nullptr;
    int width = 0, height = 0;
    int stride = FB_WIDTH;
    const uint8_t (*palette)[3] = nullptr;  // RGB of colour numbers 0..15

    bool empty() const { return pixels == nullptr; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Row y (0 <= y < height).
    Byte* row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    operator PixelViewOf<const uint8_t>() const requires(!std::is_const_v<Byte>)
    {
        return {mode, pixels, width, height, stride, palette};
    }
};
using PixelView = PixelViewOf<uint8_t>;
using ConstPixelView = PixelViewOf<const uint8_t>;

// The views of the mode in force, or of a mode the caller has read itself
// (as a display does once per frame, or a mode set before it takes effect).
TextView text_view(MachineState& m);
TextView text_view(MachineState& m, const ModeInfo& mode);
ConstTextView text_view(const MachineState& m);
ConstTextView text_view(const MachineState& m, const ModeInfo& mode);
PixelView pixel_view(MachineState& m);
PixelView pixel_view(MachineState& m, const ModeInfo& mode);
ConstPixelView pixel_view(const MachineState& m);
ConstPixelView pixel_view(const MachineState& m, const ModeInfo& mode);

// Fills the cells from (top, left) to (bottom, right), 0-based and
// inclusive, with blanks of an attribute; the rectangle is cut to the view.
void fill_text(const TextView& text, int top, int left, int bottom, int right, uint8_t attr);

// Blanks the view's whole segment, every page, as a mode set does: spaces
// in light grey on black (attribute 07h).
void blank_text(const TextView& text);

}  // namespace kv

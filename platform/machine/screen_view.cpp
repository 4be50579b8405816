/*
 * Builds text and pixel views over the shared machine memory and blanks text cells through them.
 * One template per view serves both writable and read-only machine state; each public overload
 * either reads the mode in force through mode_in_force or takes a mode the caller read. Sizes
 * taken from shared memory are read once and clamped, so later indexing by the view's own sizes
 * stays within the segment or framebuffer.
 */
#include "platform/machine/screen_view.h"

#include <algorithm>
#include <atomic>

namespace kv {
namespace {

// One read of a size another process may be writing: the compiler must not
// read it again later and find another value past the checks.
int32_t read_once(const int32_t& shared)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(shared)).load(std::memory_order_relaxed);
}

template <class Byte, class Machine>
TextViewOf<Byte> make_text_view(Machine& m, const ModeInfo& mode)
{
    TextViewOf<Byte> v;
    v.mode = &mode;
    // A graphics mode or a record with no columns leaves cells null, so the view reports empty.
    if (mode.graphics || mode.text_cols <= 0) return v;
    v.mono = mode.text_segment == MONO_TEXT_SEGMENT;
    v.cells = v.mono ? m.text_mono : m.text_colour;
    v.segment_bytes = v.mono ? sizeof m.text_mono : sizeof m.text_colour;
    v.cols = mode.text_cols;
    // Page 0 never reaches past its segment.
    v.rows = std::min(mode.text_rows, static_cast<int>(v.segment_bytes / (static_cast<size_t>(v.cols) * 2)));
    return v;
}

template <class Byte, class Machine>
PixelViewOf<Byte> make_pixel_view(Machine& m, const ModeInfo& mode)
{
    PixelViewOf<Byte> v;
    v.mode = &mode;
    if (!mode.graphics) return v;
    v.pixels = m.framebuffer;
    // A zero or negative shared width still gives one pixel, and a larger one is cut to the
    // framebuffer.
    v.width = std::clamp(read_once(m.gfx_width), 1, FB_WIDTH);
    v.height = std::clamp(read_once(m.gfx_height), 1, FB_HEIGHT);
    v.stride = FB_WIDTH;
    v.palette = m.palette;
    return v;
}

// The one loop that blanks text: count cells from the given one on.
void blank_cells(uint8_t* cell, size_t count, uint8_t attr)
{
    for (size_t i = 0; i < count; ++i, cell += 2) {
        cell[0] = ' ';
        cell[1] = attr;
    }
}

}  // namespace

TextView text_view(MachineState& m) { return make_text_view<uint8_t>(m, mode_in_force(m)); }
TextView text_view(MachineState& m, const ModeInfo& mode) { return make_text_view<uint8_t>(m, mode); }
ConstTextView text_view(const MachineState& m) { return make_text_view<const uint8_t>(m, mode_in_force(m)); }
ConstTextView text_view(const MachineState& m, const ModeInfo& mode) { return make_text_view<const uint8_t>(m, mode); }

PixelView pixel_view(MachineState& m) { return make_pixel_view<uint8_t>(m, mode_in_force(m)); }
PixelView pixel_view(MachineState& m, const ModeInfo& mode) { return make_pixel_view<uint8_t>(m, mode); }
ConstPixelView pixel_view(const MachineState& m) { return make_pixel_view<const uint8_t>(m, mode_in_force(m)); }
ConstPixelView pixel_view(const MachineState& m, const ModeInfo& mode)
{
    return make_pixel_view<const uint8_t>(m, mode);
}

void fill_text(const TextView& text, int top, int left, int bottom, int right, uint8_t attr)
{
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, text.rows - 1);
    right = std::min(right, text.cols - 1);
    // An empty view has cols 0, so right becomes -1 and this returns; a top past bottom just skips
    // the loop.
    if (left > right) return;
    for (int row = top; row <= bottom; ++row)
        blank_cells(text.cell(row, left), static_cast<size_t>(right - left + 1), attr);
}

void blank_text(const TextView& text)
{
    // Two bytes a cell, so this covers the whole segment, not only the view's rows.
    if (!text.empty()) blank_cells(text.cells, text.segment_bytes / 2, 0x07);
}

}  // namespace kv

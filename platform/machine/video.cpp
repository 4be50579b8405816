// Text video memory and the BIOS video services of the virtual PC. The
// teletype works on the current mode's screen: in text modes straight on
// video memory page 0, in graphics modes through the glyph cells.
#include "platform/machine/video.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/cells.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace kv {
namespace {

constexpr uint8_t BLANK = ' ';

// Scrolls text page 0 up one row; the new bottom row takes the attribute of
// the cell under the cursor, as the BIOS does.
void scroll_text(uint8_t* mem, int cols, int rows, uint8_t attr)
{
    size_t stride = static_cast<size_t>(cols) * 2;
    std::memmove(mem, mem + stride, stride * static_cast<size_t>(rows - 1));
    uint8_t* last = mem + stride * static_cast<size_t>(rows - 1);
    for (int c = 0; c < cols; ++c) {
        last[c * 2] = BLANK;
        last[c * 2 + 1] = attr;
    }
}

}  // namespace

uint8_t* video_memory(uint16_t paragraph) { return video_segment(*machine(), paragraph); }

void video_changed() { machine_touch(*machine()); }

void bios_set_cursor(int row, int col)
{
    MachineState& m = *machine();
    m.cursor_row.store(static_cast<uint8_t>(row), std::memory_order_relaxed);
    m.cursor_col.store(static_cast<uint8_t>(col), std::memory_order_relaxed);
    machine_touch(m);
}

void bios_get_cursor(int* row, int* col)
{
    MachineState& m = *machine();
    if (row != nullptr) *row = m.cursor_row.load(std::memory_order_relaxed);
    if (col != nullptr) *col = m.cursor_col.load(std::memory_order_relaxed);
}

int bios_video_mode() { return machine()->video_mode.load(); }

std::vector<std::string> screen_text_rows(const MachineState& m, int top, int left, int bottom, int right)
{
    const ModeInfo& info = mode_in_force(m);
    std::vector<std::string> rows;
    if (info.graphics) return rows;
    const uint8_t* mem = info.text_segment == MONO_TEXT_SEGMENT ? m.text_mono : m.text_colour;
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, info.text_rows);
    right = std::min(right, info.text_cols);
    for (int row = top; row <= bottom; ++row) {
        std::string text;
        for (int col = left; col <= right; ++col) {
            char utf8[4];
            int len = cp437_to_utf8(mem[((row - 1) * info.text_cols + col - 1) * 2], utf8);
            text.append(utf8, static_cast<size_t>(len));
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

void bios_teletype(uint8_t ch)
{
    MachineState& m = *machine();
    const ModeInfo& info = mode_in_force(m);
    const int rows = info.text_rows, cols = info.text_cols;
    int row = m.cursor_row.load(std::memory_order_relaxed);
    int col = m.cursor_col.load(std::memory_order_relaxed);
    // A cursor put off the screen by a caller comes back to its edge rather
    // than letting a write land outside page 0.
    if (row >= rows) row = rows - 1;
    if (col >= cols) col = cols - 1;

    uint8_t* mem = info.graphics ? nullptr : video_segment(m, info.text_segment);
    auto line_feed = [&] {
        if (row < rows - 1) {
            ++row;
        } else if (mem != nullptr) {
            scroll_text(mem, cols, rows, mem[(row * cols + col) * 2 + 1]);
        } else {
            cells_scroll_up(1, 1, rows, cols, 0);
        }
    };

    switch (ch) {
    case '\r': col = 0; break;
    case '\n': line_feed(); break;
    case '\b':
        if (col > 0) --col;
        break;
    case '\a': break;  // the bell has no picture; the terminal never gets a control byte
    default:
        if (mem != nullptr) {
            mem[(row * cols + col) * 2] = ch;  // the cell keeps its attribute
        } else {
            cell_draw(row + 1, col + 1, ch, info.colors - 1, 0);
        }
        if (++col >= cols) {
            col = 0;
            line_feed();
        }
        break;
    }
    m.cursor_row.store(static_cast<uint8_t>(row), std::memory_order_relaxed);
    m.cursor_col.store(static_cast<uint8_t>(col), std::memory_order_relaxed);
    machine_touch(m);
}

}  // namespace kv

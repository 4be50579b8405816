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
#include "platform/machine/screen_view.h"

namespace kv {
namespace {

// Scrolls text page 0 up one row; the new bottom row takes the attribute of
// the cell under the cursor, as the BIOS does.
void scroll_text(const TextView& text, uint8_t attr)
{
    std::memmove(text.cell(0, 0), text.cell(1, 0), static_cast<size_t>(text.cell(text.rows - 1, 0) - text.cell(0, 0)));
    fill_text(text, text.rows - 1, 0, text.rows - 1, text.cols - 1, attr);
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
    const ConstTextView screen = text_view(m);
    std::vector<std::string> rows;
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, screen.rows);  // no rows in graphics modes
    right = std::min(right, screen.cols);
    for (int row = top; row <= bottom; ++row) {
        std::string text;
        for (int col = left; col <= right; ++col) {
            char utf8[4];
            int len = cp437_to_utf8(*screen.cell(row - 1, col - 1), utf8);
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

    const TextView text = text_view(m, info);
    auto line_feed = [&] {
        if (row < rows - 1) {
            ++row;
        } else if (!text.empty()) {
            scroll_text(text, text.cell(row, col)[1]);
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
        if (!text.empty()) {
            *text.cell(row, col) = ch;  // the cell keeps its attribute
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

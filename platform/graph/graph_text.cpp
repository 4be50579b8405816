// The text side of the graphics library: text position, colours, the text
// window, wrapping, output and clearing. In text modes the text position is
// the BIOS cursor and output goes straight into video memory page 0; in
// graphics modes the library keeps the position and draws glyph cells.
#include <algorithm>
#include <cstring>

#include "graph_state.h"
#include "platform/graph/graph.h"
#include "platform/machine/cells.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"

using namespace kv;

namespace {

struct Pos {
    int row, col;  // absolute, 1-based
};

struct Rect {
    int top, left, bottom, right;  // absolute, 1-based, inclusive
};

// After a character lands in the window's last column the position stays
// there with this mark set: with wrapping on the next character starts a
// new line (so a line exactly as wide as the window followed by a line feed
// does not leave an empty row); with wrapping off the rest of the line is
// cut. The mark belongs to the position where it was set: any other move
// of the cursor (BIOS, another program) makes it void.
struct EdgeMark {
    bool set = false;
    Pos at{0, 0};
};
EdgeMark edge;

// The text window, kept inside the mode's screen whatever the mode was
// when it was set.
Rect text_window(const gfx::LibraryState& st, const ModeInfo& info)
{
    Rect w{st.win_top, st.win_left, st.win_bottom, st.win_right};
    w.bottom = std::clamp(w.bottom, 1, info.text_rows);
    w.right = std::clamp(w.right, 1, info.text_cols);
    w.top = std::clamp(w.top, 1, w.bottom);
    w.left = std::clamp(w.left, 1, w.right);
    return w;
}

Pos get_pos(const MachineState& m, const gfx::LibraryState& st, const ModeInfo& info)
{
    if (info.graphics) return {st.text_row, st.text_col};
    return {m.cursor_row.load(std::memory_order_relaxed) + 1, m.cursor_col.load(std::memory_order_relaxed) + 1};
}

void set_pos(MachineState& m, gfx::LibraryState& st, const ModeInfo& info, Pos p)
{
    if (info.graphics) {
        st.text_row = p.row;
        st.text_col = p.col;
    } else {
        m.cursor_row.store(static_cast<uint8_t>(p.row - 1), std::memory_order_relaxed);
        m.cursor_col.store(static_cast<uint8_t>(p.col - 1), std::memory_order_relaxed);
    }
}

Pos clamp_into(Pos p, const Rect& w)
{
    return {std::clamp(p.row, w.top, w.bottom), std::clamp(p.col, w.left, w.right)};
}

int highest_text_color(const ModeInfo& info) { return info.graphics ? info.colors - 1 : 31; }

uint8_t text_attribute(const gfx::LibraryState& st)
{
    return static_cast<uint8_t>(((st.bk_color & 0x0F) << 4) | (st.text_color & 0x0F));
}

void text_fill(const TextView& text, const Rect& r, uint8_t attr)
{
    fill_text(text, r.top - 1, r.left - 1, r.bottom - 1, r.right - 1, attr);
}

void text_scroll_up(const TextView& text, const Rect& r, uint8_t attr)
{
    const size_t width = static_cast<size_t>(r.right - r.left + 1) * 2;
    for (int row = r.top; row < r.bottom; ++row)
        std::memcpy(text.cell(row - 1, r.left - 1), text.cell(row, r.left - 1), width);
    text_fill(text, {r.bottom, r.left, r.bottom, r.right}, attr);
}

}  // namespace

rccoord _settextposition(short row, short col)
{
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    const ModeInfo& info = gfx::current_mode();
    rccoord old = _gettextposition();
    Rect w = text_window(st, info);
    // Outside the window the position is put on its nearest edge, so (25, 1)
    // is the first column of the window's last row.
    Pos p = clamp_into({w.top + row - 1, w.left + col - 1}, w);
    set_pos(m, st, info, p);
    edge.set = false;
    machine_touch(m);
    return old;
}

rccoord _gettextposition()
{
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    const ModeInfo& info = gfx::current_mode();
    Rect w = text_window(st, info);
    Pos p = get_pos(m, st, info);
    return {static_cast<short>(p.row - w.top + 1), static_cast<short>(p.col - w.left + 1)};
}

void _outtext(const char* text)
{
    if (text == nullptr) return;
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    const ModeInfo& info = gfx::current_mode();
    const Rect w = text_window(st, info);
    const Pos start = get_pos(m, st, info);
    Pos p = clamp_into(start, w);
    bool at_edge = edge.set && edge.at.row == start.row && edge.at.col == start.col;

    const TextView page = text_view(m, info);
    const uint8_t attr = text_attribute(st);
    const int fg = std::min(st.text_color, highest_text_color(info));
    auto line_feed = [&] {
        p.col = w.left;
        if (p.row < w.bottom) {
            ++p.row;
        } else if (!page.empty()) {
            text_scroll_up(page, w, attr);
        } else {
            cells_scroll_up(w.top, w.left, w.bottom, w.right, 0);
        }
    };

    for (const char* s = text; *s != '\0'; ++s) {
        auto ch = static_cast<uint8_t>(*s);
        if (ch == '\n') {
            line_feed();
            at_edge = false;
            continue;
        }
        if (ch == '\r') {
            p.col = w.left;
            at_edge = false;
            continue;
        }
        if (at_edge) {
            if (!st.wrap) continue;  // cut at the window's right edge
            line_feed();
            at_edge = false;
        }
        if (!page.empty()) {
            uint8_t* cell = page.cell(p.row - 1, p.col - 1);
            cell[0] = ch;
            cell[1] = attr;
        } else {
            cell_draw(p.row, p.col, ch, fg, 0);
        }
        if (p.col < w.right) ++p.col;
        else at_edge = true;
    }
    set_pos(m, st, info, p);
    edge.set = at_edge;
    edge.at = p;
    machine_touch(m);
}

short _settextcolor(short color)
{
    gfx::LibraryState& st = gfx::state();
    short old = static_cast<short>(st.text_color);
    int highest = highest_text_color(gfx::current_mode());
    // Negative values count as very large ones, as the unsigned register did.
    st.text_color = color < 0 || color > highest ? highest : color;
    return old;
}

short _gettextcolor() { return static_cast<short>(gfx::state().text_color); }

long _setbkcolor(long color)
{
    gfx::LibraryState& st = gfx::state();
    long old = st.bk_color;
    st.bk_color = color;
    return old;
}

long _getbkcolor() { return gfx::state().bk_color; }

void _settextwindow(short row1, short col1, short row2, short col2)
{
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    const ModeInfo& info = gfx::current_mode();
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    st.win_top = std::clamp<int>(row1, 1, info.text_rows);
    st.win_bottom = std::clamp<int>(row2, 1, info.text_rows);
    st.win_left = std::clamp<int>(col1, 1, info.text_cols);
    st.win_right = std::clamp<int>(col2, 1, info.text_cols);
    set_pos(m, st, info, {st.win_top, st.win_left});
    edge.set = false;
    machine_touch(m);
}

short _wrapon(short option)
{
    gfx::LibraryState& st = gfx::state();
    short old = st.wrap ? _GWRAPON : _GWRAPOFF;
    st.wrap = option != _GWRAPOFF;
    return old;
}

void _clearscreen(short area)
{
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    const ModeInfo& info = gfx::current_mode();
    const Rect screen{1, 1, info.text_rows, info.text_cols};
    const Rect w = text_window(st, info);
    const Rect& r = area == _GWINDOW ? w : screen;
    if (!info.graphics) {
        text_fill(text_view(m, info), r, text_attribute(st));
    } else if (area == _GWINDOW) {
        cells_fill(w.top, w.left, w.bottom, w.right, 0);
    } else {
        std::memset(m.framebuffer, 0, sizeof m.framebuffer);
        cells_forget_all();
    }
    // Output starts again in the window's top-left corner.
    set_pos(m, st, info, {w.top, w.left});
    edge.set = false;
    machine_touch(m);
}

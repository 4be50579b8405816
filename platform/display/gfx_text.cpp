#include "gfx_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "display_chafa.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace kv::disp {
namespace {

// The text grid of the mode in force, copied at once: another process may
// be writing it while we look.
struct Grid {
    int rows = 0, cols = 0;
    std::array<std::array<std::array<uint8_t, 2>, GFX_TEXT_COLS>, GFX_TEXT_ROWS> cells{};

    bool has_text(int r, int c) const { return (cells[r][c][1] & 0x0F) != (cells[r][c][1] >> 4); }
};

bool read_grid(const MachineState& m, Grid* grid)
{
    // An unknown mode number is no graphics mode: nothing to read.
    const ModeInfo* info = mode_info(m.video_mode.load(std::memory_order_relaxed));
    if (info == nullptr || !info->graphics) return false;
    grid->rows = std::clamp(info->text_rows, 0, GFX_TEXT_ROWS);
    grid->cols = std::clamp(info->text_cols, 0, GFX_TEXT_COLS);
    static_assert(sizeof grid->cells == sizeof m.gfx_text);
    std::memcpy(grid->cells.data(), m.gfx_text, sizeof m.gfx_text);
    return grid->rows > 0 && grid->cols > 0;
}

// Floor and ceiling of a / b for b > 0.
long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long ceil_div(long a, long b) { return -floor_div(-a, b); }

// The cells [first, end) of `cells` terminal cells whose middle lies in
// grid cells [from, to) of `of`: the part of the picture they cover.
std::pair<int, int> covered(int from, int to, int of, int cells)
{
    const long a = ceil_div(2L * from * cells - of, 2L * of), b = ceil_div(2L * to * cells - of, 2L * of);
    return {static_cast<int>(std::clamp<long>(a, 0, cells)), static_cast<int>(std::clamp<long>(b, 0, cells))};
}

// The terminal cell over the middle of grid cell k of `of`.
int middle(int k, int of, int cells) { return static_cast<int>((2L * k + 1) * cells / (2L * of)); }

struct Run {
    int first, end;  // grid columns [first, end)
};

}  // namespace

std::vector<int> place_on_line(const std::vector<LineItem>& items, int gap, int limit, bool keep_last)
{
    const size_t n = items.size();
    std::vector<long> at(n);
    // Right from the targets, then back left from the line's end.
    for (size_t i = 0; i < n; ++i) {
        at[i] = items[i].target;
        if (i > 0) at[i] = std::max(at[i], at[i - 1] + items[i - 1].length + gap);
    }
    for (size_t i = n; i-- > 0;) {
        const long end = i + 1 < n ? at[i + 1] - gap : limit;
        at[i] = std::min(at[i], end - items[i].length);
    }
    std::vector<int> out(n, -1);
    if (keep_last) {
        for (size_t i = 0; i < n; ++i)
            if (at[i] >= 0) out[i] = static_cast<int>(at[i]);
        return out;
    }
    // The first items keep their places; the line's end cuts the last.
    for (size_t i = 0; i < n; ++i) {
        at[i] = std::max(at[i], 0L);
        if (i > 0) at[i] = std::max(at[i], at[i - 1] + items[i - 1].length + gap);
        out[i] = static_cast<int>(std::min<long>(at[i], limit));
    }
    return out;
}

std::vector<OverlayCell> graphics_text_overlay(const MachineState& m, const PictureArea& area)
{
    std::vector<OverlayCell> out;
    Grid grid;
    if (area.cols <= 0 || area.rows <= 0 || area.screen_cols <= 0 || area.left < 0 || area.top < 0 ||
        !read_grid(m, &grid))
        return out;
    uint8_t colour[16];
    for (int i = 0; i < 16; ++i)
        colour[i] =
            nearest_pc_colour(static_cast<uint32_t>(m.palette[i][0] << 16 | m.palette[i][1] << 8 | m.palette[i][2]));

    // The rows that hold text, and their runs of characters.
    std::vector<int> text_rows;
    std::vector<std::vector<Run>> runs;
    for (int r = 0; r < grid.rows; ++r) {
        std::vector<Run> row;
        for (int c = 0; c < grid.cols; ++c) {
            if (!grid.has_text(r, c)) continue;
            if (!row.empty() && row.back().end == c) ++row.back().end;
            else
                row.push_back({c, c + 1});
        }
        if (row.empty()) continue;
        text_rows.push_back(r);
        runs.push_back(std::move(row));
    }
    std::vector<LineItem> row_items;
    for (int r : text_rows) row_items.push_back({middle(r, grid.rows, area.rows), 1});
    const std::vector<int> row_at = place_on_line(row_items, 0, area.rows, true);

    std::vector<OverlayCell> chars;
    for (size_t i = 0; i < text_rows.size(); ++i) {
        if (row_at[i] < 0) continue;
        const int r = text_rows[i];
        const int y = area.top + row_at[i];
        std::vector<LineItem> items;
        for (const Run& run : runs[i])
            items.push_back({area.left + middle(run.first, grid.cols, area.cols), run.end - run.first});
        const std::vector<int> x_at = place_on_line(items, 1, area.screen_cols, false);
        const auto [band_top, band_end] = covered(r, r + 1, grid.rows, area.rows);
        for (size_t k = 0; k < items.size(); ++k) {
            const Run& run = runs[i][k];
            // The run's place in the picture shows its background, so that
            // no block-symbol remains of its glyphs stand beside the words.
            const uint8_t bg = colour[grid.cells[r][run.first][1] >> 4];
            const auto [left, end] = covered(run.first, run.end, grid.cols, area.cols);
            auto blank = [&](int yy) {
                for (int x = left; x < end && area.left + x < area.screen_cols; ++x)
                    out.push_back({area.top + yy, area.left + x, U' ', bg, bg});
            };
            for (int yy = band_top; yy < band_end; ++yy) blank(yy);
            if (row_at[i] < band_top || row_at[i] >= band_end) blank(row_at[i]);
            for (int c = run.first, x = x_at[k]; c < run.end && x < area.screen_cols; ++c, ++x) {
                const uint8_t* cell = grid.cells[r][c].data();
                chars.push_back({y, x, cp437_to_unicode(cell[0]), colour[cell[1] & 0x0F], colour[cell[1] >> 4]});
            }
        }
    }
    // Characters over every blank, whichever row's place it was.
    out.insert(out.end(), chars.begin(), chars.end());
    return out;
}

std::vector<std::string> graphics_text_rows(const MachineState& m)
{
    std::vector<std::string> rows;
    Grid grid;
    if (!read_grid(m, &grid)) return rows;
    for (int r = 0; r < grid.rows; ++r) {
        std::string line;
        for (int c = 0; c < grid.cols; ++c) {
            char utf8[4];
            const int len = cp437_to_utf8(grid.has_text(r, c) ? grid.cells[r][c][0] : ' ', utf8);
            line.append(utf8, static_cast<size_t>(len));
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

}  // namespace kv::disp

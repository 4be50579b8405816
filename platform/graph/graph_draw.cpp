// The drawing side of the graphics library: colour, line style, logical
// origin, lines, rectangles, ellipses, pie slices and pictures over the
// machine's framebuffer. Every pixel goes through one clipping test (or a
// span clipped as a whole), so no coordinate, however wild, reaches memory
// outside the visible screen. In text modes nothing is drawn.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graph_state.h"
#include "platform/graph/graph.h"
#include "platform/machine/cells.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_view.h"

namespace kv::gfx {
namespace {

// The visible screen of the mode in force (empty in a text mode), and the
// highest colour number the mode takes.
struct Surface : PixelView {
    int max_color = 15;
    MachineState* m = nullptr;
    int cell_h = 1;  // the text cells' height

    void plot(int x, int y, uint8_t c) const
    {
        if (inside(x, y)) row(y)[x] = c;
    }
    // Pixels x0..x1 (inclusive, any order) of row y.
    void span(int x0, int x1, int y, uint8_t c) const
    {
        if (y < 0 || y >= height) return;
        if (x0 > x1) std::swap(x0, x1);
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width - 1);
        if (x0 <= x1) std::memset(row(y) + x0, c, static_cast<size_t>(x1 - x0 + 1));
    }
    // After a fill: the text of the cells whose middle it covered is gone.
    // Only the cells' middle rows need a look; runs(y, out) gives the
    // filled spans of row y.
    template <class Runs>
    void covered_text(Runs runs) const
    {
        for (int y = cell_h / 2; y < height; y += cell_h) {
            int spans[2][2];
            for (int i = 0, n = runs(y, spans); i < n; ++i)
                cells_forget_pixels(*m, *mode, spans[i][0], y, spans[i][1], y);
        }
    }
    void done() const { machine_touch(*m); }
};

int highest_color(const ModeInfo& info) { return (info.graphics ? info.colors : 16) - 1; }

Surface surface()
{
    Surface s;
    s.m = machine();
    static_cast<PixelView&>(s) = pixel_view(*s.m);
    s.max_color = highest_color(*s.mode);
    if (!s.empty()) s.cell_h = std::max(s.mode->cell_height, 1);
    return s;
}

uint8_t draw_color(const Surface& s) { return static_cast<uint8_t>(std::clamp(state().color, 0, s.max_color)); }

// A line from (x0, y0) to (x1, y1), both ends included, physical
// coordinates; bit 15 of the style is the first pixel, and the pattern
// repeats every 16 pixels along the major axis.
void draw_line(const Surface& s, int x0, int y0, int x1, int y1, unsigned short style, uint8_t c)
{
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 <= x1 ? 1 : -1, sy = y0 <= y1 ? 1 : -1;
    auto bit = [style](int i) { return (style >> (15 - (i & 15))) & 1; };

    if (dy == 0) {
        if (y0 < 0 || y0 >= s.height) return;
        if (style == 0xFFFF) {
            s.span(x0, x1, y0, c);
            return;
        }
        // Only the steps that land on the screen, keeping the pattern's phase.
        int first = sx > 0 ? std::max(0, -x0) : std::max(0, x0 - (s.width - 1));
        int last = sx > 0 ? std::min(dx, s.width - 1 - x0) : std::min(dx, x0);
        uint8_t* row = s.row(y0);
        for (int i = first; i <= last; ++i)
            if (bit(i)) row[x0 + sx * i] = c;
        return;
    }
    if (dx == 0) {
        if (x0 < 0 || x0 >= s.width) return;
        int first = sy > 0 ? std::max(0, -y0) : std::max(0, y0 - (s.height - 1));
        int last = sy > 0 ? std::min(dy, s.height - 1 - y0) : std::min(dy, y0);
        for (int i = first; i <= last; ++i)
            if (bit(i)) s.row(y0 + sy * i)[x0] = c;
        return;
    }

    // Bresenham; lengths stay below 2^17, so the per-pixel test is cheap
    // even for lines far off the screen.
    int err = dx - dy, x = x0, y = y0;
    const int n = std::max(dx, dy);
    for (int i = 0; i <= n; ++i) {
        if (bit(i)) s.plot(x, y, c);
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// Walks the outline of the ellipse inscribed in the rectangle (corners
// included, any order), calling plot(x, y) for each pixel; pixels may come
// more than once. The extreme points lie on the rectangle's edges for even
// and odd diameters alike. 64-bit error terms: diameters reach 2^17.
template <class Plot>
void ellipse_outline(int x0, int y0, int x1, int y1, Plot plot)
{
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    int64_t a = x1 - x0, b = y1 - y0, b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    int64_t ya = y0 + (b + 1) / 2, yb = ya - b1;  // lower and upper row, moving apart
    int64_t xl = x0, xr = x1;
    const int64_t aa8 = 8 * a * a, bb8 = 8 * b * b;
    do {
        plot(static_cast<int>(xr), static_cast<int>(ya));
        plot(static_cast<int>(xl), static_cast<int>(ya));
        plot(static_cast<int>(xl), static_cast<int>(yb));
        plot(static_cast<int>(xr), static_cast<int>(yb));
        int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++ya;
            --yb;
            err += dy += aa8;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++xl;
            --xr;
            err += dx += bb8;
        }
    } while (xl <= xr);
    // A very flat ellipse stops early: finish its tips.
    while (ya - yb <= b) {
        plot(static_cast<int>(xl - 1), static_cast<int>(ya));
        plot(static_cast<int>(xr + 1), static_cast<int>(ya++));
        plot(static_cast<int>(xl - 1), static_cast<int>(yb));
        plot(static_cast<int>(xr + 1), static_cast<int>(yb--));
    }
}

// Leftmost and rightmost outline pixel of each visible row of an ellipse.
struct RowExtents {
    std::vector<int> left, right;
    explicit RowExtents(int rows) : left(static_cast<size_t>(rows), INT_MAX), right(static_cast<size_t>(rows), INT_MIN) {}
    void add(int x, int y)
    {
        if (y < 0 || y >= static_cast<int>(left.size())) return;
        left[static_cast<size_t>(y)] = std::min(left[static_cast<size_t>(y)], x);
        right[static_cast<size_t>(y)] = std::max(right[static_cast<size_t>(y)], x);
    }
    bool has(int y) const { return left[static_cast<size_t>(y)] <= right[static_cast<size_t>(y)]; }
};

// The counterclockwise sweep (as seen on the screen) from the ray through
// one point to the ray through another, about the centre of a rectangle.
// Coordinates are doubled relative to the centre, y upward, so that a
// centre between pixels stays exact in integers.
struct Sweep {
    int64_t cx2, cy2;  // twice the centre
    int64_t sx, sy, ex, ey;
    bool full = false, reflex = false;

    Sweep(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
        : cx2(int64_t{x1} + x2), cy2(int64_t{y1} + y2)
    {
        rel(x3, y3, &sx, &sy);
        rel(x4, y4, &ex, &ey);
        if (sx == 0 && sy == 0) sx = 1;  // a ray through the centre itself points right
        if (ex == 0 && ey == 0) ex = 1;
        int64_t cross = sx * ey - sy * ex, dot = sx * ex + sy * ey;
        full = cross == 0 && dot > 0;  // both rays the same: the whole ellipse
        reflex = cross < 0;            // more than half a turn
    }
    void rel(int x, int y, int64_t* px, int64_t* py) const
    {
        *px = 2 * int64_t{x} - cx2;
        *py = cy2 - 2 * int64_t{y};
    }
    // The pixels x of row y (within [left, right]) inside the sweep, as at
    // most two runs; the same test as contains(), solved for x.
    int runs(int y, int left, int right, int out[2][2]) const
    {
        if (full) {
            out[0][0] = left, out[0][1] = right;
            return left <= right ? 1 : 0;
        }
        const int64_t py = cy2 - 2 * int64_t{y};
        int a[2], b[2];
        half_plane(-sy, sx * py, left, right, a);  // after the start ray
        half_plane(ey, -py * ex, left, right, b);  // before the end ray
        if (!reflex) {
            out[0][0] = std::max(a[0], b[0]), out[0][1] = std::min(a[1], b[1]);
            return out[0][0] <= out[0][1] ? 1 : 0;
        }
        int n = 0;
        for (const int* r : {a, b})
            if (r[0] <= r[1]) out[n][0] = r[0], out[n][1] = r[1], ++n;
        if (n == 2 && out[0][0] <= out[1][1] + 1 && out[1][0] <= out[0][1] + 1) {
            out[0][0] = std::min(out[0][0], out[1][0]);
            out[0][1] = std::max(out[0][1], out[1][1]);
            n = 1;
        }
        return n;
    }
    // The x in [left, right] with k * px + c >= 0, px = 2x - cx2.
    void half_plane(int64_t k, int64_t c, int left, int right, int out[2]) const
    {
        int64_t lo = left, hi = right;
        if (k == 0) {
            if (c < 0) lo = hi + 1;
        } else if (k > 0) {
            lo = std::max(lo, ceil_div(ceil_div(-c, k) + cx2, 2));  // px >= -c / k
        } else {
            hi = std::min(hi, floor_div(floor_div(c, -k) + cx2, 2));  // px <= c / -k
        }
        out[0] = static_cast<int>(lo);
        out[1] = static_cast<int>(std::max(hi, lo - 1));
    }
    static int64_t floor_div(int64_t a, int64_t b)
    {
        int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
    static int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }
    bool contains(int x, int y) const
    {
        if (full) return true;
        int64_t px, py;
        rel(x, y, &px, &py);
        bool after_start = sx * py - sy * px >= 0;
        bool before_end = px * ey - py * ex >= 0;
        return reflex ? (after_start || before_end) : (after_start && before_end);
    }
    // The pixel where the ray in direction (dx, dy) (doubled units, y
    // upward) leaves the ellipse whose half axes are a2 / 2 and b2 / 2.
    void boundary(int64_t dx, int64_t dy, int64_t a2, int64_t b2, int* ox, int* oy) const
    {
        double X = 0, Y = 0;
        if (a2 == 0 || b2 == 0) {
            // A flat ellipse is a segment: the ray meets it at the end on
            // its side, or only at the centre.
            if (a2 == 0 && dx == 0) Y = dy > 0 ? static_cast<double>(b2) : -static_cast<double>(b2);
            if (b2 == 0 && dy == 0) X = dx > 0 ? static_cast<double>(a2) : -static_cast<double>(a2);
        } else {
            double u = static_cast<double>(dx) / static_cast<double>(a2);
            double v = static_cast<double>(dy) / static_cast<double>(b2);
            double t = 1.0 / std::sqrt(u * u + v * v);
            X = t * static_cast<double>(dx);
            Y = t * static_cast<double>(dy);
        }
        *ox = static_cast<int>(std::lround((static_cast<double>(cx2) + X) / 2.0));
        *oy = static_cast<int>(std::lround((static_cast<double>(cy2) - Y) / 2.0));
    }
};

xycoord to_physical(int x, int y)
{
    const LibraryState& st = state();
    return {static_cast<short>(x + st.origin_x), static_cast<short>(y + st.origin_y)};
}

int phys_x(short x) { return x + state().origin_x; }
int phys_y(short y) { return y + state().origin_y; }

bool valid_control(short control) { return control == _GBORDER || control == _GFILLINTERIOR; }

uint16_t get16(const char* p)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

}  // namespace
}  // namespace kv::gfx

using namespace kv;
using kv::gfx::state;

short _setcolor(short color)
{
    gfx::LibraryState& st = state();
    int highest = gfx::highest_color(gfx::current_mode());
    short old = static_cast<short>(st.color);
    // Negative numbers count as large ones, as an unsigned colour would.
    st.color = (color < 0 || color > highest) ? highest : color;
    return old;
}

short _getcolor() { return static_cast<short>(state().color); }

void _setlinestyle(unsigned short mask) { state().line_style = mask; }

unsigned short _getlinestyle() { return state().line_style; }

xycoord _setlogorg(short x, short y)
{
    gfx::LibraryState& st = state();
    xycoord old{static_cast<short>(st.origin_x), static_cast<short>(st.origin_y)};
    st.origin_x = x;
    st.origin_y = y;
    return old;
}

xycoord _getlogcoord(short x, short y)
{
    const gfx::LibraryState& st = state();
    return {static_cast<short>(x - st.origin_x), static_cast<short>(y - st.origin_y)};
}

xycoord _getphyscoord(short x, short y) { return gfx::to_physical(x, y); }

xycoord _moveto(short x, short y)
{
    gfx::LibraryState& st = state();
    xycoord old{static_cast<short>(st.pos_x), static_cast<short>(st.pos_y)};
    st.pos_x = x;
    st.pos_y = y;
    return old;
}

short _lineto(short x, short y)
{
    gfx::LibraryState& st = state();
    gfx::Surface s = gfx::surface();
    int x0 = st.pos_x + st.origin_x, y0 = st.pos_y + st.origin_y;
    st.pos_x = x;
    st.pos_y = y;
    if (s.empty()) return 0;
    gfx::draw_line(s, x0, y0, gfx::phys_x(x), gfx::phys_y(y), st.line_style, gfx::draw_color(s));
    s.done();
    return 1;
}

short _setpixel(short x, short y)
{
    gfx::Surface s = gfx::surface();
    int px = gfx::phys_x(x), py = gfx::phys_y(y);
    if (s.empty() || !s.inside(px, py)) return -1;
    uint8_t& pixel = s.row(py)[px];
    short old = pixel;
    pixel = gfx::draw_color(s);
    s.done();
    return old;
}

short _getpixel(short x, short y)
{
    gfx::Surface s = gfx::surface();
    int px = gfx::phys_x(x), py = gfx::phys_y(y);
    if (s.empty() || !s.inside(px, py)) return -1;
    return s.row(py)[px];
}

short _rectangle(short control, short x1, short y1, short x2, short y2)
{
    gfx::Surface s = gfx::surface();
    if (s.empty() || !gfx::valid_control(control)) return 0;
    int ax = gfx::phys_x(x1), ay = gfx::phys_y(y1), bx = gfx::phys_x(x2), by = gfx::phys_y(y2);
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    uint8_t c = gfx::draw_color(s);
    if (control == _GFILLINTERIOR) {
        for (int y = std::max(ay, 0); y <= std::min(by, s.height - 1); ++y) s.span(ax, bx, y, c);
        cells_forget_pixels(*s.m, *s.mode, ax, ay, bx, by);
    } else {
        // Four lines, clockwise from the top-left corner; each side starts
        // the style pattern afresh, like any other line.
        unsigned short style = state().line_style;
        gfx::draw_line(s, ax, ay, bx, ay, style, c);
        gfx::draw_line(s, bx, ay, bx, by, style, c);
        gfx::draw_line(s, bx, by, ax, by, style, c);
        gfx::draw_line(s, ax, by, ax, ay, style, c);
    }
    s.done();
    return 1;
}

short _ellipse(short control, short x1, short y1, short x2, short y2)
{
    gfx::Surface s = gfx::surface();
    if (s.empty() || !gfx::valid_control(control)) return 0;
    uint8_t c = gfx::draw_color(s);
    int ax = gfx::phys_x(x1), ay = gfx::phys_y(y1), bx = gfx::phys_x(x2), by = gfx::phys_y(y2);
    if (control == _GBORDER) {
        gfx::ellipse_outline(ax, ay, bx, by, [&](int x, int y) { s.plot(x, y, c); });
    } else {
        gfx::RowExtents rows(s.height);
        gfx::ellipse_outline(ax, ay, bx, by, [&](int x, int y) { rows.add(x, y); });
        for (int y = 0; y < s.height; ++y)
            if (rows.has(y)) s.span(rows.left[static_cast<size_t>(y)], rows.right[static_cast<size_t>(y)], y, c);
        s.covered_text([&](int y, int spans[2][2]) {
            if (!rows.has(y)) return 0;
            spans[0][0] = rows.left[static_cast<size_t>(y)], spans[0][1] = rows.right[static_cast<size_t>(y)];
            return 1;
        });
    }
    s.done();
    return 1;
}

short _pie(short control, short x1, short y1, short x2, short y2, short x3, short y3, short x4, short y4)
{
    gfx::Surface s = gfx::surface();
    if (s.empty() || !gfx::valid_control(control)) return 0;
    uint8_t c = gfx::draw_color(s);
    int ax = gfx::phys_x(x1), ay = gfx::phys_y(y1), bx = gfx::phys_x(x2), by = gfx::phys_y(y2);
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    gfx::Sweep sweep(ax, ay, bx, by, gfx::phys_x(x3), gfx::phys_y(y3), gfx::phys_x(x4), gfx::phys_y(y4));

    if (control == _GFILLINTERIOR) {
        gfx::RowExtents rows(s.height);
        gfx::ellipse_outline(ax, ay, bx, by, [&](int x, int y) { rows.add(x, y); });
        for (int y = 0; y < s.height; ++y) {
            if (!rows.has(y)) continue;
            int left = std::max(rows.left[static_cast<size_t>(y)], 0);
            int right = std::min(rows.right[static_cast<size_t>(y)], s.width - 1);
            int runs[2][2];
            for (int i = 0, n = sweep.runs(y, left, right, runs); i < n; ++i) s.span(runs[i][0], runs[i][1], y, c);
        }
        s.covered_text([&](int y, int spans[2][2]) {
            if (!rows.has(y)) return 0;
            return sweep.runs(y, std::max(rows.left[static_cast<size_t>(y)], 0),
                              std::min(rows.right[static_cast<size_t>(y)], s.width - 1), spans);
        });
    }
    // The outline (also around a filled slice): the arc within the sweep
    // and the two radii from the centre to the arc's ends.
    gfx::ellipse_outline(ax, ay, bx, by, [&](int x, int y) {
        if (sweep.contains(x, y)) s.plot(x, y, c);
    });
    if (!sweep.full) {
        int64_t a2 = int64_t{bx} - ax, b2 = int64_t{by} - ay;
        // The centre pixel, rounding a centre between pixels up and left.
        int cx = static_cast<int>((int64_t{ax} + bx) >> 1), cy = static_cast<int>((int64_t{ay} + by) >> 1);
        int ex, ey;
        sweep.boundary(sweep.sx, sweep.sy, a2, b2, &ex, &ey);
        gfx::draw_line(s, cx, cy, ex, ey, 0xFFFF, c);
        sweep.boundary(sweep.ex, sweep.ey, a2, b2, &ex, &ey);
        gfx::draw_line(s, cx, cy, ex, ey, 0xFFFF, c);
    }
    s.done();
    return 1;
}

long _imagesize(short x1, short y1, short x2, short y2)
{
    long w = std::abs(long{x2} - x1) + 1, h = std::abs(long{y2} - y1) + 1;
    // The header holds 16-bit sizes: a picture 65536 pixels across has none.
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    return 4 + w * h;
}

void _getimage(short x1, short y1, short x2, short y2, char* image)
{
    if (image == nullptr || _imagesize(x1, y1, x2, y2) == 0) return;
    gfx::Surface s = gfx::surface();
    int ax = gfx::phys_x(x1), ay = gfx::phys_y(y1), bx = gfx::phys_x(x2), by = gfx::phys_y(y2);
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    const int w = bx - ax + 1, h = by - ay + 1;
    image[0] = static_cast<char>(w & 0xFF);
    image[1] = static_cast<char>(w >> 8);
    image[2] = static_cast<char>(h & 0xFF);
    image[3] = static_cast<char>(h >> 8);
    // Pixels off the screen (and every pixel in a text mode) read as 0.
    char* out = image + 4;
    for (int y = ay; y <= by; ++y, out += w) {
        std::memset(out, 0, static_cast<size_t>(w));
        if (s.empty() || y < 0 || y >= s.height) continue;
        int left = std::max(ax, 0), right = std::min(bx, s.width - 1);
        if (left <= right) std::memcpy(out + (left - ax), s.row(y) + left, static_cast<size_t>(right - left + 1));
    }
}

void _putimage(short x, short y, const char* image, short action)
{
    if (image == nullptr || action < _GOR || action > _GXOR) return;
    gfx::Surface s = gfx::surface();
    if (s.empty()) return;
    const int w = gfx::get16(image), h = gfx::get16(image + 2);
    const int px = gfx::phys_x(x), py = gfx::phys_y(y);
    const uint8_t mask = static_cast<uint8_t>(s.max_color);
    const int left = std::max(px, 0), right = std::min(px + w - 1, s.width - 1);
    if (left > right) return;
    // Whatever the action, text under the picture is mixed with it: the
    // picture's own text, if any, is for its maker to tell.
    if (h > 0) cells_forget_pixels(*s.m, *s.mode, left, std::max(py, 0), right, std::min(py + h - 1, s.height - 1));
    for (int row = std::max(py, 0); row <= std::min(py + h - 1, s.height - 1); ++row) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(image) + 4 + static_cast<size_t>(row - py) * w + (left - px);
        uint8_t* dst = s.row(row) + left;
        const int n = right - left + 1;
        switch (action) {
        case _GOR: for (int i = 0; i < n; ++i) dst[i] = (dst[i] | src[i]) & mask; break;
        case _GAND: for (int i = 0; i < n; ++i) dst[i] = (dst[i] & src[i]) & mask; break;
        case _GPRESET: for (int i = 0; i < n; ++i) dst[i] = ~src[i] & mask; break;
        case _GPSET: for (int i = 0; i < n; ++i) dst[i] = src[i] & mask; break;
        case _GXOR: for (int i = 0; i < n; ++i) dst[i] = (dst[i] ^ src[i]) & mask; break;
        default: break;
        }
    }
    s.done();
}

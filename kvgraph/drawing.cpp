/*
 * Draws the graphics benchmark's shapes and business graphs, and counts the pixels its tests
 * cover. Each draw_ function and its _kpels partner reseed the generator with 1 and take numbers
 * in the same order, so for the same count, width and height the count describes exactly the
 * shapes drawn. Every shape and graph advances the shared colour_step, which picks colours through
 * colour_map, and each graph moves the logical origin to its own corner.
 */
#include "drawing.h"

#include <cmath>

#include "graphics/graphics.h"
#include "platform/graph/graph.h"
#include "platform/machine/rng.h"

int16_t colour_step = 0;

namespace {

void advance_colour() { colour_step = static_cast<int16_t>((colour_step + 1) % 16); }

// The modulo folds sums such as colour_step + 10 = 25 back into 0..15.
short colour(int logical) { return colour_map[logical % 16]; }

// The four numbers of one random shape, drawn in this order; r mod n of
// numbers 0..32767 by a positive n.
struct Shape {
    int16_t w, h, x, y;
};

// w is below a, so a - w is at least 1 and x + w stays below a; with a = 640 and w = 600, x falls
// in 0..39.
Shape next_shape(int16_t a, int16_t b)
{
    Shape s{};
    s.w = static_cast<int16_t>(kv::rand() % a);
    s.h = static_cast<int16_t>(kv::rand() % b);
    s.x = static_cast<int16_t>(kv::rand() % (a - s.w));
    s.y = static_cast<int16_t>(kv::rand() % (b - s.h));
    return s;
}

// The bar chart's three series of three groups, on a full height of 400.
constexpr int16_t BAR_VALUES[3][3] = {
    {277, 251, 226},
    {295, 295, 240},
    {309, 298, 247},
};
constexpr int BAR_SCALE = 400;

}  // namespace

// Reseeding makes these the same rectangles that area_kpels measures.
void draw_areas(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    for (int16_t i = 0; i < count; ++i) {
        const Shape s = next_shape(a, b);
        _setcolor(colour(colour_step));
        _rectangle(_GFILLINTERIOR, s.x, s.y, static_cast<short>(s.x + s.w), static_cast<short>(s.y + s.h));
        advance_colour();
    }
}

void draw_ellipses(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    for (int16_t i = 0; i < count; ++i) {
        const Shape s = next_shape(a, b);
        _setcolor(colour(colour_step));
        _ellipse(_GBORDER, s.x, s.y, static_cast<short>(s.x + s.w), static_cast<short>(s.y + s.h));
        advance_colour();
    }
}

void draw_lines(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    // Starts from the origin, as line_kpels does with px and py at 0.
    _moveto(0, 0);
    for (int16_t i = 0; i < count; ++i) {
        const auto x = static_cast<short>(kv::rand() % a);
        const auto y = static_cast<short>(kv::rand() % b);
        _setcolor(colour(colour_step));
        _lineto(x, y);
        advance_colour();
    }
}

int32_t area_kpels(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    int32_t sum = 0;
    for (int16_t i = 0; i < count; ++i) {
        const Shape s = next_shape(a, b);
        sum += int32_t{s.w} * s.h;
    }
    return sum / 1000;
}

int32_t ellipse_kpels(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    int32_t sum = 0;
    for (int16_t i = 0; i < count; ++i) {
        const Shape s = next_shape(a, b);
        // A rough perimeter: the average of the bounding box's and of the
        // diagonal's estimates.
        const auto t = static_cast<int32_t>(std::sqrt(static_cast<double>(s.w) * s.w / 4.0 + static_cast<double>(s.h) * s.h / 4.0));
        // With w = 300 and h = 400, t = 250 and the shape adds (2800 + 1000) / 3 = 1266.
        sum += (4 * (int32_t{s.w} + s.h) + 4 * t) / 3;
    }
    return sum / 1000;
}

int32_t line_kpels(int16_t count, int16_t a, int16_t b)
{
    kv::srand(1);
    int32_t sum = 0;
    int32_t px = 0, py = 0;
    for (int16_t i = 0; i < count; ++i) {
        const int32_t x = kv::rand() % a;
        const int32_t y = kv::rand() % b;
        const double dx = x - px, dy = y - py;
        // Each segment is truncated before it is added.
        sum += static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
        px = x;
        py = y;
    }
    return sum / 1000;
}

void fan_graph(int16_t x, int16_t y, int16_t width, int16_t height)
{
    _setlogorg(x, y);
    _setcolor(colour(colour_step));
    int16_t a = 4, b = width, c = height, d = height;
    _moveto(0, height);
    // d starts at the negative height and rises by 4: with width 100 and height -40 the loop runs
    // 11 times, the last b being 60; a positive height draws nothing.
    while (b >= 0 && d <= 0) {
        _lineto(a, 0);
        _lineto(b, d);
        _lineto(0, c);
        a = static_cast<int16_t>(a + 4);
        b = static_cast<int16_t>(b - 4);
        c = static_cast<int16_t>(c + 2);
        d = static_cast<int16_t>(d + 4);
    }
    advance_colour();
}

void pie_graph(int16_t x, int16_t y, int16_t width, int16_t height)
{
    _setlogorg(x, y);
    const auto h2 = static_cast<int16_t>(height / 2);
    const short w = width, h = height;
    // Three slices, counterclockwise: (w, h2) to (w, h), (w, h) to (0, h),
    // (0, h) back to (w, h2). Filled in three colours, then outlined.
    const short rays[3][4] = {{w, h2, w, h}, {w, h, 0, h}, {0, h, w, h2}};
    for (int i = 0; i < 3; ++i) {
        // Consecutive logical colours for the three slices; colour_step itself advances only once
        // per pie.
        _setcolor(colour(colour_step + i));
        _pie(_GFILLINTERIOR, 0, 0, w, h, rays[i][0], rays[i][1], rays[i][2], rays[i][3]);
    }
    _setcolor(255);
    for (const auto& r : rays) _pie(_GBORDER, 0, 0, w, h, r[0], r[1], r[2], r[3]);
    advance_colour();
}

void bar_graph(int16_t x, int16_t y, int16_t width, int16_t height)
{
    _setlogorg(x, y);
    // Three groups of three bars, a gap one bar wide between groups.
    const auto bar = static_cast<int16_t>(width / ((3 + 1) * 3 - 1));
    const auto depth = static_cast<int16_t>(bar / 4);
    for (int16_t g = 0; g < 3; ++g)
        for (int16_t s = 0; s < 3; ++s) {
            const auto left = static_cast<int16_t>((g * 4 + s) * bar);
            // Rows of BAR_VALUES are series and columns are groups; height -100 and value 277 give
            // -69, the division truncating toward zero.
            const auto value = static_cast<int16_t>(int32_t{height} * BAR_VALUES[s][g] / BAR_SCALE);
            // left + 1 leaves a one-pixel gap before each bar.
            graph_bar(static_cast<int16_t>(left + 1), 0, static_cast<int16_t>(left + bar), value, depth, s,
                      static_cast<int16_t>(s + 8));
        }
    _setcolor(255);
    _moveto(0, height);
    _lineto(0, 0);
    _lineto(width, 0);
    advance_colour();
}

void graph_bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t depth, int16_t side_colour,
               int16_t face_colour)
{
    _setcolor(colour(side_colour + colour_step));
    // Outlines are drawn farthest first, each shifted n right and n up (y decreasing), and the
    // face is then filled over them.
    for (int16_t n = depth; n >= 1; --n)
        _rectangle(_GBORDER, static_cast<short>(x1 + n), static_cast<short>(y1 - n), static_cast<short>(x2 + n),
                   static_cast<short>(y2 - n));
    _setcolor(colour(face_colour + colour_step));
    _rectangle(_GFILLINTERIOR, x1, y1, x2, y2);
    _setcolor(0);
    _moveto(static_cast<short>(x2 + 1), y2);
    _lineto(static_cast<short>(x2 + depth + 1), static_cast<short>(y2 - depth));
}

void general_graphs(int16_t xcount, int16_t ycount, int16_t screen_x, int16_t screen_y)
{
    // Worked out in int: the same figures as 16-bit arithmetic for every
    // count a screen can show, and no overflow for absurd counts.
    const auto width = static_cast<int16_t>(2 * screen_x / (3 * xcount));
    // On a 640 by 480 screen with 3 by 2 graphs: width 142, height -120, and both pitches 160.
    const auto height = static_cast<int16_t>(-screen_y / (2 * ycount));
    const auto pitch_x = static_cast<int16_t>(screen_x / (xcount + 1));
    const auto pitch_y = static_cast<int16_t>(screen_y / (ycount + 1));
    _clearscreen(_GCLEARSCREEN);
    int k = 0;
    // r counts down, so the bottom row (y 400 in that example) is drawn before y 240; k runs on
    // across rows, so with three graphs per row every row begins with a fan.
    for (int r = ycount; r >= 1; --r) {
        const auto y = static_cast<int16_t>(r * pitch_y + pitch_y / 2);
        for (int c = 0; c < xcount; ++c) {
            const auto x = static_cast<int16_t>(c * pitch_x + pitch_x / 2);
            switch (++k % 3) {
            case 1: fan_graph(x, y, width, height); break;
            case 2: pie_graph(x, y, width, height); break;
            default: bar_graph(x, y, width, height); break;
            }
        }
    }
}

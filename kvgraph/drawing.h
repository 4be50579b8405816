// What the graphics benchmark draws: random filled rectangles, ellipse
// outlines and connected lines from the suite's generator seeded with 1,
// the number of pixels each test covers, and the screen of small business
// graphs (line fans, pie charts, bar charts). Colours are logical colours
// through colour_map, taken relative to colour_step.
#pragma once
#include <cstdint>

// Logical colour of the next shape or graph, 0..15. Every shape and every
// graph advances it by one (15 wraps to 0); it is never reset between tests.
extern int16_t colour_step;

// The shapes of one test inside the rectangle (0, 0)-(width, height).
// width and height must be at least 1.
void draw_areas(int16_t count, int16_t width, int16_t height);
void draw_ellipses(int16_t count, int16_t width, int16_t height);
void draw_lines(int16_t count, int16_t width, int16_t height);

// The pixels the same test covers, in thousands (truncated), worked out
// from the same random numbers.
int32_t area_kpels(int16_t count, int16_t width, int16_t height);
int32_t ellipse_kpels(int16_t count, int16_t width, int16_t height);
int32_t line_kpels(int16_t count, int16_t width, int16_t height);

// One graph with its bottom-left corner at the physical point (x, y), which
// becomes the logical origin (and stays so). height is negative: the graph
// extends upward.
void fan_graph(int16_t x, int16_t y, int16_t width, int16_t height);
void pie_graph(int16_t x, int16_t y, int16_t width, int16_t height);
void bar_graph(int16_t x, int16_t y, int16_t width, int16_t height);

// One bar: its side and top as depth shifted outlines, its filled face
// (x1, y1)-(x2, y2), and the edge between side and top in colour 0.
void graph_bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t depth, int16_t side_colour,
               int16_t face_colour);

// The timed work of the general graphs test on a screen_x by screen_y
// screen: clears the screen and draws xcount graphs per row in ycount rows,
// bottom row first, fan, pie and bar in turn. xcount and ycount at least 1.
void general_graphs(int16_t xcount, int16_t ycount, int16_t screen_x, int16_t screen_y);

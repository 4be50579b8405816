// The graphical comparison: the program totals of two machines as a grouped
// bar chart in a graphics mode, reference bar left, comparison bar right,
// each with a visible depth, and a legend with the times and "% of Ref".
// Bars and legend show the precise times where the files have them.
#pragma once
#include <cstdint>

#include "results/figures.h"

struct Machine;

inline constexpr int LEGEND_SIZE = 80;  // 79 characters and the zero

// Reads both machines' totals, shows the chart until a key is pressed and
// brings the text screen back as it was.
void chart_comparison(const Machine* reference, const Machine* comparison);

// Draws the chart of count programs in the best graphics mode, waits for a
// key and restores the text mode; 0. Ends the program with exit code 1 when
// no graphics mode can be set. A note, when given, stands on the second
// text row, above the plot.
int show_chart(const TimeFigure* reference_totals, const TimeFigure* comparison_totals,
               const char (*legend)[LEGEND_SIZE], int count, const char* reference_name,
               const char* comparison_name, const char* note = nullptr);

// Bars, axes and value labels of the chart state, origin (ox, oy) in screen
// pixels, width to the right, height negative (bars grow upward).
void draw_chart(int ox, int oy, int width, int height);

// One bar between the logical corners (x1, y1) and (x2, y2) with its depth
// d drawn up and to the right, in logical colours back and front before the
// colour shift.
void draw_bar(int x1, int y1, int x2, int y2, int d, int back, int front);

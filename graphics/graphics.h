// Graphics set-up shared by the programs that draw: choice of the graphics
// mode (the KVGRAPH override, else the best mode the display accepts), the
// colour map that turns logical colours 0..15 into colour numbers of that
// mode, the test for an analog monochrome display, and text placed at any
// pixel position.
#pragma once
#include <cstdint>

struct videoconfig;

// Colour numbers for logical colours 0..15.
extern const int16_t colour_map_16[16];   // modes with 16 or more colours
extern const int16_t colour_map_4[16];    // modes with 4 to 15 colours
extern const int16_t colour_map_2[16];    // one colour, and the two-colour modes 8 and 6
extern const int16_t colour_map_mono[16]; // analog monochrome display (mode 15)

// The map in force: null until init_graphics has chosen one. The colour
// number of logical colour k is colour_map[k % 16].
extern const int16_t* colour_map;

// Sets the KVGRAPH mode, or the first of 18, 8, 16, 14, 13, 4, 6 that the
// display accepts, then mode 15 on an analog monochrome display; chooses
// colour_map and fills config. 1 when a mode is set, 0 (nothing changed)
// when no mode of the list is accepted.
int16_t init_graphics(videoconfig* config);

// 1 on an analog monochrome display of a VGA or MCGA adapter, else 0.
int16_t is_mono_vga();

// Puts text with its top-left corner at logical (x, y) in the given colour,
// combined with the screen by the _putimage action. Leaves the text colour
// 0. 0 when no memory for the picture was available (the text then stays in
// the top-left corner of the screen), else 1.
int16_t draw_banner(const char* text, int16_t x, int16_t y, int16_t colour, int16_t action);

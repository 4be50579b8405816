// The title picture: choosing the graphics mode for it and drawing a
// monochrome run-length encoded PCX file into that mode.
#pragma once
#include <cstdio>
#include <string>

struct videoconfig;

// Sets the mode for the picture: the one named by arg (decimal, read the
// way atoi reads it) when arg is not null, otherwise the best graphics mode,
// with the 640 x 200 two-colour mode in place of a 320-pixel-wide one.
// 1 when a mode is set (config filled), 0 when none was set, -1 when a mode
// was set but the switch to 640 x 200 was refused.
int set_title_mode(const char* arg, videoconfig* config);

// "QR640%d.PCX" with the mode's pixel rows.
std::string title_picture_name(const videoconfig& config);

// Reads the picture from the start of an open file and draws it for the
// configuration. False, with the screen untouched, when the header fails
// its checks, the data are larger than a 16-bit count or no memory is left.
bool show_title_picture(FILE* file, const videoconfig& config);

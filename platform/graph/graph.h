// The graphics library of the suite's virtual PC: video modes and their
// configuration, drawing over the shared framebuffer in graphics modes, and
// text output over text video memory (text modes) or with a bitmap font
// (graphics modes). Names and argument conventions are those the programs
// were written against; coordinates are pixels relative to the logical
// origin, text positions 1-based relative to the text window.
#pragma once
#include <cstdint>

struct videoconfig {
    short numxpixels;   // 0 in text modes
    short numypixels;   // 0 in text modes
    short numtextcols;
    short numtextrows;
    short numcolors;    // 32 in text modes
    short bitsperpixel;
    short numvideopages;
    short mode;
    short adapter;      // one of the _MDPA.._VGA values below
    short monitor;      // one of the _MONO.._ANALOGCOLOR values below
    short memory;       // kilobytes of video memory
};

struct xycoord {
    short xcoord;
    short ycoord;
};

struct rccoord {
    short row;
    short col;
};

// _setvideomode
inline constexpr short _DEFAULTMODE = -1;  // the mode the program started in

// _rectangle, _ellipse, _pie
inline constexpr short _GBORDER = 2;
inline constexpr short _GFILLINTERIOR = 3;

// _clearscreen
inline constexpr short _GCLEARSCREEN = 0;
inline constexpr short _GVIEWPORT = 1;
inline constexpr short _GWINDOW = 2;

// _putimage actions
inline constexpr short _GOR = 0;
inline constexpr short _GAND = 1;
inline constexpr short _GPRESET = 2;
inline constexpr short _GPSET = 3;
inline constexpr short _GXOR = 4;

// _wrapon
inline constexpr short _GWRAPOFF = 0;
inline constexpr short _GWRAPON = 1;

// videoconfig.adapter
inline constexpr short _MDPA = 0x0001;
inline constexpr short _CGA = 0x0002;
inline constexpr short _EGA = 0x0004;
inline constexpr short _MCGA = 0x0008;
inline constexpr short _VGA = 0x0010;
inline constexpr short _HGC = 0x0020;

// videoconfig.monitor
inline constexpr short _MONO = 0x0001;
inline constexpr short _COLOR = 0x0002;
inline constexpr short _ENHCOLOR = 0x0004;
inline constexpr short _ANALOGMONO = 0x0008;
inline constexpr short _ANALOGCOLOR = 0x0010;

// Modes and configuration. _setvideomode returns non-zero when the mode is
// set, 0 when the adapter refuses it (the mode is then unchanged).
short _setvideomode(short mode);
videoconfig* _getvideoconfig(videoconfig* config);

// Drawing state. A colour above the mode's highest gives the highest.
short _setcolor(short color);
short _getcolor();
void _setlinestyle(unsigned short mask);
unsigned short _getlinestyle();
xycoord _setlogorg(short x, short y);      // physical point; returns the old origin
xycoord _getlogcoord(short x, short y);    // physical -> logical
xycoord _getphyscoord(short x, short y);   // logical -> physical

// Drawing. Everything clips to the screen.
xycoord _moveto(short x, short y);
short _lineto(short x, short y);
short _setpixel(short x, short y);
short _getpixel(short x, short y);
short _rectangle(short control, short x1, short y1, short x2, short y2);
short _ellipse(short control, short x1, short y1, short x2, short y2);
short _pie(short control, short x1, short y1, short x2, short y2, short x3, short y3, short x4, short y4);
void _clearscreen(short area);

// Pictures: _imagesize bytes hold the width and height (two little-endian
// 16-bit values) and then one byte per pixel, row by row.
long _imagesize(short x1, short y1, short x2, short y2);
void _getimage(short x1, short y1, short x2, short y2, char* image);
void _putimage(short x, short y, const char* image, short action);

// Text output, in every mode.
rccoord _settextposition(short row, short col);
rccoord _gettextposition();
void _outtext(const char* text);
short _settextcolor(short color);
short _gettextcolor();
long _setbkcolor(long color);
long _getbkcolor();
void _settextwindow(short row1, short col1, short row2, short col2);
short _wrapon(short option);

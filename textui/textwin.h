// Text windows that restore what they cover, full-screen screen images, and
// the BIOS cursor. A window saves the cells under its rectangle straight
// from text video memory and blanks them; closing it copies them back. Each
// window also carries a text state (rectangle, colours, text position) so
// that text output can move between windows and come back to each.
//
// Screen coordinates are 1-based (rows 1..25, columns 1..80), row first;
// the BIOS cursor's are 0-based.
#pragma once
#include <cstdint>
#include <cstdio>

// Paragraph address of text video memory: B800h, or B000h once open_window
// has seen a monochrome mode.
extern uint16_t display_base;

// The text state of a window: its rectangle, one attribute (text colour in
// the low nibble, background in the high one) and a text position inside
// it.
struct TextState {
    int16_t top;
    int16_t left;
    int16_t bottom;    // inclusive
    int16_t right;     // inclusive
    uint8_t attribute; // fill attribute, after the monochrome mapping
    uint8_t check;     // 'X' while the window is open
    int16_t text_row;  // 1-based, relative to the window
    int16_t text_col;
};

struct Window : TextState {
    uint8_t* buffer;      // the covered cells, row after row
    int16_t buffer_size;  // rows x columns x 2
    int16_t saved_row;    // text position when the window was opened
    int16_t saved_col;
};

struct CursorPos {
    int16_t row;  // 0-based
    int16_t col;
};

// Saves and blanks the rectangle; null when memory runs short or the
// rectangle has no cell on the 80 x 25 screen (the screen is then
// unchanged). A rectangle partly off the screen is cut to the screen.
Window* open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute);

// Restores the cells and the text position of the opening and frees the
// window; 0. A record that is not an open window ends the program with a
// message and exit code 1.
int close_window(Window* window);

// The graphics library's text colours and position into the window's state.
void save_text_state(Window* window);

// The window's state back into the graphics library (text window, colours,
// position) with wrapping off.
void restore_text_state(Window* window);

// Copies one screen image (character and attribute per cell, row after row)
// from an open file to text video memory. A short file paints the cells it
// holds and leaves the rest of the screen as it was.
void load_screen(FILE* file);

CursorPos get_cursor();
// Moves the BIOS cursor; returns where it was.
CursorPos set_cursor(int16_t row, int16_t col);

// Menus, viewers and line editing: the keyboard-driven interface of the
// suite's text-mode programs. Every box is a Window, so whatever it covers
// comes back when it closes.
#pragma once
#include "platform/machine/keyboard.h"

struct Window;

// read_key returns the key codes of the keyboard, by the names declared
// there (KEY_ENTER, KEY_UP, ...).
using namespace kv::keys;

// Settings a program may change. The four colour settings switch to their
// monochrome values the first time open_box finds the monochrome text mode.
extern short text_color;          // 14, monochrome 7
extern long back_color;           // 1, monochrome 0
extern short select_text_color;   // 0, monochrome 0
extern long select_back_color;    // 3, monochrome 7
extern short message_text_color;  // 15
extern long message_back_color;   // 4
// Top-left, top-right, bottom-left, bottom-right corner, horizontal, vertical.
extern unsigned char frame_chars[6];
extern int insert_mode;  // 1 inserts, 0 overwrites; Ins toggles it, kept between calls
extern void (*view_open_hook)();
extern void (*view_item_hook)(const char* text, int index);
extern void (*view_close_hook)();
// Given each key that menu_select has no use for itself, so that a program
// can add keys of its own to its menus; null by default.
extern void (*menu_key_hook)(int key);

int read_key();
void draw_items(int row, int col, const char* const* items, int count, int width);
Window* open_box(const char* const* items, const char* title, const char* footer, int count, int row, int col,
                 int width);
// Lists end with a null pointer. Both return the chosen index, or -1.
int view_lines(const char* const* lines, const char* title, const char* footer, int row, int col, int visible,
               int with_bar);
int menu_select(const char* const* items, const char* title, const char* footer, int default_item);
int edit_line(char* buf, int width, int row, int col);
int message_box(const char* message);
// The same with a second line below the message that says more (why, or
// what to do); the band grows by a row upward for it.
int message_box(const char* message, const char* detail);

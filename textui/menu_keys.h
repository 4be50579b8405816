// What each key does in a menu, in the line viewer and in the field editor,
// apart from drawing and from reading the keys: menu_select, view_lines
// and edit_line read a key, ask these, and draw what changed.
#pragma once
#include <string>

// The menu of menu_select. Without the bar the arrows move nothing and
// Enter chooses the first item.
struct MenuState {
    int count = 0;    // items in the list
    bool bar = true;  // a selection bar is shown
    int current = 0;  // the item under the bar
};

struct MenuStep {
    MenuState next;
    bool ends = false;    // Enter or Esc: the menu closes
    int result = -1;      // when it ends: the chosen item, or -1
    bool unused = false;  // a key the menu has no use for (for menu_key_hook)
};

// The bar starts on default_item; a negative one means no bar, one beyond
// the list the last item.
MenuState menu_start(int count, int default_item);
MenuStep menu_step(const MenuState& menu, int key);

// The viewer of view_lines: the first line shown and the row of the bar
// (or, without it, of the line that Enter chooses) within the box.
struct ViewerState {
    int count = 0;    // lines in the list
    int visible = 0;  // rows of the box
    bool bar = false;
    int top = 0;
    int cursor = 0;

    int index() const { return top + cursor; }
    bool more_above() const { return top > 0; }              // the up mark
    bool more_below() const { return top + visible < count; }  // the down mark
};

struct ViewerStep {
    ViewerState next;
    bool ends = false;  // Enter or Esc: the viewer closes
    int result = -1;    // when it ends: the chosen line, or -1
};

// The box is at most as high as the list and at least one row (none for an
// empty list, which Enter and Esc close without a choice).
ViewerState viewer_start(int count, int visible, bool bar);
ViewerStep viewer_step(const ViewerState& view, int key);

// The field of edit_line: its text always as wide as the field, the cursor
// from 0 to the width (one place past the field after typing into its last
// column).
struct FieldState {
    std::string text;  // padded with blanks
    std::string undo;  // the text as editing began, for Ctrl+Backspace
    int cursor = 0;
    bool insert = true;  // insert, or overwrite
};

struct FieldStep {
    FieldState next;
    bool ends = false;    // the key ends editing; edit_line returns it
    bool redraw = false;  // characters moved or were replaced: draw the field again
    bool typed = false;   // a character was stored at next.cursor - 1: draw it there
};

// The text up to its first zero byte, cut to width and padded with blanks;
// the cursor after its last non-blank character.
FieldState field_start(const char* text, int width, bool insert);
FieldStep field_step(const FieldState& field, int key);
// Where the text ends without its trailing white space (tab included).
int field_text_end(const std::string& text);

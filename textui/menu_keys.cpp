// The decisions of the menus, the viewer and the field editor, kept apart
// from the screen so that each key's effect can be checked on its own.
#include "textui/menu_keys.h"

#include <algorithm>

#include "textui/menus.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

MenuState menu_start(int count, int default_item)
{
    MenuState menu;
    menu.count = std::max(count, 0);
    menu.bar = default_item >= 0;
    // A default beyond the list would put the bar on no item: the last one
    // is the nearest.
    if (menu.bar) menu.current = std::max(std::min(default_item, menu.count - 1), 0);
    return menu;
}

MenuStep menu_step(const MenuState& menu, int key)
{
    MenuStep step;
    step.next = menu;
    if (key == KEY_ESC || key == KEY_ENTER) {
        step.ends = true;
        step.result = key == KEY_ENTER && menu.count > 0 ? menu.current : -1;
        return step;
    }
    if (menu.count == 0) return step;  // nothing to move to, and nothing to hand on
    int next = menu.current;
    switch (key) {
    case KEY_DOWN:
    case KEY_TAB:
    case KEY_SPACE: next = menu.current + 1 < menu.count ? menu.current + 1 : 0; break;
    case KEY_UP:
    case KEY_BACKSPACE:
    case KEY_SHIFT_TAB: next = menu.current > 0 ? menu.current - 1 : menu.count - 1; break;
    default: step.unused = true; break;
    }
    // Without a bar nothing shows where it would be, so Enter stays on the
    // first item.
    if (menu.bar) step.next.current = next;
    return step;
}

ViewerState viewer_start(int count, int visible, bool bar)
{
    ViewerState view;
    view.count = std::max(count, 0);
    view.visible = view.count == 0 ? 0 : std::clamp(visible, 1, view.count);
    view.bar = bar;
    return view;
}

ViewerStep viewer_step(const ViewerState& view, int key)
{
    ViewerStep step;
    ViewerState& v = step.next;
    v = view;
    if (key == KEY_ENTER || key == KEY_ESC) {
        step.ends = true;
        step.result = key == KEY_ENTER && view.count > 0 ? view.index() : -1;
        return step;
    }
    if (view.count == 0) return step;  // an empty list has no row to move to
    switch (key) {
    case KEY_UP:
    case KEY_BACKSPACE:
    case KEY_SHIFT_TAB:
        if (v.bar && v.cursor >= 1) --v.cursor;
        else if (v.top > 0) --v.top;
        break;
    case KEY_DOWN:
    case KEY_TAB:
    case KEY_SPACE:
        if (v.bar && v.cursor + 1 < v.visible) ++v.cursor;
        else if (v.top + v.visible < v.count) ++v.top;
        break;
    case KEY_PGUP:
        if (v.top == 0) v.cursor = 0;
        else v.top = std::max(v.top - v.visible, 0);
        break;
    case KEY_PGDN:
        if (v.top + v.visible == v.count) v.cursor = v.visible - 1;
        else v.top = std::min(v.top + v.visible, v.count - v.visible);
        break;
    case KEY_HOME:
        v.top = 0;
        v.cursor = 0;
        break;
    case KEY_END:
        v.top = v.count - v.visible;
        v.cursor = v.visible - 1;
        break;
    default: break;
    }
    return step;
}

int field_text_end(const std::string& text)
{
    int end = static_cast<int>(text.size());
    while (end > 0 && is_blank(text[static_cast<size_t>(end) - 1])) --end;
    return end;
}

FieldState field_start(const char* text, int width, bool insert)
{
    FieldState field;
    const size_t w = static_cast<size_t>(std::max(width, 0));
    size_t length = 0;
    if (text != nullptr)
        while (length < w && text[length] != '\0') ++length;
    field.text.assign(text != nullptr ? text : "", length);
    field.text.resize(w, ' ');
    field.undo = field.text;
    field.cursor = field_text_end(field.text);
    field.insert = insert;
    return field;
}

FieldStep field_step(const FieldState& field, int key)
{
    FieldStep step;
    FieldState& f = step.next;
    f = field;
    std::string& text = f.text;
    const int width = static_cast<int>(text.size());
    switch (key) {
    case KEY_ENTER:
    case KEY_ESC:
    case KEY_TAB:
    case KEY_SHIFT_TAB:
    case KEY_UP:
    case KEY_DOWN:
    case KEY_F2:  // the description editor's "fill in from the system"
    case KEY_F10: step.ends = true; break;
    case KEY_LEFT:
        if (f.cursor > 0) --f.cursor;
        break;
    case KEY_RIGHT:
        if (f.cursor < width - 1) ++f.cursor;
        break;
    case KEY_HOME: f.cursor = 0; break;
    case KEY_END: f.cursor = field_text_end(text); break;
    case KEY_BACKSPACE:
        if (f.cursor > 0) {
            text.erase(static_cast<size_t>(f.cursor) - 1, 1);
            text.push_back(' ');
            --f.cursor;
            step.redraw = true;
        }
        break;
    case KEY_DEL:
        // Past the field there is no character under the cursor.
        if (f.cursor < width) {
            text.erase(static_cast<size_t>(f.cursor), 1);
            text.push_back(' ');
            step.redraw = true;
        }
        break;
    case KEY_INS: f.insert = !f.insert; break;
    case KEY_CTRL_BACKSPACE:
        text = f.undo;
        step.redraw = true;
        break;
    default:
        // Any other character is text, control characters included; from
        // one place past the field typing does nothing.
        if (key < kv::KEY_EXTENDED && f.cursor < width) {
            if (f.insert && f.cursor < width - 1) {
                text.insert(static_cast<size_t>(f.cursor), 1, static_cast<char>(key));
                text.pop_back();  // the last column drops off
                step.redraw = true;
            } else {
                text[static_cast<size_t>(f.cursor)] = static_cast<char>(key);
            }
            ++f.cursor;
            step.typed = true;
        }
        break;
    }
    return step;
}

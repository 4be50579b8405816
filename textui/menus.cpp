// Menus, viewers and line editing. Boxes are text windows (so they restore
// what they cover); everything inside is drawn through the graphics
// library's text output at absolute screen positions.
#include "textui/menus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"
#include "textui/textwin.h"

short text_color = 14;
long back_color = 1;
short select_text_color = 0;
long select_back_color = 3;
short message_text_color = 15;
long message_back_color = 4;
unsigned char frame_chars[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
int insert_mode = 1;
void (*view_open_hook)() = nullptr;
void (*view_item_hook)(const char* text, int index) = nullptr;
void (*view_close_hook)() = nullptr;
void (*menu_key_hook)(int key) = nullptr;

namespace {

enum Frame { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, HORIZONTAL, VERTICAL };

constexpr int MONO_TEXT_MODE = 7;
constexpr char UP_MARK = 0x18;
constexpr char DOWN_MARK = 0x19;

// Once switched, the monochrome colours stay, so a program may still
// change them afterwards.
bool monochrome_switched = false;

videoconfig video_config()
{
    videoconfig config{};
    _getvideoconfig(&config);
    return config;
}

void set_colours(short text, long back)
{
    _settextcolor(text);
    _setbkcolor(back);
}

struct SavedColours {
    short text = _gettextcolor();
    long back = _getbkcolor();
    void restore() const { set_colours(text, back); }
};

// A line feed or carriage return inside a text (a typed Ctrl+J, or a byte
// of a results file) would move the output elsewhere on the screen: in a
// text mode it is shown as its glyph in place, like any other character.
void put_control_glyph(uint8_t ch)
{
    videoconfig config = video_config();
    CursorPos at = get_cursor();
    _outtext(" ");
    if (config.numxpixels != 0) return;  // graphics mode: a blank it is
    uint8_t* page = kv::video_memory(config.mode == MONO_TEXT_MODE ? 0xB000 : 0xB800);
    if (page == nullptr || at.row >= config.numtextrows || at.col >= config.numtextcols) return;
    uint8_t* cell = page + (static_cast<size_t>(at.row) * static_cast<size_t>(config.numtextcols) + at.col) * 2;
    if (cell[0] == ' ') {
        cell[0] = ch;
        kv::video_changed();
    }
}

void out_text(const std::string& text)
{
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        if (i > start) _outtext(text.substr(start, i - start).c_str());
        if (i < text.size()) put_control_glyph(static_cast<uint8_t>(text[i]));
        start = i + 1;
    }
}

void draw_at(int row, int col, const std::string& text)
{
    _settextposition(static_cast<short>(row), static_cast<short>(col));
    // A line wider than the screen (a long file name in a list) is cut at
    // its edge: wrapped onto the next row it would land outside the box's
    // window and stay there after the box closes.
    const short wrap = _wrapon(_GWRAPOFF);
    out_text(text);
    _wrapon(wrap);
}

// "%-*s": left-justified, padded with blanks to width, never cut.
std::string padded(const char* text, int width)
{
    std::string s = text != nullptr ? text : "";
    if (static_cast<int>(s.size()) < width) s.append(static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

int count_lines(const char* const* lines)
{
    int n = 0;
    if (lines != nullptr)
        while (lines[n] != nullptr) ++n;
    return n;
}

int longest_line(const char* const* lines, int n)
{
    size_t w = 0;
    for (int i = 0; i < n; ++i) w = std::max(w, std::strlen(lines[i]));
    return static_cast<int>(w);
}

// The box of an empty list: one blank row, wide enough for its title and
// footer, that Enter and Esc close without a choice.
int show_empty_list(const char* title, const char* footer, int row, int col, bool centred)
{
    static const char* const blank[] = {"", nullptr};
    videoconfig config = video_config();
    SavedColours saved;
    int width = 1;
    if (title != nullptr) width = std::max(width, static_cast<int>(std::strlen(title)));
    if (footer != nullptr) width = std::max(width, static_cast<int>(std::strlen(footer)));
    if (centred) {
        col = (config.numtextcols - width) / 2;
        row = (config.numtextrows - 1) / 2;
    }
    Window* box = open_box(blank, title, footer, 1, row, col, width);
    for (;;) {
        int key = read_key();
        if (key == KEY_ENTER || key == KEY_ESC) break;
    }
    saved.restore();
    if (box != nullptr) close_window(box);
    _settextposition(config.numtextrows, 1);
    return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Position after the last non-blank character of the field, or 0.
int end_of_text(const char* buf, int width)
{
    int end = width;
    while (end > 0 && is_blank(buf[end - 1])) --end;
    return end;
}

}  // namespace

int read_key()
{
    int key = kv::kb_getch();
    if (key == 0) return 256 + kv::kb_getch();
    return key;
}

void draw_items(int row, int col, const char* const* items, int count, int width)
{
    const std::string side(1, static_cast<char>(frame_chars[VERTICAL]));
    for (int i = 0; i < count; ++i) draw_at(row + i, col, side + padded(items[i], width) + side);
}

Window* open_box(const char* const* items, const char* title, const char* footer, int count, int row, int col,
                 int width)
{
    videoconfig config = video_config();
    if (config.mode == MONO_TEXT_MODE && !monochrome_switched) {
        text_color = 7;
        back_color = 0;
        select_text_color = 0;
        select_back_color = 7;
        monochrome_switched = true;
    }
    auto attribute = static_cast<uint8_t>(back_color * 16 + text_color);
    Window* box = open_window(static_cast<int16_t>(row - 1), static_cast<int16_t>(col - 1),
                              static_cast<int16_t>(row + count), static_cast<int16_t>(col + width), attribute);
    set_colours(text_color, back_color);

    // The title and footer go over the frame line right after its corner;
    // one longer than the box is cut so that the frame stays whole.
    auto frame_line = [&](Frame left, Frame right, const char* text) {
        std::string line(static_cast<size_t>(std::max(width, 0)), static_cast<char>(frame_chars[HORIZONTAL]));
        if (text != nullptr) {
            size_t n = std::min(std::strlen(text), line.size());
            line.replace(0, n, text, n);
        }
        return static_cast<char>(frame_chars[left]) + line + static_cast<char>(frame_chars[right]);
    };
    draw_at(row - 1, col - 1, frame_line(TOP_LEFT, TOP_RIGHT, title));
    draw_at(row + count, col - 1, frame_line(BOTTOM_LEFT, BOTTOM_RIGHT, footer));
    draw_items(row, col - 1, items, count, width);
    return box;
}

int view_lines(const char* const* lines, const char* title, const char* footer, int row, int col, int visible,
               int with_bar)
{
    if (view_open_hook != nullptr) view_open_hook();
    const int n = count_lines(lines);
    if (n == 0) {
        int none = show_empty_list(title, footer, row, col, false);
        if (view_close_hook != nullptr) view_close_hook();
        return none;
    }
    videoconfig config = video_config();
    SavedColours saved;
    const int w = longest_line(lines, n);
    visible = std::clamp(visible, 1, n);
    const bool bar = with_bar != 0;

    Window* box = open_box(lines, title, footer, visible, row, col, w);
    int top = 0, cursor = 0;
    for (;;) {
        // The hook may have changed the colours: marks and lines are drawn
        // in the box's own.
        set_colours(text_color, back_color);
        draw_at(row - 1, col + w - 1, std::string(1, top > 0 ? UP_MARK : static_cast<char>(frame_chars[HORIZONTAL])));
        draw_at(row + visible, col + w - 1,
                std::string(1, top + visible < n ? DOWN_MARK : static_cast<char>(frame_chars[HORIZONTAL])));
        const std::string current = padded(lines[top + cursor], w);
        if (bar) {
            set_colours(select_text_color, select_back_color);
            draw_at(row + cursor, col, current);
        }
        if (view_item_hook != nullptr) view_item_hook(current.c_str(), top + cursor);
        const int key = read_key();
        if (bar) {
            set_colours(text_color, back_color);
            draw_at(row + cursor, col, current);
        }

        const int old_top = top;
        switch (key) {
        case KEY_UP:
        case KEY_BACKSPACE:
        case KEY_SHIFT_TAB:
            if (bar && cursor >= 1) --cursor;
            else if (top > 0) --top;
            break;
        case KEY_DOWN:
        case KEY_TAB:
        case KEY_SPACE:
            if (bar && cursor + 1 < visible) ++cursor;
            else if (top + visible < n) ++top;
            break;
        case KEY_PGUP:
            if (top == 0) cursor = 0;
            else top = std::max(top - visible, 0);
            break;
        case KEY_PGDN:
            if (top + visible == n) cursor = visible - 1;
            else top = std::min(top + visible, n - visible);
            break;
        case KEY_HOME:
            top = 0;
            cursor = 0;
            break;
        case KEY_END:
            top = n - visible;
            cursor = visible - 1;
            break;
        case KEY_ENTER:
        case KEY_ESC:
            saved.restore();
            if (box != nullptr) close_window(box);
            _settextposition(config.numtextrows, 1);
            if (view_close_hook != nullptr) view_close_hook();
            return key == KEY_ENTER ? top + cursor : -1;
        default: break;
        }
        if (top != old_top) {
            set_colours(text_color, back_color);
            draw_items(row, col - 1, lines + top, visible, w);
        }
    }
}

int menu_select(const char* const* items, const char* title, const char* footer, int default_item)
{
    const int n = count_lines(items);
    if (n == 0) return show_empty_list(title, footer, 0, 0, true);
    videoconfig config = video_config();
    SavedColours saved;
    const int w = longest_line(items, n);
    const int col = (config.numtextcols - w) / 2;
    const int row = (config.numtextrows - n) / 2;
    Window* box = open_box(items, title, footer, n, row, col, w);

    const bool bar = default_item >= 0;
    // A default beyond the list would put the bar on no item: the last one
    // is the nearest.
    int current = bar ? std::min(default_item, n - 1) : 0;
    for (;;) {
        if (bar) {
            set_colours(select_text_color, select_back_color);
            draw_at(row + current, col, padded(items[current], w));
        }
        const int key = read_key();
        if (key == KEY_ESC || key == KEY_ENTER) {
            saved.restore();
            if (box != nullptr) close_window(box);
            _settextposition(config.numtextrows, 1);
            return key == KEY_ENTER ? current : -1;
        }
        int next = current;
        switch (key) {
        case KEY_DOWN:
        case KEY_TAB:
        case KEY_SPACE: next = current + 1 < n ? current + 1 : 0; break;
        case KEY_UP:
        case KEY_BACKSPACE:
        case KEY_SHIFT_TAB: next = current > 0 ? current - 1 : n - 1; break;
        default:
            if (menu_key_hook != nullptr) menu_key_hook(key);
            break;
        }
        if (bar) {
            set_colours(text_color, back_color);
            draw_at(row + current, col, padded(items[current], w));
            current = next;
        }
    }
}

int edit_line(char* buf, int width, int row, int col)
{
    width = std::max(width, 0);
    buf[width] = '\0';
    const size_t length = std::strlen(buf);
    std::memset(buf + length, ' ', static_cast<size_t>(width) - length);
    const std::string undo(buf, static_cast<size_t>(width));

    SavedColours saved;
    set_colours(select_text_color, select_back_color);
    draw_at(row, col, buf);

    int cursor = end_of_text(buf, width);
    bool redraw = false;
    int key = 0;
    for (;;) {
        if (redraw) draw_at(row, col, buf);
        redraw = false;
        _settextposition(static_cast<short>(row), static_cast<short>(col + cursor));
        key = read_key();
        switch (key) {
        case KEY_ENTER:
        case KEY_ESC:
        case KEY_TAB:
        case KEY_SHIFT_TAB:
        case KEY_UP:
        case KEY_DOWN:
        case KEY_F2:  // the description editor's "fill in from the system"
        case KEY_F10:
            saved.restore();
            draw_at(row, col, buf);
            buf[end_of_text(buf, width)] = '\0';
            return key;
        case KEY_LEFT:
            if (cursor > 0) --cursor;
            break;
        case KEY_RIGHT:
            if (cursor < width - 1) ++cursor;
            break;
        case KEY_HOME: cursor = 0; break;
        case KEY_END: cursor = end_of_text(buf, width); break;
        case KEY_BACKSPACE:
            if (cursor > 0) {
                std::memmove(buf + cursor - 1, buf + cursor, static_cast<size_t>(width - cursor));
                buf[width - 1] = ' ';
                --cursor;
                redraw = true;
            }
            break;
        case KEY_DEL:
            // Past the field there is no character under the cursor.
            if (cursor < width) {
                std::memmove(buf + cursor, buf + cursor + 1, static_cast<size_t>(width - cursor - 1));
                buf[width - 1] = ' ';
                redraw = true;
            }
            break;
        case KEY_INS: insert_mode = !insert_mode; break;
        case KEY_CTRL_BACKSPACE:
            std::memcpy(buf, undo.data(), undo.size());
            redraw = true;
            break;
        default:
            if (key < 256 && cursor < width) {
                if (insert_mode && cursor < width - 1) {
                    std::memmove(buf + cursor + 1, buf + cursor, static_cast<size_t>(width - cursor - 1));
                    redraw = true;
                }
                buf[cursor] = static_cast<char>(key);
                draw_at(row, col + cursor, std::string(1, static_cast<char>(key)));
                ++cursor;
            }
            break;
        }
    }
}

int message_box(const char* message)
{
    videoconfig config = video_config();
    const int rows = config.numtextrows, cols = config.numtextcols;
    auto attribute = static_cast<uint8_t>(message_back_color * 16 + message_text_color);
    Window* band = open_window(static_cast<int16_t>(rows - 4), 1, static_cast<int16_t>(rows - 1),
                               static_cast<int16_t>(cols), attribute);
    set_colours(message_text_color, message_back_color);
    const std::string text = message != nullptr ? message : "";
    draw_at(rows - 3, (cols - static_cast<int>(text.size())) / 2, text);
    draw_at(rows - 2, (cols - 13) / 2, "Press any key");
    const int key = read_key();
    if (band != nullptr) close_window(band);
    return key;
}

// Menus, viewers and line editing. Boxes are text windows (so they restore
// what they cover); everything inside is drawn through the graphics
// library's text output at absolute screen positions.
#include "textui/menus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "textui/menu_keys.h"
#include "textui/textwin.h"

short text_color = 14;
long back_color = 1;
short select_text_color = 0;
long select_back_color = 3;
short message_text_color = 15;
long message_back_color = 4;
// Indexed by the Frame enum below: four corners, then the horizontal line, then the vertical line.
unsigned char frame_chars[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
// Read by edit_line when it starts, and written only when Ins toggles the mode, so the choice
// carries over to the next field.
int insert_mode = 1;
// The hooks are called only when set. The open hook runs before the lines are counted, the item
// hook gets the padded current line and its index before each key, and the close hook runs after
// the box has closed.
void (*view_open_hook)() = nullptr;
void (*view_item_hook)(const char* text, int index) = nullptr;
void (*view_close_hook)() = nullptr;
// Receives each key that menu_step marks as unused.
void (*menu_key_hook)(int key) = nullptr;

namespace {

enum Frame { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, HORIZONTAL, VERTICAL };

// Drawn on the frame above or below the last text column while more lines lie beyond the box.
constexpr char UP_MARK = 0x18;
constexpr char DOWN_MARK = 0x19;

// Once switched, the monochrome colours stay, so a program may still
// change them afterwards.
bool monochrome_switched = false;

// Zero-filled first, so any fields the library leaves alone read as 0.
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

// The members take the library's colours when the object is built, so it must be made before any
// colours change.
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
    // The position is taken before the blank is written, because _outtext moves the cursor past
    // it.
    CursorPos at = get_cursor();
    _outtext(" ");
    // A graphics mode has numxpixels set and no text page to write into.
    if (config.numxpixels != 0) return;  // graphics mode: a blank it is
    uint8_t* page =
        kv::video_memory(config.mode == kv::MODE_TEXT_MONO ? kv::MONO_TEXT_SEGMENT : kv::COLOUR_TEXT_SEGMENT);
    // The cursor counts from 0, so a position at or past the row or column count lies off the
    // page.
    if (page == nullptr || at.row >= config.numtextrows || at.col >= config.numtextcols) return;
    uint8_t* cell = page + (static_cast<size_t>(at.row) * static_cast<size_t>(config.numtextcols) + at.col) * 2;
    // The glyph goes only into a cell that holds the blank just written; a cell the blank did not
    // reach keeps its content.
    if (cell[0] == ' ') {
        cell[0] = ch;
        kv::video_changed();
    }
}

// Splits the text at each line feed and carriage return. Runs between them go through _outtext,
// and each such byte becomes a glyph in place: "ab\ncd" gives "ab", the 0x0A glyph, then "cd". The
// pass at i == size flushes the last run.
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

// A null list counts as empty; otherwise the count stops at the first null entry.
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
    // One empty line, so open_box draws a single blank row.
    static const char* const blank[] = {"", nullptr};
    videoconfig config = video_config();
    SavedColours saved;
    int width = 1;
    if (title != nullptr) width = std::max(width, static_cast<int>(std::strlen(title)));
    if (footer != nullptr) width = std::max(width, static_cast<int>(std::strlen(footer)));
    if (centred) {
        // For example, on 80 columns a width of 10 gives column 35.
        col = (config.numtextcols - width) / 2;
        row = (config.numtextrows - 1) / 2;
    }
    Window* box = open_box(blank, title, footer, 1, row, col, width);
    // With count 0, only Enter and Esc end the step, so every other key is read and ignored.
    const ViewerState empty = viewer_start(0, 1, false);
    bool closed = false;
    while (!closed) closed = viewer_step(empty, read_key()).ends;
    saved.restore();
    if (box != nullptr) close_window(box);
    _settextposition(config.numtextrows, 1);
    return -1;
}

}  // namespace

int read_key()
{
    int key = kv::kb_getch();
    // An extended key arrives as 0 followed by a second code. It becomes KEY_EXTENDED plus that
    // code, which keeps it apart from characters (field_step tests key < KEY_EXTENDED).
    if (key == 0) return kv::KEY_EXTENDED + kv::kb_getch();
    return key;
}

void draw_items(int row, int col, const char* const* items, int count, int width)
{
    const std::string side(1, static_cast<char>(frame_chars[VERTICAL]));
    // Each line is padded to the full width, so a short line drawn over a longer one leaves none
    // of it behind.
    for (int i = 0; i < count; ++i) draw_at(row + i, col, side + padded(items[i], width) + side);
}

Window* open_box(const char* const* items, const char* title, const char* footer, int count, int row, int col,
                 int width)
{
    videoconfig config = video_config();
    // The switch happens once; after that a program may set its own colours, even in monochrome.
    if (config.mode == kv::MODE_TEXT_MONO && !monochrome_switched) {
        text_color = 7;
        back_color = 0;
        select_text_color = 0;
        select_back_color = 7;
        monochrome_switched = true;
    }
    // Background in the high nibble: the defaults give 1 * 16 + 14 = 0x1E.
    auto attribute = static_cast<uint8_t>(back_color * 16 + text_color);
    // The window reaches one row and one column past the items on each side to take in the frame:
    // count 3 at row 10 covers rows 9..13.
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
    // Drawn from col - 1 because draw_items puts a frame side before and after each line.
    draw_items(row, col - 1, items, count, width);
    return box;
}

int view_lines(const char* const* lines, const char* title, const char* footer, int row, int col, int visible,
               int with_bar)
{
    // The open hook runs even for an empty list, which still gets the matching close hook.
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
    ViewerState view = viewer_start(n, visible, with_bar != 0);
    // The clamped height is used from here on: asking for 20 rows with 5 lines gives 5.
    visible = view.visible;

    Window* box = open_box(lines, title, footer, visible, row, col, w);
    for (;;) {
        // The hook may have changed the colours: marks and lines are drawn
        // in the box's own.
        set_colours(text_color, back_color);
        const char horizontal = static_cast<char>(frame_chars[HORIZONTAL]);
        // Column col + w - 1 is the last text column, seen here on the top frame row.
        draw_at(row - 1, col + w - 1, std::string(1, view.more_above() ? UP_MARK : horizontal));
        draw_at(row + visible, col + w - 1, std::string(1, view.more_below() ? DOWN_MARK : horizontal));
        const std::string current = padded(lines[view.index()], w);
        if (view.bar) {
            set_colours(select_text_color, select_back_color);
            draw_at(row + view.cursor, col, current);
        }
        if (view_item_hook != nullptr) view_item_hook(current.c_str(), view.index());
        // The key is read only after the bar is drawn. The bar is then drawn back in normal
        // colours before any scroll redraws the rows.
        const ViewerStep step = viewer_step(view, read_key());
        if (view.bar) {
            set_colours(text_color, back_color);
            draw_at(row + view.cursor, col, current);
        }
        if (step.ends) {
            saved.restore();
            if (box != nullptr) close_window(box);
            _settextposition(config.numtextrows, 1);
            if (view_close_hook != nullptr) view_close_hook();
            return step.result;
        }
        // All rows are redrawn only when the first shown line changed; a move of the bar alone
        // redraws just its row.
        if (step.next.top != view.top) {
            set_colours(text_color, back_color);
            draw_items(row, col - 1, lines + step.next.top, visible, w);
        }
        view = step.next;
    }
}

int menu_select(const char* const* items, const char* title, const char* footer, int default_item)
{
    const int n = count_lines(items);
    if (n == 0) return show_empty_list(title, footer, 0, 0, true);
    videoconfig config = video_config();
    SavedColours saved;
    const int w = longest_line(items, n);
    // The menu is centred: 5 items of width 20 on an 80 x 25 screen start at row 10, column 30.
    const int col = (config.numtextcols - w) / 2;
    const int row = (config.numtextrows - n) / 2;
    Window* box = open_box(items, title, footer, n, row, col, w);

    MenuState menu = menu_start(n, default_item);
    for (;;) {
        if (menu.bar) {
            set_colours(select_text_color, select_back_color);
            draw_at(row + menu.current, col, padded(items[menu.current], w));
        }
        const int key = read_key();
        const MenuStep step = menu_step(menu, key);
        if (step.ends) {
            saved.restore();
            if (box != nullptr) close_window(box);
            _settextposition(config.numtextrows, 1);
            return step.result;
        }
        // The hook is called before the bar is taken off, and the colours are set again
        // afterwards.
        if (step.unused && menu_key_hook != nullptr) menu_key_hook(key);
        if (menu.bar) {
            set_colours(text_color, back_color);
            draw_at(row + menu.current, col, padded(items[menu.current], w));
        }
        menu = step.next;
    }
}

int edit_line(char* buf, int width, int row, int col)
{
    width = std::max(width, 0);
    // buf must hold width + 1 bytes, because the zero byte is written at buf[width] before
    // reading.
    buf[width] = '\0';
    FieldState field = field_start(buf, width, insert_mode != 0);
    // From here on buf holds the padded text and mirrors the field after every key.
    std::memcpy(buf, field.text.data(), field.text.size());

    SavedColours saved;
    set_colours(select_text_color, select_back_color);
    draw_at(row, col, field.text);

    bool redraw = false;
    for (;;) {
        if (redraw) draw_at(row, col, field.text);
        // The cursor may stand one place past the field, after the last column has been typed
        // into.
        _settextposition(static_cast<short>(row), static_cast<short>(col + field.cursor));
        const int key = read_key();
        const FieldStep step = field_step(field, key);
        std::memcpy(buf, step.next.text.data(), step.next.text.size());
        if (step.ends) {
            saved.restore();
            // The field is redrawn in the caller's colours before the trailing blanks are cut: "ab
            // " ends as "ab".
            draw_at(row, col, buf);
            buf[field_text_end(step.next.text)] = '\0';
            return key;
        }
        // Only Ins writes the setting, which outlives this call.
        if (step.next.insert != field.insert) insert_mode = step.next.insert ? 1 : 0;
        // Only the typed cell is drawn; shifted text waits for the redraw at the top of the next
        // pass.
        if (step.typed) draw_at(row, col + step.next.cursor - 1, std::string(1, step.next.text[step.next.cursor - 1]));
        redraw = step.redraw;
        field = step.next;
    }
}

int message_box(const char* message) { return message_box(message, nullptr); }

int message_box(const char* message, const char* detail)
{
    videoconfig config = video_config();
    const int rows = config.numtextrows, cols = config.numtextcols;
    const int extra = detail != nullptr ? 1 : 0;
    auto attribute = static_cast<uint8_t>(message_back_color * 16 + message_text_color);
    // A full-width band ending on the second-last row: on 25 rows it covers rows 21..24, or 20..24
    // with a detail line.
    Window* band = open_window(static_cast<int16_t>(rows - 4 - extra), 1, static_cast<int16_t>(rows - 1),
                               static_cast<int16_t>(cols), attribute);
    set_colours(message_text_color, message_back_color);
    const std::string text = message != nullptr ? message : "";
    draw_at(rows - 3 - extra, (cols - static_cast<int>(text.size())) / 2, text);
    if (detail != nullptr) draw_at(rows - 3, (cols - static_cast<int>(std::strlen(detail))) / 2, detail);
    // 13 is the length of "Press any key", which centres it.
    draw_at(rows - 2, (cols - 13) / 2, "Press any key");
    // Any key closes the band and is handed back to the caller.
    const int key = read_key();
    if (band != nullptr) close_window(band);
    return key;
}

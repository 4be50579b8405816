// Text windows by direct video copies: one block copy per covered row in
// each direction, never the BIOS; the graphics library is used only for the
// text position. The text window benchmark times exactly these copies.
#include "textui/textwin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"

uint16_t display_base = kv::COLOUR_TEXT_SEGMENT;

namespace {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr size_t ROW_STRIDE = 160;
constexpr uint8_t LIVE = 'X';
// Bytes of page 0 that a screen image may cover in each segment.
constexpr size_t MONO_PAGE_BYTES = 4096;
constexpr size_t COLOUR_PAGE_BYTES = 32768;

size_t cell_offset(int row, int col) { return static_cast<size_t>(row - 1) * ROW_STRIDE + static_cast<size_t>(col - 1) * 2; }

// Copies one row of cells through the C library's routine: the compiler's
// inline expansion of memcpy for these short rows (rep movs) took about
// twice as long.
void copy_row(void* to, const void* from, size_t bytes) { std::memmove(to, from, bytes); }

size_t row_bytes(const TextState& w) { return static_cast<size_t>(w.right - w.left) * 2 + 2; }

[[noreturn]] void internal_error(const Window* window)
{
    _clearscreen(_GCLEARSCREEN);
    std::printf("Internal error in close_window(%p).\n", static_cast<const void*>(window));
    std::printf("Press any key.\n");
    std::fflush(stdout);
    kv::kb_getch();
    std::exit(1);
}

}  // namespace

Window* open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute)
{
    videoconfig config{};
    _getvideoconfig(&config);
    auto attr = static_cast<uint8_t>(attribute);
    if (config.mode == kv::MODE_TEXT_MONO || config.mode == kv::MODE_HERCULES) {
        display_base = kv::MONO_TEXT_SEGMENT;
        attr = (attr & 0xF0) != 0 ? 0x70 : 0x07;
    }

    // Cut to the screen so that no copy reaches outside page 0; a rectangle
    // with nothing on the screen gets no window.
    int t = std::max<int>(top, 1), l = std::max<int>(left, 1);
    int b = std::min<int>(bottom, SCREEN_ROWS), r = std::min<int>(right, SCREEN_COLS);
    if (t > b || l > r) return nullptr;

    auto* w = new (std::nothrow) Window{};
    if (w == nullptr) return nullptr;
    w->top = static_cast<int16_t>(t);
    w->left = static_cast<int16_t>(l);
    w->bottom = static_cast<int16_t>(b);
    w->right = static_cast<int16_t>(r);
    const size_t width = row_bytes(*w);
    const size_t size = static_cast<size_t>(b - t + 1) * width;
    w->buffer = static_cast<uint8_t*>(std::malloc(size));
    auto* blank = static_cast<uint8_t*>(std::malloc(width));
    if (w->buffer == nullptr || blank == nullptr) {
        std::free(blank);
        std::free(w->buffer);
        delete w;
        return nullptr;
    }
    for (size_t i = 0; i < width; i += 2) {
        blank[i] = ' ';
        blank[i + 1] = attr;
    }

    rccoord pos = _gettextposition();
    w->buffer_size = static_cast<int16_t>(size);
    w->saved_row = pos.row;
    w->saved_col = pos.col;
    w->attribute = attr;
    w->check = LIVE;
    w->text_row = 1;
    w->text_col = 1;

    uint8_t* video = kv::video_memory(display_base);
    uint8_t* saved = w->buffer;
    for (int row = t; row <= b; ++row, saved += width) {
        copy_row(saved, video + cell_offset(row, l), width);
        copy_row(video + cell_offset(row, l), blank, width);
    }
    kv::video_changed();
    std::free(blank);
    return w;
}

int close_window(Window* window)
{
    if (window == nullptr || window->check != LIVE) internal_error(window);
    const size_t width = row_bytes(*window);
    uint8_t* video = kv::video_memory(display_base);
    const uint8_t* saved = window->buffer;
    for (int row = window->top; row <= window->bottom; ++row, saved += width)
        copy_row(video + cell_offset(row, window->left), saved, width);
    kv::video_changed();
    _settextposition(window->saved_row, window->saved_col);
    // A second close of the same record then finds no marker (as long as
    // the memory has not been reused).
    window->check = 0;
    std::free(window->buffer);
    delete window;
    return 0;
}

void save_text_state(Window* window)
{
    auto text = static_cast<unsigned>(_gettextcolor());
    auto background = static_cast<unsigned long>(_getbkcolor());
    window->attribute = static_cast<uint8_t>(((background & 0x0F) << 4) | (text & 0x0F));
    rccoord pos = _gettextposition();
    window->text_row = pos.row;
    window->text_col = pos.col;
}

void restore_text_state(Window* window)
{
    _settextwindow(window->top, window->left, window->bottom, window->right);
    _settextcolor(static_cast<short>(window->attribute & 0x0F));
    _setbkcolor(static_cast<long>((window->attribute & 0xF0) >> 4));
    _settextposition(window->text_row, window->text_col);
    _wrapon(_GWRAPOFF);
}

void load_screen(FILE* file)
{
    videoconfig config{};
    _getvideoconfig(&config);
    size_t n = static_cast<size_t>(config.numtextrows) * static_cast<size_t>(config.numtextcols) * 2;
    // Page 0 of the monochrome segment holds one 80 x 25 screen and no more.
    n = std::min(n, display_base == kv::MONO_TEXT_SEGMENT ? MONO_PAGE_BYTES : COLOUR_PAGE_BYTES);
    auto* image = static_cast<uint8_t*>(std::malloc(n));
    if (image == nullptr) return;
    size_t got = std::fread(image, 1, n, file);
    got -= got % 2;  // whole cells only
    uint8_t* video = kv::video_memory(display_base);
    if (video != nullptr && got > 0) {
        std::memcpy(video, image, got);
        kv::video_changed();
    }
    std::free(image);
}

CursorPos get_cursor()
{
    int row = 0, col = 0;
    kv::bios_get_cursor(&row, &col);
    return {static_cast<int16_t>(row), static_cast<int16_t>(col)};
}

CursorPos set_cursor(int16_t row, int16_t col)
{
    CursorPos old = get_cursor();
    kv::bios_set_cursor(row, col);
    return old;
}

/*
 * Turns the machine's screen into something a terminal can show, through libchafa: either block
 * symbols with a PC colour for each cell, or a sixel string. A Picture owns an RGBA buffer the
 * size of the framebuffer, plus a chafa canvas config and canvas. fit sizes the canvas to the
 * terminal's cells, draw expands the palette-indexed pixels into the buffer and hands them to the
 * canvas, and cell or print then read the result back. The calls must come in that order: until
 * the first fit there is no canvas, so draw does nothing and cell and print return blanks.
 * known_pixel_mode picks kitty, sixel or symbols from the terminal database.
 */
#include "display_chafa.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/machine/machine.h"
#include "platform/machine/screen_view.h"

extern char** environ;

namespace kv::disp {
namespace {

// The colours the terminal shows for the 16 ANSI colours, in PC order: what
// the symbols are drawn with.
constexpr uint8_t STANDARD[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// A failed detection (null info) counts as having no sequence at all, so callers fall back to
// symbols.
bool has_seq(ChafaTermInfo* info, ChafaTermSeq seq) { return info != nullptr && chafa_term_info_have_seq(info, seq); }

// Looks the terminal up from the given environment block; the caller owns the returned reference
// and must unref it.
ChafaTermInfo* detect(char** envp) { return chafa_term_db_detect(chafa_term_db_get_default(), envp); }

// Term info that can print sixels: the terminal's own when it has the
// sequences, else one of a terminal known to have them (the terminal said
// so when asked, or KVPIXELS chose them).
ChafaTermInfo* sixel_term_info()
{
    ChafaTermInfo* info = detect(environ);
    if (has_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return info;
    if (info != nullptr) chafa_term_info_unref(info);
    char sixel[] = "TERM=mlterm";
    char* env[] = {sixel, nullptr};
    return detect(env);
}

}  // namespace

PixelMode known_pixel_mode()
{
    ChafaTermInfo* info = detect(environ);
    // Kitty is preferred over sixels when the terminal has both; with neither, symbols are used.
    PixelMode mode = has_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1) ? PixelMode::kitty
                     : has_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)                  ? PixelMode::sixel
                                                                                   : PixelMode::symbols;
    if (info != nullptr) chafa_term_info_unref(info);
    return mode;
}

// Nearest by squared RGB distance; on a tie the lower index wins. Example: 0x5050F0 is 5, 5 and 15
// away from entry 9, distance 275, so it becomes 9.
uint8_t nearest_pc_colour(uint32_t rgb)
{
    int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    // The start is above any real distance, which is at most 3 x 255² = 195075, so entry 0 is
    // always a candidate.
    int best = 0, best_distance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        int dr = r - STANDARD[i][0], dg = g - STANDARD[i][1], db = b - STANDARD[i][2];
        int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

Picture::Picture(PixelMode mode) : mode_(mode)
{
    // One thread: the display must not take the core a benchmark runs on.
    chafa_set_n_threads(1);
    // Four bytes per framebuffer pixel; if the allocation fails this is null and draw returns
    // early.
    rgba_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(FB_WIDTH) * FB_HEIGHT, 4));
    // Only sixels need term info to print; the symbols mode leaves term_ null.
    if (mode == PixelMode::sixel) term_ = sixel_term_info();
}

Picture::~Picture()
{
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    if (config_ != nullptr) chafa_canvas_config_unref(config_);
    if (term_ != nullptr) chafa_term_info_unref(term_);
    std::free(rgba_);
}

void Picture::fit(int cols, int rows, int cell_w, int cell_h)
{
    // Clamped so that fit_picture never gets a zero cell size.
    cell_w = std::max(cell_w, 1);
    cell_h = std::max(cell_h, 1);
    const CellArea area = fit_picture(cols, rows, cell_w, cell_h);
    // Unchanged geometry keeps the existing canvas; otherwise each frame would rebuild the config
    // and canvas.
    if (area.cols == cols_ && area.rows == rows_ && cell_w == cell_w_ && cell_h == cell_h_ && canvas_ != nullptr)
        return;
    cols_ = area.cols;
    rows_ = area.rows;
    cell_w_ = cell_w;
    cell_h_ = cell_h;
    rebuild();
}

void Picture::rebuild()
{
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    if (config_ != nullptr) chafa_canvas_config_unref(config_);
    config_ = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config_, cols_, rows_);
    chafa_canvas_config_set_cell_geometry(config_, cell_w_, cell_h_);
    // The indexed 16-colour mode maps the EGA colours wrongly: work in true
    // colour and pick the nearest PC colour per cell ourselves.
    chafa_canvas_config_set_canvas_mode(config_, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
    chafa_canvas_config_set_color_extractor(config_, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    switch (mode_) {
    case PixelMode::symbols: {
        chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SYMBOLS);
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        // Only block and space symbols, minus wide ones, so that each symbol fills exactly one
        // cell.
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_UGLY));
        chafa_canvas_config_set_symbol_map(config_, symbols);
        chafa_symbol_map_unref(symbols);
        // A little less search for the best symbol halves the cost of a
        // frame; the screen has few colours and big shapes.
        chafa_canvas_config_set_work_factor(config_, 0.2f);
        break;
    }
    // Every mode other than symbols renders as sixels here.
    default: chafa_canvas_config_set_pixel_mode(config_, CHAFA_PIXEL_MODE_SIXELS); break;
    }
    canvas_ = chafa_canvas_new(config_);
}

void Picture::draw(const MachineState& m)
{
    const ConstPixelView screen = pixel_view(m);
    if (canvas_ == nullptr || rgba_ == nullptr || screen.empty()) return;
    const int w = screen.width, h = screen.height;
    uint8_t palette[16][4];
    for (int i = 0; i < 16; ++i) {
        palette[i][0] = screen.palette[i][0];
        palette[i][1] = screen.palette[i][1];
        palette[i][2] = screen.palette[i][2];
        palette[i][3] = 0xFF;
    }
    uint8_t* out = rgba_;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = screen.row(y);
        // The low four bits of each pixel index the palette, and alpha is always opaque; a pixel
        // of 0x1C takes palette entry 12.
        for (int x = 0; x < w; ++x, out += 4) std::memcpy(out, palette[row[x] & 0x0F], 4);
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_, w, h, w * 4);
}

PictureCell Picture::cell(int x, int y) const
{
    // Outside the symbols mode, or before fit, every cell reads as a blank on black.
    if (canvas_ == nullptr || mode_ != PixelMode::symbols) return {U' ', 0, 0};
    gunichar ch = chafa_canvas_get_char_at(canvas_, x, y);
    gint fg = 0, bg = 0;
    chafa_canvas_get_colors_at(canvas_, x, y, &fg, &bg);
    // A negative colour from chafa is taken as black (0).
    PictureCell cell{static_cast<char32_t>(ch), nearest_pc_colour(fg < 0 ? 0u : static_cast<uint32_t>(fg)),
                     nearest_pc_colour(bg < 0 ? 0u : static_cast<uint32_t>(bg))};
    return cell;
}

std::string Picture::print() const
{
    // Empty unless this is a sixel picture with both a canvas and term info.
    if (canvas_ == nullptr || term_ == nullptr || mode_ != PixelMode::sixel) return {};
    GString* text = chafa_canvas_print(canvas_, term_);
    std::string out(text->str, text->len);
    g_string_free(text, TRUE);
    return out;
}

}  // namespace kv::disp

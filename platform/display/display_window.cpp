// The window back end: an SDL2 window showing the text screen in the 8 x 16
// bitmap font or the framebuffer, scaled to the window at the 4:3 of the
// PC's monitor. All SDL calls are made from the display thread. Printable
// keys come from text input events, the others from key-down scan codes.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "display_internal.h"
#include "platform/machine/cp437.h"
#include "platform/machine/font.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "textcell.h"

namespace kv::disp {

// The descriptor of the window system's connection (X11), or -1 when it
// cannot be had; in display_window_x11.cpp, away from X11's macros.
int window_system_fd(SDL_Window* window);

namespace {

constexpr uint32_t STANDARD[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};
constexpr int CELL_W = 8, CELL_H = 16;
constexpr auto FRAME = std::chrono::milliseconds(16);  // at most about 60 frames a second

}  // namespace

void render_screen(const MachineState& m, bool cursor_on, std::vector<uint32_t>& pixels, int* width, int* height)
{
    const ModeInfo* info = mode_info(m.video_mode.load());
    if (info == nullptr) info = mode_info(MODE_TEXT80);
    if (info->graphics) {
        int w = std::clamp(m.gfx_width, 1, FB_WIDTH), h = std::clamp(m.gfx_height, 1, FB_HEIGHT);
        uint32_t palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = 0xFF000000u | static_cast<uint32_t>(m.palette[i][0]) << 16 |
                         static_cast<uint32_t>(m.palette[i][1]) << 8 | m.palette[i][2];
        pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = m.framebuffer + static_cast<size_t>(y) * FB_WIDTH;
            uint32_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) out[x] = palette[row[x] & 0x0F];
        }
        *width = w;
        *height = h;
        return;
    }
    int cols = info->text_cols, rows = info->text_rows;
    int w = cols * CELL_W, h = rows * CELL_H;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    bool mono = info->text_segment == MONO_TEXT_SEGMENT;
    const uint8_t* mem = mono ? m.text_mono : m.text_colour;
    int crow = m.cursor_row.load(), ccol = m.cursor_col.load();
    bool cursor = cursor_on && m.cursor_hidden.load() == 0 && crow < rows && ccol < cols;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const uint8_t* cell = mem + (row * cols + col) * 2;
            CellLook look = cell_look(cell[1], mono);
            const uint8_t* glyph = font_glyph(CELL_H, cell[0]);
            uint32_t fg = STANDARD[look.fg], bg = STANDARD[look.bg];
            bool here = cursor && row == crow && col == ccol;
            for (int y = 0; y < CELL_H; ++y) {
                uint8_t bits = glyph[y];
                if (look.underline && y == CELL_H - 2) bits = 0xFF;
                if (here && y >= CELL_H - 2) bits = 0xFF;
                uint32_t* out = pixels.data() + static_cast<size_t>(row * CELL_H + y) * static_cast<size_t>(w) +
                                static_cast<size_t>(col * CELL_W);
                for (int x = 0; x < CELL_W; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    *width = w;
    *height = h;
}

bool CursorBlink::update(Clock::time_point now, bool activity)
{
    if (activity) {
        // Steady while keys come and the screen changes, as editors do.
        on_ = true;
        until_ = now + FOR;
        next_ = now + PERIOD;
    } else if (now >= next_) {
        on_ = now < until_ ? !on_ : true;
        next_ = now + PERIOD;
    }
    return on_;
}

Clock::time_point CursorBlink::next_change() const { return on_ && next_ >= until_ ? Clock::time_point::max() : next_; }

namespace {

class Window : public Backend {
public:
    Window(Context& ctx, KeyInput& keys) : ctx_(ctx), m_(*ctx.m), keys_(keys) {}
    bool open();
    void close();

    int device_fd() const override { return device_fd_; }
    bool take_events() override;
    bool events_waiting() override;
    bool must_draw(Clock::time_point now) override;
    Clock::time_point wake_by() const override;
    Clock::duration scan_out(Clock::time_point now) override;

private:
    void on_key(const SDL_KeyboardEvent& key);
    void on_text(const char* utf8);
    void present();
    bool cursor_blinks() const;

    Context& ctx_;
    MachineState& m_;
    KeyInput& keys_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int device_fd_ = -1;
    int tex_w_ = 0, tex_h_ = 0;
    std::vector<uint32_t> pixels_;
    bool force_ = false;
    CursorBlink blink_;
    bool blink_on_ = true, shown_blink_ = true;
    uint32_t seen_change_ = 0, seen_head_ = 0;  // what counts as activity for the blink
};

bool Window::open()
{
    // Our handlers restore and end the program; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ctx_.error = SDL_GetError();
        return false;
    }
    window_ = SDL_CreateWindow("Veltrane System Benchmarks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                               SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr && window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (window_ == nullptr || renderer_ == nullptr) {
        ctx_.error = SDL_GetError();
        return false;
    }
    SDL_StartTextInput();
    device_fd_ = window_system_fd(window_);
    return true;
}

void Window::on_text(const char* utf8)
{
    // Text events carry UTF-8: the same decoder turns it into code page 437.
    KeyDecoder decoder;
    std::vector<int> codes;
    decoder.feed(reinterpret_cast<const uint8_t*>(utf8), std::strlen(utf8), codes);
    decoder.flush(codes);
    keys_.push(codes);
}

void Window::on_key(const SDL_KeyboardEvent& key)
{
    SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
    bool shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0;
    auto ext = [&](PcKey k) { keys_.push({pc_key_code(k, shift, ctrl, alt)}); };
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_UP: ext(PcKey::up); return;
    case SDL_SCANCODE_DOWN: ext(PcKey::down); return;
    case SDL_SCANCODE_LEFT: ext(PcKey::left); return;
    case SDL_SCANCODE_RIGHT: ext(PcKey::right); return;
    case SDL_SCANCODE_HOME: ext(PcKey::home); return;
    case SDL_SCANCODE_END: ext(PcKey::end); return;
    case SDL_SCANCODE_PAGEUP: ext(PcKey::page_up); return;
    case SDL_SCANCODE_PAGEDOWN: ext(PcKey::page_down); return;
    case SDL_SCANCODE_INSERT: ext(PcKey::insert); return;
    case SDL_SCANCODE_DELETE: ext(PcKey::del); return;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: keys_.push({KEY_ENTER}); return;
    case SDL_SCANCODE_ESCAPE: keys_.push({KEY_ESC}); return;
    case SDL_SCANCODE_TAB: keys_.push({shift ? KEY_SHIFT_TAB : KEY_TAB}); return;
    case SDL_SCANCODE_BACKSPACE: keys_.push({ctrl ? KEY_CTRL_BACKSPACE : KEY_BACKSPACE}); return;
    default: break;
    }
    if (key.keysym.scancode >= SDL_SCANCODE_F1 && key.keysym.scancode <= SDL_SCANCODE_F12) {
        ext(static_cast<PcKey>(static_cast<int>(PcKey::f1) + (key.keysym.scancode - SDL_SCANCODE_F1)));
        return;
    }
    // Ctrl+letter gives no text event: the PC's control codes 1..26.
    if (ctrl && !alt && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z)
        keys_.push({static_cast<int>(key.keysym.sym - SDLK_a + 1)});
}

void Window::present()
{
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    // The picture at 4:3, as large as fits, centred.
    int w = std::min(out_w, out_h * 4 / 3), h = w * 3 / 4;
    SDL_Rect dst{(out_w - w) / 2, (out_h - h) / 2, w, h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

bool Window::cursor_blinks() const
{
    const ModeInfo* info = mode_info(m_.video_mode.load());
    if (info == nullptr || info->graphics || m_.cursor_hidden.load() != 0) return false;
    return m_.cursor_row.load() < info->text_rows && m_.cursor_col.load() < info->text_cols;
}

bool Window::must_draw(Clock::time_point now)
{
    if (!cursor_blinks()) return force_;
    const uint32_t change = m_.change.load(), head = m_.kb_head.load();
    const bool activity = change != seen_change_ || head != seen_head_;
    seen_change_ = change;
    seen_head_ = head;
    blink_on_ = blink_.update(now, activity);
    return force_ || blink_on_ != shown_blink_;
}

Clock::time_point Window::wake_by() const
{
    // A window system whose connection cannot be watched is asked every frame.
    if (device_fd_ < 0) return Clock::now() + FRAME;
    return cursor_blinks() ? blink_.next_change() : Clock::time_point::max();
}

Clock::duration Window::scan_out(Clock::time_point)
{
    force_ = false;
    shown_blink_ = blink_on_;
    int w = 0, h = 0;
    render_screen(m_, blink_on_, pixels_, &w, &h);
    if (texture_ == nullptr || w != tex_w_ || h != tex_h_) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        // Palettised textures are not supported: ARGB, the palette looked up.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        tex_w_ = w;
        tex_h_ = h;
    }
    if (texture_ != nullptr) SDL_UpdateTexture(texture_, nullptr, pixels_.data(), w * 4);
    present();
    return FRAME;
}

bool Window::events_waiting()
{
    // Drawing may have read events from the connection into the queue,
    // where poll() does not see them.
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

bool Window::take_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends the program as a hang-up would.
            ctx_.exit_signal = SIGHUP;
            return false;
        case SDL_TEXTINPUT: on_text(event.text.text); break;
        case SDL_KEYDOWN: on_key(event.key); break;
        case SDL_WINDOWEVENT: force_ = true; break;
        default: break;
        }
    }
    return true;
}

void Window::close()
{
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

}  // namespace

bool run_window(Context& ctx)
{
    ctx.window_keys = true;
    KeyInput keys(ctx, false);  // the window's own, and those piped into standard input
    Window window(ctx, keys);
    if (!window.open()) {
        window.close();
        ctx.window_keys = false;
        ctx.ready.set_value(false);
        return false;
    }
    ctx.ready.set_value(true);
    ctx.shown = true;
    run_loop(ctx, window, keys);
    window.close();
    return true;
}

}  // namespace kv::disp

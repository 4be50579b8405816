// The window back end: an SDL2 window showing the text screen in the 8 x 16
// bitmap font or the framebuffer, scaled to the window at the 4:3 of the
// PC's monitor. All SDL calls are made from the display thread. Printable
// keys come from text input events, the others from key-down scan codes.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display_internal.h"
#include "platform/machine/child.h"
#include "platform/machine/cp437.h"
#include "platform/machine/font.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
#include "platform/machine/video.h"
#include "snapshot.h"
#include "textcell.h"
#include "window_icon.h"
#include "window_rules.h"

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
constexpr int PC_W = 640, PC_H = 480;                  // one PC screen at 4:3, scale 1
constexpr auto FRAME = std::chrono::milliseconds(16);  // at most about 60 frames a second

}  // namespace

void render_text(const uint8_t* cells, int cols, int rows, bool mono, int cursor_row, int cursor_col,
                 std::vector<uint32_t>& pixels, int* width, int* height)
{
    int w = cols * CELL_W, h = rows * CELL_H;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const uint8_t* cell = cells + (row * cols + col) * 2;
            CellLook look = cell_look(cell[1], mono);
            const uint8_t* glyph = font_glyph(CELL_H, cell[0]);
            uint32_t fg = STANDARD[look.fg], bg = STANDARD[look.bg];
            bool here = row == cursor_row && col == cursor_col;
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

void render_screen(const MachineState& m, bool cursor_on, std::vector<uint32_t>& pixels, int* width, int* height)
{
    const ModeInfo* info = mode_info(m.video_mode.load());
    if (info == nullptr) info = mode_info(MODE_TEXT80);
    if (const ConstPixelView screen = pixel_view(m, *info); !screen.empty()) {
        const int w = screen.width, h = screen.height;
        uint32_t palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = 0xFF000000u | static_cast<uint32_t>(screen.palette[i][0]) << 16 |
                         static_cast<uint32_t>(screen.palette[i][1]) << 8 | screen.palette[i][2];
        pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = screen.row(y);
            uint32_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) out[x] = palette[row[x] & 0x0F];
        }
        *width = w;
        *height = h;
        return;
    }
    const ConstTextView text = text_view(m, *info);
    int cols = text.cols, rows = text.rows;
    int crow = m.cursor_row.load(), ccol = m.cursor_col.load();
    bool cursor = cursor_on && m.cursor_hidden.load() == 0 && crow < rows && ccol < cols;
    render_text(text.cells, cols, rows, text.mono, cursor ? crow : -1, cursor ? ccol : -1, pixels, width, height);
}

void add_end_notice(std::vector<uint8_t>& cells, int cols, int rows, int cursor_row, int cursor_col)
{
    if (cols <= 0 || rows <= 0 || cells.size() < static_cast<size_t>(cols * rows * 2)) return;
    // Below the cursor's line and below everything the program left, so
    // that the notice covers nothing of it; at the bottom the screen
    // scrolls up a row, as DOS's next line would.
    int row = std::clamp(cursor_row, 0, rows - 1) + (cursor_col > 0 ? 1 : 0);
    for (int r = rows - 1; r >= row; --r) {
        const uint8_t* line = cells.data() + r * cols * 2;
        bool blank = true;
        for (int col = 0; col < cols && blank; ++col)
            blank = line[col * 2] == ' ' || line[col * 2] == 0 || line[col * 2] == 0xFF;
        if (!blank) {
            row = r + 1;
            break;
        }
    }
    if (row >= rows) {
        std::copy(cells.begin() + cols * 2, cells.begin() + cols * rows * 2, cells.begin());
        row = rows - 1;
    }
    uint8_t* line = cells.data() + row * cols * 2;
    const size_t length = sizeof END_NOTICE - 1;
    for (int col = 0; col < cols; ++col) {
        line[col * 2] = static_cast<size_t>(col) < length ? static_cast<uint8_t>(END_NOTICE[col]) : ' ';
        line[col * 2 + 1] = 0x70;  // reverse: the window speaks, not the program
    }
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

// What the window shows of the suite's own: the name of the program that
// runs (the controller's child while one runs), for the title.
std::string running_program()
{
    if (int pid = running_child(); pid > 0) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%d/comm", pid);
        if (FILE* f = std::fopen(path, "r")) {
            char name[32] = {};
            bool ok = std::fgets(name, sizeof name, f) != nullptr;
            std::fclose(f);
            if (ok) return std::string(name, strcspn(name, "\n"));
        }
    }
    return program_invocation_short_name;
}

void set_window_icon(SDL_Window* window)
{
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(WINDOW_ICON), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
                                           WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Keys typed into a window that stays open after its program ended: any
// key but a modifier or the window's own ends it.
bool ends_hold(const SDL_Keysym& key)
{
    if (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) return false;
    if (key.scancode == SDL_SCANCODE_CAPSLOCK || key.scancode == SDL_SCANCODE_NUMLOCKCLEAR) return false;
    const WindowAction action = window_key(key).action;
    return action == WindowAction::none || action == WindowAction::pc_key;
}

// Keys piped into standard input come from a script: nobody is there to
// end a window that stays open.
bool keys_from_script()
{
    struct stat st {};
    return fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode));
}

class Window : public Backend {
public:
    Window(Context& ctx, KeyInput& keys) : ctx_(ctx), m_(*ctx.m), keys_(keys) {}
    bool open();
    void hold();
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
    bool window_action(WindowAction action);
    void upload(int w, int h);
    void present();
    bool cursor_blinks() const;
    void update_title();
    void screenshot();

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
    bool smooth_ = false;
    CursorBlink blink_;
    bool blink_on_ = true, shown_blink_ = true;
    uint32_t seen_change_ = 0, seen_head_ = 0;  // what counts as activity for the blink
    std::string program_;                       // whose name the title shows
    std::string notice_;                        // said in the title for a while (the screenshot's file)
    Clock::time_point notice_until_ = Clock::time_point::max();
};

bool Window::open()
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    ctx_.error = no_window_reason(requested, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), nullptr);
    if (!ctx_.error.empty()) return false;
    // Our handlers restore and end the program; SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ctx_.error = SDL_GetError();
        return false;
    }
    // A driver that shows nothing would leave the user before a blank screen.
    ctx_.error = no_window_reason(requested, nullptr, nullptr, SDL_GetCurrentVideoDriver());
    if (!ctx_.error.empty()) return false;
    smooth_ = smooth_from_env(std::getenv("KVSCALE"));

    // The PC's monitor at the largest whole multiple of 640 x 480 that the
    // desktop has room for.
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (PC_W * (scale + 1) <= usable.w * 9 / 10 && PC_H * (scale + 1) <= usable.h * 9 / 10) ++scale;
    program_ = running_program();
    window_ = SDL_CreateWindow(window_title(program_).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               PC_W * scale, PC_H * scale, SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr && window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (window_ == nullptr || renderer_ == nullptr) {
        ctx_.error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, PC_W, PC_H);
    set_window_icon(window_);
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
    const WindowKey what = window_key(key.keysym);
    if (what.action == WindowAction::pc_key) keys_.push({what.code});
    else
        window_action(what.action);
}

// Does what one of the window's own keys asks for; false for any other.
bool Window::window_action(WindowAction action)
{
    switch (action) {
    case WindowAction::fullscreen: {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        force_ = true;
        return true;
    }
    case WindowAction::smooth:
        smooth_ = !smooth_;
        if (texture_ != nullptr)
            SDL_SetTextureScaleMode(texture_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        present();
        return true;
    case WindowAction::screenshot: screenshot(); return true;
    default: return false;
    }
}

void Window::update_title()
{
    std::string program = running_program();
    const bool notice_over = !notice_.empty() && Clock::now() >= notice_until_;
    if (program == program_ && !notice_over) return;
    if (notice_over) {
        notice_.clear();
        notice_until_ = Clock::time_point::max();
    }
    program_ = program;
    std::string title = window_title(program_);
    if (!notice_.empty()) title += " \u2014 " + notice_;
    SDL_SetWindowTitle(window_, title.c_str());
}

// What the window shows, at the PC's size.
void Window::screenshot()
{
    if (texture_ == nullptr) {  // nothing shown yet
        int w = 0, h = 0;
        render_screen(m_, blink_on_, pixels_, &w, &h);
        upload(w, h);
    }
    std::string path, error;
    if (save_screenshot(pixels_, tex_w_, tex_h_, &path, &error)) notice_ = "saved " + path;
    else
        notice_ = "screenshot not saved: " + error;
    notice_until_ = Clock::now() + std::chrono::seconds(5);
    std::string title = window_title(program_) + " \u2014 " + notice_;
    SDL_SetWindowTitle(window_, title.c_str());
}

void Window::present()
{
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const PictureRect at = fit_picture(out_w, out_h, tex_w_, tex_h_, smooth_);
    SDL_Rect dst{at.x, at.y, at.w, at.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void Window::upload(int w, int h)
{
    if (texture_ == nullptr || w != tex_w_ || h != tex_h_) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        // Palettised textures are not supported: ARGB, the palette looked up.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (texture_ != nullptr)
            SDL_SetTextureScaleMode(texture_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        tex_w_ = w;
        tex_h_ = h;
    }
    if (texture_ != nullptr) SDL_UpdateTexture(texture_, nullptr, pixels_.data(), w * 4);
    present();
}

bool Window::cursor_blinks() const
{
    const ModeInfo* info = mode_info(m_.video_mode.load());
    if (info == nullptr || info->graphics || m_.cursor_hidden.load() != 0) return false;
    return m_.cursor_row.load() < info->text_rows && m_.cursor_col.load() < info->text_cols;
}

bool Window::must_draw(Clock::time_point now)
{
    // The title follows the program that runs and drops its notice in time.
    update_title();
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
    const Clock::time_point blink = cursor_blinks() ? blink_.next_change() : Clock::time_point::max();
    return std::min(blink, notice_until_);
}

Clock::duration Window::scan_out(Clock::time_point)
{
    force_ = false;
    shown_blink_ = blink_on_;
    int w = 0, h = 0;
    render_screen(m_, blink_on_, pixels_, &w, &h);
    upload(w, h);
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
            // The user switched the PC off: the display ends the session.
            ctx_.closed = true;
            return false;
        case SDL_TEXTINPUT: on_text(event.text.text); break;
        case SDL_KEYDOWN: on_key(event.key); break;
        case SDL_WINDOWEVENT: force_ = true; break;
        default: break;
        }
    }
    return true;
}

// The program has ended on a screen worth reading (its table of times): the
// window shows it, with a notice, until a key or the close.
void Window::hold()
{
    const ModeInfo* info = mode_info(m_.video_mode.load());
    if (info == nullptr || info->graphics || keys_from_script() || leftover_text(m_).empty()) return;
    const ConstTextView text = text_view(m_, *info);
    std::vector<uint8_t> cells(text.cells, text.cell(text.rows, 0));
    add_end_notice(cells, text.cols, text.rows, m_.cursor_row.load(), m_.cursor_col.load());
    int w = 0, h = 0;
    render_text(cells.data(), text.cols, text.rows, text.mono, -1, -1, pixels_, &w, &h);
    upload(w, h);
    for (;;) {
        pollfd fds[1] = {{ctx_.wake_fd, POLLIN, 0}};
        if (poll(fds, 1, 0) > 0 && fds[0].revents != 0) {
            int wake = read_wake(ctx_.wake_fd);
            if (wake != 0 && wake != SIGWINCH && wake != WAKE_STOP) {
                ctx_.exit_signal = wake;
                return;
            }
        }
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(FRAME.count()))) continue;
        do {
            switch (event.type) {
            case SDL_QUIT: return;
            case SDL_TEXTINPUT: return;
            case SDL_KEYDOWN:
                if (ends_hold(event.key.keysym)) return;
                window_action(window_key(event.key.keysym).action);
                break;
            case SDL_WINDOWEVENT: present(); break;
            default: break;
            }
        } while (SDL_PollEvent(&event));
        update_title();
    }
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
    // The program ended by itself: its last screen may stay for the user.
    if (!ctx.closed && ctx.exit_signal == 0) window.hold();
    window.close();
    return true;
}

}  // namespace kv::disp

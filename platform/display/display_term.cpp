// The terminal back end: ncursesw on the alternate screen shows the text
// cells, libchafa the graphics modes. Every curses call is made from the
// display thread; keys are read from the terminal by the same thread and
// decoded by our own decoder, so that any TERM works.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "display_chafa.h"
#include "display_internal.h"
#include "gfx_text.h"
#include "pixelframe.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
#include "termquery.h"
#include "textcell.h"

#if defined(__SANITIZE_ADDRESS__)
// Curses keeps the screen it began for a terminal type it then did not find
// and offers no way to free it; the leak checker of the sanitizer build is
// told so, or a test of that very case would fail on the report.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace kv::disp {
namespace {

constexpr auto TEXT_FRAME = std::chrono::microseconds(16667);  // at most 60 a second
constexpr auto SYMBOL_FRAME = std::chrono::milliseconds(50);   // chafa is dearer
constexpr auto PIXEL_FRAME = std::chrono::milliseconds(100);   // and sixels are large
constexpr int SCREEN_COLS = 80, SCREEN_ROWS = 25;
// How long the terminal may take to say what it can show. Terminals on
// the same machine answer within a few milliseconds; one that never
// answers costs this once, at the start.
constexpr int QUERY_TIMEOUT_MS = 150;

std::atomic<uint64_t> frames_drawn{0};

class Terminal : public Backend {
public:
    explicit Terminal(Context& ctx) : ctx_(ctx), m_(*ctx.m) {}
    bool open();
    void close();
    // What was typed while the terminal was asked what it can show.
    const std::string& typed_at_start() const { return typed_; }

    bool must_draw(Clock::time_point) override { return force_; }
    bool screen_covered() const override;
    Clock::duration scan_out(Clock::time_point now) override;
    void resize() override;

private:
    void set_modes();
    void init_colours();
    void put_cell(int y, int x, char32_t glyph, CellLook look);
    void draw_text(const ModeInfo& info);
    void draw_notice();
    void draw_graphics();
    void draw_graphics_text(const PictureArea& area);
    void draw_pixels(int avail_rows, int cell_w, int cell_h);
    PixelMode choose_pixel_mode_here();
    void leave_graphics();
    void cell_size(int* w, int* h) const;
    void show_cursor(bool visible, int y, int x);

    Context& ctx_;
    MachineState& m_;
    SCREEN* screen_ = nullptr;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    int colours_ = 0;  // 16, 8, or 0 (attributes only)

    // What is on the terminal now, to draw only the difference.
    std::vector<uint16_t> shadow_ = std::vector<uint16_t>(SCREEN_COLS * SCREEN_ROWS);
    bool shadow_valid_ = false;
    bool force_ = true;
    bool notice_ = false;
    bool graphics_ = false;
    bool kitty_shown_ = false;
    int cursor_state_ = -1;  // curs_set value last given
    PixelMode pixel_mode_ = PixelMode::symbols;
    std::unique_ptr<Picture> picture_;
    // The picture on the terminal in a pixel mode, to send only a changed
    // one (a frame is tens of kilobytes).
    IndexedImage sent_image_;
    CellArea sent_area_;
    bool sent_valid_ = false;
    std::string typed_;
};

// A crash cannot run the orderly way out (curses is not safe in a signal
// handler), but it must not leave the user in a silent, raw terminal: the
// terminal's settings from before the start are put back with
// async-signal-safe calls and the alternate screen is left, then the
// signal takes its normal course. Handlers of others (the sanitizers) are
// left alone.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
termios crash_termios{};
int crash_fd = -1;

void on_crash(int sig)
{
    static const char leave[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
    if (crash_fd >= 0) {
        tcsetattr(crash_fd, TCSANOW, &crash_termios);
        ssize_t ignored = write(crash_fd, leave, sizeof leave - 1);
        (void)ignored;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void guard_against_crashes(int fd)
{
    if (tcgetattr(fd, &crash_termios) != 0) return;
    crash_fd = fd;
    for (int sig : CRASH_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction sa {};
        sa.sa_handler = on_crash;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

bool Terminal::open()
{
    guard_against_crashes(ctx_.out_fd);
    int out_copy = fcntl(ctx_.out_fd, F_DUPFD_CLOEXEC, 3);
    out_ = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
    // Curses never reads its input (we read the terminal ourselves), but
    // it wants a stream.
    in_ = fopen("/dev/null", "re");
    if (out_ == nullptr || in_ == nullptr) {
        ctx_.error = "cannot open the terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    const std::string term_name = term != nullptr && *term != '\0' ? std::string("TERM=") + term : "TERM";
    screen_ = newterm(nullptr, out_, in_);
    if (screen_ == nullptr) {
        ctx_.error = term_name + (term != nullptr && *term != '\0' ? " is not known" : " is not set");
        ctx_.cannot_show = true;
        return false;
    }
    set_term(screen_);
    // A terminal that cannot put the cursor anywhere (dumb, a printing
    // one) would only ever show a blank or garbled screen.
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1) || *cup == '\0') {
        ctx_.error = term_name + " has no cursor addressing";
        ctx_.cannot_show = true;
        return false;
    }
    set_modes();
    init_colours();
    resize();
    pixel_mode_ = choose_pixel_mode_here();
    return true;
}

// The user's choice, else what the terminal answers (read here, before the
// screen starts, so that no answer reaches the keyboard), else what the
// terminal database knows.
PixelMode Terminal::choose_pixel_mode_here()
{
    const TermEnv env = term_env(known_pixel_mode());
    PixelMode forced{};
    if (pixel_mode_from_name(env.forced, &forced)) return forced;
    const char* term = std::getenv("TERM");
    const int fd = ctx_.in_is_tty ? ctx_.in_fd : ctx_.out_fd;
    TermReplies replies;
    if (worth_asking(term != nullptr ? term : "") && fd >= 0 && isatty(fd)) {
        std::fflush(out_);
        replies = parse_replies(ask_terminal(fd, ctx_.out_fd, QUERY_TIMEOUT_MS));
        // Keys typed meanwhile are the user's.
        if (ctx_.in_is_tty) typed_ = std::move(replies.rest);
    }
    return choose_pixel_mode(replies, env);
}

void Terminal::set_modes()
{
    set_escdelay(25);
    typeahead(-1);  // never hold back an update for typed keys
    cbreak();       // not raw: Ctrl+C still raises the interrupt
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    idlok(stdscr, TRUE);  // a scrolling screen is sent as a scroll
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Ctrl+S, Ctrl+Q, Ctrl+V, Ctrl+O and Ctrl+Z are keys of the PC, not
    // terminal controls; curses keeps this as the program mode and gives the
    // user's settings back at the end.
    termios t{};
    if (tcgetattr(ctx_.out_fd, &t) == 0) {
        t.c_iflag &= ~static_cast<tcflag_t>(IXON);
        t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(ctx_.out_fd, TCSANOW, &t);
        def_prog_mode();
    }
}

void Terminal::init_colours()
{
    colours_ = 0;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
        colours_ = 16;
        for (int bg = 0; bg < 16; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                if (bg * 16 + fg + 1 < COLOR_PAIRS)
                    init_pair(static_cast<short>(bg * 16 + fg + 1), static_cast<short>(pc_to_ansi(fg)),
                              static_cast<short>(pc_to_ansi(bg)));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colours_ = 8;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (bg * 8 + fg + 1 < COLOR_PAIRS)
                    init_pair(static_cast<short>(bg * 8 + fg + 1), static_cast<short>(pc_to_ansi(fg)),
                              static_cast<short>(pc_to_ansi(bg)));
    }
}

void Terminal::put_cell(int y, int x, char32_t glyph, CellLook look)
{
    attr_t attrs = look.underline ? A_UNDERLINE : A_NORMAL;
    int fg = look.fg, bg = look.bg, pair = 0;
    if (colours_ == 16) {
        // Text in its own background colour is invisible: a blank in that
        // colour needs no pair of its own (16 x 15 pairs fit in 256).
        if (fg == bg) {
            glyph = U' ';
            fg = bg == 0 ? 7 : 0;
        }
        pair = bg * 16 + fg + 1;
    } else if (colours_ == 8) {
        // Eight colours: bright text is bold, a bright background dark.
        if (fg & 8) attrs |= A_BOLD;
        fg &= 7;
        bg &= 7;
        if (fg == bg && !(attrs & A_BOLD)) {
            glyph = U' ';
            fg = bg == 0 ? 7 : 0;
        }
        pair = bg * 8 + fg + 1;
        if (pair >= COLOR_PAIRS) pair = bg * 8 + 1;  // bright white on grey: black on grey, bold
    } else {
        if (fg == bg) glyph = U' ';
        if (bg == 7 || bg >= 8) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
    }
    wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
    mvwadd_wch(stdscr, y, x, &cc);  // the bottom-right cell answers ERR but draws
}

void Terminal::resize()
{
    winsize ws{};
    if (ioctl(ctx_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    shadow_valid_ = false;
    sent_valid_ = false;
    force_ = true;
}

void Terminal::cell_size(int* w, int* h) const
{
    winsize ws{};
    *w = 0;
    *h = 0;
    if (ioctl(ctx_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        *w = ws.ws_xpixel / ws.ws_col;
        *h = ws.ws_ypixel / ws.ws_row;
    }
    if (*w <= 0 || *h <= 0) {
        *w = 10;  // the terminal does not say: a common cell
        *h = 20;
    }
}

void Terminal::show_cursor(bool visible, int y, int x)
{
    int state = visible ? 1 : 0;
    if (state != cursor_state_) {
        curs_set(state);
        cursor_state_ = state;
    }
    if (visible) wmove(stdscr, y, x);
}

void Terminal::draw_notice()
{
    if (!notice_) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    notice_ = true;
    shadow_valid_ = false;
    std::string text = "The Veltrane System Benchmarks need a terminal of at least 80 x 25 characters; this one has " +
                       std::to_string(COLS) + " x " + std::to_string(LINES) + ". Please make it larger.";
    // Word-wrapped, centred.
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    werase(stdscr);
    int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        int left = std::max(0, (COLS - static_cast<int>(lines[i].size())) / 2);
        mvwaddnstr(stdscr, top + static_cast<int>(i), left, lines[i].c_str(), COLS - left);
    }
    show_cursor(false, 0, 0);
    wnoutrefresh(stdscr);
    doupdate();
}

// The notice is up, or will be at the next frame: a text screen does not
// fit. A picture is fitted to any size and stays visible.
bool Terminal::screen_covered() const { return notice_ || (!graphics_ && (COLS < SCREEN_COLS || LINES < SCREEN_ROWS)); }

void Terminal::draw_text(const ModeInfo& info)
{
    const ConstTextView text = text_view(m_, info);
    int cols = text.cols, rows = std::min(text.rows, SCREEN_ROWS);
    int scale = cols <= 40 ? 2 : 1;  // 40-column modes are shown twice as wide
    if (COLS < SCREEN_COLS || LINES < SCREEN_ROWS) {
        draw_notice();
        return;
    }
    if (notice_) {
        notice_ = false;
        werase(stdscr);
        clearok(curscr, TRUE);
        shadow_valid_ = false;
    }
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols && col < SCREEN_COLS; ++col) {
            const uint8_t* cell = text.cell(row, col);
            auto key = static_cast<uint16_t>(cell[0] | (cell[1] << 8));
            uint16_t& seen = shadow_[static_cast<size_t>(row * SCREEN_COLS + col)];
            if (shadow_valid_ && seen == key) continue;
            seen = key;
            CellLook look = cell_look(cell[1], text.mono);
            put_cell(row, col * scale, cp437_to_unicode(cell[0]), look);
            if (scale == 2) put_cell(row, col * 2 + 1, U' ', look);
        }
    }
    shadow_valid_ = true;
    int crow = m_.cursor_row.load(), ccol = m_.cursor_col.load();
    bool visible = m_.cursor_hidden.load() == 0 && crow < rows && ccol < cols;
    show_cursor(visible, crow, ccol * scale);
    wnoutrefresh(stdscr);
    doupdate();
}

void Terminal::leave_graphics()
{
    if (kitty_shown_) write_all(ctx_.out_fd, KITTY_DELETE_ALL);  // kitty pictures stay until deleted
    kitty_shown_ = false;
    graphics_ = false;
    sent_valid_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    shadow_valid_ = false;
}

void Terminal::draw_graphics()
{
    if (!graphics_) {
        graphics_ = true;
        notice_ = false;
        shadow_valid_ = false;
        sent_valid_ = false;
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    int cw = 0, ch = 0;
    cell_size(&cw, &ch);  // for symbols only the cell's shape matters
    // Pictures keep off the last row so that the terminal never scrolls.
    int avail_rows = pixel_mode_ == PixelMode::symbols ? LINES : std::max(1, LINES - 1);
    show_cursor(false, 0, 0);
    if (pixel_mode_ != PixelMode::symbols) {
        draw_pixels(avail_rows, cw, ch);
        return;
    }
    if (!picture_ || picture_->mode() != pixel_mode_) picture_ = std::make_unique<Picture>(pixel_mode_);
    picture_->fit(COLS, avail_rows, cw, ch);
    picture_->draw(m_);
    int left = std::max(0, (COLS - picture_->cols()) / 2);
    int top = std::max(0, (avail_rows - picture_->rows()) / 2);
    // The whole screen afresh (curses sends only what differs): the margins
    // beside the picture hold no text of an earlier frame or an earlier
    // size.
    werase(stdscr);
    for (int y = 0; y < picture_->rows(); ++y)
        for (int x = 0; x < picture_->cols(); ++x) {
            PictureCell cell = picture_->cell(x, y);
            put_cell(top + y, left + x, cell.ch, CellLook{cell.fg, cell.bg, false});
        }
    draw_graphics_text(PictureArea{left, top, picture_->cols(), picture_->rows(), COLS});
    wnoutrefresh(stdscr);
    doupdate();
}

// Sixel, kitty or iTerm2: the picture goes to the terminal as it is, over
// the cells curses keeps blank, and only when it changed.
void Terminal::draw_pixels(int avail_rows, int cell_w, int cell_h)
{
    wnoutrefresh(stdscr);
    doupdate();  // a cleared screen is cleared first
    const CellArea area = fit_picture(COLS, avail_rows, cell_w, cell_h);
    IndexedImage image = screen_image(m_);
    if (sent_valid_ && area == sent_area_ && image == sent_image_) return;
    const int left = std::max(0, (COLS - area.cols) / 2), top = std::max(0, (avail_rows - area.rows) / 2);
    // The cursor is put back where curses left it.
    std::string out = "\0337\033[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
    switch (pixel_mode_) {
    case PixelMode::sixel:
        if (!picture_ || picture_->mode() != pixel_mode_) picture_ = std::make_unique<Picture>(pixel_mode_);
        picture_->fit(COLS, avail_rows, cell_w, cell_h);
        picture_->draw(m_);
        out += picture_->print();
        break;
    case PixelMode::kitty:
        if (!sent_valid_) out += KITTY_DELETE_ALL;  // one left from before a clear
        out += kitty_frame(image, area.cols, area.rows);
        kitty_shown_ = true;
        break;
    case PixelMode::iterm2: out += iterm2_frame(image, area.cols, area.rows); break;
    case PixelMode::symbols: break;
    }
    out += "\0338";
    write_all(ctx_.out_fd, out);
    sent_image_ = std::move(image);
    sent_area_ = area;
    sent_valid_ = true;
}

// The words of a graphics screen as characters over the block symbols,
// which are far too coarse to show a glyph.
void Terminal::draw_graphics_text(const PictureArea& area)
{
    for (const OverlayCell& cell : graphics_text_overlay(m_, area))
        if (cell.y >= 0 && cell.y < LINES && cell.x >= 0 && cell.x < COLS)
            put_cell(cell.y, cell.x, cell.ch, CellLook{cell.fg, cell.bg, false});
}

Clock::duration Terminal::scan_out(Clock::time_point)
{
    force_ = false;
    frames_drawn.fetch_add(1, std::memory_order_relaxed);
    const ModeInfo* info = mode_info(m_.video_mode.load());
    if (info == nullptr) info = mode_info(MODE_TEXT80);
    if (info->graphics) {
        draw_graphics();
        if (pixel_mode_ == PixelMode::symbols) return SYMBOL_FRAME;
        return PIXEL_FRAME;
    }
    if (graphics_) leave_graphics();
    draw_text(*info);
    return std::chrono::duration_cast<Clock::duration>(TEXT_FRAME);
}

void Terminal::close()
{
    if (kitty_shown_) {
        write_all(ctx_.out_fd, KITTY_DELETE_ALL);
        kitty_shown_ = false;
    }
    if (screen_ != nullptr) {
        curs_set(1);
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (out_ != nullptr) fclose(out_);
    if (in_ != nullptr) fclose(in_);
    out_ = in_ = nullptr;
}

}  // namespace

uint64_t terminal_frames() { return frames_drawn.load(std::memory_order_relaxed); }

bool run_terminal(Context& ctx)
{
    Terminal terminal(ctx);
    if (!terminal.open()) {
        terminal.close();
        ctx.ready.set_value(false);
        return false;
    }
    ctx.ready.set_value(true);
    ctx.shown = true;
    KeyInput keys(ctx, false);
    keys.set_screen_covered(terminal.screen_covered());
    keys.take(terminal.typed_at_start());
    run_loop(ctx, terminal, keys);
    terminal.close();
    return true;
}

}  // namespace kv::disp

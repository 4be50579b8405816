// The display's common part: choosing the back end, the display thread, the
// way out (at exit and on the ending signals), the keyboard buffer's
// producer side, and the headless back end. The thread's loop is in
// display_loop.cpp.
#include "platform/display/display.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "display_internal.h"
#include "platform/machine/child.h"
#include "platform/machine/cp437.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
#include "snapshot.h"

namespace kv {
namespace disp {
namespace {

enum class Kind { none, terminal, window };

const char* kind_name(Kind k) { return k == Kind::terminal ? "terminal" : k == Kind::window ? "window" : "none"; }

// Signals that end a program: the display restores the terminal first.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int wake_write_fd = -1;
std::atomic<bool> stop_flag{false};

void on_signal(int sig)
{
    int saved = errno;
    if (sig != SIGWINCH) stop_flag.store(true);
    uint8_t byte = static_cast<uint8_t>(sig);
    ssize_t ignored = write(wake_write_fd, &byte, 1);
    (void)ignored;
    errno = saved;
}

struct Display {
    Context ctx;
    Kind kind = Kind::none;
    std::thread thread;
    pid_t pid = 0;
    std::atomic<bool> stopped{false};
    struct sigaction old_actions[5];
    bool installed[5] = {};
};

// Never destroyed: the display thread may outlive static destructors.
Display* display = nullptr;


// The window was closed while the program ran: the session ends as the
// controller's "Return to DOS" would, with nothing said. A program that
// waits for a key or for its child ends with exit code 0; one in the middle
// of its work as a hang-up would end it, without the shell's "Hangup"; the
// child is hung up.
[[noreturn]] void end_after_close(Context& ctx)
{
    bool idle = false;
    // The program may be between two keys (drawing its menu): a moment to
    // settle.
    for (int i = 0; i < 25 && !(idle = kb_waiting() || running_child() > 0); ++i) usleep(10 * 1000);
    snapshot_take(*ctx.m);
    kb_power_off(*ctx.m);
    if (idle) std::fflush(stdout);
    // Last: the program must not go on once its child is gone.
    if (const int child = running_child(); child > 0) kill(child, SIGHUP);
    _exit(idle ? 0 : 128 + SIGHUP);
}

void thread_main(Display* d)
{
    Context& ctx = d->ctx;
    bool opened = false;
    switch (d->kind) {
    case Kind::terminal: opened = run_terminal(ctx); break;
    case Kind::window: opened = run_window(ctx); break;
    case Kind::none: opened = run_headless(ctx); break;
    }
    // The device is restored, or it never opened and the start falls back.
    if (!opened) return;
    if (ctx.closed) end_after_close(ctx);
    snapshot_take(*ctx.m);
    if (ctx.shown && ctx.out_fd >= 0 && isatty(ctx.out_fd)) {
        std::string text = leftover_text(*ctx.m);
        write_all(ctx.out_fd, text);
    }
    if (ctx.exit_signal != 0) {
        // Anything of the session still waiting for a key must not hang.
        kb_close(*ctx.m);
        signal(ctx.exit_signal, SIG_DFL);
        raise(ctx.exit_signal);
    }
}

void install_signals(Display& d, bool with_resize)
{
    int n = 0;
    for (int sig : ENDING_SIGNALS) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (old.sa_handler != SIG_IGN) {
            struct sigaction sa {};
            sa.sa_handler = on_signal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            sigaction(sig, &sa, &d.old_actions[n]);
            d.installed[n] = true;
        }
        ++n;
    }
    if (with_resize) {
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &sa, &d.old_actions[4]);
        d.installed[4] = true;
    }
}

void restore_signals(Display& d)
{
    int n = 0;
    for (int sig : ENDING_SIGNALS) {
        if (d.installed[n]) sigaction(sig, &d.old_actions[n], nullptr);
        d.installed[n++] = false;
    }
    if (d.installed[4]) sigaction(SIGWINCH, &d.old_actions[4], nullptr);
    d.installed[4] = false;
}

Kind kind_from_env()
{
    const char* name = std::getenv("KVDISPLAY");
    if (name != nullptr && *name != '\0') {
        if (std::strcmp(name, "terminal") == 0) return Kind::terminal;
        if (std::strcmp(name, "window") == 0) return Kind::window;
        if (std::strcmp(name, "none") == 0) return Kind::none;
        std::fprintf(stderr, "KVDISPLAY=%s is not known (terminal, window or none); using the default.\n", name);
    }
    return isatty(1) ? Kind::terminal : Kind::none;
}

int dup_cloexec(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// ncursesw draws code page 437's glyphs only in a UTF-8 locale.
void use_utf8_locale()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void close_fd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

// Sets up the descriptors of a back end; false when it cannot run here.
bool prepare(Display& d, Kind kind)
{
    Context& c = d.ctx;
    close_fd(c.in_fd);
    close_fd(c.out_fd);
    c.in_is_tty = false;
    bool in_open = fcntl(0, F_GETFD) >= 0;
    if (kind == Kind::terminal) {
        if (isatty(1)) {
            c.out_fd = dup_cloexec(1);
        } else {
            c.out_fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
            if (c.out_fd < 0) return false;
        }
        use_utf8_locale();
    } else if (kind == Kind::window && isatty(1)) {
        c.out_fd = dup_cloexec(1);  // for what the program leaves on its screen
    }
    if (kind == Kind::none) {
        // Headless: keys only from a pipe or file; a terminal cannot type
        // into a program that shows nothing.
        if (in_open && !isatty(0)) c.in_fd = dup_cloexec(0);
    } else if (kind == Kind::terminal && in_open) {
        c.in_fd = dup_cloexec(0);
        c.in_is_tty = isatty(0);
    } else if (kind == Kind::terminal && c.out_fd >= 0) {
        c.in_fd = dup_cloexec(c.out_fd);
        c.in_is_tty = true;
    } else if (kind == Kind::window && in_open && !isatty(0)) {
        c.in_fd = dup_cloexec(0);  // a window takes piped keys as well
    }
    return true;
}

bool start_thread(Display& d, Kind kind)
{
    if (!prepare(d, kind)) return false;
    d.kind = kind;
    d.ctx.ready = std::promise<bool>();
    d.ctx.shown = false;
    auto ready = d.ctx.ready.get_future();
    d.thread = std::thread(thread_main, &d);
    if (ready.get()) return true;
    d.thread.join();
    return false;
}

}  // namespace

bool stop_requested() { return stop_flag.load(); }

ScreenState screen_state(const MachineState& m)
{
    return {m.change.load(std::memory_order_acquire), m.video_mode.load(), m.cursor_row.load(), m.cursor_col.load(),
            m.cursor_hidden.load()};
}

int read_wake(int fd)
{
    uint8_t byte = 0;
    ssize_t n = read(fd, &byte, 1);
    return n == 1 ? byte : 0;
}

void ring_push(MachineState& m, int code, bool wait)
{
    uint8_t bytes[2];
    int count = key_to_buffer_bytes(code, bytes);
    // Both bytes of an extended key go in together, or none.
    while (!kb_put(m, bytes, static_cast<size_t>(count))) {
        if (!wait || stop_requested()) return;  // full: the key is lost, as on the PC
        usleep(1000);
    }
}

void KeyInput::push(const std::vector<int>& keys)
{
    if (covered_) return;
    for (int code : keys) ring_push(*ctx_.m, code, wait_);
}

bool KeyInput::read_available(size_t max_bytes)
{
    uint8_t buf[4096];
    size_t want = std::min(std::max<size_t>(max_bytes, 1), sizeof buf);
    ssize_t n = read(ctx_.in_fd, buf, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        end_of_input();
        return false;
    }
    take(std::string_view(reinterpret_cast<const char*>(buf), static_cast<size_t>(n)));
    return true;
}

void KeyInput::take(std::string_view bytes)
{
    std::vector<int> keys;
    decoder_.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
    push(keys);
    esc_timing_ = ctx_.in_is_tty && decoder_.pending();
    if (esc_timing_) esc_deadline_ = Clock::now() + std::chrono::milliseconds(25);
}

int KeyInput::timeout_ms() const
{
    if (!esc_timing_) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(esc_deadline_ - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void KeyInput::check_timeout()
{
    if (!esc_timing_ || Clock::now() < esc_deadline_) return;
    esc_timing_ = false;
    std::vector<int> keys;
    decoder_.flush(keys);
    push(keys);
}

void KeyInput::end_of_input()
{
    std::vector<int> keys;
    decoder_.flush(keys);
    push(keys);
    open_ = false;
    esc_timing_ = false;
    if (!ctx_.window_keys) kb_close(*ctx_.m);
}

std::string leftover_text(const MachineState& m)
{
    const ModeInfo* info = mode_info(m.video_mode.load());
    if (info == nullptr) return {};
    const ConstTextView screen = text_view(m, *info);  // no rows in graphics modes
    std::string text;
    for (int row = 0; row < screen.rows; ++row) {
        const uint8_t* cells = screen.cell(row, 0);
        int end = screen.cols;
        auto blank = [](uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; };
        while (end > 0 && blank(cells[(end - 1) * 2])) --end;
        if (end == 0) continue;  // blank rows are left out
        for (int col = 0; col < end; ++col) {
            char utf8[4];
            text.append(utf8, static_cast<size_t>(cp437_to_utf8(cells[col * 2], utf8)));
        }
        text += '\n';
    }
    return text;
}

namespace {

// Shows nothing: only keys from a pipe or file, the signals and the stop.
class Headless : public Backend {
public:
    bool shows_screen() const override { return false; }
    Clock::duration scan_out(Clock::time_point) override { return {}; }
};

}  // namespace

bool run_headless(Context& ctx)
{
    ctx.ready.set_value(true);
    KeyInput input(ctx, true);
    if (ctx.in_fd < 0) kb_close(*ctx.m);
    Headless headless;
    run_loop(ctx, headless, input);
    return true;
}

// Starts the back end chosen by KVDISPLAY for a machine this process has
// just created.
void display_start(MachineState& m)
{
    if (display != nullptr) return;
    display = new Display;
    Display& d = *display;
    d.pid = getpid();
    d.ctx.m = &m;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        std::perror("kvdisplay");
        std::exit(1);
    }
    fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
    d.ctx.wake_fd = pipe_fds[0];
    wake_write_fd = pipe_fds[1];

    Kind kind = kind_from_env();
    install_signals(d, kind != Kind::none);
    bool started = false;
    if (kind == Kind::window) {
        started = start_thread(d, kind);
        if (!started) {
            kind = isatty(1) ? Kind::terminal : Kind::none;
            std::fprintf(stderr, "The window cannot be opened (%s); using the %s display.\n", d.ctx.error.c_str(),
                         kind_name(kind));
        }
    }
    if (!started && kind == Kind::terminal) {
        started = start_thread(d, kind);
        if (!started && d.ctx.cannot_show) {
            // Running on without a screen would look like a hang to the
            // user at this terminal: say what works instead.
            std::fprintf(stderr,
                         "%s: the suite cannot be shown in this terminal (%s); use KVDISPLAY=window for a "
                         "window, or KVDISPLAY=none to run without a screen.\n",
                         program_invocation_short_name, d.ctx.error.c_str());
            std::exit(1);
        }
        if (!started) {
            std::fprintf(stderr, "The terminal cannot be used (%s); running without a display.\n",
                         d.ctx.error.c_str());
            kind = Kind::none;
        }
    }
    if (!started) start_thread(d, Kind::none);
    std::atexit(display_stop);
}

void write_all(int fd, std::string_view text)
{
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace disp

void use_display() { machine_set_display({disp::display_start, snapshot_take}); }

void display_stop()
{
    using namespace disp;
    Display* d = display;
    if (d == nullptr || getpid() != d->pid) return;  // a forked child has no display thread
    if (d->stopped.exchange(true)) return;
    if (std::this_thread::get_id() == d->thread.get_id()) return;
    stop_flag.store(true);
    uint8_t byte = WAKE_STOP;
    ssize_t ignored = write(wake_write_fd, &byte, 1);
    (void)ignored;
    if (d->thread.joinable()) d->thread.join();
    restore_signals(*d);
}

const char* display_backend() { return disp::display == nullptr ? "" : disp::kind_name(disp::display->kind); }

double display_cpu_seconds()
{
    if (disp::display == nullptr || !disp::display->thread.joinable()) return 0.0;
    clockid_t clock;
    if (pthread_getcpuclockid(disp::display->thread.native_handle(), &clock) != 0) return 0.0;
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace kv

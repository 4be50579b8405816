// Inside the display (not for programs): what the back ends share. Each
// back end runs in the display thread: it opens its device, reports whether
// that worked, scans the machine out and feeds the keyboard until it is told
// to stop or a signal ends the program, and restores its device.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/keydecode.h"

namespace kv {
struct MachineState;
}

namespace kv::disp {

using Clock = std::chrono::steady_clock;

// Bytes on the wake pipe besides signal numbers.
inline constexpr uint8_t WAKE_STOP = 0xFF;

struct Context {
    MachineState* m = nullptr;
    int wake_fd = -1;     // read end of the wake pipe (signals, stop)
    int in_fd = -1;       // where key bytes come from, or -1
    bool in_is_tty = false;  // a lone Esc is told apart by time
    int out_fd = -1;      // the real terminal, or -1
    std::promise<bool> ready;  // set once the device is open (or failed)
    int exit_signal = 0;  // set by the back end when a signal ended it
    bool shown = false;   // the back end showed the screen somewhere
    bool window_keys = false;  // a window types too: piped input may end
    bool closed = false;  // the user closed the window while the program ran
    std::string error;    // why the device could not be opened
    bool cannot_show = false;  // the terminal has no cursor addressing
};

// What a back end read from the wake pipe: a signal number, WAKE_STOP, or 0
// when nothing was there.
int read_wake(int fd);

// Key input from a descriptor: decoding, the Esc timeout of a terminal, end
// of input. Keys go straight into the machine's keyboard buffer.
class KeyInput {
public:
    KeyInput(Context& ctx, bool wait_when_full) : ctx_(ctx), wait_(wait_when_full) {}
    // Reads what is there (after poll said so), at most max_bytes; false at
    // end of input.
    bool read_available(size_t max_bytes = 4096);
    // Milliseconds until the Esc timeout, or -1 when none is running.
    int timeout_ms() const;
    // Ends the Esc timeout if it has run out.
    void check_timeout();
    bool open() const { return open_; }
    // Puts key codes into the buffer (also for back ends with events).
    void push(const std::vector<int>& keys);
    // Decodes bytes read elsewhere (typed while the terminal was asked
    // what it can show) as if read here.
    void take(std::string_view bytes);
    // While the screen cannot be seen (a notice covers it), keys typed are
    // dropped: nothing may happen that the user did not see coming.
    void set_screen_covered(bool covered) { covered_ = covered; }

private:
    void end_of_input();
    Context& ctx_;
    bool wait_;
    bool open_ = true;
    KeyDecoder decoder_;
    Clock::time_point esc_deadline_{};
    bool esc_timing_ = false;
    bool covered_ = false;
};

// Puts one key into the keyboard buffer. When it is full: waits for room if
// wait is set (a pipe can wait), otherwise drops the key as the BIOS did.
// Gives up waiting once the display is told to stop.
void ring_push(MachineState& m, int code, bool wait);

// True once a stop or an ending signal has been asked for.
bool stop_requested();

// What decides whether a back end must draw the screen again: the
// machine's count of changes, its mode and its cursor.
struct ScreenState {
    uint32_t change = 0;
    int mode = -1, row = -1, col = -1, hidden = -1;
    bool operator==(const ScreenState&) const = default;
};
ScreenState screen_state(const MachineState& m);

// The rows a program left on its text screen that are not blank, as plain
// UTF-8 text, trailing blanks cut, one line each. Empty in graphics modes or
// when the screen is blank.
std::string leftover_text(const MachineState& m);

// The screen as ARGB pixels for the window: text modes in 8 x 16 cells of
// the bitmap font (with the cursor as an underline when cursor_on),
// graphics modes through the mode's palette.
void render_screen(const MachineState& m, bool cursor_on, std::vector<uint32_t>& pixels, int* width, int* height);

// The window's cursor blinks as the PC's did, on and off every 267 ms, for
// ten seconds after the last key or change of the screen; then it stays on,
// so that an idle window sleeps. The terminal blinks its own cursor.
class CursorBlink {
public:
    static constexpr auto PERIOD = std::chrono::milliseconds(267);
    static constexpr auto FOR = std::chrono::seconds(10);
    // Brings the phase up to now (activity: a key or change since the last
    // call) and says whether the cursor is on.
    bool update(Clock::time_point now, bool activity);
    // When the phase next changes by itself, or Clock::time_point::max()
    // when the cursor stays on.
    Clock::time_point next_change() const;

private:
    bool on_ = true;
    Clock::time_point next_{}, until_{};
};

// A text screen of cols x rows cells (character, attribute) as render_screen
// draws it; the cursor at 0-based cursor_row, cursor_col, none when negative.
void render_text(const uint8_t* cells, int cols, int rows, bool mono, int cursor_row, int cursor_col,
                 std::vector<uint32_t>& pixels, int* width, int* height);

// The text screen of a program that has ended, with the window's notice
// written below what the program left (scrolled up a row when the cursor is
// on the last one), as DOS would write its next line. Cells of cols x rows.
void add_end_notice(std::vector<uint8_t>& cells, int cols, int rows, int cursor_row, int cursor_col);

// The notice of a window that stays open after its program ended.
inline constexpr char END_NOTICE[] = "Program ended. Press a key or close the window.";

// Writes all of text to a descriptor, going on after interrupted writes;
// gives up quietly when the device is gone.
void write_all(int fd, std::string_view text);

// What a back end brings to the display loop; the loop does the rest (the
// sleep, the wake pipe with its signals and stop, the keys from in_fd with
// the Esc timeout, the pacing of frames). Every call comes from the display
// thread.
class Backend {
public:
    virtual ~Backend() = default;
    // Whether a screen is shown at all (the headless back end shows none).
    virtual bool shows_screen() const { return true; }
    // The device's own descriptor to wait on (a window system's
    // connection), or -1.
    virtual int device_fd() const { return -1; }
    // Takes what the device reported (keys, window events) after the sleep;
    // false when the user closed the device (ctx.closed is set).
    virtual bool take_events() { return true; }
    // True when the device holds events already read from its descriptor,
    // which would therefore not end the sleep. Called just before it.
    virtual bool events_waiting() { return false; }
    // True when the screen must be drawn although the machine has not
    // changed: after a resize, when a window was uncovered, when the
    // cursor blinks.
    virtual bool must_draw(Clock::time_point) { return false; }
    // True while the machine's screen cannot be seen (a notice covers it):
    // keys typed at a terminal are dropped, piped keys wait.
    virtual bool screen_covered() const { return false; }
    // The latest time the loop must come round again by itself (the
    // cursor's next blink), or Clock::time_point::max().
    virtual Clock::time_point wake_by() const { return Clock::time_point::max(); }
    // Draws the machine's screen; returns the least time until the next
    // frame, so that a screen that changes all the time costs a bounded
    // share of a core.
    virtual Clock::duration scan_out(Clock::time_point now) = 0;
    // The terminal's size changed (SIGWINCH).
    virtual void resize() {}
};

// Runs a back end until the display is told to stop or a signal ends the
// program (then ctx.exit_signal is set). Sleeps while nothing happens: no
// key, no change of the screen, no timer of the back end or of the keys.
void run_loop(Context& ctx, Backend& backend, KeyInput& keys);

// Frames the terminal back end has drawn since the start (for measuring
// what one frame costs).
uint64_t terminal_frames();

// The back ends. Each sets ctx.ready as soon as it knows whether its
// device opened, and returns false when it did not.
bool run_terminal(Context& ctx);
bool run_window(Context& ctx);
bool run_headless(Context& ctx);

}  // namespace kv::disp

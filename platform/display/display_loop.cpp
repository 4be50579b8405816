// The display thread's one loop, whatever the back end: it sleeps in poll()
// until a key comes, the machine's doorbell rings for a change of the
// screen (or for room in a full keyboard buffer), a signal or the stop
// comes through the wake pipe, or a timer runs out (the Esc timeout, the
// next frame of a screen that is changing, a back end's own timer).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>

#include "display_internal.h"
#include "platform/machine/machine.h"

namespace kv::disp {
namespace {

// Piped keys are read only while the buffer has this much room, and then
// at most a quarter of it, so that none is dropped.
constexpr uint32_t PIPE_ROOM = 64;

int poll_timeout(Clock::time_point now, Clock::time_point until)
{
    if (until == Clock::time_point::max()) return -1;
    if (until <= now) return 0;
    // Rounded up: waking a hair early would only mean another round.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    return static_cast<int>(std::min<long long>(ms, 60 * 60 * 1000));
}

}  // namespace

void run_loop(Context& ctx, Backend& backend, KeyInput& keys)
{
    MachineState& m = *ctx.m;
    const bool shows = backend.shows_screen();
    bool drawn = false;
    ScreenState shown;
    Clock::time_point next_frame{};
    for (;;) {
        auto now = Clock::now();
        bool draw_waiting = false;
        if (shows) {
            const ScreenState state = screen_state(m);
            draw_waiting = !drawn || state != shown || backend.must_draw(now);
            if (draw_waiting && now >= next_frame) {
                drawn = true;
                shown = state;
                next_frame = now + backend.scan_out(now);
                now = Clock::now();
                // What changed while drawing is caught by the watch below.
                draw_waiting = backend.must_draw(now);
            }
        }

        // A pipe feeds keys only while the buffer has room; a terminal's
        // keys are dropped when it is full, as the BIOS did. Behind a
        // notice, keys typed at the terminal are dropped (the user cannot
        // see what they would do, and they must not act the moment the
        // screen comes back); a pipe's scripted keys wait for the screen.
        const uint32_t head = m.kb_head.load(std::memory_order_seq_cst);
        const uint32_t room = KEYBOARD_SLOTS - (m.kb_tail.load() - head);
        const bool keys_open = ctx.in_fd >= 0 && keys.open();
        bool read_keys = keys_open && (ctx.in_is_tty || (room >= PIPE_ROOM && !backend.screen_covered()));
        const bool wait_for_room = keys_open && !ctx.in_is_tty && room < PIPE_ROOM;

        Clock::time_point until = backend.wake_by();
        if (draw_waiting) until = std::min(until, next_frame);
        const int esc = keys.timeout_ms();
        if (esc >= 0) until = std::min(until, now + std::chrono::milliseconds(esc));
        uint32_t what = (shows && !draw_waiting ? WATCH_SCREEN : 0) | (wait_for_room ? WATCH_KEYS_TAKEN : 0);
        // Events the device has read already would not wake the poll.
        if (backend.events_waiting()) {
            until = now;
            what = 0;
        }
        bool watching = false;
        if (what != 0) {
            watching = machine_watch(m, what, shown.change, head);
            if (!watching) until = now;  // something moved already: round again
        }

        pollfd fds[4];
        nfds_t count = 0;
        auto add = [&](int fd) {
            if (fd < 0) return -1;
            fds[count] = {fd, POLLIN, 0};
            return static_cast<int>(count++);
        };
        const int wake_at = add(ctx.wake_fd);
        const int keys_at = read_keys ? add(ctx.in_fd) : -1;
        add(watching ? machine_doorbell() : -1);
        add(backend.device_fd());  // its events are taken below in any case
        const int n = poll(fds, count, poll_timeout(now, until));
        if (watching) machine_unwatch(m);
        if (n < 0 && errno != EINTR) return;

        if (n > 0 && fds[wake_at].revents != 0) {
            const int wake = read_wake(ctx.wake_fd);
            if (wake == WAKE_STOP) return;
            if (wake == SIGWINCH) {
                backend.resize();
            } else if (wake != 0) {
                ctx.exit_signal = wake;
                return;
            }
        }
        const bool covered = backend.screen_covered();  // a resize may just have covered it
        keys.set_screen_covered(covered && ctx.in_is_tty);
        if (covered && !ctx.in_is_tty) read_keys = false;
        if (n > 0 && read_keys && fds[keys_at].revents != 0) keys.read_available(ctx.in_is_tty ? 4096 : room / 4);
        keys.check_timeout();
        if (!backend.take_events()) return;
    }
}

}  // namespace kv::disp

// Headless back end only for now: keyboard bytes come from standard input
// when it is not a terminal.
#include "display.h"

#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "machine.h"

namespace kv {
namespace {

void feed_stdin(MachineState* m)
{
    unsigned char buf[64];
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            for (;;) {
                uint32_t head = m->kb_head.load(std::memory_order_acquire);
                uint32_t tail = m->kb_tail.load(std::memory_order_relaxed);
                if (tail - head < KEYBOARD_SLOTS) break;
                usleep(2000);
            }
            uint32_t tail = m->kb_tail.load(std::memory_order_relaxed);
            m->kb_bytes[tail % KEYBOARD_SLOTS] = buf[i];
            m->kb_tail.store(tail + 1, std::memory_order_release);
        }
    }
    m->kb_closed.store(1, std::memory_order_release);
}

}  // namespace

void display_start(MachineState& m)
{
    if (!isatty(0)) std::thread(feed_stdin, &m).detach();
}

void display_stop() {}

}  // namespace kv

// The BIOS keyboard buffer: a ring in the shared machine, filled by the
// display thread of the process that created the machine and emptied by
// whichever program of the session reads keys.
#include "platform/machine/keyboard.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/machine/machine.h"

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the keyboard's event count doubles as a futex word");

namespace kv {
namespace {

// The next byte is the scan code of an extended key whose 0 was taken.
bool scan_code_pending = false;

// Read by the display thread when the window is closed.
std::atomic<bool> waiting{false};

// Sleeps until the keyboard's event count moves away from events. The
// futex is shared between processes; a signal ends the sleep early.
void wait_for_events(MachineState& m, uint32_t events)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m.kb_events), FUTEX_WAIT, events, nullptr, nullptr, 0);
}

void announce(MachineState& m)
{
    m.kb_events.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m.kb_events), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

[[noreturn]] void power_off()
{
    // The creator's display ends the whole session; until it does, nothing
    // may look like a key.
    if (machine_is_creator())
        for (;;) pause();
    std::fflush(stdout);
    std::exit(0);
}

[[noreturn]] void end_of_input()
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: no more keyboard input\n", program_invocation_short_name);
    std::exit(4);
}

}  // namespace

bool kb_wait(MachineState& m)
{
    struct Waiting {
        Waiting() { waiting.store(true); }
        ~Waiting() { waiting.store(false); }
    } mark;
    for (;;) {
        // The count first: whatever comes after this read changes it, and
        // the sleep below then does not begin.
        const uint32_t events = m.kb_events.load(std::memory_order_acquire);
        const uint32_t head = m.kb_head.load(std::memory_order_relaxed);
        if (m.kb_tail.load(std::memory_order_acquire) != head) return true;
        const int32_t closed = m.kb_closed.load(std::memory_order_acquire);
        if (closed == KB_POWER_OFF) power_off();
        if (closed != KB_OPEN)
            // The producer may have put the last bytes in just before closing.
            return m.kb_tail.load(std::memory_order_acquire) != head;
        wait_for_events(m, events);
    }
}

int kb_getch()
{
    MachineState& m = *machine();
    if (!kb_wait(m)) end_of_input();
    const uint32_t head = m.kb_head.load(std::memory_order_relaxed);
    if (!scan_code_pending) machine_snapshot(m);
    const uint8_t byte = m.kb_bytes[head % KEYBOARD_SLOTS];
    // Sequentially consistent, as the display's watch for room reads it.
    m.kb_head.store(head + 1, std::memory_order_seq_cst);
    if ((m.watched.load(std::memory_order_seq_cst) & WATCH_KEYS_TAKEN) != 0) machine_ring(m);
    scan_code_pending = !scan_code_pending && byte == 0;
    return byte;
}

bool kb_hit()
{
    MachineState& m = *machine();
    return m.kb_head.load(std::memory_order_relaxed) != m.kb_tail.load(std::memory_order_acquire);
}

bool kb_put(MachineState& m, const uint8_t* bytes, size_t count)
{
    uint32_t head = m.kb_head.load(std::memory_order_acquire);
    uint32_t tail = m.kb_tail.load(std::memory_order_relaxed);
    if (count > KEYBOARD_SLOTS - (tail - head)) return false;
    for (size_t i = 0; i < count; ++i) m.kb_bytes[(tail + i) % KEYBOARD_SLOTS] = bytes[i];
    m.kb_tail.store(tail + static_cast<uint32_t>(count), std::memory_order_release);
    announce(m);
    return true;
}

int key_to_buffer_bytes(int code, uint8_t out[2])
{
    if (code >= KEY_EXTENDED) {
        out[0] = 0;
        out[1] = static_cast<uint8_t>(code - KEY_EXTENDED);
        return 2;
    }
    if (code == 0) {
        out[0] = 0;
        out[1] = SCAN_CTRL_AT;
        return 2;
    }
    out[0] = static_cast<uint8_t>(code);
    return 1;
}

void kb_close(MachineState& m)
{
    m.kb_closed.store(KB_END_OF_INPUT, std::memory_order_release);
    announce(m);
}

void kb_power_off(MachineState& m)
{
    m.kb_closed.store(KB_POWER_OFF, std::memory_order_release);
    announce(m);
}

bool kb_waiting() { return waiting.load(); }

}  // namespace kv

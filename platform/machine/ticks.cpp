/*
 * Reads the BIOS tick counter either from the monotonic clock measured against local midnight or,
 * under the step test clock, from a counter that advances at each read. An attached machine
 * supplies the shared epoch, step and counter so every process follows one sequence; without one,
 * a process-local clock is set up on the first read. sleep_ticks turns ticks into nanoseconds and
 * does not sleep under the test clock.
 */
#include "platform/machine/ticks.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/machine/machine.h"

namespace kv {
namespace {

int64_t now_ns(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct LocalClock {
    bool ready = false;
    int64_t epoch_ns = 0;
    int32_t step = 0;
    int64_t next = 0;
};
LocalClock local;

}  // namespace

int64_t local_midnight_epoch_ns()
{
    int64_t mono = now_ns(CLOCK_MONOTONIC);
    int64_t real = now_ns(CLOCK_REALTIME);
    time_t secs = static_cast<time_t>(real / 1000000000);
    tm parts{};
    localtime_r(&secs, &parts);
    int64_t since_midnight =
        (static_cast<int64_t>(parts.tm_hour) * 3600 + parts.tm_min * 60 + parts.tm_sec) * 1000000000 +
        real % 1000000000;
    // At 01:00:00.5 local time since_midnight is 3600.5 s, so the epoch lies 3600.5 s before the
    // monotonic now.
    return mono - since_midnight;
}

int32_t clock_step_from_env()
{
    const char* text = std::getenv("KVCLOCK");
    if (text == nullptr || std::strncmp(text, "step:", 5) != 0) return 0;
    long step = std::strtol(text + 5, nullptr, 10);
    return step > 0 && step < 1000000 ? static_cast<int32_t>(step) : 0;
}

int64_t ticks_to_ns(int64_t ticks)
{
    // The 128-bit product is needed: a tick is about 54925 ns, and ticks times 65536000000000
    // passes 64 bits beyond about 140737 ticks.
    return static_cast<int64_t>(static_cast<__int128>(ticks) * 65536000000000LL / 1193182);
}

ClockReading read_clock()
{
    MachineState* m = machine_if_attached();
    int64_t epoch;
    int64_t step_value = -1;
    if (m != nullptr) {
        // fetch_add returns the value before adding, so the first reader gets tick 0 and
        // concurrent readers get distinct values.
        if (m->clock_step > 0) step_value = m->clock_next.fetch_add(m->clock_step);
        epoch = m->tick_epoch_ns;
    } else {
        if (!local.ready) {
            local.ready = true;
            local.epoch_ns = local_midnight_epoch_ns();
            local.step = clock_step_from_env();
        }
        if (local.step > 0) {
            step_value = local.next;
            local.next += local.step;
        }
        epoch = local.epoch_ns;
    }
    if (step_value >= 0)
        return {static_cast<int32_t>(step_value % TICKS_PER_DAY), ticks_to_ns(step_value)};
    // The counter restarts at midnight; within one day microseconds times
    // 1193182 stay far inside 64 bits.
    constexpr int64_t NS_PER_DAY = 86400LL * 1000000000;
    const int64_t mono = now_ns(CLOCK_MONOTONIC);
    int64_t ns = (mono - epoch) % NS_PER_DAY;
    if (ns < 0) ns += NS_PER_DAY;
    // For example one second, 1000000 microseconds, gives 1193182000000 / 65536000000 = 18 ticks
    // after truncation.
    int64_t ticks = ns / 1000 * 1193182 / 65536000000LL;
    return {static_cast<int32_t>(ticks % TICKS_PER_DAY), mono};
}

int32_t bios_ticks() { return read_clock().ticks; }

void sleep_ticks(int64_t ticks)
{
    const MachineState* m = machine_if_attached();
    const bool test_clock = m != nullptr ? m->clock_step > 0 : clock_step_from_env() > 0;
    if (test_clock || ticks <= 0) return;
    // Rounded up: truncating could wake a hair before the last tick.
    const int64_t ns = ticks_to_ns(ticks) + 1;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&ts, nullptr);
}

}  // namespace kv

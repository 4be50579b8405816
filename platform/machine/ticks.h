// The BIOS tick counter: 1193182 / 65536 ticks a second (about 18.2),
// counted from local midnight and wrapping there. With KVCLOCK=step:N it is
// a test clock that starts at 0 and advances by N at every read, shared by
// all processes of a session.
#pragma once
#include <cstdint>

namespace kv {

inline constexpr int32_t TICKS_PER_DAY = 0x1800B0;

// One read of the counter, as the time-of-day service returns it.
int32_t bios_ticks();

// One read that gives the counter and, from the same instant, the monotonic
// clock in nanoseconds, so that an interval can be measured both ways.
// Under the test clock the nanoseconds follow the ticks (N ticks are
// N x 65536 / 1193182 seconds), so precise figures stay deterministic.
struct ClockReading {
    int32_t ticks;
    int64_t ns;
};
ClockReading read_clock();

// The duration of a number of ticks in nanoseconds, truncated.
int64_t ticks_to_ns(int64_t ticks);

// Sleeps for the real time of a number of ticks, so that at least that
// many more have passed when it returns (a signal may end it early). Under
// the test clock it returns at once: that clock moves only when read.
void sleep_ticks(int64_t ticks);

// CLOCK_MONOTONIC nanoseconds at the last local midnight.
int64_t local_midnight_epoch_ns();

// The N of KVCLOCK=step:N, or 0 when the real clock is used.
int32_t clock_step_from_env();

}  // namespace kv

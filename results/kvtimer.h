// Interval timer and figures: ten timers that remember the tick count at
// their start, one common stop time, and the two kinds of figures the suite
// shows (seconds with two decimals, whole percentages).
#pragma once
#include <cstdint>

inline constexpr int MAXTIMERS = 10;

// Timer numbers outside 0..9 end the program with an assertion message and
// exit code 3.
void start_timer(int n);
void mark_time();
int32_t elapsed_ticks(int n);

// The same interval as elapsed_ticks(n), measured on the monotonic clock in
// nanoseconds; -1 when timer n was never started or no time was marked.
// Negative when the stop lies before the start (a timer restarted after
// the last mark).
int64_t elapsed_ns(int n);

// Seconds as "%3ld.%02ld" (91 ticks are 5 seconds, truncated), or " N/A  "
// for a negative count. Four rotating buffers: a text stays valid for four
// more calls.
const char* format_seconds(int32_t ticks);

// reference_ticks * 100 / ticks as "%4ld%%", or " N/A  " when either is
// negative. A time of 0 ticks (too fast to measure) gives a lower bound,
// ">N%" with N = reference_ticks * 100, right-aligned in 5 columns, or
// " N/A  " when the reference is 0 as well. Its own four rotating buffers.
const char* format_percent(int32_t ticks, int32_t reference_ticks);

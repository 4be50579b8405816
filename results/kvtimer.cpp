#include "kvtimer.h"

#include <cstdio>

#include "platform/machine/runtime.h"
#include "platform/machine/ticks.h"

namespace {

constexpr int BUFFER_SIZE = 10;
int32_t start_times[MAXTIMERS];
int32_t stop_time;
// The same instants on the monotonic clock, read together with the ticks.
int64_t start_ns[MAXTIMERS];
int64_t stop_ns;
bool started[MAXTIMERS];
bool marked;
char seconds_buffers[4][BUFFER_SIZE];
char percent_buffers[4][BUFFER_SIZE];
int seconds_index;
int percent_index;

// The module's assertion, with the messages and line numbers that users of
// the suite have always seen.
[[noreturn]] void assertion_failed(const char* expression, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, "KVTIMER", line);
    std::fflush(stderr);
    kv::abort_program();
}

char* next_buffer(char (&buffers)[4][BUFFER_SIZE], int& index)
{
    index = (index + 1) % 4;  // the first call uses the second buffer
    return buffers[index];
}

// Formats into scratch space and keeps what fits the 10-byte buffer: the
// contract covers 999999.99 seconds and 99999999%, beyond it the text is cut.
template <typename... Args>
const char* put(char* buf, const char* format, Args... args)
{
    char scratch[48];
    std::snprintf(scratch, sizeof scratch, format, args...);
    size_t n = 0;
    for (; n + 1 < BUFFER_SIZE && scratch[n] != '\0'; ++n) buf[n] = scratch[n];
    buf[n] = '\0';
    return buf;
}

}  // namespace

void start_timer(int n)
{
    if (!((n >= 0) && (n < MAXTIMERS))) assertion_failed("((n >= 0) && (n < MAXTIMERS))", 32);
    const kv::ClockReading now = kv::read_clock();
    start_times[n] = now.ticks;
    start_ns[n] = now.ns;
    started[n] = true;
}

void mark_time()
{
    const kv::ClockReading now = kv::read_clock();
    stop_time = now.ticks;
    stop_ns = now.ns;
    marked = true;
}

int32_t elapsed_ticks(int n)
{
    if (!((n >= 0) && (n < MAXTIMERS))) assertion_failed("(n >= 0) && (n < MAXTIMERS)", 51);
    return static_cast<int32_t>(static_cast<uint32_t>(stop_time) - static_cast<uint32_t>(start_times[n]));
}

int64_t elapsed_ns(int n)
{
    if (!((n >= 0) && (n < MAXTIMERS))) assertion_failed("(n >= 0) && (n < MAXTIMERS)", 51);
    // A timer never started, or a stop never marked, has no precise time.
    if (!started[n] || !marked) return -1;
    return stop_ns - start_ns[n];
}

const char* format_seconds(int32_t ticks)
{
    char* buf = next_buffer(seconds_buffers, seconds_index);
    if (ticks < 0) return put(buf, "%s", " N/A  ");
    long long t = static_cast<long long>(ticks) * 5;
    return put(buf, "%3lld.%02lld", t / 91, (t % 91) * 100 / 91);
}

const char* format_percent(int32_t ticks, int32_t reference_ticks)
{
    char* buf = next_buffer(percent_buffers, percent_index);
    if (ticks < 0 || reference_ticks < 0 || (ticks == 0 && reference_ticks == 0)) return put(buf, "%s", " N/A  ");
    long long scaled = static_cast<long long>(reference_ticks) * 100;
    if (ticks == 0) {
        // Under one tick: the true figure lies above what one tick would give.
        char bound[32];
        std::snprintf(bound, sizeof bound, ">%lld%%", scaled);
        return put(buf, "%5s", bound);
    }
    return put(buf, "%4lld%%", scaled / ticks);
}

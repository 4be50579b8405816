/*
 * Turns a record's ticks and optional precise nanoseconds into the six-column texts the views
 * print. make_figure attaches the precise time only when its entry still matches the record,
 * figure_ns gives one comparable duration, and the formatters fall back to the tick formatters of
 * kvtimer when no precise time applies. Each formatter cycles through four static buffers of its
 * own, so the fourth following call of the same formatter overwrites a returned text.
 */
#include "results/figures.h"

#include <cstdio>

#include "platform/machine/ticks.h"
#include "results/kvtimer.h"

namespace {

// Ten bytes hold nine characters and a terminator: six-column figures fit, and wider ones are cut.
constexpr int BUFFER_SIZE = 10;
char time_buffers[4][BUFFER_SIZE];
char ratio_buffers[4][BUFFER_SIZE];
int time_index;
int ratio_index;

char* next_buffer(char (&buffers)[4][BUFFER_SIZE], int& index)
{
    index = (index + 1) % 4;
    return buffers[index];
}

// Copies what fits the buffer, as the tick formatters do.
const char* put(char* buf, const char* text)
{
    size_t n = 0;
    // ">123456789%" keeps only ">12345678"; the buffer is never overrun.
    for (; n + 1 < BUFFER_SIZE && text[n] != '\0'; ++n) buf[n] = text[n];
    buf[n] = '\0';
    return buf;
}

// value / scale with three significant digits and the unit, in 6 columns.
void scaled(char* out, size_t size, int64_t value, int64_t scale, const char* unit)
{
    // The decimals come from the remainder and are truncated: 12,345 with scale 1000 gives
    // "12.3us", and 1,234 gives "1.23us".
    const int64_t whole = value / scale;
    if (whole >= 100) std::snprintf(out, size, "%4lld%s", static_cast<long long>(whole), unit);
    else if (whole >= 10)
        std::snprintf(out, size, "%2lld.%01lld%s", static_cast<long long>(whole),
                      static_cast<long long>(value % scale * 10 / scale), unit);
    else
        std::snprintf(out, size, "%1lld.%02lld%s", static_cast<long long>(whole),
                      static_cast<long long>(value % scale * 100 / scale), unit);
}

// A negative tick marker hides any nanoseconds, so both must be present.
bool precise(TimeFigure f) { return f.ticks >= 0 && f.ns >= 0; }

}  // namespace

TimeFigure make_figure(int32_t record_ticks, const PreciseTime& entry)
{
    TimeFigure f;
    f.ticks = record_ticks;
    // A stale or damaged entry leaves ns at -1, and the figure then shows its ticks.
    if (precise_matches(entry, record_ticks)) f.ns = entry.fastest_ns;
    return f;
}

int64_t figure_ns(TimeFigure figure)
{
    if (figure.ticks < 0) return -1;
    return figure.ns >= 0 ? figure.ns : kv::ticks_to_ns(figure.ticks);
}

const char* format_time(TimeFigure figure)
{
    char* buf = next_buffer(time_buffers, time_index);
    if (!precise(figure)) return put(buf, format_seconds(figure.ticks));
    char text[48];
    const long long ns = figure.ns;
    // Below one microsecond the nanoseconds show whole ("   5ns"); from one second on it is
    // seconds with two truncated decimals and no unit: 1,234,567,890 ns gives "  1.23".
    if (ns < 1000) std::snprintf(text, sizeof text, "%4lldns", ns);
    else if (ns < 1000000) scaled(text, sizeof text, ns, 1000, "us");
    else if (ns < 1000000000) scaled(text, sizeof text, ns, 1000000, "ms");
    else std::snprintf(text, sizeof text, "%3lld.%02lld", ns / 1000000000, ns % 1000000000 / 10000000);
    // figure_has_unit follows the same bound.
    return put(buf, text);
}

bool figure_has_unit(TimeFigure figure) { return precise(figure) && figure.ns < 1000000000; }

const char* format_ratio(TimeFigure figure, TimeFigure reference)
{
    char* buf = next_buffer(ratio_buffers, ratio_index);
    // The tick text stays exactly as before only when neither side is precise; one precise side
    // moves both into nanoseconds.
    if (!precise(figure) && !precise(reference)) return put(buf, format_percent(figure.ticks, reference.ticks));
    const int64_t time = figure_ns(figure), ref = figure_ns(reference);
    if (time < 0 || ref < 0) return put(buf, " N/A  ");
    char text[64];
    if (time == 0) {
        // Under one tick without a precise time: the figure is above what
        // one tick would give. A precise zero says nothing at all.
        if (precise(figure) || ref == 0) return put(buf, " N/A  ");
        // The reference in nanoseconds over one tick, times 100; __int128 keeps ref x 100 from
        // overflowing. For a reference in ticks this comes close to reference ticks x 100, as
        // format_percent gives.
        const __int128 bound = static_cast<__int128>(ref) * 100 / kv::ticks_to_ns(1);
        std::snprintf(text, sizeof text, ">%lld%%", static_cast<long long>(bound));
        char aligned[64];
        std::snprintf(aligned, sizeof aligned, "%5s", text);
        return put(buf, aligned);
    }
    // Truncated division: 300 ns of reference against 200 ns gives "150%"; the clamp keeps the
    // text at nine characters, which fits the buffer.
    const __int128 percent = static_cast<__int128>(ref) * 100 / time;
    const long long shown = percent > 99999999 ? 99999999 : static_cast<long long>(percent);  // the widest figure
    std::snprintf(text, sizeof text, "%4lld%%", shown);
    return put(buf, text);
}

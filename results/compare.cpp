#include "results/compare.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// The widest figure the suite's percentages show.
constexpr long long PERCENT_MAX = 99999999;

}  // namespace

OverallIndex overall_index(const TimeFigure (&reference)[RESULT_PROGRAMS],
                           const TimeFigure (&compared)[RESULT_PROGRAMS])
{
    OverallIndex index;
    long double logs = 0;
    for (int program = 1; program < RESULT_PROGRAMS; ++program) {
        const int64_t ref = figure_ns(reference[program]), time = figure_ns(compared[program]);
        if (ref <= 0 || time <= 0) continue;
        logs += std::log(static_cast<long double>(ref)) - std::log(static_cast<long double>(time));
        ++index.programs;
    }
    if (index.programs > 0) index.percent = 100 * std::exp(logs / index.programs);
    return index;
}

long long index_whole(const OverallIndex& index)
{
    if (index.programs <= 0) return -1;
    const long double rounded = std::round(index.percent);
    return rounded >= PERCENT_MAX ? PERCENT_MAX : static_cast<long long>(rounded);
}

std::string format_index(const OverallIndex& index)
{
    if (index.programs <= 0) return "Overall index: none (no programs in common)";
    char text[64];
    std::snprintf(text, sizeof text, "Overall index: %lld (%d program%s)", index_whole(index), index.programs,
                  index.programs == 1 ? "" : "s");
    return text;
}

RatioFigure ratio_figure(TimeFigure figure, TimeFigure reference)
{
    // Read back from the text, so that the figure a script gets is the one
    // the tables show, worked out in one place.
    const char* p = format_ratio(figure, reference);
    while (*p == ' ') ++p;
    RatioFigure out;
    if (*p == '>') {
        out.lower_bound = true;
        ++p;
    }
    if (std::isdigit(static_cast<unsigned char>(*p)) == 0) return RatioFigure{};
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) out.percent = out.percent * 10 + (*p - '0');
    // A figure too wide for its buffer is cut before its '%': its digits
    // are not the figure.
    if (*p != '%') return RatioFigure{};
    out.known = true;
    return out;
}

/*
 * Collects timing samples of each figure over repeated runs and reduces them to the fastest run
 * and an extension entry. repeat_count reads the number of runs from KVREPEAT. add or add_elapsed
 * records one sample per figure per run, and settle then writes the fastest ticks into the records
 * and the entries beside them. A sample with negative ticks or ns is used only as a tick fallback.
 */
#include "results/repeat.h"

#include <algorithm>
#include <cstdlib>

#include "results/kvtimer.h"

int repeat_count()
{
    const char* text = std::getenv("KVREPEAT");
    if (text == nullptr || *text == '\0') return 1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The whole string must be a number from 1 to REPEAT_MAX: "3x", "0" or a value beyond the
    // limit gives one run.
    return *end == '\0' && n >= 1 && n <= REPEAT_MAX ? static_cast<int>(n) : 1;
}

// A negative count gives no figures, so every later add is ignored.
Repetitions::Repetitions(int figures) : samples_(static_cast<size_t>(std::max(figures, 0))) {}

void Repetitions::add(int figure, int32_t ticks, int64_t ns)
{
    if (figure >= 0 && static_cast<size_t>(figure) < samples_.size())
        samples_[static_cast<size_t>(figure)].push_back({ticks, ns});
}

void Repetitions::add_elapsed(int figure, int timer) { add(figure, elapsed_ticks(timer), elapsed_ns(timer)); }

std::vector<Repetitions::Sample> Repetitions::usable(int figure) const
{
    std::vector<Sample> out;
    if (figure < 0 || static_cast<size_t>(figure) >= samples_.size()) return out;
    for (const Sample& s : samples_[static_cast<size_t>(figure)])
        if (s.ticks >= 0 && s.ns >= 0) out.push_back(s);
    std::sort(out.begin(), out.end(),
              [](const Sample& a, const Sample& b) { return a.ns != b.ns ? a.ns < b.ns : a.ticks < b.ticks; });
    return out;
}

TimeFigure Repetitions::fastest(int figure) const
{
    const std::vector<Sample> sorted = usable(figure);
    // The ticks and ns come from one sample, so the entry's ticks equal the record's ticks, as
    // precise_matches requires.
    if (!sorted.empty()) return {sorted.front().ticks, sorted.front().ns};
    // Nothing comparable: the ticks as measured, without a precise time.
    TimeFigure f;
    if (figure >= 0 && static_cast<size_t>(figure) < samples_.size() && !samples_[static_cast<size_t>(figure)].empty())
        f.ticks = samples_[static_cast<size_t>(figure)].front().ticks;
    return f;
}

void Repetitions::settle(int count, ResultRecord* records, PreciseTime* entries, TimeFigure* figures) const
{
    for (int i = 0; i < count; ++i) {
        const TimeFigure f = fastest(i);
        records[i].ticks = f.ticks;
        // The record and the entry come from the same front sample of the same sorted list.
        entries[i] = entry(i);
        if (figures != nullptr) figures[i] = f;
    }
}

PreciseTime Repetitions::entry(int figure) const
{
    const std::vector<Sample> sorted = usable(figure);
    PreciseTime t;
    if (sorted.empty()) return t;
    t.ticks = sorted.front().ticks;
    t.repetitions = static_cast<uint32_t>(sorted.size());
    t.fastest_ns = sorted.front().ns;
    // The lower middle: 4 samples pick index 1, 5 samples pick index 2.
    t.median_ns = sorted[(sorted.size() - 1) / 2].ns;
    return t;
}

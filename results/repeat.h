// Repetitions for stable figures: with KVREPEAT=N a benchmark repeats its
// timed work N times and keeps, for every figure, the fastest repetition
// (its ticks go into the plain record, its precise time beside them) and
// the median one.
#pragma once
#include <cstdint>
#include <vector>

#include "results/extension.h"
#include "results/figures.h"

inline constexpr int REPEAT_MAX = 1000;

// N of KVREPEAT=N; 1 when unset or not a whole number from 1 to REPEAT_MAX.
int repeat_count();

// The intervals of a number of figures (a benchmark's records, or the cells
// of its table) over the repetitions.
class Repetitions {
public:
    explicit Repetitions(int figures);

    // One repetition's interval of a figure.
    void add(int figure, int32_t ticks, int64_t ns);
    // The interval timer n has just measured (elapsed_ticks, elapsed_ns).
    void add_elapsed(int figure, int timer);

    // The fastest repetition of a figure: its ticks and precise time
    // (ticks TICKS_NONE when nothing was added).
    TimeFigure fastest(int figure) const;
    // The entry for the extension block: fastest, median (the lower one of
    // an even count) and the number of repetitions, for the fastest's ticks.
    PreciseTime entry(int figure) const;

    // Figures 0..count-1 settled for recording: each record gets the ticks
    // of its fastest repetition, each entry its precise times, and figures
    // (when given) what the tables show.
    void settle(int count, ResultRecord* records, PreciseTime* entries, TimeFigure* figures = nullptr) const;

private:
    struct Sample {
        int32_t ticks;
        int64_t ns;
    };
    // Samples that can be compared: a time in ticks (an interval across
    // midnight has none) and on the precise clock.
    std::vector<Sample> usable(int figure) const;
    std::vector<std::vector<Sample>> samples_;
};

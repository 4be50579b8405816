// The figures the views show for a record: its ticks as the plain format
// has them, and the precise duration beside them where the results file
// (or the running benchmark) has one.
//
// A precise time is shown with at least three significant digits in the
// six columns of a tick figure: "   5ns" to " 999ns", "1.23us" to " 999us",
// "1.23ms" to " 999ms", then seconds exactly as the ticks show them
// ("  1.23", " 12.34", "123.45"). Digits are cut, never rounded, as the
// tick figures are. A record without a precise time shows its ticks as
// format_seconds does, so a plain file looks as it always did.
#pragma once
#include <cstdint>

#include "results/extension.h"

struct TimeFigure {
    int32_t ticks = TICKS_NONE;
    int64_t ns = -1;  // the fastest repetition; -1 when there is none
};

// The figure of a record with its entry from the extension block: the
// precise time only when the entry still belongs to the record.
TimeFigure make_figure(int32_t record_ticks, const PreciseTime& entry);

// Nanoseconds the figure stands for: the precise time, or the ticks taken
// as 65536 / 1193182 seconds each; -1 when there is no time.
int64_t figure_ns(TimeFigure figure);

// The time as text, in four rotating buffers of its own: format_seconds of
// the ticks when there is no precise time.
const char* format_time(TimeFigure figure);

// Whether format_time shows the figure with a unit of its own ("5.23ms"),
// so that a sentence around it must not add "seconds".
bool figure_has_unit(TimeFigure figure);

// The reference time x 100 / this time as "%4ld%%", in four rotating
// buffers of its own. Without a precise time on either side it is exactly
// format_percent of the ticks. Otherwise a side without one counts its
// ticks as time, and a side of 0 ticks without a precise time gives a lower
// bound (">N%", as format_percent does); " N/A  " when either has no time.
const char* format_ratio(TimeFigure figure, TimeFigure reference);

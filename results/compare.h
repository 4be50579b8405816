// How one machine compares with another over all its programs, for every
// view that compares two results files (the analyzer's text comparison and
// printed report, kvresults): the overall index and the "% of Ref" figure
// taken apart for output that scripts read.
#pragma once
#include <string>

#include "results/figures.h"

// The geometric mean, over the programs both machines have a total for, of
// reference time / this time x 100: 200 is twice as fast as the reference
// on the whole. A geometric mean, so that no single long test outweighs the
// others and the index of A against C is that of A against B times B's
// against C.
struct OverallIndex {
    int programs = 0;    // how many programs it covers; 0: none in common, no index
    long double percent = 0;  // the mean itself, only with programs > 0
};

// totals[p] is the total (item 0) of program number p. A program counts
// only when both sides have a time above zero for it (precise where there
// is one, ticks otherwise, as figure_ns gives them); program 0 holds the
// description and never counts.
OverallIndex overall_index(const TimeFigure (&reference)[RESULT_PROGRAMS],
                           const TimeFigure (&compared)[RESULT_PROGRAMS]);

// The index as a whole number: rounded to the nearest, as the mean of
// logarithms is never exact (ratios of exactly 2 must show 200, not 199),
// and at most 99999999 like the other percentages. -1 without an index.
long long index_whole(const OverallIndex& index);

// The labelled line the views show below a comparison:
// "Overall index: 187 (6 programs)", "Overall index: 90 (1 program)", or
// "Overall index: none (no programs in common)". At most 46 characters.
std::string format_index(const OverallIndex& index);

// format_ratio's figure as parts: known is false where it shows " N/A  "
// (and for a lower bound too wide to show, beyond 99999999%);
// lower_bound is true for ">N%" (a phase of 0 ticks against a tick count).
struct RatioFigure {
    bool known = false;
    bool lower_bound = false;
    long long percent = 0;
};
RatioFigure ratio_figure(TimeFigure figure, TimeFigure reference);

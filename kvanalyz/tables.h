// The times of one or two machines as text: the results table on screen
// (summary of all programs, or the detail of one) and the printed
// comparison report. The first machine is always the reference, the second
// the one compared with it; either may be missing (null), which reads as a
// machine without data.
#pragma once
#include <cstddef>
#include <string>

struct Machine;

// The row below a comparison of totals that gives the overall index; Enter
// on it returns this, since it has no detail.
inline constexpr int INDEX_ROW = -2;

// program -1: the summary of item `item` of programs 1 to 7, with a
// selection bar; returns the program number of the row chosen with Enter,
// or -1 (ESC, or nothing to show). With two machines the totals end with
// a row for their overall index (INDEX_ROW). program 0 or more: the detail of that
// program (items 1 to 7, then its total; program 0 as plain description
// lines) without a bar; the result carries no meaning.
int show_results(const Machine* first, const Machine* second, int program, int item, const char* footer);

// The summary with the detail of a program on Enter, until ESC.
void browse_results(const Machine* first, const Machine* second);

// Appends the report to the printer named by PRINTER ("LPT1" when unset)
// and returns where it went ("Report added to report.txt."), in at most
// PRINTED_NOTICE_ROOM characters; or shows that the printer is not
// accessible, and where a report can go instead, and returns "".
inline constexpr size_t PRINTED_NOTICE_ROOM = 55;
std::string print_comparison(const Machine* reference, const Machine* comparison);

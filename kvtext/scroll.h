// The four output paths that KVTEXT times, from the BIOS teletype down to
// the graphics library's text output in a small window. Each writes one of
// the test lines count times and does nothing else.
#pragma once

inline constexpr int TEST_LINE_COUNT = 3;
// "Short", "Medium" and "Long", each ending in carriage return and line feed.
extern const char* const test_lines[TEST_LINE_COUNT];

void scroll_teletype(int line, int count);
void scroll_stdout(int line, int count);
void scroll_outtext(int line, int count);
// Leaves the text window (rows 10..20, columns 20..50) and wrapping off set.
void scroll_window(int line, int count);

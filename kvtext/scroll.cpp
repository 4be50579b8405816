/*
 * Defines the three test lines and the four output paths that KVTEXT times. Each path writes the
 * chosen line count times, so a count of zero or less writes nothing. The two graphics-library
 * paths set their text window and cursor position before they write.
 */
#include "kvtext/scroll.h"

#include <cstdio>

#include "platform/graph/graph.h"
#include "platform/machine/video.h"

const char* const test_lines[TEST_LINE_COUNT] = {
    "Cogito, ergo sum.\r\n",
    "Nothing that is worth knowing can be taught.\r\n",
    "Any sufficiently advanced technology is indistinguishable from magic.\r\n",
};

void scroll_teletype(int line, int count)
{
    // line must be below TEST_LINE_COUNT, because it indexes the table unchecked.
    const char* text = test_lines[line];
    for (; count > 0; --count)
        for (const char* s = text; *s != '\0'; ++s) kv::bios_teletype(static_cast<uint8_t>(*s));
}

void scroll_stdout(int line, int count)
{
    const char* text = test_lines[line];
    for (; count > 0; --count) std::fputs(text, stdout);
}

void scroll_outtext(int line, int count)
{
    const char* text = test_lines[line];
    _settextwindow(1, 1, 25, 80);
    _settextposition(25, 1);
    for (; count > 0; --count) _outtext(text);
}

void scroll_window(int line, int count)
{
    const char* text = test_lines[line];
    // With wrapping off, a line longer than the window's 31 columns is cut at the window's edge
    // rather than folded onto the next row.
    _settextwindow(10, 20, 20, 50);
    _wrapon(_GWRAPOFF);
    _settextposition(25, 1);
    for (; count > 0; --count) _outtext(text);
}

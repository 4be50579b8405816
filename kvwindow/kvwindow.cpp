// KVWINDOW: the text window test. Covers the screen with a window, opens
// seven overlapping windows and writes lines into each, then goes back
// through them, writing again before closing each. One time covers the
// whole sequence; the screen ends as it began.
#include "kvwindow/kvwindow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kvwindow/options.h"
#include "platform/graph/graph.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"
#include "textui/textwin.h"

namespace {

constexpr int WINDOWS = 7;
constexpr int TEXT_COUNT = 13;

const char* const texts[TEXT_COUNT] = {
    "To be, or not to be, that is the question.\n",
    "To err is human; to really foul things up requires a computer.\n",
    "Consistency is the hobgoblin of small minds.\n",
    "Friends, Romans, and countrymen, lend me your ears.\n",
    "Quoth the Raven, 'Nevermore.'\n",
    "I think that I shall never see a billboard lovely as a tree.\n",
    "For the snark was a boojum, you see.\n",
    "A rolling stone gathers no moss.\n",
    "Brevity is the soul of wit.\n",
    "Call me Ishmael.\n",
    "'Curiouser and curiouser,' said Alice.\n",
    "A stitch in time saves nine.\n",
    "It was the best of times, it was the worst of times.\n",
};

ResultRecord records[] = {
    make_record(0, "Total: Window/Scrolling"),
    make_record(TICKS_NONE, "KVWINDOW"),
};

const char USAGE[] =
    "Usage:  KVWINDOW [-?] [-nNLINES]\n"
    "This program opens seven windows in succession using\n"
    "direct video writes to do its work.  In each window, it\n"
    "uses the MSC _outtext() function to write NLINES lines\n"
    "text to the screen.  It then closes all the windows one\n"
    "by one, writing NLINES of text again before closing.\n"
    "NLINES defaults to 50.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

void write_lines(int nlines)
{
    for (int j = 0; j < nlines; ++j) _outtext(texts[j % TEXT_COUNT]);
}

[[noreturn]] void out_of_memory(Window* const* opened, int count, CursorPos cursor)
{
    while (count > 0) close_window(opened[--count]);
    set_cursor(cursor.row, cursor.col);
    std::printf("Not enough memory for the windows.\n");
    std::exit(1);
}

// Opens the full-screen window and the seven test windows, writing into
// each, then goes back through them, writing again before closing each.
void window_sequence(int nlines, CursorPos cursor)
{
    // windows[0] is the full-screen one underneath, 1..7 the test windows.
    Window* windows[WINDOWS + 1] = {};
    windows[0] = open_window(1, 1, 25, 80, 0x0F);
    if (windows[0] == nullptr) out_of_memory(windows, 0, cursor);
    for (int i = 1; i <= WINDOWS; ++i) {
        int attribute = ((i * 16) & 0x70) + (((i + 3) & 0x0F) | 0x80);
        windows[i] = open_window(static_cast<int16_t>(i + 2), static_cast<int16_t>(30 - 4 * i),
                                 static_cast<int16_t>(24 - i), static_cast<int16_t>(50 + 4 * i),
                                 static_cast<int16_t>(attribute));
        if (windows[i] == nullptr) out_of_memory(windows, i, cursor);
        restore_text_state(windows[i]);
        _settextposition(25, 1);
        write_lines(nlines);
        save_text_state(windows[i]);
    }
    for (int i = WINDOWS; i >= 1; --i) {
        restore_text_state(windows[i]);
        write_lines(nlines);
        save_text_state(windows[i]);
        close_window(windows[i]);
    }
    close_window(windows[0]);
}

}  // namespace

int kvwindow_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvwindow", USAGE);
    WindowOptions options;
    if (!parse_window_options(argc, argv, &options)) usage();
    const int nlines = options.nlines;
    const char* file_name = options.file_name;
    const int program = options.program;

    CursorPos cursor = get_cursor();
    // One repetition is the whole sequence; each ends with the screen and
    // the cursor as they were, so the next starts from the same state.
    Repetitions times(1);
    for (int pass = repeat_count(); pass > 0; --pass) {
        start_timer(0);
        window_sequence(nlines, cursor);
        mark_time();
        set_cursor(cursor.row, cursor.col);
        times.add_elapsed(0, 0);
    }
    const TimeFigure total = times.fastest(0);
    records[0].ticks = total.ticks;
    // A figure below a second carries its unit ("5.23ms"): then the
    // sentence ends with it instead of with "seconds".
    if (figure_has_unit(total)) std::printf("Window/scrolling test took %s.\n", format_time(total));
    else std::printf("Window/scrolling test took %s seconds.\n", format_time(total));

    const PreciseTime precise[std::size(records)] = {times.entry(0), PreciseTime{}};
    bool recorded = program == -1 || file_name == nullptr ||
                    record_results(file_name, program, records, std::size(records), precise);
    return recorded ? 0 : 1;
}

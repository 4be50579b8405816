#include "kvanalyz/tables.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kvanalyz/machines.h"
#include "kvanalyz/printer.h"
#include "platform/machine/cp437.h"
#include "results/compare.h"
#include "results/figures.h"
#include "textui/menus.h"

namespace {

constexpr int MAX_ROWS = 8;
constexpr const char* NO_DATA = "There is no data in the file yet.  Run some tests first.";
constexpr const char* NOT_AVAILABLE = " N/A  ";
// The dash line of the headings: code page 437 horizontal lines.
const std::string DASH_LINE(36, '\xC4');

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

const char* shown_name(const Machine* machine) { return machine != nullptr ? machine->name.c_str() : NOT_AVAILABLE; }

// The label of a row: the first machine's, unless only the second has the
// measurement.
const char* row_label(const MachineRecord& first, const MachineRecord& second)
{
    return first.time.ticks == TICKS_NONE ? second.text : first.text;
}

// Only the exact "no time" marker leaves a row out; other negative ticks
// (a saved description line) show as N/A.
bool neither(const MachineRecord& first, const MachineRecord& second)
{
    return first.time.ticks == TICKS_NONE && second.time.ticks == TICKS_NONE;
}

// The overall index of the second machine against the first, over their
// programs' totals.
std::string index_line(const std::vector<MachineRecords>& machines)
{
    TimeFigure reference[RESULT_PROGRAMS], compared[RESULT_PROGRAMS];
    for (int p = 0; p < RESULT_PROGRAMS; ++p) {
        reference[p] = machines[0].record[p][0].time;
        compared[p] = machines[1].record[p][0].time;
    }
    return format_index(overall_index(reference, compared));
}

}  // namespace

int show_results(const Machine* first, const Machine* second, int program, int item, const char* footer)
{
    const bool summary = program < 0;
    const bool times = summary || program != 0;
    std::vector<std::string> rows;
    std::vector<int> numbers;
    ReferenceTimes reference;
    // A program or item beyond the file's grid has no records: nothing is
    // read then.
    const bool in_grid = summary ? item >= 0 && item < RESULT_ITEMS : program < RESULT_PROGRAMS;
    std::vector<MachineRecords> machines(2);
    if (in_grid) read_machine(first, &machines[0]);
    if (in_grid && second != nullptr) read_machine(second, &machines[1]);
    // The summary walks the programs from 1, the detail the items 1 to 7
    // and then the total (item 0), each until the file has no such record.
    for (int n = 0; in_grid && n < MAX_ROWS; ++n) {
        const int p = summary ? n + 1 : program;
        const int i = summary ? item : (n < 7 ? n + 1 : 0);
        if (p >= RESULT_PROGRAMS) break;
        const MachineRecord& a = machines[0].record[p][i];
        const MachineRecord& b = machines[1].record[p][i];
        if (neither(a, b)) continue;
        const char* label = row_label(a, b);
        if (!times) {
            rows.push_back(format("%-63.63s", label));
        } else {
            rows.push_back(format("%32.32s:  %8.8s  %8.8s  %8s", label, format_time(a.time), format_time(b.time),
                                  format_ratio(b.time, a.time)));
            reference.add(a, b);
        }
        numbers.push_back(summary ? p : i);
    }
    if (rows.empty()) {
        message_box(NO_DATA);
        return -1;
    }
    // The comparison of the totals ends with the overall index, on a row of
    // its own below the programs.
    if (summary && item == 0 && second != nullptr) {
        rows.push_back(format("%63.63s", index_line(machines).c_str()));
        numbers.push_back(INDEX_ROW);
    }

    // A first name longer than 8 characters makes the program-0 heading
    // wider than its rows; the box then shows as much of it as fits.
    const std::string heading =
        !times
            ? format("%-32.32s%23.23s%8s", DASH_LINE.c_str(), " ", shown_name(first))
            : format("%-32.32s   %8.8s  %8.8s  %8s", DASH_LINE.c_str(), shown_name(first), shown_name(second),
                     "% of Ref");
    std::vector<const char*> items;
    for (const auto& row : rows) items.push_back(row.c_str());
    items.push_back(nullptr);
    // The user looks for the comparison here: when it cannot be made, the
    // footer says why beside its own words.
    std::string bottom = footer != nullptr ? footer : "";
    if (reference.missing()) bottom += std::string(bottom.empty() ? "" : "  ") + NO_REFERENCE_TIMES;
    const int chosen = menu_select(items.data(), heading.c_str(), bottom.c_str(), summary ? 0 : -1);
    return chosen >= 0 ? numbers[static_cast<size_t>(chosen)] : chosen;
}

void browse_results(const Machine* first, const Machine* second)
{
    for (;;) {
        const int program = show_results(first, second, -1, 0, "Press Enter for detail, ESC to return.");
        if (program == INDEX_ROW) continue;  // the index has no detail
        if (program < 0) return;
        show_results(first, second, program, -1, "Press ESC to exit");
    }
}

namespace {

// The failure message fits one screen line with a column to spare on
// either side: a long name keeps its end, which tells most about where the
// output was meant to go.
std::string not_accessible(const char* name)
{
    constexpr size_t ROOM = 78 - (sizeof "Printer/file  not accessible!\a" - 1);
    std::string shown = name;
    if (shown.size() > ROOM) shown = "..." + shown.substr(shown.size() - (ROOM - 3));
    return "Printer/file " + shown + " not accessible!\a";
}

// The report is a Linux text file: every code page 437 byte of a line
// (labels and names included) becomes its Unicode glyph, one character
// for one byte, so the columns stay and a label's control bytes show as
// the glyphs the screen shows (ESC as an arrow) instead of acting on a
// terminal or printer. The only control bytes are the line ends and the
// closing form feed.
void print_line(FILE* out, const std::string& cp437)
{
    std::string text;
    text.reserve(cp437.size() + 1);
    for (char c : cp437) {
        char glyph[4];
        text.append(glyph, static_cast<size_t>(kv::cp437_to_utf8(static_cast<uint8_t>(c), glyph)));
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out);
}

void print_description(FILE* out, const MachineRecords& machine)
{
    for (const MachineRecord& r : machine.record[0]) print_line(out, format("    %-64.64s", r.text));
}

}  // namespace

std::string print_comparison(const Machine* reference, const Machine* comparison)
{
    const char* env = std::getenv("PRINTER");
    const char* name = env != nullptr ? env : "LPT1";
    Printer printer = open_printer(name);
    if (printer.out == nullptr) {
        message_box(not_accessible(name).c_str(), printer_advice(printer.fault, printer.error).c_str());
        return {};
    }
    FILE* out = printer.out;

    // The standard date text: "Www Mmm dd hh:mm:ss yyyy\n".
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[64] = "??? ??? ?? ??:??:?? ????\n";
    if (localtime_r(&now, &local) != nullptr) asctime_r(&local, date);
    if (std::strlen(date) < 21) std::strcpy(date, "??? ??? ?? ??:??:?? ????\n");
    const std::string year(date + 20, std::strcspn(date + 20, "\n"));
    print_line(out, format("Veltrane System Benchmarks, version 1.00         Printed %.11s%s", date, year.c_str()));

    std::vector<MachineRecords> machines(2);
    read_machine(reference, &machines[0]);
    read_machine(comparison, &machines[1]);
    print_line(out, "");
    print_line(out, "Reference Machine");
    print_description(out, machines[0]);
    print_line(out, "Tested Machine");
    print_description(out, machines[1]);
    // The heading's field of 40 begins with a line end: a blank line, then
    // "Description" in the remaining 39.
    print_line(out, "");
    print_line(out, format("%-39.39s  %8.8s  %8.8s  %8s", "Description", shown_name(reference), shown_name(comparison),
                           "% of Ref."));

    ReferenceTimes times;
    for (int program = 1; program < RESULT_PROGRAMS; ++program) {
        for (int n = 0; n < 8; ++n) {
            const int item = n < 7 ? n + 1 : 0;
            const MachineRecord& a = machines[0].record[program][item];
            const MachineRecord& b = machines[1].record[program][item];
            if (neither(a, b)) continue;
            print_line(out, format("%40.40s  %8.8s  %8.8s  %8s", row_label(a, b), format_time(a.time),
                                   format_time(b.time), format_ratio(b.time, a.time)));
            if (item == 0) print_line(out, "");  // a blank line after each total
            times.add(a, b);
        }
    }
    print_line(out, index_line(machines));
    if (times.missing()) print_line(out, NO_REFERENCE_TIMES_HINT);
    std::fputs("\f", out);
    if (close_printer(printer) != 0) {
        message_box(not_accessible(name).c_str(), printer_advice(printer.fault, printer.error).c_str());
        return {};
    }
    return printed_notice(name, printer.device, PRINTED_NOTICE_ROOM);
}

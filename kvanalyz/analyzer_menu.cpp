#include "kvanalyz/analyzer_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvanalyz/chart.h"
#include "kvanalyz/machines.h"
#include "kvanalyz/tables.h"
#include "platform/graph/graph.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/keyboard.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

constexpr size_t MAX_MACHINES = 256;

constexpr const char* MENU_ITEMS[] = {
    "Select a different reference machine",
    "Display data for the reference machine",
    "Select a machine to compare to the reference           ",
    "Display data for comparison machine",
    "Text comparison of both machines",
    "Graphical comparison of major features",
    "Printed comparison in detail",
    "Return to main menu",
    nullptr,
};

// The notice of a print stands in the footer, as wide as the box.
static_assert(std::char_traits<char>::length(MENU_ITEMS[2]) == PRINTED_NOTICE_ROOM);

Window* preview = nullptr;

// " Display and compare %s and %s ", with a missing name as "(none)". The
// menu box is as wide as its longest item; names too long for it are cut
// (each keeps at least half the room) and end in "..".
std::string menu_title(const AnalyzerState& state)
{
    std::string ref = state.reference ? state.reference->name : "(none)";
    std::string cmp = state.comparison ? state.comparison->name : "(none)";
    const size_t box = std::strlen(MENU_ITEMS[2]);
    const size_t fixed = std::strlen(" Display and compare  and  ");
    const size_t room = box - fixed;
    if (ref.size() + cmp.size() > room) {
        const size_t half = room / 2;
        size_t ref_room = std::max(half, room - std::min(cmp.size(), room - half));
        size_t cmp_room = room - ref_room;
        auto cut = [](std::string& s, size_t n) {
            if (s.size() > n) s = s.substr(0, n - 2) + "..";
        };
        cut(ref, ref_room);
        cut(cmp, cmp_room);
    }
    return " Display and compare " + ref + " and " + cmp + " ";
}

const Machine* machine_of(const std::optional<Machine>& machine) { return machine ? &*machine : nullptr; }

// The names of the list choose_machine shows, for the preview; null while
// no list is shown.
const std::vector<std::string>* listing = nullptr;

}  // namespace

void preview_open() { preview = open_window(5, 18, 12, 77, 0); }

void preview_close()
{
    if (preview != nullptr) close_window(preview);
    preview = nullptr;
}

void preview_item(const char* line, int index)
{
    Machine machine{"", true};
    if (listing != nullptr && index >= 0 && static_cast<size_t>(index) < listing->size()) {
        machine.name = (*listing)[static_cast<size_t>(index)];
    } else {
        // The line is the name padded to the list's width.
        machine.name = line != nullptr ? line : "";
        machine.name.erase(machine.name.find_last_not_of(' ') + 1);
    }
    // The user moves faster than the preview draws: skip it.
    if (kv::kb_hit()) return;
    // The file is read once for its eight lines, as often as the bar moves.
    MachineRecords records;
    read_machine(&machine, &records);
    for (int item = 0; item < RESULT_ITEMS && !kv::kb_hit(); ++item) {
        MachineRecord& r = records.record[0][item];
        // Line ends in a label would move the text out of the preview.
        for (char* c = r.text; *c != '\0'; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';
        char text[61];
        std::snprintf(text, sizeof text, "%-60.60s", r.text);
        _settextposition(static_cast<short>(5 + item), 18);
        _outtext(text);
    }
}

void set_preview_hooks()
{
    view_open_hook = preview_open;
    view_item_hook = preview_item;
    view_close_hook = preview_close;
}

std::optional<Machine> choose_machine(const char* pattern)
{
    std::vector<std::string> names = kv::dos_find(pattern);
    // The reference the views read beside the programs can be chosen too.
    if (shipped_reference_offered()) names.emplace_back(SHIPPED_REFERENCE_LISTED);
    // Byte by byte as unsigned values, a prefix first.
    std::sort(names.begin(), names.end());
    if (names.size() > MAX_MACHINES) {
        // In the band, not on the console, whose output would scroll the
        // screen under the menu.
        message_box("Sorry, too many files.");
        names.resize(MAX_MACHINES);
    }
    std::vector<const char*> lines;
    for (const auto& n : names) lines.push_back(n.c_str());
    lines.push_back(nullptr);
    listing = &names;
    const int chosen = view_lines(lines.data(), pattern, "", 5, 3, 17, 1);
    listing = nullptr;
    if (chosen < 0 || static_cast<size_t>(chosen) >= names.size()) return std::nullopt;
    return Machine{names[static_cast<size_t>(chosen)], true};
}

void analyzer_menu(AnalyzerState& state)
{
    // Where the last report went, said in the menu's footer until the next
    // choice: a print that worked needs no key to be acknowledged.
    std::string printed;
    for (;;) {
        const std::string title = menu_title(state);
        const int chosen = menu_select(MENU_ITEMS, title.c_str(),
                                       printed.empty() ? "Press Enter to select, ESC to return" : printed.c_str(),
                                       state.menu_position);
        printed.clear();
        if (chosen < 0) return;
        state.menu_position = chosen;
        switch (chosen) {
        case 0:
        case 2: {
            auto name = choose_machine("*.tim");
            if (name) (chosen == 0 ? state.reference : state.comparison) = std::move(name);
            break;
        }
        case 1:
        case 3: {
            const auto& machine = chosen == 1 ? state.reference : state.comparison;
            if (machine) {
                browse_results(&*machine, nullptr);
            } else {
                message_box("You must select a machine first!");
                state.menu_position = 0;
            }
            break;
        }
        case 4:
        case 5:
        case 6:
            if (state.reference && state.comparison) {
                const Machine* ref = machine_of(state.reference);
                const Machine* cmp = machine_of(state.comparison);
                if (chosen == 4) browse_results(ref, cmp);
                else if (chosen == 5) chart_comparison(ref, cmp);
                else printed = print_comparison(ref, cmp);
            } else {
                message_box("You must specify both machines first!");
                state.menu_position = state.reference ? 2 : 0;
            }
            break;
        default: return;
        }
    }
}

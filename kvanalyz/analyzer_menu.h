// The analyzer menu: choice of a reference and a comparison machine among
// the results files of the current folder, with a preview of each file's
// description, and the views of the two machines.
#pragma once
#include <optional>
#include <string>

#include "kvanalyz/machines.h"

struct AnalyzerState {
    std::optional<Machine> reference;   // the "standard", first in every table
    std::optional<Machine> comparison;  // the machine compared with it
    int menu_position = 5;              // "Graphical comparison of major features"
};

// Lists the files matching pattern (sorted, at most 256; with the suite's
// reference when the folder has none) and returns the machine chosen with
// Enter, named as the directory search reported it, or nothing on ESC or
// from an empty list. More than 256 files are said in the message band.
std::optional<Machine> choose_machine(const char* pattern);

// The description preview that follows the selection bar of the machine
// list; set as the view hooks for the rest of the run. The line (or, while
// choose_machine shows its list, the list's name at index) is read as the
// listed file itself.
void set_preview_hooks();
void preview_open();
void preview_item(const char* line, int index);
void preview_close();

// The menu loop, until ESC or "Return to main menu".
void analyzer_menu(AnalyzerState& state);

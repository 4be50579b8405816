// The analyzer menu: choice of a reference and a comparison machine among
// the results files of the current folder, with a preview of each file's
// description, and the views of the two machines.
#pragma once
#include <optional>
#include <string>

struct AnalyzerState {
    std::optional<std::string> reference;   // the "standard", first in every table
    std::optional<std::string> comparison;  // the machine compared with it
    int menu_position = 5;                  // "Graphical comparison of major features"
};

// Lists the files matching pattern (sorted, at most 256) and returns the
// name chosen with Enter as the directory search reported it, or nothing on
// ESC or from an empty list.
std::optional<std::string> choose_machine(const char* pattern);

// The description preview that follows the selection bar of the machine
// list; set as the view hooks for the rest of the run.
void set_preview_hooks();
void preview_open();
void preview_item(const char* line, int index);
void preview_close();

// The menu loop, until ESC or "Return to main menu".
void analyzer_menu(AnalyzerState& state);

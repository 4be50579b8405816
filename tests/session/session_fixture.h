// Helpers for whole-session tests: the keys a user types, as a terminal
// sends them, and the snapshots a session leaves.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace sessiontest {

inline const std::string ENTER = "\r";
inline const std::string ESC = "\x1b";
inline const std::string TAB = "\t";
inline const std::string UP = "\x1b[A";
inline const std::string DOWN = "\x1b[B";
inline const std::string SHIFT_TAB = "\x1b[Z";
inline const std::string PGDN = "\x1b[6~";
inline const std::string F10 = "\x1b[21~";

inline std::string times(int n, const std::string& key)
{
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// The snapshot files of a folder, in the order they were taken.
inline std::vector<std::string> snapshots(const std::string& dir, const std::string& extension)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == extension) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The text snapshots that show every one of the texts.
inline std::vector<std::string> screens_with(const std::string& dir, const std::vector<std::string>& texts)
{
    std::vector<std::string> found;
    for (const auto& file : snapshots(dir, ".txt")) {
        std::string screen = kvtest::read_text(file);
        bool all = true;
        for (const auto& t : texts) all = all && screen.find(t) != std::string::npos;
        if (all) found.push_back(file);
    }
    return found;
}

// One record of a results file: 8 programs x 8 items of 64 bytes, a
// little-endian tick count and a 60-byte text.
struct Record {
    int32_t ticks = 0;
    std::string text;
};

inline Record record(const std::vector<uint8_t>& file, int program, int item)
{
    Record r;
    const size_t at = static_cast<size_t>(program * 8 + item) * 64;
    if (file.size() < at + 64) return r;
    r.ticks = static_cast<int32_t>(static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
                                   static_cast<uint32_t>(file[at + 2]) << 16 |
                                   static_cast<uint32_t>(file[at + 3]) << 24);
    for (size_t i = at + 4; i < at + 64 && file[i] != 0; ++i) r.text += static_cast<char>(file[i]);
    return r;
}

// The keys of the whole session, each step with what it answers.
inline std::string session_keys()
{
    std::string k;
    k += ENTER;                                  // the title picture
    k += times(6, TAB) + ENTER + ENTER;          // from "Run all": kvtext, then its table
    k += TAB + ENTER + ENTER;                    // kvwindow
    k += TAB + ENTER + " " + ENTER;              // kvgraph waits for a key at its end
    k += TAB + ENTER + ENTER;                    // kvsort
    k += TAB + ENTER + " " + ENTER;              // kvfloat waits too
    k += TAB + ENTER + ENTER;                    // kvdisk
    k += TAB + ENTER;                            // "Run all above tests": no key asked
    k += ENTER;                                  // the analyzer, its bar on the chart
    k += times(5, UP) + ENTER + DOWN + ENTER;    // reference: IBMAT339.TIM from the list
    k += DOWN + ENTER + " ";                     // its display: no times, a message
    k += DOWN + ENTER + ENTER;                   // comparison: CURRENT.TIM, first in the list
    k += DOWN + ENTER + ENTER + ESC + ESC;       // its display, a detail, back, leave
    k += DOWN + ENTER + ESC;                     // the text comparison
    k += DOWN + ENTER + " ";                     // the chart
    k += DOWN + ENTER;                           // the printed report
    k += DOWN + ENTER;                           // back to the main menu
    k += TAB + ENTER + "Fast box" + F10;         // describe this machine, saved
    k += UP + ENTER + times(3, UP) + ENTER;      // the analyzer's machine list and preview
    k += ESC + ESC;                              // out of the list, out of the analyzer
    k += TAB + TAB + ENTER + "MODEL80" + ENTER;  // save data file
    k += TAB + TAB + ENTER + PGDN + ESC;         // about these benchmarks
    k += SHIFT_TAB + ENTER;                      // return to DOS
    return k;
}

}  // namespace sessiontest

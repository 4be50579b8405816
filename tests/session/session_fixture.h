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

}  // namespace sessiontest

// Reads the text-screen snapshots a program leaves under KVSNAP (NNNN.ans:
// the glyphs as UTF-8 with their colours as ANSI sequences) back into
// cells, so that tests can check characters and attributes of screens they
// could not otherwise see (a program run headless, or an in-process call
// between two keys).
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/cp437.h"

namespace kvtest {

struct SnapCell {
    std::string glyph;  // UTF-8
    int fg = 7, bg = 0;
};

class SnapScreen {
public:
    explicit SnapScreen(const std::string& ans_path)
    {
        std::ifstream in(ans_path, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int fg = 7, bg = 0;
        rows_.emplace_back();
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                size_t end = s.find('m', i);
                if (end == std::string::npos) break;
                std::string codes = s.substr(i + 2, end - i - 2);
                size_t semi = codes.find(';');
                if (semi != std::string::npos) {
                    fg = pc_colour(std::stoi(codes.substr(0, semi)), 30);
                    bg = pc_colour(std::stoi(codes.substr(semi + 1)), 40);
                }
                i = end + 1;
            } else if (s[i] == '\n') {
                rows_.emplace_back();
                ++i;
            } else {
                auto lead = static_cast<unsigned char>(s[i]);
                size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                rows_.back().push_back({s.substr(i, len), fg, bg});
                i += len;
            }
        }
        while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
    }

    bool valid() const { return rows_.size() == 25 && rows_[0].size() == 80; }
    // 1-based row and column, as the programs count them.
    const SnapCell& cell(int row, int col) const { return rows_.at(row - 1).at(col - 1); }
    int attr(int row, int col) const { return cell(row, col).bg << 4 | cell(row, col).fg; }
    bool is(int row, int col, uint8_t cp437) const { return cell(row, col).glyph == glyph(cp437); }
    // The glyphs of len cells from (row, col), as UTF-8.
    std::string text(int row, int col, int len) const
    {
        std::string out;
        for (int c = col; c < col + len; ++c) out += cell(row, c).glyph;
        return out;
    }
    // Cells of the screen with this attribute.
    int count_attr(int attribute) const
    {
        int n = 0;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) n += attr(r, c) == attribute;
        return n;
    }

    static std::string glyph(uint8_t cp437)
    {
        char utf8[4];
        int len = kv::cp437_to_utf8(cp437, utf8);
        return std::string(utf8, static_cast<size_t>(len));
    }

private:
    // ANSI colour order back to the PC's (the two orders are each other's
    // inverse: only blue/red and cyan/brown trade places).
    static int pc_colour(int code, int base)
    {
        static constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int bright = code >= base + 60 ? 8 : 0;
        return ORDER[(code - base - bright / 8 * 60) & 7] | bright;
    }
    std::vector<std::vector<SnapCell>> rows_;
};

// The .ans snapshots of a folder in the order they were taken.
inline std::vector<std::string> snapshots(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".ans") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kvtest

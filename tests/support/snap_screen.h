// Reads the text-screen snapshots a program leaves under KVSNAP (NNNN.ans:
// the glyphs as UTF-8 with their colours as ANSI sequences) back into
// cells, so that tests can check characters and attributes of screens they
// could not otherwise see (a program run headless, or an in-process call
// between two keys), and finds them by what they show rather than by their
// place in the run, which any key added to a test would shift.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/cp437.h"
#include "screen_golden.h"

namespace kvtest {

struct SnapCell {
    std::string glyph;  // UTF-8
    int fg = 7, bg = 0;
};

class SnapScreen {
public:
    explicit SnapScreen(const std::string& ans_path) : path_(ans_path)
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
    const std::string& path() const { return path_; }
    // The snapshot's number in the run (NNNN of its name).
    std::string name() const { return std::filesystem::path(path_).stem().string(); }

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
    // A whole row.
    std::string row(int r) const { return r >= 1 && r <= static_cast<int>(rows_.size()) ? text(r, 1, width(r)) : ""; }
    // The glyphs of a region, a row each; cells off the screen are left out.
    std::vector<std::string> rows(int top, int left, int bottom, int right) const
    {
        std::vector<std::string> out;
        for (int r = top; r <= bottom; ++r) {
            std::string line;
            for (int c = left; c <= right; ++c)
                if (on_screen(r, c)) line += cell(r, c).glyph;
            out.push_back(line);
        }
        return out;
    }
    // The attributes of a region as letters, a row each: each attribute of
    // the legend as its letter, any other as '?'. A golden of these shows a
    // bar or a band whole, where single cells would show only its ends.
    std::vector<std::string> attr_rows(int top, int left, int bottom, int right,
                                       std::initializer_list<std::pair<int, char>> legend) const
    {
        std::vector<std::string> out;
        for (int r = top; r <= bottom; ++r) {
            std::string line;
            for (int c = left; c <= right; ++c) {
                if (!on_screen(r, c)) continue;
                char letter = '?';
                for (const auto& [a, l] : legend)
                    if (attr(r, c) == a) letter = l;
                line += letter;
            }
            out.push_back(line);
        }
        return out;
    }
    // Whether the region at (top, left) the size of the golden shows it.
    testing::AssertionResult region_is(int top, int left, std::string_view golden) const
    {
        const int bottom = top + golden_height(golden) - 1, right = left + golden_width(golden) - 1;
        if (!on_screen(top, left) || !on_screen(bottom, right))
            return testing::AssertionFailure()
                   << "the golden at " << top << "," << left << " goes past the screen of " << path_;
        auto result = rows_are(rows(top, left, bottom, right), golden);
        if (!result) result << "in " << path_ << " at " << top << "," << left;
        return result;
    }
    testing::AssertionResult attrs_are(int top, int left, std::initializer_list<std::pair<int, char>> legend,
                                       std::string_view golden) const
    {
        const int bottom = top + golden_height(golden) - 1, right = left + golden_width(golden) - 1;
        if (!on_screen(top, left) || !on_screen(bottom, right))
            return testing::AssertionFailure()
                   << "the golden at " << top << "," << left << " goes past the screen of " << path_;
        auto result = rows_are(attr_rows(top, left, bottom, right, legend), golden);
        if (!result) result << "(attributes) in " << path_ << " at " << top << "," << left;
        return result;
    }
    // Whether a row of the screen holds the text.
    bool contains(std::string_view needle) const
    {
        for (int r = 1; r <= static_cast<int>(rows_.size()); ++r)
            if (row(r).find(needle) != std::string::npos) return true;
        return false;
    }
    // The screen's rows, numbered, blank rows at the end left out, for messages.
    std::string dump() const
    {
        std::vector<std::string> all = rows(1, 1, static_cast<int>(rows_.size()), 80);
        while (!all.empty() && all.back().find_first_not_of(' ') == std::string::npos) all.pop_back();
        std::string out = name() + ":\n";
        for (size_t r = 0; r < all.size(); ++r) {
            char number[24];
            std::snprintf(number, sizeof number, "%4d|", static_cast<int>(r + 1));
            out += number + all[r] + "|\n";
        }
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
    int width(int r) const { return static_cast<int>(rows_.at(r - 1).size()); }
    bool on_screen(int r, int c) const
    {
        return r >= 1 && r <= static_cast<int>(rows_.size()) && c >= 1 && c <= width(r);
    }
    // ANSI colour order back to the PC's (the two orders are each other's
    // inverse: only blue/red and cyan/brown trade places).
    static int pc_colour(int code, int base)
    {
        static constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int bright = code >= base + 60 ? 8 : 0;
        return ORDER[(code - base - bright / 8 * 60) & 7] | bright;
    }
    std::string path_;
    std::vector<std::vector<SnapCell>> rows_;
};

// The .ans snapshots of a folder in the order they were taken.
inline std::vector<std::string> snapshots(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".ans") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The text snapshots of a run, in order, found by what they show. The
// finders give null when no snapshot fits; listing() then says what the
// run did show.
class Snapshots {
public:
    using Match = std::function<bool(const SnapScreen&)>;

    Snapshots() = default;
    explicit Snapshots(const std::string& dir)
    {
        for (const auto& f : snapshots(dir)) all_.emplace_back(f);
    }
    explicit Snapshots(const std::vector<std::string>& ans_files)
    {
        for (const auto& f : ans_files) all_.emplace_back(f);
    }

    size_t size() const { return all_.size(); }
    bool empty() const { return all_.empty(); }
    auto begin() const { return all_.begin(); }
    auto end() const { return all_.end(); }
    const SnapScreen& front() const { return all_.front(); }
    const SnapScreen& back() const { return all_.back(); }

    // The first snapshot after `after` (from the start when null) that fits.
    const SnapScreen* first(const Match& fits, const SnapScreen* after = nullptr) const
    {
        for (size_t i = after == nullptr ? 0 : index(after) + 1; i < all_.size(); ++i)
            if (fits(all_[i])) return &all_[i];
        return nullptr;
    }
    const SnapScreen* last(const Match& fits) const
    {
        for (size_t i = all_.size(); i-- > 0;)
            if (fits(all_[i])) return &all_[i];
        return nullptr;
    }
    const SnapScreen* first_with(std::string_view text, const SnapScreen* after = nullptr) const
    {
        return first([&](const SnapScreen& s) { return s.contains(text); }, after);
    }
    const SnapScreen* last_with(std::string_view text) const
    {
        return last([&](const SnapScreen& s) { return s.contains(text); });
    }
    // The snapshot taken next after s, or null.
    const SnapScreen* next(const SnapScreen* s) const
    {
        if (s == nullptr) return nullptr;
        size_t i = index(s) + 1;
        return i < all_.size() ? &all_[i] : nullptr;
    }
    size_t count(const Match& fits) const { return static_cast<size_t>(std::count_if(all_.begin(), all_.end(), fits)); }
    size_t count_with(std::string_view text) const
    {
        return count([&](const SnapScreen& s) { return s.contains(text); });
    }

    // Every snapshot's text, for the message of a test that did not find one.
    std::string listing() const
    {
        std::string out = std::to_string(all_.size()) + " text snapshots\n";
        for (const auto& s : all_) out += s.dump();
        return out;
    }

private:
    size_t index(const SnapScreen* s) const
    {
        return s >= all_.data() && s < all_.data() + all_.size() ? static_cast<size_t>(s - all_.data()) : all_.size();
    }
    std::vector<SnapScreen> all_;
};

}  // namespace kvtest

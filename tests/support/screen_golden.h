// Screens compared with goldens written as raw string literals: the rows
// of a region as they look, box-drawing characters as themselves, e.g.
//
//     EXPECT_TRUE(kvtest::rows_are(rows, R"(
//     ┌Title───┐
//     │ line   │
//     └────────┘
//     )"));
//
// The text between R"( and the first line break, and after the last line
// break, is layout, not screen: it must be blank. A row shorter than the
// longest is padded with blanks, so trailing blanks need not be typed (and
// cannot be lost by an editor); the longest row gives the region's width.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

// Characters (code points) in a UTF-8 string: a screen cell is one.
inline size_t glyph_count(std::string_view utf8)
{
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

inline std::string pad_glyphs(std::string row, size_t width)
{
    size_t n = glyph_count(row);
    if (n < width) row.append(width - n, ' ');
    return row;
}

// The golden's rows, each padded to the longest. A golden that breaks the
// layout rule gives no rows, which no screen matches.
inline std::vector<std::string> golden_rows(std::string_view golden)
{
    const size_t first = golden.find('\n'), last = golden.rfind('\n');
    auto blank = [](std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; };
    if (first == std::string_view::npos || !blank(golden.substr(0, first)) || !blank(golden.substr(last + 1)))
        return {};
    std::vector<std::string> rows;
    for (size_t at = first + 1; at <= last;) {
        size_t end = golden.find('\n', at);
        rows.emplace_back(golden.substr(at, end - at));
        at = end + 1;
    }
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, glyph_count(r));
    for (auto& r : rows) r = pad_glyphs(std::move(r), width);
    return rows;
}

// The width in cells of a golden's region.
inline int golden_width(std::string_view golden)
{
    auto rows = golden_rows(golden);
    return rows.empty() ? 0 : static_cast<int>(glyph_count(rows[0]));
}

inline int golden_height(std::string_view golden) { return static_cast<int>(golden_rows(golden).size()); }

// Both row lists side by side, framed so that trailing blanks show, with
// '>' on the rows that differ.
inline std::string rows_diff(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    std::string out = "expected | actual:\n";
    size_t width = 0;
    for (const auto& r : expected) width = std::max(width, glyph_count(r));
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string* a = i < actual.size() ? &actual[i] : nullptr;
        const std::string* e = i < expected.size() ? &expected[i] : nullptr;
        out += (a && e && *a == *e) ? "  " : "> ";
        out += e ? "|" + pad_glyphs(*e, width) + "|" : "  " + std::string(width, ' ');
        out += a ? "  |" + *a + "|" : "  (no row)";
        out += '\n';
    }
    return out;
}

// Whether the rows are the golden's, with both shown when they are not.
inline testing::AssertionResult rows_are(const std::vector<std::string>& actual, std::string_view golden)
{
    const auto expected = golden_rows(golden);
    if (expected.empty())
        return testing::AssertionFailure() << "the golden has no rows: it must start and end with a line break";
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the screen differs from the golden\n" << rows_diff(actual, expected);
}

}  // namespace kvtest

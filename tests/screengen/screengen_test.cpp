// The screen image generator: exact bytes from a small source, the faults
// it must refuse without writing anything, the preview, and the two screens
// the suite ships.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// KV_TOOLS_DIR must expand to a string literal, which joins the tool name by literal
// concatenation.
const std::string TOOL = KV_TOOLS_DIR "/kvscreengen";

// Returns n copies of row, each ended by a newline; rows(24, "") gives 24 blank lines, and n of
// zero gives an empty string.
std::string rows(int n, const std::string& row)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += row + "\n";
    return s;
}

// Writes the source into the directory and runs the tool on it, so every case's output lands in
// that directory as OUT.SCT.
kvtest::RunResult generate(const kvtest::TempDir& dir, const std::string& source)
{
    kvtest::write_file(dir.file("src.txt"), {source.begin(), source.end()});
    return kvtest::run_program(TOOL, {dir.file("src.txt"), dir.file("OUT.SCT")});
}

TEST(Screengen, CellsComeFromTheGridsWithShortRowsPadded)
{
    kvtest::TempDir dir;
    // The source has 25 screen rows of text, 25 colour rows with one key letter per cell, and key
    // lines that map a letter to a hex attribute. The leading # line, the blank line and the
    // trailing comments are skipped, and hex digits are taken in either case.
    std::string source = "# a comment\n\n[screen]\n"
                         "╔═░A\n" +
                         rows(24, "") +
                         "[colours]\n"
                         "ab\n" +
                         rows(23, "a") +
                         "abbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
                         "[keys]\n"
                         "a 1F   # blue band\n"
                         "b 4e\n";
    auto run = generate(dir, source);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto image = kvtest::read_file(dir.file("OUT.SCT"));
    // 4000 bytes are 80 by 25 cells of two bytes each, the character and then its attribute.
    ASSERT_EQ(image.size(), 4000u);
    // The box and shade characters become their code page 437 bytes, and the row is padded with
    // spaces after A. The attributes follow colour row ab, so only the first cell takes key a.
    const std::vector<uint8_t> first_row{0xC9, 0x1F, 0xCD, 0x4E, 0xB0, 0x4E, 'A', 0x4E, ' ', 0x4E};
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 10), first_row);
    EXPECT_EQ(image[79 * 2], ' ');
    EXPECT_EQ(image[79 * 2 + 1], 0x4E);       // a short colour row repeats its last key
    // Row 2's colour row is the single a, repeated across all 80 cells.
    EXPECT_EQ(image[(1 * 80 + 79) * 2 + 1], 0x1F);
    EXPECT_EQ(image[24 * 160 + 1], 0x1F);      // the last row as written, all 80 keys
    EXPECT_EQ(image[24 * 160 + 3], 0x4E);
    EXPECT_EQ(image[3999], 0x4E);
}

struct Fault {
    const char* name;
    std::string source;
    const char* message;
};

TEST(Screengen, FaultsAreReportedWithTheLineAndNothingIsWritten)
{
    const std::string keys = "[keys]\na 07\n";
    const std::string screen = "[screen]\n" + rows(25, "x");
    const std::string colours = "[colours]\n" + rows(25, "a");
    const std::vector<Fault> faults = {
        {"no colours", screen + keys, "no [colours] section"},
        {"short screen", "[screen]\n" + rows(24, "x"), "line 25: [screen] ends after 24 of 25 rows"},
        {"wide row", "[screen]\n" + std::string(81, 'x') + "\n" + rows(24, "") + colours + keys,
         "line 2: more than 80 characters"},
        {"no glyph", "[screen]\n€\n" + rows(24, "") + colours + keys, "line 2: column 1 has no code page 437 glyph"},
        {"not utf-8", "[screen]\nab\xff\n" + rows(24, "") + colours + keys, "line 2: not UTF-8 in column 3"},
        {"unknown key", screen + "[colours]\n" + rows(3, "a") + "aaz\n" + rows(21, "a") + keys,
         "line 31: colour key 'z' in column 3 is not in [keys]"},
        {"empty colour row", screen + "[colours]\n\n" + rows(24, "a") + keys, "line 28: an empty colour row"},
        {"bad key line", screen + colours + "[keys]\na seven\n", "line 54: a key line is"},
        {"attribute too big", screen + colours + "[keys]\na 107\n", "line 54: a key line is"},
        {"key twice", screen + colours + "[keys]\na 07\na 70\n", "line 55: key 'a' given twice"},
        {"stray text", "hello\n" + screen + colours + keys, "line 1: expected [screen], [colours] or [keys]"},
    };
    for (const Fault& f : faults) {
        // Each fault gets a fresh directory, so a file left by an earlier case cannot stand in for
        // one left by this case.
        kvtest::TempDir dir;
        auto run = generate(dir, f.source);
        EXPECT_EQ(run.exit_code, 1) << f.name;
        EXPECT_NE(run.err.find(f.message), std::string::npos) << f.name << ": " << run.err;
        EXPECT_FALSE(kvtest::file_exists(dir.file("OUT.SCT"))) << f.name;
        // Neither the output nor its .tmp file may exist after a refused source.
        EXPECT_FALSE(kvtest::file_exists(dir.file("OUT.SCT.tmp"))) << f.name;
    }
}

// Width and height from a PNG's header chunk.
std::pair<int, int> png_size(const std::vector<uint8_t>& png)
{
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell PNG, followed by the IHDR
    // chunk's length and type. Width and height are therefore the big-endian words at offsets 16
    // and 20, and the size check keeps both in range.
    if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') return {0, 0};
    auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    return {be32(16), be32(20)};
}

TEST(Screengen, PreviewDrawsAScreenImageOrASnapshot)
{
    kvtest::TempDir dir;
    // Both a .SCT image and an ANSI-coloured .ans text give a picture of 640 by 400.
    auto run = kvtest::run_program(TOOL, {"--png", kvtest::bin_dir() + "KVBENCH.SCT", dir.file("a.png")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(png_size(kvtest::read_file(dir.file("a.png"))), std::make_pair(640, 400));

    // The escape sequences set and then reset the colours, and the 24 blank lines make up the 25
    // rows.
    std::string ans = "\x1b[33;44mhello\x1b[0m\n" + rows(24, "");
    kvtest::write_file(dir.file("0001.ans"), {ans.begin(), ans.end()});
    run = kvtest::run_program(TOOL, {"--png", dir.file("0001.ans"), dir.file("b.png")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(png_size(kvtest::read_file(dir.file("b.png"))), std::make_pair(640, 400));

    // An input that cannot be opened exits with 1 and says so on stderr.
    run = kvtest::run_program(TOOL, {"--png", dir.file("missing.sct"), dir.file("c.png")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cannot open"), std::string::npos);
}

// Text of row r (1-based) of a screen image, code page 437 bytes.
std::string row_text(const std::vector<uint8_t>& image, int r)
{
    std::string s;
    // Each row is 160 bytes, and the character is the even byte of each cell's pair; the attribute
    // byte is skipped.
    for (int c = 0; c < 80; ++c) s += static_cast<char>(image[static_cast<size_t>((r - 1) * 160 + c * 2)]);
    return s;
}

TEST(Screengen, TheSuiteScreensAreFullImagesWithTheirTitles)
{
    // Both shipped screens sit in bin_dir and must be full 4000-byte images before their rows are
    // searched.
    auto menu = kvtest::read_file(kvtest::bin_dir() + "KVBENCH.SCT");
    auto title = kvtest::read_file(kvtest::bin_dir() + "kvstart.sct");
    ASSERT_EQ(menu.size(), 4000u);
    ASSERT_EQ(title.size(), 4000u);
    EXPECT_NE(row_text(menu, 2).find("Veltrane System Benchmarks  Version 1.00"), std::string::npos);
    // The footer names the keys of the menu, on the row no box covers.
    EXPECT_NE(row_text(menu, 25).find("Enter Select"), std::string::npos);
    EXPECT_NE(row_text(title, 22).find("Esc"), std::string::npos);
    EXPECT_NE(row_text(title, 14).find("Version 1.00"), std::string::npos);
}

}  // namespace

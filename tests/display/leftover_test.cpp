/*
 * Checks how leftover_text turns the machine's text memory into plain lines. blank_machine fills
 * both text segments with spaces in attribute 07h, and put then writes only character bytes into
 * one segment. The tests show which segment the video mode selects, that blank rows are dropped,
 * that trailing blanks are cut while inner blanks stay, and that code page 437 glyphs come out as
 * Unicode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display_internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace {

// Both segments start blank, so only text a test writes can appear; the stored mode decides which
// segment is read.
std::unique_ptr<kv::MachineState> blank_machine(int mode)
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(mode);
    // Steps by 2 because each cell is a character byte followed by its attribute byte.
    for (size_t i = 0; i < sizeof m->text_colour; i += 2) {
        m->text_colour[i] = ' ';
        m->text_colour[i + 1] = 0x07;
    }
    for (size_t i = 0; i < sizeof m->text_mono; i += 2) {
        m->text_mono[i] = ' ';
        m->text_mono[i + 1] = 0x07;
    }
    return m;
}

void put(uint8_t* mem, int cols, int row, int col, const std::string& text)
{
    // Writes only the even character bytes and leaves attributes alone; cols must match the mode's
    // width, so row 5, col 79 at 80 columns is cell 479, byte 958.
    for (size_t i = 0; i < text.size(); ++i) mem[(row * cols + col + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
}

TEST(Leftover, BlankScreenLeavesNothing)
{
    auto m = blank_machine(3);
    EXPECT_EQ(kv::disp::leftover_text(*m), "");
    // NUL and FFh cells are blanks too, whatever their colour.
    m->text_colour[0] = 0x00;
    m->text_colour[1] = 0x1E;
    // Byte 200 is the character of cell 100, row 1 column 20 in an 80-column screen.
    m->text_colour[200] = 0xFF;
    EXPECT_EQ(kv::disp::leftover_text(*m), "");
}

TEST(Leftover, OnlyRowsWithTextAreLeft)
{
    auto m = blank_machine(3);
    put(m->text_colour, 80, 2, 4, "Sort");
    put(m->text_colour, 80, 5, 0, "Done");
    put(m->text_colour, 80, 5, 79, "!");
    // Rows 2 and 5 are the only lines; leading spaces stay, and row 5 keeps 75 inner blanks
    // because "!" sits in the last column.
    EXPECT_EQ(kv::disp::leftover_text(*m), "    Sort\nDone" + std::string(75, ' ') + "!\n");
}

TEST(Leftover, GlyphsAreConvertedNeverControlCharacters)
{
    auto m = blank_machine(3);
    // Bytes that are control characters elsewhere: smiley, BS, LF, ESC, DEL.
    put(m->text_colour, 80, 0, 0, std::string("\x01\x08\x0a\x1b\x7f\xc4\xdb", 7));
    // Each byte becomes its code page 437 glyph in UTF-8, one character per cell.
    EXPECT_EQ(kv::disp::leftover_text(*m), "\u263A\u25D8\u25D9\u2190\u2302\u2500\u2588\n");
}

TEST(Leftover, MonochromeModeUsesItsSegmentAndGraphicsLeavesNothing)
{
    auto m = blank_machine(7);
    put(m->text_mono, 80, 24, 0, "mono");
    put(m->text_colour, 80, 0, 0, "colour");
    // Mode 7 reads text_mono, so "colour" in the other segment is ignored.
    EXPECT_EQ(kv::disp::leftover_text(*m), "mono\n");
    m->video_mode.store(kv::MODE_640X480X16);
    // A graphics mode gives nothing even though mono text is still there.
    EXPECT_EQ(kv::disp::leftover_text(*m), "");
}

TEST(Leftover, FortyColumnModeHasFortyColumnRows)
{
    auto m = blank_machine(1);
    // Mode 1 has 40 columns, so row 1 starts at cell 40.
    put(m->text_colour, 40, 1, 0, "row one");
    EXPECT_EQ(kv::disp::leftover_text(*m), "row one\n");
}

}  // namespace

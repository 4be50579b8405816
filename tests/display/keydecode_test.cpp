#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/display/keydecode.h"
#include "platform/machine/keyboard.h"

namespace {

using kv::KeyDecoder;
using namespace kv::keys;

constexpr int EXT = kv::KEY_EXTENDED;

struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;  // after the bytes and a flush (end of input)
};

std::vector<int> decode_all(const std::string& bytes)
{
    KeyDecoder d;
    std::vector<int> keys;
    d.feed(bytes, keys);
    d.flush(keys);
    return keys;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        // Cursor keys in both forms (normal and application mode).
        {"up_csi", "\x1b[A", {KEY_UP}},
        {"up_ss3", "\x1bOA", {KEY_UP}},
        {"down", "\x1b[B", {KEY_DOWN}},
        {"right", "\x1b[C", {KEY_RIGHT}},
        {"left_ss3", "\x1bOD", {KEY_LEFT}},
        {"home_xterm", "\x1b[H", {KEY_HOME}},
        {"home_ss3", "\x1bOH", {KEY_HOME}},
        {"home_vt220", "\x1b[1~", {KEY_HOME}},
        {"home_rxvt", "\x1b[7~", {KEY_HOME}},
        {"end_xterm", "\x1b[F", {KEY_END}},
        {"end_ss3", "\x1bOF", {KEY_END}},
        {"end_vt220", "\x1b[4~", {KEY_END}},
        {"pgup", "\x1b[5~", {KEY_PGUP}},
        {"pgdn", "\x1b[6~", {KEY_PGDN}},
        {"ins", "\x1b[2~", {KEY_INS}},
        {"del", "\x1b[3~", {KEY_DEL}},
        // Function keys: xterm, VT220 and the Linux console.
        {"f1_ss3", "\x1bOP", {KEY_F1}},
        {"f1_vt220", "\x1b[11~", {KEY_F1}},
        {"f1_console", "\x1b[[A", {KEY_F1}},
        {"f4_ss3", "\x1bOS", {KEY_F4}},
        {"f5", "\x1b[15~", {KEY_F5}},
        {"f5_console", "\x1b[[E", {KEY_F5}},
        {"f6", "\x1b[17~", {KEY_F6}},
        {"f9", "\x1b[20~", {KEY_F9}},
        {"f10", "\x1b[21~", {KEY_F10}},
        {"shift_tab", "\x1b[Z", {KEY_SHIFT_TAB}},
        // Modifiers as the PC reports them.
        {"shift_up_is_up", "\x1b[1;2A", {KEY_UP}},
        {"ctrl_up", "\x1b[1;5A", {EXT + 0x8D}},
        {"ctrl_left", "\x1b[1;5D", {EXT + 0x73}},
        {"alt_left", "\x1b[1;3D", {EXT + 0x9B}},
        {"ctrl_end_ss3_modifier", "\x1bO5F", {EXT + 0x75}},
        {"shift_f1", "\x1b[1;2P", {EXT + 0x54}},
        {"ctrl_f5", "\x1b[15;5~", {EXT + 0x62}},
        {"alt_f10", "\x1b[21;3~", {EXT + 0x71}},
        {"ctrl_del", "\x1b[3;5~", {EXT + 0x93}},
        // Single bytes: Enter either way, Tab, Backspace and Ctrl+Backspace
        // swapped from what terminals send, a NUL as the PC's 0, 3.
        {"enter_cr", "\r", {KEY_ENTER}},
        {"enter_lf", "\n", {KEY_ENTER}},
        {"tab", "\t", {KEY_TAB}},
        {"backspace", "\x7f", {KEY_BACKSPACE}},
        {"ctrl_backspace", "\x08", {KEY_CTRL_BACKSPACE}},
        {"ctrl_a", "\x01", {1}},
        {"nul", std::string(1, '\0'), {KEY_CTRL_AT}},
        {"text", "Ab1 ", {'A', 'b', '1', ' '}},
        // Esc: alone, twice, before an ordinary key (Alt+key), at the end.
        {"lone_esc", "\x1b", {KEY_ESC}},
        {"esc_esc", "\x1b\x1b", {KEY_ESC, KEY_ESC}},
        {"esc_then_key", "\x1bq", {KEY_ESC, 'q'}},
        {"esc_then_arrow", "\x1b\x1b[A", {KEY_ESC, KEY_UP}},
        {"esc_then_enter", "\x1b\r", {KEY_ESC, KEY_ENTER}},
        // An unfinished sequence at the end is taken as typed.
        {"unfinished_csi", "\x1b[", {KEY_ESC, '['}},
        {"unfinished_csi_params", "\x1b[1;", {KEY_ESC, '[', '1', ';'}},
        {"unfinished_ss3", "\x1bO", {KEY_ESC, 'O'}},
        // Unknown and private sequences are no keys.
        {"unknown_tilde", "\x1b[99~a", {'a'}},
        {"bracketed_paste_mark", "\x1b[200~x", {'x'}},
        {"focus_in", "\x1b[Ib", {'b'}},
        {"device_attributes", "\x1b[?1;2cz", {'z'}},
        {"intermediate_byte", "\x1b[1 qz", {'z'}},
        {"kitty_protocol", "\x1b[97;5uz", {'z'}},
        {"ss3_centre", "\x1bOEz", {'z'}},
        {"overlong_params", "\x1b[" + std::string(40, '1') + "Az", {'z'}},
        // The terminal's answers to the display's questions, arriving late:
        // its name and its graphics answer are no keys; Alt with P or _ is.
        {"late_version", "\x1bP>|tmux 3.3a\x1b\\z", {'z'}},
        {"late_version_bel", "\x1bP>|WezTerm\x07z", {'z'}},
        {"late_kitty_answer", "\x1b_Gi=31;OK\x1b\\z", {'z'}},
        {"answer_then_arrow", "\x1bP>|x\x1b[A", {EXT + 0x48}},
        {"answer_cut_off", "\x1b_Gi=31;O", {}},
        {"alt_p", "\x1bPx", {27, 'P', 'x'}},
        {"alt_underscore", "\x1b_", {27, '_'}},
        {"alt_p_then_esc", "\x1bP\x1b", {27, 'P', 27}},
        // A control byte breaks a sequence off and counts itself.
        {"broken_by_cr", "\x1b[1\rA", {KEY_ENTER, 'A'}},
        {"broken_by_esc", "\x1b[1\x1b[B", {KEY_DOWN}},
        // Application keypad.
        {"keypad_enter", "\x1bOM", {KEY_ENTER}},
        {"keypad_digits", "\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
        // UTF-8 text becomes code page 437; bytes that are not UTF-8 are
        // taken as code page 437 characters.
        {"utf8_e_acute", "\xc3\xa9", {0x82}},
        {"utf8_smiley", "\xe2\x98\xba", {0x01}},
        {"utf8_box", "\xe2\x94\x80", {0xC4}},
        {"utf8_not_in_cp437", "\xe2\x82\xac" "a", {'a'}},
        {"raw_cp437_byte", "\x82" "a", {0x82, 'a'}},
        {"raw_lead_then_ascii", "\xc3" "a", {0xC3, 'a'}},
        {"overlong_utf8", "\xe0\x80\x80", {0xE0, 0x80, 0x80}},
        {"utf8_cut_at_end", "\xe2\x98", {0xE2, 0x98}},
        {"utf8_then_escape", "\xc3\x1b[A", {0xC3, KEY_UP}},
    };
    return table;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyDecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecodeTable, BytesGiveKeys) { EXPECT_EQ(decode_all(GetParam().bytes), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecodeTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// Every case also decodes when the bytes arrive one at a time.
TEST(KeyDecode, SameKeysWhenSplitAtEveryByte)
{
    for (const Case& c : cases()) {
        KeyDecoder d;
        std::vector<int> keys;
        for (char byte : c.bytes) d.feed(std::string(1, byte), keys);
        d.flush(keys);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(KeyDecode, SequenceSplitAcrossReadsWaitsForItsEnd)
{
    KeyDecoder d;
    std::vector<int> keys;
    d.feed("\x1b", keys);
    EXPECT_TRUE(d.pending());
    d.feed("[1;", keys);
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(keys.empty());
    d.feed("5Ax", keys);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(keys, (std::vector<int>{EXT + 0x8D, 'x'}));
}

TEST(KeyDecode, LoneEscIsHeldUntilFlushed)
{
    // A terminal flushes after its short timeout; until then Esc might
    // begin a sequence.
    KeyDecoder d;
    std::vector<int> keys;
    d.feed("a\x1b", keys);
    EXPECT_EQ(keys, std::vector<int>{'a'});
    EXPECT_TRUE(d.pending());
    d.flush(keys);
    EXPECT_EQ(keys, (std::vector<int>{'a', KEY_ESC}));
    EXPECT_FALSE(d.pending());
    d.feed("\x1b[B", keys);  // the decoder starts afresh
    EXPECT_EQ(keys.back(), KEY_DOWN);
}

TEST(KeyDecode, KeyCodesToBufferBytes)
{
    uint8_t b[2];
    ASSERT_EQ(kv::key_to_buffer_bytes(KEY_UP, b), 2);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0x48);
    ASSERT_EQ(kv::key_to_buffer_bytes('A', b), 1);
    EXPECT_EQ(b[0], 'A');
    ASSERT_EQ(kv::key_to_buffer_bytes(0xE9, b), 1);
    EXPECT_EQ(b[0], 0xE9);
    ASSERT_EQ(kv::key_to_buffer_bytes(0, b), 2);  // a NUL never reaches the buffer alone
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], kv::SCAN_CTRL_AT);
}

// The names stand for the codes the programs were written against.
TEST(KeyDecode, KeyNamesAreThePcCodes)
{
    const std::pair<int, int> names[] = {
        {KEY_BACKSPACE, 8},   {KEY_TAB, 9},      {KEY_ENTER, 13},     {KEY_ESC, 27},   {KEY_SPACE, 32},
        {KEY_CTRL_BACKSPACE, 127}, {KEY_CTRL_AT, 259}, {KEY_SHIFT_TAB, 271}, {KEY_F1, 315}, {KEY_F2, 316},
        {KEY_F10, 324},       {KEY_HOME, 327},   {KEY_UP, 328},       {KEY_PGUP, 329}, {KEY_LEFT, 331},
        {KEY_RIGHT, 333},     {KEY_END, 335},    {KEY_DOWN, 336},     {KEY_PGDN, 337}, {KEY_INS, 338},
        {KEY_DEL, 339},
    };
    for (const auto& [name, code] : names) EXPECT_EQ(name, code);
}

}  // namespace

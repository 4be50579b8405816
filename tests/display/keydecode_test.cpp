#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/display/keydecode.h"

namespace {

using kv::KeyDecoder;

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
        {"up_csi", "\x1b[A", {EXT + 0x48}},
        {"up_ss3", "\x1bOA", {EXT + 0x48}},
        {"down", "\x1b[B", {EXT + 0x50}},
        {"right", "\x1b[C", {EXT + 0x4D}},
        {"left_ss3", "\x1bOD", {EXT + 0x4B}},
        {"home_xterm", "\x1b[H", {EXT + 0x47}},
        {"home_ss3", "\x1bOH", {EXT + 0x47}},
        {"home_vt220", "\x1b[1~", {EXT + 0x47}},
        {"home_rxvt", "\x1b[7~", {EXT + 0x47}},
        {"end_xterm", "\x1b[F", {EXT + 0x4F}},
        {"end_ss3", "\x1bOF", {EXT + 0x4F}},
        {"end_vt220", "\x1b[4~", {EXT + 0x4F}},
        {"pgup", "\x1b[5~", {EXT + 0x49}},
        {"pgdn", "\x1b[6~", {EXT + 0x51}},
        {"ins", "\x1b[2~", {EXT + 0x52}},
        {"del", "\x1b[3~", {EXT + 0x53}},
        // Function keys: xterm, VT220 and the Linux console.
        {"f1_ss3", "\x1bOP", {EXT + 0x3B}},
        {"f1_vt220", "\x1b[11~", {EXT + 0x3B}},
        {"f1_console", "\x1b[[A", {EXT + 0x3B}},
        {"f4_ss3", "\x1bOS", {EXT + 0x3E}},
        {"f5", "\x1b[15~", {EXT + 0x3F}},
        {"f5_console", "\x1b[[E", {EXT + 0x3F}},
        {"f6", "\x1b[17~", {EXT + 0x40}},
        {"f9", "\x1b[20~", {EXT + 0x43}},
        {"f10", "\x1b[21~", {EXT + 0x44}},
        {"shift_tab", "\x1b[Z", {EXT + 0x0F}},
        // Modifiers as the PC reports them.
        {"shift_up_is_up", "\x1b[1;2A", {EXT + 0x48}},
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
        {"enter_cr", "\r", {13}},
        {"enter_lf", "\n", {13}},
        {"tab", "\t", {9}},
        {"backspace", "\x7f", {8}},
        {"ctrl_backspace", "\x08", {127}},
        {"ctrl_a", "\x01", {1}},
        {"nul", std::string(1, '\0'), {EXT + 0x03}},
        {"text", "Ab1 ", {'A', 'b', '1', ' '}},
        // Esc: alone, twice, before an ordinary key (Alt+key), at the end.
        {"lone_esc", "\x1b", {27}},
        {"esc_esc", "\x1b\x1b", {27, 27}},
        {"esc_then_key", "\x1bq", {27, 'q'}},
        {"esc_then_arrow", "\x1b\x1b[A", {27, EXT + 0x48}},
        {"esc_then_enter", "\x1b\r", {27, 13}},
        // An unfinished sequence at the end is taken as typed.
        {"unfinished_csi", "\x1b[", {27, '['}},
        {"unfinished_csi_params", "\x1b[1;", {27, '[', '1', ';'}},
        {"unfinished_ss3", "\x1bO", {27, 'O'}},
        // Unknown and private sequences are no keys.
        {"unknown_tilde", "\x1b[99~a", {'a'}},
        {"bracketed_paste_mark", "\x1b[200~x", {'x'}},
        {"focus_in", "\x1b[Ib", {'b'}},
        {"device_attributes", "\x1b[?1;2cz", {'z'}},
        {"intermediate_byte", "\x1b[1 qz", {'z'}},
        {"kitty_protocol", "\x1b[97;5uz", {'z'}},
        {"ss3_centre", "\x1bOEz", {'z'}},
        {"overlong_params", "\x1b[" + std::string(40, '1') + "Az", {'z'}},
        // A control byte breaks a sequence off and counts itself.
        {"broken_by_cr", "\x1b[1\rA", {13, 'A'}},
        {"broken_by_esc", "\x1b[1\x1b[B", {EXT + 0x50}},
        // Application keypad.
        {"keypad_enter", "\x1bOM", {13}},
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
        {"utf8_then_escape", "\xc3\x1b[A", {0xC3, EXT + 0x48}},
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
    EXPECT_EQ(keys, (std::vector<int>{'a', 27}));
    EXPECT_FALSE(d.pending());
    d.feed("\x1b[B", keys);  // the decoder starts afresh
    EXPECT_EQ(keys.back(), EXT + 0x50);
}

TEST(KeyDecode, KeyCodesToBufferBytes)
{
    uint8_t b[2];
    ASSERT_EQ(kv::key_to_buffer_bytes(EXT + 0x48, b), 2);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0x48);
    ASSERT_EQ(kv::key_to_buffer_bytes('A', b), 1);
    EXPECT_EQ(b[0], 'A');
    ASSERT_EQ(kv::key_to_buffer_bytes(0xE9, b), 1);
    EXPECT_EQ(b[0], 0xE9);
    ASSERT_EQ(kv::key_to_buffer_bytes(0, b), 2);  // a NUL never reaches the buffer alone
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 3);
}

}  // namespace

// The headless display run for real: kvdisptest creates the machine, keys
// come from its standard input, snapshots land under KVSNAP.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/machine/keyboard.h"
#include "test_support.h"

namespace {

using kvtest::key_lines;
using kvtest::run_program;
using kvtest::RunOptions;
using namespace kv::keys;

// The snapshot's text split into its lines (without the line feeds).
std::vector<std::string> split_lines(const std::string& text)
{
    // A trailing line feed adds no empty last element: "ab\n" pushes "ab", then start becomes 3,
    // which equals the size, and the loop ends. "a\n\nb" gives "a", "", "b".
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Counts characters of UTF-8 text.
size_t utf8_length(const std::string& s)
{
    // Only lead bytes are counted, not continuation bytes of the form 10xxxxxx: "é" (C3 A9) counts
    // 1.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// No control character besides the ones allowed (line feed, and ESC in
// .ans files); C1 controls (U+0080..U+009F) are C2 80..C2 9F in UTF-8.
bool only_allowed_controls(const std::string& s, bool allow_esc)
{
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || (allow_esc && c == 0x1B)) continue;
        // C0 controls and DEL are rejected; line feed and ESC were let through above.
        if (c < 0x20 || c == 0x7F) return false;
        // A C2 followed by 80..9F is a C1 control encoded in UTF-8.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

TEST(Headless, KeysFromStandardInputAreDecodedLikeATerminal)
{
    RunOptions o;
    // Cursor and editing keys, F1, F10 and Shift-Tab as escape sequences; then CR and LF (both
    // Enter), Tab, DEL (Backspace) and 08 (Ctrl-Backspace); then "é" in UTF-8, a lone ESC and the
    // 'q' that ends the run.
    o.input = "\x1b[A\x1b[B\x1b[D\x1b[C\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1bOP\x1b[21~\x1b[Z"
              "\r\n\t\x7f\x08"
              "a\xc3\xa9\x1b"
              "q";
    // keys:113 prints the code of each key read on a line of its own, until 'q' (113) is read.
    auto r = run_program("kvdisptest", {"keys:113"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The two UTF-8 bytes of "é" arrive as the single code-page byte 0x82, and the ESC followed by
    // 'q' stays two keys.
    EXPECT_EQ(r.out, key_lines({KEY_UP,        KEY_DOWN,  KEY_LEFT,  KEY_RIGHT, KEY_HOME,      KEY_END,
                                KEY_PGUP,      KEY_PGDN,  KEY_INS,   KEY_DEL,   KEY_F1,        KEY_F10,
                                KEY_SHIFT_TAB, KEY_ENTER, KEY_ENTER, KEY_TAB,   KEY_BACKSPACE, KEY_CTRL_BACKSPACE,
                                'a',           0x82,      KEY_ESC,   'q'}));
}

TEST(Headless, InputLongerThanTheKeyboardBufferIsAllDelivered)
{
    RunOptions o;
    // 4000 single-byte keys and an escape sequence are more than the keyboard ring holds at once,
    // so input must keep flowing as keys are taken.
    o.input = std::string(3000, 'x') + "\x1b[A" + std::string(1000, 'y') + "q";
    auto r = run_program("kvdisptest", {"keys:113"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<int> expect(3000, 'x');
    // 328 is the code printed for the Up sequence, the same value as KEY_UP above.
    expect.push_back(328);
    expect.insert(expect.end(), 1000, 'y');
    expect.push_back('q');
    EXPECT_EQ(r.out, key_lines(expect));
}

TEST(Headless, EndOfInputEndsAProgramWaitingForAKey)
{
    struct {
        std::string input;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a", "97\n"},
        {"a\x1b", "97\n27\n"},      // a lone Esc at the very end is Esc
        {"\x1b[", "27\n91\n"},      // so is a sequence cut short
    };
    // Every case must end with code 4 and the message after printing what it did read. A lone or
    // truncated ESC is printed byte by byte.
    for (const auto& c : cases) {
        RunOptions o;
        o.input = c.input;
        // This bounds a run that would otherwise wait for a key for good.
        o.timeout_seconds = 20;
        auto r = run_program("kvdisptest", {"keys:1000"}, o);
        EXPECT_EQ(r.exit_code, 4) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_NE(r.err.find("no more keyboard input"), std::string::npos) << r.err;
    }
}

TEST(Headless, SnapshotsBeforeEachKeyAndWhenTheMachineEnds)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.input = "\r\r";
    o.env = {{"KVSNAP", dir.path()}};
    // glyphs:2 writes bytes 0..255 from row 2 on. Each keys:13 waits for one Enter, and the input
    // supplies two.
    auto r = run_program("kvdisptest", {"text:0:0:1E:Hello", "glyphs:2", "keys:13", "text:1:0:07:second", "keys:13"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // 0001 before the first key, 0002 before the second, 0003 at the end.
    for (const char* n : {"0001", "0002", "0003"}) {
        EXPECT_TRUE(kvtest::file_exists(dir.file(std::string(n) + ".txt"))) << n;
        EXPECT_TRUE(kvtest::file_exists(dir.file(std::string(n) + ".ans"))) << n;
    }
    EXPECT_FALSE(kvtest::file_exists(dir.file("0004.txt")));

    std::string first = kvtest::read_text(dir.file("0001.txt"));
    auto rows = split_lines(first);
    ASSERT_EQ(rows.size(), 25u);
    // Rows are measured in UTF-8 characters because most glyphs take several bytes.
    for (const auto& row : rows) EXPECT_EQ(utf8_length(row), 80u);
    EXPECT_EQ(rows[0].substr(0, 5), "Hello");
    EXPECT_EQ(rows[1].substr(0, 6), "      ");  // not yet written
    // Bytes 0..63 on row 2: blank, smileys, heart ... the down triangle.
    EXPECT_EQ(rows[2].substr(0, 10), " \u263A\u263B\u2665");
    // The down triangle is byte 1Fh, followed by 20h..23h.
    EXPECT_NE(rows[2].find("\u25BC !\"#"), std::string::npos);
    EXPECT_NE(rows[3].find("}~\u2302"), std::string::npos);  // 7Dh..7Fh
    EXPECT_EQ(rows[4].substr(0, 6), "\u00C7\u00FC\u00E9");   // 80h..82h
    EXPECT_TRUE(only_allowed_controls(first, false));

    std::string ans = kvtest::read_text(dir.file("0001.ans"));
    // Attribute 1E: high nibble 1 is the blue background (44), low nibble E the bright yellow
    // foreground (93).
    EXPECT_EQ(ans.substr(0, 13), "\x1b[93;44mHello");  // yellow on blue
    EXPECT_TRUE(only_allowed_controls(ans, true));

    auto second = split_lines(kvtest::read_text(dir.file("0002.txt")));
    EXPECT_EQ(second.at(1).substr(0, 6), "second");
    // Nothing is written after the second key, so the snapshot taken at the end matches the one
    // taken before it.
    EXPECT_EQ(kvtest::read_text(dir.file("0003.txt")), kvtest::read_text(dir.file("0002.txt")));
}

TEST(Headless, SnapshotsAreNumberedAcrossTheSessionsProcesses)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.input = "\r\r";
    o.env = {{"KVSNAP", dir.path() + "/new/shots"}};  // made when missing
    // child: runs its comma-separated commands in a second process that shares the machine, so
    // numbering continues across both.
    auto r = run_program("kvdisptest", {"text:0:0:07:parent", "child:text:1:0:07:child,keys:13", "keys:13"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string shots = dir.path() + "/new/shots/";
    // The child's key (0001), the parent's key (0002), the machine's end (0003):
    // the child takes no snapshot when it ends, the machine goes on.
    auto one = split_lines(kvtest::read_text(shots + "0001.txt"));
    ASSERT_EQ(one.size(), 25u);
    EXPECT_EQ(one[1].substr(0, 5), "child");
    EXPECT_TRUE(kvtest::file_exists(shots + "0002.txt"));
    EXPECT_TRUE(kvtest::file_exists(shots + "0003.txt"));
    EXPECT_FALSE(kvtest::file_exists(shots + "0004.txt"));
}

TEST(Headless, ASecondRunIntoTheSameFolderGoesOnAfterTheHighestNumber)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.input = "\r";
    o.env = {{"KVSNAP", dir.path()}};
    auto first = run_program("kvdisptest", {"text:0:0:07:first", "keys:13"}, o);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_TRUE(kvtest::file_exists(dir.file("0002.txt")));
    // A gap and names that are no snapshots of ours: the highest counts.
    kvtest::write_file(dir.file("0007.png"), {'p', 'i', 'c'});
    kvtest::write_file(dir.file("0099.bak"), {});
    kvtest::write_file(dir.file("x0050.txt"), {});
    auto second = run_program("kvdisptest", {"text:0:0:07:second", "keys:13"}, o);
    ASSERT_EQ(second.exit_code, 0) << second.err;

    // The second run leaves the earlier snapshots and unrelated files untouched.
    EXPECT_EQ(split_lines(kvtest::read_text(dir.file("0001.txt"))).at(0).substr(0, 5), "first");
    EXPECT_EQ(kvtest::read_text(dir.file("0007.png")), "pic");
    // 0007.png is the highest number, so the second run takes 0008 before its key and 0009 at the
    // end. The .bak and x-prefixed names are not counted.
    EXPECT_EQ(split_lines(kvtest::read_text(dir.file("0008.txt"))).at(0).substr(0, 6), "second");
    EXPECT_TRUE(kvtest::file_exists(dir.file("0009.txt")));
    EXPECT_FALSE(kvtest::file_exists(dir.file("0003.txt")));
    EXPECT_FALSE(kvtest::file_exists(dir.file("0010.txt")));
}

TEST(Headless, GraphicsScreensAreSnapshotBeforeEachModeChange)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.env = {{"KVSNAP", dir.path()}};
    auto r = run_program("kvdisptest", {"text:0:0:07:before", "mode:18", "pixels", "mode:3"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Text before mode 18, the picture before mode 3, the text at the end.
    EXPECT_EQ(split_lines(kvtest::read_text(dir.file("0001.txt"))).at(0).substr(0, 6), "before");
    auto png = kvtest::read_file(dir.file("0002.png"));
    ASSERT_GT(png.size(), 24u);
    // Bytes 1..3 of the PNG signature spell "PNG". The IHDR chunk holds the width at byte 16 and
    // the height at byte 20, big-endian.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(be32(16), 640);  // IHDR width and height
    EXPECT_EQ(be32(20), 480);
    // Beside the picture its words, a line per text row: none were drawn.
    EXPECT_EQ(kvtest::read_text(dir.file("0002.txt")), [] {
        std::string blank;
        for (int row = 0; row < 30; ++row) blank += std::string(80, ' ') + "\n";
        return blank;
    }());
    // A graphics snapshot comes as a picture and its text, without a coloured .ans file.
    EXPECT_FALSE(kvtest::file_exists(dir.file("0002.ans")));
    EXPECT_TRUE(kvtest::file_exists(dir.file("0003.txt")));
}

TEST(Headless, MonochromeAttributesInTheColouredSnapshot)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.env = {{"KVSNAP", dir.path()}, {"KVADAPTER", "mda"}};
    // Attributes 07, 0F, 01, 70 and 00 on the monochrome adapter.
    auto r = run_program("kvdisptest", {"text:0:0:07:n", "text:0:1:0F:i", "text:0:2:01:u", "text:0:3:70:r", "text:0:4:00:x"},
                         o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string ans = kvtest::read_text(dir.file("0001.ans"));
    // Normal, intense, underlined, reverse, invisible.
    std::string expect = "\x1b[37;40mn\x1b[97;40mi\x1b[37;40;4mu\x1b[30;47;24mr\x1b[30;40mx";
    EXPECT_EQ(ans.substr(0, expect.size()), expect);
    EXPECT_EQ(split_lines(kvtest::read_text(dir.file("0001.txt"))).at(0).substr(0, 5), "niurx");
}

TEST(Headless, AnEndingSignalTakesTheFinalSnapshotAndEndsBySignal)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.env = {{"KVSNAP", dir.path()}};
    o.timeout_seconds = 20;
    // raise:15 sends SIGTERM. The long sleep after it means the signal is what ends the run.
    auto r = run_program("kvdisptest", {"text:0:0:07:signalled", "raise:15", "sleep:10000"}, o);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(split_lines(kvtest::read_text(dir.file("0001.txt"))).at(0).substr(0, 9), "signalled");
}

TEST(Headless, UnknownDisplayNameIsReported)
{
    RunOptions o;
    o.env = {{"KVDISPLAY", "bogus"}};
    o.input = "x";
    auto r = run_program("kvdisptest", {"keys:120"}, o);
    // An unknown display name is reported on the error output, yet the run carries on, reads its
    // key and exits 0.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("KVDISPLAY=bogus is not known"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "120\n");
}

}  // namespace

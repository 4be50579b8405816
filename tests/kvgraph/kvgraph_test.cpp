#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/ticks.h"
#include "png_pixels.h"
#include "results/kvtimer.h"
#include "results/results.h"
#include "test_support.h"

namespace {

const std::string USAGE =
    "Usage: KVGRAPH [-?] [-xXCOUNT] [-yYCOUNT]\n"
    "  XCOUNT and YCOUNT are the number of graph repetitions.\n";

const char* const LABELS[8] = {
    nullptr,
    " 400 small areas   ",
    " 100 large areas   ",
    " 400 small ellipses",
    " 200 large ellipses",
    "4000 small lines   ",
    "2000 large lines   ",
    "General graphs     ",
};

std::string item_text(int item, long figure)
{
    if (item == 7) return LABELS[7];
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %5ldK pels", LABELS[item], figure);
    return buf;
}

// The table when every read of the clock advances it by 2 ticks: each test
// takes one step, 109.85 ms on the precise clock, and the total seven.
std::string table(const std::string& screen, const long (&figures)[6])
{
    std::string t = " 768ms:  Total: Graphics (" + screen + " col)\n";
    for (int i = 1; i <= 7; ++i) t += " 109ms:  " + item_text(i, i <= 6 ? figures[i - 1] : 0) + "\n";
    return t;
}

ResultRecord record_at(const std::vector<uint8_t>& bytes, int program, int item)
{
    return decode_record(&bytes.at(static_cast<size_t>((program * 8 + item) * 64)));
}

// A record's precise entry, read from its bytes after the 64 records.
struct Entry {
    int32_t ticks;
    uint32_t repetitions;
    int64_t fastest_ns, median_ns;
};
Entry entry_at(const std::vector<uint8_t>& bytes, int program, int item)
{
    const size_t at = 4112 + static_cast<size_t>(program * 8 + item) * 32;
    auto le = [&](size_t offset, int size) {
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | bytes.at(at + offset + static_cast<size_t>(i));
        return v;
    };
    return {static_cast<int32_t>(le(0, 4)), static_cast<uint32_t>(le(4, 4)), static_cast<int64_t>(le(8, 8)),
            static_cast<int64_t>(le(16, 8))};
}

// Every item's entry belongs to its record, with the repetitions given;
// each test took the ticks given on the test clock (its precise time within
// a nanosecond of theirs), and the total is the sum of the seven: within a
// nanosecond per test of the items' own, which may come from other
// repetitions.
void expect_entries(const std::vector<uint8_t>& bytes, int32_t ticks, uint32_t repetitions)
{
    ASSERT_EQ(bytes.size(), 6160u);
    int64_t sum = 0;
    for (int i = 0; i <= 7; ++i) {
        const Entry e = entry_at(bytes, 3, i);
        EXPECT_EQ(e.ticks, record_at(bytes, 3, i).ticks) << i;
        EXPECT_EQ(e.repetitions, repetitions) << i;
        EXPECT_EQ(e.median_ns, e.fastest_ns) << i << ": every repetition lasts the same on the test clock";
        if (i == 0) continue;
        EXPECT_EQ(e.ticks, ticks) << i;
        EXPECT_NEAR(static_cast<double>(e.fastest_ns), static_cast<double>(kv::ticks_to_ns(ticks)), 1.0) << i;
        sum += e.fastest_ns;
    }
    EXPECT_EQ(entry_at(bytes, 3, 0).ticks, 7 * ticks);
    EXPECT_NEAR(static_cast<double>(entry_at(bytes, 3, 0).fastest_ns), static_cast<double>(sum), 7.0);
}

TEST(Kvgraph, TableWithThePixelFiguresOfEachScreen)
{
    const struct {
        std::pair<std::string, std::string> env;
        const char* screen;
        long figures[6];
    } cases[] = {
        {{"KVADAPTER", "vga"}, "640x480,16", {8034, 9142, 212, 204, 579, 591}},
        {{"KVADAPTER", "ega"}, "640x350,16", {6013, 5827, 190, 185, 518, 523}},
        {{"KVGRAPH", "13"}, "320x200,16", {1692, 1800, 99, 98, 274, 271}},
        {{"KVADAPTER", "cga"}, "320x200,4", {1692, 1800, 99, 98, 274, 271}},
    };
    for (const auto& c : cases) {
        kvtest::RunOptions opt;
        opt.env = {c.env, {"KVCLOCK", "step:2"}};
        opt.input = "x";
        auto r = kvtest::run_program("kvgraph", {}, opt);
        ASSERT_EQ(r.exit_code, 0) << c.screen << r.err;
        EXPECT_EQ(r.out, table(c.screen, c.figures)) << c.screen;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Kvgraph, RecordsWithTheTestClockAndTheEndRecordRefused)
{
    kvtest::TempDir dir;
    // Program number 4's first record lies right after item 7 of number 3:
    // the refused item 8 must not land there.
    std::vector<uint8_t> file(4096, 0);
    for (int rec = 0; rec < 64; ++rec) {
        uint8_t bytes[64];
        encode_record(make_record(TICKS_NONE, rec == 32 ? "keep me" : ""), bytes);
        std::copy(bytes, bytes + 64, file.begin() + rec * 64);
    }
    kvtest::write_file(dir.file("mine.tim"), file);

    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:3"}};
    auto r = kvtest::run_program("kvgraph", {"-FMINE.XYZ", "-P3", "-A"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    auto bytes = kvtest::read_file(dir.file("mine.tim"));
    const long figures[6] = {8034, 9142, 212, 204, 579, 591};
    EXPECT_EQ(record_at(bytes, 3, 0).ticks, 21);
    EXPECT_STREQ(record_at(bytes, 3, 0).text, "Total: Graphics (640x480,16 col)");
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(record_at(bytes, 3, i).ticks, 3) << i;
        EXPECT_EQ(record_at(bytes, 3, i).text, item_text(i, i <= 6 ? figures[i - 1] : 0)) << i;
    }
    EXPECT_EQ(record_at(bytes, 4, 0).ticks, TICKS_NONE);
    EXPECT_STREQ(record_at(bytes, 4, 0).text, "keep me");
    for (size_t i = 0; i < 3 * 512; ++i) ASSERT_EQ(bytes[i], file[i]) << "byte " << i;
    for (size_t i = 4 * 512; i < 4096; ++i) ASSERT_EQ(bytes[i], file[i]) << "byte " << i;
    // The precise times beside the records, one pass each; no other
    // program's entry is touched, not even number 4's first by item 8.
    expect_entries(bytes, 3, 1);
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 8; ++i)
            if (p != 3) {
                EXPECT_EQ(entry_at(bytes, p, i).repetitions, 0u) << p << "," << i;
            }
}

TEST(Kvgraph, RepetitionsDrawTheSameAndWaitForOneKey)
{
    kvtest::TempDir dir, once, thrice;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.input = "x";  // one key: a second wait would find none
    opt.env = {{"KVCLOCK", "step:2"}, {"KVSNAP", once.path()}};
    auto r = kvtest::run_program("kvgraph", {"-b"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    opt.env = {{"KVCLOCK", "step:2"}, {"KVSNAP", thrice.path()}, {"KVREPEAT", "3"}};
    r = kvtest::run_program("kvgraph", {"-fmine", "-p3"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The table shows the fastest repetition, here like any other.
    EXPECT_EQ(r.out, table("640x480,16", {8034, 9142, 212, 204, 579, 591}));
    expect_entries(kvtest::read_file(dir.file("mine.tim")), 2, 3);
    // Each repetition starts where the first did: the same colours, so the
    // same last screen.
    EXPECT_EQ(kvtest::read_png(thrice.file("0002.png")).rgb, kvtest::read_png(once.file("0002.png")).rgb);
}

TEST(Kvgraph, RecordsOnlyWithAFileAndAProgramNumber)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.env = {{"KVCLOCK", "step:9"}};
    EXPECT_EQ(kvtest::run_program("kvgraph", {"-p3", "-a"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvgraph", {"-fnone", "-a"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvgraph", {"-fnone", "-p-1", "-a"}, opt).exit_code, 0);
    EXPECT_FALSE(kvtest::file_exists(dir.file("none.tim")));
    auto r = kvtest::run_program("kvgraph", {"-fno/such/dir/x", "-p3", "-a"}, opt);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Unable to record the times in the results file 'no/such/dir/x'.\n");
}

TEST(Kvgraph, OptionErrorsGiveTheUsageBeforeAnyModeChange)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-?"}, {"-z"}, {"-"}, {"x5"}, {"-x5", "extra"}, {"-x0"}, {"-y0"}, {"-x-1"}, {"-yy"}, {"-x40000"},
        // Beyond 32 bits: refused, not wrapped into 5, 1 and 3.
        {"-x4294967301"}, {"-y-4294967295"}, {"-p4294967299"},
    };
    for (const auto& args : cases) {
        kvtest::TempDir snaps;
        kvtest::RunOptions opt;
        opt.env = {{"KVSNAP", snaps.path()}};
        auto r = kvtest::run_program("kvgraph", args, opt);
        EXPECT_EQ(r.exit_code, 1) << args.back();
        EXPECT_EQ(r.out, USAGE) << args.back();
        EXPECT_FALSE(kvtest::file_exists(snaps.file("0001.png"))) << args.back();
    }
    // A later option overrides an earlier one of the same letter.
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:9"}};
    EXPECT_EQ(kvtest::run_program("kvgraph", {"-x0", "-X2", "-y0", "-Y1", "-a"}, opt).exit_code, 0);
}

TEST(Kvgraph, NoScreenWithPixelsEndsWithTheMessage)
{
    for (auto env : std::vector<std::pair<std::string, std::string>>{{"KVADAPTER", "mda"}, {"KVGRAPH", "3"}, {"KVGRAPH", "7"}}) {
        kvtest::TempDir dir;
        kvtest::RunOptions opt;
        opt.cwd = dir.path();
        opt.env = {env};
        auto r = kvtest::run_program("kvgraph", {"-fres", "-p3"}, opt);
        EXPECT_EQ(r.exit_code, 1) << env.second;
        EXPECT_EQ(r.out, "Couldn't set any graphics mode!\n") << env.second;
        EXPECT_FALSE(kvtest::file_exists(dir.file("res.tim")));
    }
}

TEST(Kvgraph, KeyWaitWithBAndNoTable)
{
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:1"}};
    auto r = kvtest::run_program("kvgraph", {"-b"}, opt);
    EXPECT_EQ(r.exit_code, 4) << "no key: the wait cannot end";
    opt.input = "x";
    r = kvtest::run_program("kvgraph", {"-b"}, opt);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Kvgraph, AutomaticRunShowsNoPromptAndNeedsNoKey)
{
    kvtest::TempDir snaps;
    kvtest::RunOptions opt;
    opt.env = {{"KVSNAP", snaps.path()}, {"KVCLOCK", "step:1"}};
    auto r = kvtest::run_program("kvgraph", {"-a"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The last screen, before the return to text mode: no prompt on it.
    auto shot = kvtest::read_png(snaps.file("0002.png"));
    ASSERT_EQ(shot.width, 640);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(shot.colour(x, y), 0) << x << "," << y;
}

// Pixels that are not black, outside the prompt's text row.
struct Box {
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
};
Box drawn_box(const kvtest::PngPixels& shot)
{
    Box b;
    for (int y = 16; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.colour(x, y) != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

TEST(Kvgraph, LastScreenShowsTheGraphsAndThePrompt)
{
    kvtest::TempDir snaps;
    kvtest::RunOptions opt;
    opt.env = {{"KVSNAP", snaps.path()}};
    opt.input = "\x1b";
    auto r = kvtest::run_program("kvgraph", {"-b"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Text screen before the mode change, the graphs before the key, the
    // same before the return to text mode.
    EXPECT_TRUE(kvtest::file_exists(snaps.file("0001.txt")));
    auto shot = kvtest::read_png(snaps.file("0002.png"));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(kvtest::read_png(snaps.file("0003.png")).rgb, shot.rgb);

    int prompt = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 128; ++x) prompt += shot.colour(x, y) != 0;
    EXPECT_GT(prompt, 50) << "\"Press any key...\" in the top-left corner";
    // Graph 1, a fan, starts at its top-left corner (53, 340) in the colour
    // of logical colour 12; graph 3 is a bar chart with white axes.
    EXPECT_EQ(shot.colour(53, 340), 13);
    for (int y = 341; y <= 420; ++y) ASSERT_EQ(shot.colour(265, y), 15) << y;
    const Box b = drawn_box(shot);
    EXPECT_EQ(b.x0, 53);
    EXPECT_EQ(b.y1, 420);
    EXPECT_LE(b.x1, 477 + 85 + 2);
    EXPECT_GE(b.y0, 180 - 80 - 2);
}

TEST(Kvgraph, OneGraphOnTheProgramsScreen)
{
    kvtest::TempDir snaps;
    kvtest::RunOptions opt;
    opt.env = {{"KVSNAP", snaps.path()}};
    opt.input = "x";
    ASSERT_EQ(kvtest::run_program("kvgraph", {"-x1", "-y1", "-b"}, opt).exit_code, 0);
    const Box b = drawn_box(kvtest::read_png(snaps.file("0002.png")));
    EXPECT_EQ(b.x0, 160);
    EXPECT_EQ(b.y0, 120);
    EXPECT_EQ(b.x1, 586);
    EXPECT_EQ(b.y1, 360);
}

// In a real terminal (tmux): the graphics screen shows, a key ends it, and
// the table is what stays on the terminal afterwards.
TEST(GraphicsTerminal, GraphsAndPlotsShowAndLeaveTheirTables)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* program;
        const char* args;
        const char* table_line;
    } cases[] = {
        {"kvgraph", "-x2 -y2", "2000 large lines      591K pels"},
        {"kvfloat", "-m -n9", "Reverse FFT, 512 Points"},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        kvtest::Tmux tmux("t");
        const std::string shell = "cd '" + dir.path() + "' && TERM=xterm-256color KVDISPLAY=terminal '" +
                                  kvtest::bin_dir() + c.program + "' " + c.args + "; echo $? > done; sleep 60";
        tmux.start(shell);
        // The picture, drawn with block symbols: wait until the pane is
        // no longer blank.
        std::string screen;
        for (int i = 0; i < 100; ++i) {
            screen = tmux.screen();
            if (screen.find_first_not_of(" \n") != std::string::npos) break;
            usleep(100 * 1000);
        }
        EXPECT_NE(screen.find_first_not_of(" \n"), std::string::npos) << c.program << ": nothing shown";
        EXPECT_FALSE(kvtest::file_exists(dir.file("done"))) << c.program << " did not wait for a key";
        tmux.keys("x");
        for (int i = 0; i < 100 && !kvtest::file_exists(dir.file("done")); ++i) usleep(100 * 1000);
        usleep(200 * 1000);
        screen = tmux.screen();
        EXPECT_EQ(kvtest::read_text(dir.file("done")), "0\n") << c.program;
        EXPECT_NE(screen.find(c.table_line), std::string::npos) << c.program << ":\n" << screen;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "png_pixels.h"
#include "platform/machine/ticks.h"
#include "results/extension.h"
#include "results/results.h"
#include "test_support.h"

namespace {

const std::string USAGE =
    "Usage:  KVFLOAT [-nNBITS] [-q|-t|-m|-s] [-r] [-f] [-g] [-?]\n"
    "   where NBITS is the number of bits in the FFT\n"
    "   (example: 7 is 128 points, 9 is 512 points)\n"
    "   Other options choose data set: -q is squarewave,\n"
    "   -t is triangle, -s sinewave, -m mixture of two sines\n"
    "   -r toggles addition of random factor to the data\n"
    "   -h toggles hi-freq filter; filters everything above the\n"
    "      tenth harmonic before reconstructing the inverse FFT.\n"
    "   -g prevents use of graphics mode.\n"
    "   Note:  This could take a long time on a machine without\n"
    "     an 80x87 math coprocessor.\n";

// The table with the four times as printed before their labels: a figure
// with its unit ends in a colon, one in seconds is followed by "secs".
std::string table(int points, const std::vector<std::string>& times)
{
    const std::string n = std::to_string(points);
    const std::string labels[] = {"Total: Floating Point", "Forward FFT, " + n + " Points",
                                  "Reverse FFT, " + n + " Points", "Total Time including graphics"};
    std::string t = "FFT: " + n + " points\n";
    for (size_t i = 0; i < 4; ++i) t += times.at(i) + labels[i] + "\n";
    return t;
}

// When every read of the clock advances it by one step, each transform
// takes one step, the whole run from data to the last plot five.
const std::vector<std::string> STEP1 = {" 109ms:       ", "54.9ms:       ", "54.9ms:       ", " 274ms:       "};
const std::vector<std::string> STEP3 = {" 329ms:       ", " 164ms:       ", " 164ms:       ", " 823ms:       "};
const std::vector<std::string> STEP4 = {" 439ms:       ", " 219ms:       ", " 219ms:       ", "  1.09 secs:  "};

// The precise-time entry of a record in the block after the 64 records.
PreciseTime entry_of(const std::vector<uint8_t>& file, int program, int item)
{
    const size_t at = 4112 + static_cast<size_t>(program * 8 + item) * 32;
    return file.size() >= at + 32 ? decode_precise(&file[at]) : PreciseTime{};
}

std::vector<ResultRecord> read_records(const std::string& path, int program)
{
    auto bytes = kvtest::read_file(path);
    std::vector<ResultRecord> out;
    for (int item = 0; item < 8; ++item) {
        size_t at = static_cast<size_t>((program * 8 + item) * 64);
        if (at + 64 <= bytes.size()) out.push_back(decode_record(&bytes[at]));
    }
    return out;
}

// Whether the colour shows in column x between rows y0 and y1.
bool shows(const kvtest::PngPixels& shot, int x, int y0, int y1, int colour)
{
    for (int y = y0; y <= y1; ++y)
        if (shot.colour(x, y) == colour) return true;
    return false;
}

TEST(Kvfloat, ConsoleRunWithoutGraphics)
{
    kvtest::RunOptions opt;
    opt.env = {{"KVCLOCK", "step:3"}};
    auto r = kvtest::run_program("kvfloat", {"-g"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Not using graphics.\nData...FFT...Reverse...Done.\n" + table(2048, STEP3));
    EXPECT_EQ(r.err, "");

    // A whole run of a second and more keeps the word "secs".
    opt.env = {{"KVCLOCK", "step:4"}};
    r = kvtest::run_program("kvfloat", {"-G", "-N7", "-t", "-m", "-s", "-q"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Not using graphics.\nData...FFT...Reverse...Done.\n" + table(128, STEP4));

    // Repetitions: the progress texts and the table come once.
    opt.env = {{"KVCLOCK", "step:3"}, {"KVREPEAT", "4"}};
    r = kvtest::run_program("kvfloat", {"-g"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Not using graphics.\nData...FFT...Reverse...Done.\n" + table(2048, STEP3));
}

TEST(Kvfloat, NoTableWithAOrB)
{
    for (const char* quiet : {"-a", "-B"}) {
        auto r = kvtest::run_program("kvfloat", {"-g", "-n4", quiet});
        ASSERT_EQ(r.exit_code, 0) << quiet << r.err;
        EXPECT_EQ(r.out, "Not using graphics.\nData...FFT...Reverse...Done.\n") << quiet;
    }
}

TEST(Kvfloat, NoGraphicsModeGoesOnOnTheConsole)
{
    // A text-only adapter, and a text mode named by KVGRAPH: no plots.
    for (auto env : std::vector<std::pair<std::string, std::string>>{{"KVADAPTER", "mda"}, {"KVGRAPH", "3"}}) {
        kvtest::RunOptions opt;
        opt.env = {env, {"KVCLOCK", "step:1"}};
        auto r = kvtest::run_program("kvfloat", {"-n5"}, opt);
        ASSERT_EQ(r.exit_code, 0) << env.first << r.err;
        EXPECT_EQ(r.out, "Unable to use graphics.\nData...FFT...Reverse...Done.\n" + table(32, STEP1)) << env.first;
    }
}

TEST(Kvfloat, RecordsWithTheTestClock)
{
    for (int reps : {1, 3}) {
        kvtest::TempDir dir;
        kvtest::RunOptions opt;
        opt.cwd = dir.path();
        opt.env = {{"KVCLOCK", "step:2"}, {"KVREPEAT", std::to_string(reps)}};
        auto r = kvtest::run_program("kvfloat", {"-FMine.xyz", "-P5", "-g", "-n9", "-a"}, opt);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        auto rec = read_records(dir.file("Mine.tim"), 5);
        ASSERT_EQ(rec.size(), 8u);
        const struct {
            int32_t ticks;
            const char* text;
        } want[8] = {{4, "Total: Floating Point"}, {2, "Forward FFT, 512 Points"}, {2, "Reverse FFT, 512 Points"},
                     {10, "Total Time including graphics"}, {-1, "KVFLOAT"}, {-1, ""}, {-1, ""}, {-1, ""}};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(rec[i].ticks, want[i].ticks) << i;
            EXPECT_STREQ(rec[i].text, want[i].text) << i;
        }
        // Only program number 5 was touched.
        auto four = read_records(dir.file("Mine.tim"), 4);
        for (const auto& rec4 : four) EXPECT_EQ(rec4.ticks, -1);

        // Reads of the clock: timer 0 in the first repetition only, timer 1
        // and its mark for each transform, and in the first repetition the
        // mark of the whole run (which the other repetitions do not
        // measure: they plot nothing). The total is the sum of one
        // repetition's transforms.
        auto at = [](int read) { return kv::ticks_to_ns(2LL * read); };
        std::vector<int64_t> ns[4];
        ns[3].push_back(at(5) - at(0));
        int b = 1;  // the read that starts the forward transform
        for (int rep = 0; rep < reps; ++rep) {
            ns[1].push_back(at(b + 1) - at(b));
            ns[2].push_back(at(b + 3) - at(b + 2));
            ns[0].push_back(ns[1].back() + ns[2].back());
            b += rep == 0 ? 5 : 4;
        }
        auto bytes = kvtest::read_file(dir.file("Mine.tim"));
        for (int i = 0; i < 4; ++i) {
            std::sort(ns[i].begin(), ns[i].end());
            const PreciseTime t = entry_of(bytes, 5, i);
            EXPECT_EQ(t.ticks, want[i].ticks) << i;
            EXPECT_EQ(t.repetitions, ns[i].size()) << i;
            EXPECT_EQ(t.fastest_ns, ns[i][0]) << i;
            EXPECT_EQ(t.median_ns, ns[i][(ns[i].size() - 1) / 2]) << i;
        }
        EXPECT_EQ(entry_of(bytes, 5, 4).repetitions, 0u);
    }
}

TEST(Kvfloat, RecordsOnlyWithAFileAndAProgramNumber)
{
    kvtest::TempDir dir;
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    EXPECT_EQ(kvtest::run_program("kvfloat", {"-g", "-n3", "-p5"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvfloat", {"-g", "-n3", "-fnone"}, opt).exit_code, 0);
    EXPECT_EQ(kvtest::run_program("kvfloat", {"-g", "-n3", "-fnone", "-p-1"}, opt).exit_code, 0);
    EXPECT_FALSE(kvtest::file_exists(dir.file("none.tim")));
    // Times that cannot be recorded are said, after the table, and the
    // run does not pass for a success.
    auto r = kvtest::run_program("kvfloat", {"-g", "-n3", "-fno/such/dir/x", "-p5"}, opt);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("FFT: 8 points"), std::string::npos);
    EXPECT_EQ(r.err, "Unable to record the times in the results file 'no/such/dir/x'.\n");
}

TEST(Kvfloat, OptionErrorsGiveTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-?"}, {"-x"}, {"-"}, {"n8"}, {"-g", "extra"}, {"-n12"}, {"-n-1"}, {"-n99999"}, {"-n4294967301"},
    };
    for (const auto& args : cases) {
        auto r = kvtest::run_program("kvfloat", args);
        EXPECT_EQ(r.exit_code, 1) << args.back();
        EXPECT_EQ(r.out, USAGE) << args.back();
    }
}

TEST(Kvfloat, SmallestAndLargestTransforms)
{
    for (const char* bits : {"-n0", "-n11"}) {
        auto r = kvtest::run_program("kvfloat", {"-g", bits, "-b"});
        EXPECT_EQ(r.exit_code, 0) << bits << r.err;
    }
    // One point on screen too: the spectrum step looks at element 0 only.
    kvtest::RunOptions opt;
    opt.input = "x";
    EXPECT_EQ(kvtest::run_program("kvfloat", {"-n0"}, opt).exit_code, 0);
}

TEST(Kvfloat, PlotsOnScreenWaitForAKeyUnlessAutomatic)
{
    kvtest::TempDir snaps;
    kvtest::RunOptions opt;
    opt.env = {{"KVSNAP", snaps.path()}, {"KVCLOCK", "step:1"}};
    opt.input = "\x1b";
    // Square wave without the random factor and without the filter: the
    // rebuilt waveform lies exactly over the data.
    auto r = kvtest::run_program("kvfloat", {"-r", "-h"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, table(2048, STEP1));
    // The text screen before the change of mode, then the plot before the
    // key and again before the return to text mode.
    EXPECT_TRUE(kvtest::file_exists(snaps.file("0001.txt")));
    auto shot = kvtest::read_png(snaps.file("0002.png"));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(kvtest::read_png(snaps.file("0003.png")).rgb, shot.rgb);

    // Middle line (white) beyond the plots' 512 columns. The data (green)
    // are 1.0 (160 pixels above it) left of x = 256, -1.0 right of it; the
    // rebuilt waveform (magenta) lies over them, give or take the pixel
    // that the benchmark's inexact turn costs.
    EXPECT_EQ(shot.colour(600, 240), 15);
    EXPECT_TRUE(shows(shot, 100, 79, 81, 5));
    EXPECT_TRUE(shows(shot, 400, 399, 401, 5));
    EXPECT_TRUE(shows(shot, 400, 400, 400, 2));
    for (int y = 30; y < 480; ++y) {
        if (y >= 79 && y <= 81) continue;
        EXPECT_NE(shot.colour(100, y), 5) << y;
    }
    EXPECT_FALSE(shows(shot, 100, 300, 479, 2));
    EXPECT_FALSE(shows(shot, 400, 30, 239, 2));
    // Nothing is plotted right of x = 512.
    for (int y = 30; y < 480; ++y) {
        if (y != 240) {
            ASSERT_EQ(shot.colour(560, y), 0) << y;
        }
    }
    // The status line, white "Done." after the other texts, on row 1 and
    // "Test complete" on row 2.
    bool white_on_row2 = false;
    for (int x = 0; x < 100; ++x)
        for (int y = 16; y < 32; ++y) white_on_row2 |= shot.colour(x, y) == 15;
    EXPECT_TRUE(white_on_row2);
    // The same words as text beside the picture, a line per row of 80.
    const std::string text = kvtest::read_text(snaps.file("0002.txt"));
    EXPECT_EQ(text.substr(0, 162), "Data...FFT...Reverse...Done." + std::string(52, ' ') + "\n" +
                                       "Test complete -- press any key..." + std::string(47, ' ') + "\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);

    // Without a key the program cannot finish; with -a it does not wait.
    opt.input = "";
    r = kvtest::run_program("kvfloat", {"-n6", "-b"}, opt);
    EXPECT_EQ(r.exit_code, 4);
    r = kvtest::run_program("kvfloat", {"-n6", "-a"}, opt);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// In a terminal without pixel graphics the plot is block symbols; the
// status texts are there as characters.
TEST(Kvfloat, StatusTextsReadableInATerminal)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    kvtest::TempDir dir;
    kvtest::Tmux tmux("kvfloat");
    ASSERT_TRUE(tmux.start("cd '" + dir.path() + "' && TERM=xterm-256color KVDISPLAY=terminal KVPIXELS=symbols '" +
                           kvtest::bin_dir() + "kvfloat' -n9; sleep 60"));
    ASSERT_TRUE(tmux.wait_for("Test complete -- press any key...")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Data...FFT...filtered...Reverse...Done."), std::string::npos) << tmux.screen();
    tmux.keys("x");
    EXPECT_TRUE(tmux.wait_for("FFT: 512 points")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Test complete"), std::string::npos) << tmux.screen();
}

TEST(Kvfloat, RepetitionsDrawTheSameScreenAndWaitForOneKey)
{
    // One key on the input: a second wait would find none and fail.
    std::vector<uint8_t> shots[2];
    for (int i = 0; i < 2; ++i) {
        kvtest::TempDir snaps;
        kvtest::RunOptions opt;
        opt.env = {{"KVSNAP", snaps.path()}, {"KVREPEAT", i == 0 ? "1" : "3"}};
        opt.input = "x";
        auto r = kvtest::run_program("kvfloat", {"-m", "-n9", "-b"}, opt);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        shots[i] = kvtest::read_png(snaps.file("0002.png")).rgb;
        EXPECT_FALSE(kvtest::file_exists(snaps.file("0004.png")));
    }
    EXPECT_FALSE(shots[0].empty());
    EXPECT_EQ(shots[1], shots[0]) << "status texts once, the plots over themselves";
}

TEST(Kvfloat, FilteredSpectrumAndReconstruction)
{
    kvtest::TempDir snaps;
    kvtest::RunOptions opt;
    opt.env = {{"KVSNAP", snaps.path()}};
    opt.input = "x";
    // Mixture of harmonics 1 and 11 on 512 points, one pixel each: the
    // filter removes harmonic 11, so the rebuilt waveform is the plain sine.
    auto r = kvtest::run_program("kvfloat", {"-m", "-r", "-n9", "-b"}, opt);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto shot = kvtest::read_png(snaps.file("0002.png"));
    ASSERT_EQ(shot.width, 640);
    // Kept harmonic 1 in colour 4 (red), removed harmonic 11 in colour 2,
    // bars of 2m/n = 1 (160 pixels) and 1/3 (53 pixels) above the line.
    EXPECT_EQ(shot.colour(1, 100), 4);
    EXPECT_EQ(shot.colour(511, 100), 4);
    EXPECT_EQ(shot.colour(11, 200), 2);
    EXPECT_EQ(shot.colour(501, 200), 2);
    EXPECT_EQ(shot.colour(11, 150), 0);
    // The sine's top at x = 128: sin = 1 is 160 above the middle (y = 80),
    // the data reach 1 - 1/3 there (about 107 above).
    EXPECT_TRUE(shows(shot, 128, 79, 81, 5));
    EXPECT_TRUE(shows(shot, 128, 132, 135, 2));
    EXPECT_FALSE(shows(shot, 128, 30, 78, 5));
}

}  // namespace

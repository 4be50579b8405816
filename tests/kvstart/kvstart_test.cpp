// The title screen: its pictures on every display, pictures written by
// other tools shown pixel for pixel, the run-length cases, broken pictures,
// and the exit codes the controller relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <string>
#include <vector>

#include "test_support.h"

using kvtest::RunOptions;
using kvtest::TempDir;

namespace {

// A one-bit picture: 1 is white (a set bit), 0 black.
struct Bits {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    int at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// The last PNG snapshot in dir, as white (any light pixel) and black.
Bits last_png(const std::string& dir)
{
    std::vector<std::string> pngs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".png") pngs.push_back(e.path().string());
    std::sort(pngs.begin(), pngs.end());
    Bits b;
    if (pngs.empty()) return b;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, pngs.back().c_str())) return b;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return b;
    b.w = static_cast<int>(image.width);
    b.h = static_cast<int>(image.height);
    for (uint8_t g : grey) b.px.push_back(g > 0 ? 1 : 0);
    return b;
}

// Names of the snapshot files in order.
std::vector<std::string> snapshots(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() != ".ans") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool have_tool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

int sh(const std::string& command) { return std::system(command.c_str()); }

// Reads a binary PBM or PPM (P4 or P6), white as 1.
Bits read_netpbm(const std::string& path)
{
    std::vector<uint8_t> d = kvtest::read_file(path);
    Bits b;
    size_t i = 2;
    auto number = [&]() {
        while (i < d.size() && (std::isspace(d[i]) || d[i] == '#')) {
            if (d[i] == '#')
                while (i < d.size() && d[i] != '\n') ++i;
            else
                ++i;
        }
        int v = 0;
        while (i < d.size() && std::isdigit(d[i])) v = v * 10 + (d[i++] - '0');
        return v;
    };
    if (d.size() < 2) return b;
    bool pbm = d[1] == '4';
    b.w = number();
    b.h = number();
    if (!pbm) number();  // maxval
    ++i;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
            if (pbm) {
                size_t at = i + static_cast<size_t>(y * ((b.w + 7) / 8) + x / 8);
                b.px.push_back(at < d.size() && ((d[at] >> (7 - x % 8)) & 1) ? 0 : 1);  // PBM: 1 is black
            } else {
                size_t at = i + static_cast<size_t>((y * b.w + x) * 3);
                b.px.push_back(at < d.size() && d[at] > 127 ? 1 : 0);
            }
        }
    return b;
}

void write_pbm(const std::string& path, const Bits& b)
{
    std::string head = "P4\n" + std::to_string(b.w) + " " + std::to_string(b.h) + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (int y = 0; y < b.h; ++y)
        for (int xb = 0; xb < (b.w + 7) / 8; ++xb) {
            uint8_t byte = 0;
            for (int k = 0; k < 8 && xb * 8 + k < b.w; ++k)
                if (!b.at(xb * 8 + k, y)) byte |= static_cast<uint8_t>(0x80 >> k);
            out.push_back(byte);
        }
    kvtest::write_file(path, out);
}

// A source picture with shapes, stripes and noise over the whole area.
Bits test_picture(int w, int h)
{
    Bits b{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), 0)};
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            int v = 0;
            if (y < h / 3) v = (seed >> 16) & 1;                     // noise
            else if (y < 2 * h / 3) v = ((x / 5) + (y / 3)) % 2;     // diagonal checks
            else v = (x - w / 2) * (x - w / 2) + 4 * (y - 5 * h / 6) * (y - 5 * h / 6) < h * h / 40;  // a disc
            b.px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(v);
        }
    return b;
}

Bits negated(Bits b)
{
    for (auto& p : b.px) p ^= 1;
    return b;
}

// The screen shows the picture shifted one pixel right and down (byte k of
// picture line n covers pixels 8k + 1..8k + 8 of row n + 1), the rest black.
void expect_screen_shows(const Bits& screen, const Bits& picture, int width, int height)
{
    ASSERT_EQ(screen.w, width);
    ASSERT_EQ(screen.h, height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int want = (x >= 1 && y >= 1 && x - 1 < picture.w && y - 1 < picture.h) ? picture.at(x - 1, y - 1) : 0;
            if (screen.at(x, y) != want && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(wrong, 0) << "pixels differ, first at " << first;
}

struct Outcome {
    int exit_code = -1, mode = -1, next_key = -1;
    int signal = 0;
    std::string err;
};

// Runs kvstart under the parent helper in cwd with the keys in the buffer.
Outcome run_kvstart(const std::string& cwd, const std::string& snap, const std::string& keys,
                    const std::string& argument = "", std::vector<std::pair<std::string, std::string>> env = {},
                    const std::string& program = "kvstart")
{
    RunOptions o;
    o.cwd = cwd;
    o.env = std::move(env);
    if (!snap.empty()) o.env.emplace_back("KVSNAP", snap);
    kvtest::RunResult r = kvtest::run_program("kvstart_parent", {keys, program, argument}, o);
    Outcome out;
    out.signal = r.signal;
    out.err = r.err;
    if (std::sscanf(r.out.c_str(), "exit=%d mode=%d next=%d", &out.exit_code, &out.mode, &out.next_key) != 3)
        ADD_FAILURE() << "parent said: " << r.out << r.err;
    return out;
}

// A PCX header: manufacturer 10, version 5, run-length encoding, one bit,
// the given planes and bytes per line.
std::vector<uint8_t> pcx_header(int planes, int bytes_per_line, uint8_t manufacturer = 10)
{
    std::vector<uint8_t> h(128, 0);
    h[0] = manufacturer;
    h[1] = 5;
    h[2] = 1;
    h[3] = 1;
    h[65] = static_cast<uint8_t>(planes);
    h[66] = static_cast<uint8_t>(bytes_per_line & 0xFF);
    h[67] = static_cast<uint8_t>(bytes_per_line >> 8);
    return h;
}

void write_pcx(const std::string& path, std::vector<uint8_t> header, const std::vector<uint8_t>& data)
{
    header.insert(header.end(), data.begin(), data.end());
    kvtest::write_file(path, header);
}

}  // namespace

TEST(Kvstart, ShowsTheSuitesPictureOnEveryDisplay)
{
    if (!have_tool("pcxtoppm")) GTEST_SKIP() << "netpbm is not installed";
    struct Case { const char* adapter; const char* file; int width, height, text_mode; } cases[] = {
        {"vga", "QR640480.PCX", 640, 480, 3},
        {"ega", "QR640350.PCX", 640, 350, 3},
        {"hercules", "QR640348.PCX", 720, 348, 7},
        {"cga", "QR640200.PCX", 640, 200, 3},        // mode 4 is chosen, then mode 6 instead
        {"mcga-mono", "QR640200.PCX", 640, 200, 3},  // likewise
        {"vga-mono", "QR640350.PCX", 640, 350, 7},   // mode 15 on the monochrome display
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adapter);
        TempDir cwd, snap;  // no picture in the current folder: the one beside the programs
        Outcome o = run_kvstart(cwd.path(), snap.path(), "120", "", {{"KVADAPTER", c.adapter}});
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(o.mode, c.text_mode) << "the start-up mode is back";
        // An independent reader's view of the picture.
        std::string ppm = cwd.file("expected.ppm");
        ASSERT_EQ(sh("pcxtoppm " + kvtest::bin_dir() + c.file + " > " + ppm + " 2>/dev/null"), 0);
        expect_screen_shows(last_png(snap.path()), read_netpbm(ppm), c.width, c.height);
        // The key was read after the text screen came back.
        auto names = snapshots(snap.path());
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(std::filesystem::path(names.back()).extension(), ".txt");
    }
}

TEST(Kvstart, PicturesFromOtherToolsShowPixelForPixel)
{
    if (!have_tool("ppmtopcx") || !have_tool("pcxtoppm") || !have_tool("convert")) GTEST_SKIP() << "netpbm or ImageMagick missing";
    struct Case { const char* adapter; int width, height; } cases[] = {
        {"vga", 640, 480}, {"hercules", 720, 348}, {"cga", 640, 200}};
    for (const auto& c : cases)
        for (const char* tool : {"netpbm", "imagemagick"}) {
            SCOPED_TRACE(std::string(c.adapter) + " " + tool);
            TempDir cwd, snap;
            Bits source = test_picture(c.width, c.height);
            std::string pbm = cwd.file("source.pbm");
            write_pbm(pbm, source);
            std::string pcx = cwd.file("QR640" + std::to_string(c.height) + ".PCX");
            if (std::string(tool) == "netpbm") {
                ASSERT_EQ(sh("ppmtopcx " + pbm + " > " + pcx + " 2>/dev/null"), 0);
            } else {
                // Through GIF, so that ImageMagick writes one bit per pixel.
                ASSERT_EQ(sh("convert " + pbm + " " + cwd.file("s.gif") + " && convert " + cwd.file("s.gif") + " " + pcx), 0);
            }
            Outcome o = run_kvstart(cwd.path(), snap.path(), "13", "", {{"KVADAPTER", c.adapter}});
            EXPECT_EQ(o.exit_code, 0);
            Bits screen = last_png(snap.path());
            // netpbm sets the bits of white pixels; ImageMagick those of the
            // dark ones (its header palette notwithstanding). Either way
            // every set bit is a white pixel on the screen.
            expect_screen_shows(screen, std::string(tool) == "netpbm" ? source : negated(source), c.width, c.height);
            ASSERT_EQ(sh("pcxtoppm " + pcx + " > " + cwd.file("back.ppm") + " 2>/dev/null"), 0);
            expect_screen_shows(screen, read_netpbm(cwd.file("back.ppm")), c.width, c.height);
        }
}

TEST(Kvstart, RunLengthCases)
{
    TempDir cwd, snap;
    std::vector<uint8_t> data = {
        0xC3, 0xFF,        // line 1, bytes 0..2: 24 pixels
        0xAA,              // byte 3: every other pixel, the first drawn
        0xFF, 0x00,        // a run of 63 zero bytes: columns 4..66
        0xCB, 0x00,        // 11 more: columns 67..77
        0xC5, 0xF0,        // 5 bytes from column 78: 2 on line 1, 3 on line 2
        0x81,              // line 2, byte 3
    };
    data.insert(data.end(), {0xFF, 0x00, 0xC0 | 13, 0x00});  // the rest of line 2 (columns 4..79)
    data.insert(data.end(), {0xC0, 0x55, 0x80});  // line 3: a run of 0 draws nothing
    write_pcx(cwd.file("QR640480.PCX"), pcx_header(1, 80), data);
    Outcome o = run_kvstart(cwd.path(), snap.path(), "32", "18");
    EXPECT_EQ(o.exit_code, 0);
    Bits s = last_png(snap.path());
    ASSERT_EQ(s.w, 640);
    auto row = [&](int y, int x0, int x1) {
        std::string r;
        for (int x = x0; x <= x1; ++x) r += s.at(x, y) ? '#' : '.';
        return r;
    };
    EXPECT_EQ(row(1, 0, 34), "." + std::string(24, '#') + "#.#.#.#." + "..");
    EXPECT_EQ(row(1, 35, 624), std::string(590, '.'));
    EXPECT_EQ(row(1, 625, 639), "####....####...");
    EXPECT_EQ(row(2, 0, 34), ".####....####....####....#......#..");
    EXPECT_EQ(row(3, 0, 3), ".#..");
    EXPECT_EQ(row(0, 0, 639), std::string(640, '.')) << "row 0 stays clear";
    EXPECT_EQ(row(4, 0, 639), std::string(640, '.'));
}

TEST(Kvstart, BrokenPicturesNeverCrash)
{
    std::vector<uint8_t> lines_of_ff;
    for (int i = 0; i < 600; ++i) lines_of_ff.insert(lines_of_ff.end(), {0xC0 | 40, 0xFF, 0xC0 | 40, 0xFF});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int exit_code;
        int check_row;  // a screen row that shows pixels, or -1
    } cases[] = {
        {"data cut inside a run", [] { auto h = pcx_header(1, 80); h.insert(h.end(), {0xC3, 0xFF, 0xC5}); return h; }(), 0, 1},
        {"more lines than the screen", [&] { auto h = pcx_header(1, 80); h.insert(h.end(), lines_of_ff.begin(), lines_of_ff.end()); return h; }(), 0, 479},
        {"huge bytes per line", [] { auto h = pcx_header(1, 65535); for (int i = 0; i < 2000; ++i) h.insert(h.end(), {0xFF, 0xFF}); return h; }(), 0, 1},
        {"run longer than a line", [] { auto h = pcx_header(1, 2); h.insert(h.end(), {0xC5, 0xFF}); return h; }(), 0, 3},
        {"file over 64 KB", [] { auto h = pcx_header(1, 80); h.resize(128 + 65536, 0x11); return h; }(), 1, -1},
        {"shorter than a header", std::vector<uint8_t>(60, 10), 1, -1},
        {"no bytes per line", pcx_header(1, 0), 1, -1},
        {"16 colours in 4 planes", pcx_header(4, 80), 1, -1},
        {"not a PCX file", pcx_header(1, 80, 0x0B), 1, -1},
        {"empty file", {}, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir cwd, snap;
        kvtest::write_file(cwd.file("QR640480.PCX"), c.file);
        Outcome o = run_kvstart(cwd.path(), snap.path(), "13");
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.exit_code, c.exit_code);
        EXPECT_EQ(o.mode, 3) << "the start-up mode is back";
        EXPECT_EQ(o.next_key, c.exit_code == 0 ? -1 : 13) << "a refused picture reads no key";
        Bits s = last_png(snap.path());
        ASSERT_EQ(s.w, 640) << "the graphics screen was shown";
        if (c.check_row >= 0) {
            EXPECT_EQ(s.at(1, c.check_row), 1);
            EXPECT_EQ(s.at(0, c.check_row), 0);
        }
    }
}

TEST(Kvstart, RunLongerThanALineGoesOnOverTheNextLines)
{
    TempDir cwd, snap;
    write_pcx(cwd.file("QR640480.PCX"), pcx_header(1, 2), {0xC5, 0xFF, 0x81});
    EXPECT_EQ(run_kvstart(cwd.path(), snap.path(), "13", "18").exit_code, 0);
    Bits s = last_png(snap.path());
    auto row = [&](int y) {
        std::string r;
        for (int x = 0; x <= 18; ++x) r += s.at(x, y) ? '#' : '.';
        return r;
    };
    EXPECT_EQ(row(1), "." + std::string(16, '#') + "..");
    EXPECT_EQ(row(2), "." + std::string(16, '#') + "..");
    EXPECT_EQ(row(3), "." + std::string(8, '#') + "#......#.." ) << "the fifth byte, then 81h";
    EXPECT_EQ(row(4), std::string(19, '.'));
}

TEST(Kvstart, ExitCodesFollowTheKey)
{
    struct Case { const char* keys; int exit_code, next; } cases[] = {
        {"27", 2, -1},       // Esc ends the suite
        {"13", 0, -1},       // any other key goes on
        {"0,72", 0, 72},     // an extended key: only its 0 is read
        {"120,27", 0, 27},   // one key only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir cwd;
        Outcome o = run_kvstart(cwd.path(), "", c.keys);
        EXPECT_EQ(o.exit_code, c.exit_code);
        EXPECT_EQ(o.next_key, c.next);
        EXPECT_EQ(o.mode, 3);
    }
    // No key will ever come: the mode is restored before the program ends.
    TempDir cwd;
    Outcome o = run_kvstart(cwd.path(), "", "-");
    EXPECT_EQ(o.exit_code, 4);
    EXPECT_EQ(o.mode, 3);
}

TEST(Kvstart, ModeArgumentAndMissingModes)
{
    TempDir cwd, snap;
    // A mode on the command line is used as it stands, 320 pixels or not.
    Outcome o = run_kvstart(cwd.path(), snap.path(), "13", "13");
    EXPECT_EQ(o.exit_code, 0);
    Bits s = last_png(snap.path());
    EXPECT_EQ(s.w, 320);
    EXPECT_EQ(s.h, 200);
    // A mode the display refuses, and a display without graphics: exit 1,
    // no key read, nothing changed.
    EXPECT_EQ(run_kvstart(cwd.path(), "", "13", "8").exit_code, 1);
    // A number beyond a mode's range is refused, never wrapped onto mode 18.
    for (const char* beyond : {"4294967314", "65554"}) EXPECT_EQ(run_kvstart(cwd.path(), "", "13", beyond).exit_code, 1) << beyond;
    Outcome mda = run_kvstart(cwd.path(), "", "13", "", {{"KVADAPTER", "mda"}});
    EXPECT_EQ(mda.exit_code, 1);
    EXPECT_EQ(mda.mode, 7);
    EXPECT_EQ(mda.next_key, 13);
    // KVGRAPH picks the mode when there is no argument.
    TempDir snap2;
    EXPECT_EQ(run_kvstart(cwd.path(), snap2.path(), "13", "", {{"KVGRAPH", "16"}}).exit_code, 0);
    EXPECT_EQ(last_png(snap2.path()).h, 350);
}

TEST(Kvstart, PictureInTheCurrentFolderComesFirstAndMissingOneFails)
{
    TempDir cwd, snap;
    // Any case of the name will do.
    write_pcx(cwd.file("qr640480.pcx"), pcx_header(1, 80), {0xC1, 0x80});
    EXPECT_EQ(run_kvstart(cwd.path(), snap.path(), "13").exit_code, 0);
    Bits s = last_png(snap.path());
    EXPECT_EQ(s.at(1, 1), 1);
    EXPECT_EQ(s.at(2, 1), 0);
    EXPECT_EQ(s.at(9, 1), 0) << "not the suite's own picture";

    // A copy of the program with no pictures beside it and none here.
    TempDir alone, empty;
    std::filesystem::copy_file(kvtest::bin_dir() + "kvstart", alone.file("kvstart"));
    std::filesystem::permissions(alone.file("kvstart"), std::filesystem::perms::owner_all);
    Outcome o = run_kvstart(empty.path(), "", "13", "", {}, alone.file("kvstart"));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.mode, 3);
    EXPECT_EQ(o.next_key, 13);
}

TEST(TitlePictures, AreMadeFromTheirDescription)
{
    // The pictures in data/ are what the generator makes of title.txt now:
    // nobody edited one without the other.
    TempDir out;
    ASSERT_EQ(sh(std::string(KV_TITLEGEN) + " " + KV_DATA_DIR "/title/title.txt " + out.path()), 0);
    for (const char* name : {"QR640480.PCX", "QR640350.PCX", "QR640348.PCX", "QR640200.PCX"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> made = kvtest::read_file(out.file(name));
        EXPECT_EQ(made, kvtest::read_file(std::string(KV_DATA_DIR "/") + name));
        ASSERT_GT(made.size(), 128u);
        EXPECT_LE(made.size(), 128u + 65535u) << "the title screen reads at most 64 KB of data";
    }
}

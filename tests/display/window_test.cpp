// The window back end: its picture of the screen, and the window run for
// real without a display (SDL's dummy driver) and under Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display_internal.h"
#include "platform/machine/font.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "png_pixels.h"
#include "test_support.h"

namespace {

using kvtest::RunOptions;
using kvtest::key_lines;
using kvtest::run_program;
using namespace kv::keys;

constexpr uint32_t BLUE = 0xFF0000AA, YELLOW = 0xFFFFFF55, GREY = 0xFFAAAAAA, BLACK = 0xFF000000;

std::unique_ptr<kv::MachineState> machine_in_mode(int mode)
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(mode);
    for (uint8_t* mem : {m->text_colour, m->text_mono})
        for (int i = 0; i < 4000; i += 2) {
            mem[i] = ' ';
            mem[i + 1] = 0x07;
        }
    m->cursor_hidden.store(1);
    return m;
}

// The cell's pixels as a picture of '#' and '.' for foreground and background.
std::vector<std::string> cell_picture(const std::vector<uint32_t>& px, int width, int row, int col, uint32_t fg)
{
    std::vector<std::string> out;
    for (int y = 0; y < 16; ++y) {
        std::string line;
        for (int x = 0; x < 8; ++x) line += px[static_cast<size_t>((row * 16 + y) * width + col * 8 + x)] == fg ? '#' : '.';
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> glyph_picture(uint8_t ch)
{
    const uint8_t* g = kv::font_glyph(16, ch);
    std::vector<std::string> out;
    for (int y = 0; y < 16; ++y) {
        std::string line;
        for (int x = 0; x < 8; ++x) line += (g[y] & (0x80 >> x)) ? '#' : '.';
        out.push_back(line);
    }
    return out;
}

TEST(WindowPicture, TextCellsInTheFontAndTheirColours)
{
    auto m = machine_in_mode(3);
    m->text_colour[0] = 'A';
    m->text_colour[1] = 0x1E;
    m->text_colour[(80 + 1) * 2] = 0x03;  // a heart at row 1, column 1, grey on black
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    kv::disp::render_screen(*m, true, px, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 400);
    EXPECT_EQ(cell_picture(px, w, 0, 0, YELLOW), glyph_picture('A'));
    EXPECT_EQ(px[7], BLUE);  // the top right pixel of the cell: background
    EXPECT_EQ(cell_picture(px, w, 1, 1, GREY), glyph_picture(0x03));
    EXPECT_EQ(px[static_cast<size_t>(16 * w + 8)], BLACK);
}

TEST(WindowPicture, CursorIsAnUnderlineOnlyWhenShownAndBlinkedOn)
{
    auto m = machine_in_mode(3);
    m->cursor_hidden.store(0);
    m->cursor_row.store(2);
    m->cursor_col.store(3);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    auto bottom_rows = [&] {
        std::string s;
        for (int y = 14; y < 16; ++y)
            for (int x = 0; x < 8; ++x) s += px[static_cast<size_t>((2 * 16 + y) * w + 3 * 8 + x)] == GREY ? '#' : '.';
        return s;
    };
    kv::disp::render_screen(*m, true, px, &w, &h);
    EXPECT_EQ(bottom_rows(), std::string(16, '#'));
    kv::disp::render_screen(*m, false, px, &w, &h);  // blinked off
    EXPECT_EQ(bottom_rows(), std::string(16, '.'));
    m->cursor_hidden.store(1);
    kv::disp::render_screen(*m, true, px, &w, &h);
    EXPECT_EQ(bottom_rows(), std::string(16, '.'));
}

// The blink as a timeline: what the cursor is at each moment (ms after a
// key), and when the window must come round next ('-' for never).
TEST(WindowPicture, CursorBlinksForTenSecondsAfterTheLastActivityThenStaysOn)
{
    using kv::disp::Clock;
    using ms = std::chrono::milliseconds;
    const Clock::time_point t0{std::chrono::hours(1)};
    kv::disp::CursorBlink blink;
    struct Step {
        int at_ms;
        bool activity;
        bool on;
        int next_ms;  // -1: stays on, no wake-up needed
    } steps[] = {
        {0, true, true, 267},        // a key: on, first change a period later
        {100, false, true, 267},     // nothing due yet
        {267, false, false, 534},    // off
        {534, false, true, 801},     // on
        {600, true, true, 867},      // a key again: on, the period starts anew
        {10400, false, false, 10667},  // a look long after the last: a plain toggle
        {10667, false, true, -1},    // past ten seconds: on for good
        {30000, false, true, -1},    // and it stays so
        {30001, true, true, 30268},  // until the next key
    };
    for (const Step& s : steps) {
        const Clock::time_point now = t0 + ms(s.at_ms);
        EXPECT_EQ(blink.update(now, s.activity), s.on) << s.at_ms;
        const Clock::time_point next = blink.next_change();
        if (s.next_ms < 0)
            EXPECT_EQ(next, Clock::time_point::max()) << s.at_ms;
        else
            EXPECT_EQ(next, t0 + ms(s.next_ms)) << s.at_ms;
    }
}

TEST(WindowPicture, MonochromeUnderlineAndReverse)
{
    auto m = machine_in_mode(7);
    m->text_mono[1] = 0x01;  // underlined blank
    m->text_mono[2] = ' ';
    m->text_mono[3] = 0x70;  // reverse blank
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    kv::disp::render_screen(*m, true, px, &w, &h);
    EXPECT_EQ(px[static_cast<size_t>(14 * w)], GREY);  // the underline row
    EXPECT_EQ(px[static_cast<size_t>(13 * w)], BLACK);
    EXPECT_EQ(px[static_cast<size_t>(5 * w + 8)], GREY);  // reverse: light background
}

TEST(WindowPicture, GraphicsThroughTheModesPalette)
{
    auto m = machine_in_mode(13);
    m->gfx_width = 320;
    m->gfx_height = 200;
    kv::mode_palette(kv::MODE_320X200X16, kv::Adapter::vga, m->palette);
    m->framebuffer[0] = 1;
    m->framebuffer[kv::FB_WIDTH + 5] = 14;
    m->framebuffer[199 * kv::FB_WIDTH + 319] = 0x1F;  // only the low four bits count
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    kv::disp::render_screen(*m, true, px, &w, &h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    EXPECT_EQ(px[0], BLUE);
    EXPECT_EQ(px[static_cast<size_t>(w + 5)], YELLOW);
    EXPECT_EQ(px[static_cast<size_t>(199 * w + 319)], 0xFFFFFFFFu);
    EXPECT_EQ(px[1], BLACK);
}

TEST(Window, RunsWithoutADisplayAndTakesKeyEvents)
{
    RunOptions o;
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"}};
    auto r = run_program("kvdisptest",
                         {"backend", "text:0:0:1E:Hello",
                          "sdl:up,down,left,right,home,end,pgup,pgdn,ins,del,f1,f10,stab,tab,enter,bs,cbs,cup,ctrla,"
                          "text=a\xc3\xa9,esc",
                          "keys:27"},
                         o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    constexpr int CTRL_UP = kv::KEY_EXTENDED + 0x8D, CTRL_A = 1;
    const std::vector<int> keys = {
        KEY_UP,  KEY_DOWN, KEY_LEFT, KEY_RIGHT,     KEY_HOME, KEY_END,   KEY_PGUP,      KEY_PGDN,           KEY_INS,
        KEY_DEL, KEY_F1,   KEY_F10,  KEY_SHIFT_TAB, KEY_TAB,  KEY_ENTER, KEY_BACKSPACE, KEY_CTRL_BACKSPACE, CTRL_UP,
        CTRL_A,  'a',      0x82,     KEY_ESC};
    EXPECT_EQ(r.out, "window\n" + key_lines(keys));
}

TEST(Window, FallsBackWhenNoWindowCanBeOpened)
{
    RunOptions o;
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "no-such-driver"}, {"DISPLAY", kvtest::UNSET}};
    o.input = "q";
    auto r = run_program("kvdisptest", {"backend", "keys:113"}, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "none\n113\n");
    EXPECT_NE(r.err.find("The window cannot be opened"), std::string::npos) << r.err;
}

TEST(Window, KeepsAltEnterF11AndTheScreenshotKeysForItself)
{
    kvtest::TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"}};
    auto r = run_program("kvdisptest", {"sdl:altenter,f11,altenter,f11,cf11,cf12,kp8,kp8num,enter", "keys:13"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "328\n13\n");  // only the keypad's Up and Enter reach the PC
    EXPECT_TRUE(kvtest::file_exists(dir.file("kvshot001.png")));
}

// Closing the window switches the PC off: no message, no text, exit code 0
// for a program waiting for a key or for its child; a child is hung up.
TEST(Window, ClosingEndsTheSessionQuietly)
{
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        int exit_code;
    };
    const Case cases[] = {
        {"waiting for a key", {"text:0:0:1E:Hello", "sdlafter:300:quit", "keys:27"}, 0},
        {"with its child waiting for a key", {"sdlafter:400:quit", "child:text:0:0:07:Child,keys:27", "exit:3"}, 0},
        {"with its child at work", {"sdlafter:400:quit", "child:sleep:6000", "exit:3"}, 0},
        {"at work itself", {"text:0:0:1E:Busy", "sdlafter:300:quit", "sleep:6000"}, 129},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"}};
        const auto start = std::chrono::steady_clock::now();
        auto r = run_program("kvdisptest", c.steps, o);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        // The output pipes close only when the child has gone too.
        EXPECT_LT(seconds, 4.0) << c.what;
    }
}

// A program run by itself from a terminal or a desktop (keys not from a
// pipe) leaves its screen in the window, with a notice, until a key.
TEST(Window, KeepsTheLastScreenUntilAKey)
{
    kvtest::TempDir dir;
    const std::string command = "exec " + kvtest::bin_dir() +
                                "kvdisptest text:0:0:1E:Hello sdlafter:800:cf12,text=x </dev/null";
    RunOptions o;
    o.cwd = dir.path();
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "dummy"}};
    const auto start = std::chrono::steady_clock::now();
    auto r = run_program("/bin/sh", {"-c", command}, o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GE(seconds, 0.8);  // held until the key
    // The screenshot taken while it waited: the program's row, then the notice in reverse.
    kvtest::PngPixels shot = kvtest::read_png(dir.file("kvshot001.png"));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    EXPECT_EQ(shot.colour(7, 0), 1);        // blue behind Hello
    EXPECT_EQ(shot.colour(639, 16), 7);     // the notice's row, grey to its end
    EXPECT_EQ(shot.colour(639, 32), 0);
}

// A real X server: the window shows the screen's colours. The picture is
// taken with ImageMagick's import.
TEST(Window, DrawsUnderXvfb)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or ImageMagick is not installed";
    kvtest::TempDir dir;
    std::string shot = dir.file("shot.png"), colours = dir.file("colours.txt");
    std::string script = "(sleep 3; printf q) | " + kvtest::bin_dir() +
                         "kvdisptest text:0:0:1E:Hello text:1:0:4F:XXXXXXXX keys:113 > " + dir.file("out.txt") +
                         " & sleep 1.5; import -window root " + shot + "; wait";
    RunOptions o;
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "x11"}};
    auto r = run_program("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kvtest::read_text(dir.file("out.txt")), "113\n");
    ASSERT_EQ(std::system(("convert " + shot + " -format %c histogram:info:- > " + colours).c_str()), 0);
    std::string histogram = kvtest::read_text(colours);
    EXPECT_NE(histogram.find("#0000AA"), std::string::npos) << histogram;  // blue behind Hello
    EXPECT_NE(histogram.find("#AA0000"), std::string::npos) << histogram;  // red behind the X row
    EXPECT_NE(histogram.find("#FFFFFF"), std::string::npos) << histogram;  // its white text
}

// Alt+Enter under a real X server and a window manager: the picture fills
// the screen at twice its size, letterboxed, in none but the PC's sixteen
// colours.
TEST(Window, FullScreenIsSharpUnderXvfb)
{
    if (std::system("(command -v xvfb-run && command -v import && command -v openbox) >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run, ImageMagick or openbox is not installed";
    kvtest::TempDir dir;
    std::string before = dir.file("before.png"), after = dir.file("after.png");
    std::string script = "openbox >/dev/null 2>&1 & sleep 1; (sleep 6; printf q) | " + kvtest::bin_dir() +
                         "kvdisptest fill:1E glyphs:2 text:0:0:4F:Menu sdlafter:2500:altenter keys:113 > " +
                         dir.file("out.txt") + " & sleep 2; import -window root " + before +
                         "; sleep 2; import -window root " + after + "; wait %2";
    RunOptions o;
    // Full screen under a window manager goes through D-Bus, which keeps to
    // the end memory the sanitizer build's leak checker cannot even name;
    // this test is about the picture, so that checker stays out of it.
    o.env = {{"KVDISPLAY", "window"}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    auto r = run_program("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kvtest::read_text(dir.file("out.txt")), "113\n");  // Alt+Enter never reached the PC
    kvtest::PngPixels shot = kvtest::read_png(after);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 1024);
    std::map<int, long> colours;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) ++colours[shot.colour(x, y)];
    EXPECT_EQ(colours.count(-1), 0u) << colours[-1] << " pixels in other colours";
    EXPECT_EQ(shot.colour(0, 31), 0);   // the band above
    EXPECT_EQ(shot.colour(1279, 32 + 959), 1);  // the picture's corners, blue
    EXPECT_EQ(shot.colour(0, 33), 4);           // the red behind "Menu", at the top left
    EXPECT_EQ(shot.colour(0, 1024 - 31), 0);    // the band below
    // Windowed, the picture was one PC screen, 640 x 480.
    kvtest::PngPixels windowed = kvtest::read_png(before);
    long blue = 0;
    for (int y = 0; y < windowed.height; ++y)
        for (int x = 0; x < windowed.width; ++x) blue += windowed.colour(x, y) == 1;
    EXPECT_GT(blue, 640 * 480 / 2);
    EXPECT_LT(blue, 640 * 480);
}

}  // namespace

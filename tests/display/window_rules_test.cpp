// The window's decisions from tables: the keys it keeps for itself and what
// the others are to the PC, where the picture goes, when SDL's driver
// counts as no window, and the title.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "display_internal.h"
#include "window_rules.h"

namespace {

using kv::disp::WindowAction;
using kv::disp::WindowKey;

// All other fields are zeroed, and sym defaults to SDLK_UNKNOWN when a case does not need it.
SDL_Keysym keysym(SDL_Scancode sc, Uint16 mod, SDL_Keycode sym = SDLK_UNKNOWN)
{
    SDL_Keysym k{};
    k.scancode = sc;
    k.sym = sym;
    k.mod = mod;
    return k;
}

TEST(WindowKeys, KeptByTheWindowOrPassedToThePc)
{
    struct Case {
        const char* what;
        SDL_Scancode sc;
        Uint16 mod;
        SDL_Keycode sym;
        WindowKey expected;
    };
    // The value-initialised key marks keys window_key leaves alone: plain letters and keypad
    // digits with NumLock on (these arrive as text), keypad 5 with NumLock off, and Shift alone.
    const WindowKey pass{};
    // In this table, keys with no character code are 256 plus a second number: F12 is 256 + 0x86 =
    // 390, F10 is 324 = 256 + 68, and Up is 328 = 256 + 72. With NumLock off, keypad 8 gives the
    // same 328 as Up.
    auto pc = [](int code) { return WindowKey{WindowAction::pc_key, code}; };
    const Case cases[] = {
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, SDLK_RETURN, {WindowAction::fullscreen, 0}},
        {"right Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, SDLK_KP_ENTER, {WindowAction::fullscreen, 0}},
        {"F11", SDL_SCANCODE_F11, 0, SDLK_F11, {WindowAction::fullscreen, 0}},
        {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, SDLK_F11, {WindowAction::fullscreen, 0}},
        {"Ctrl+F11", SDL_SCANCODE_F11, KMOD_LCTRL, SDLK_F11, {WindowAction::smooth, 0}},
        {"Ctrl+F12", SDL_SCANCODE_F12, KMOD_RCTRL, SDLK_F12, {WindowAction::screenshot, 0}},
        {"PrtSc", SDL_SCANCODE_PRINTSCREEN, 0, SDLK_PRINTSCREEN, {WindowAction::screenshot, 0}},
        {"Enter", SDL_SCANCODE_RETURN, 0, SDLK_RETURN, pc(13)},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, SDLK_RETURN, pc(13)},
        {"F12", SDL_SCANCODE_F12, 0, SDLK_F12, pc(256 + 0x86)},
        {"F10", SDL_SCANCODE_F10, 0, SDLK_F10, pc(324)},
        {"Up", SDL_SCANCODE_UP, 0, SDLK_UP, pc(328)},
        {"Ctrl+Up", SDL_SCANCODE_UP, KMOD_LCTRL, SDLK_UP, pc(397)},
        {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, SDLK_TAB, pc(271)},
        {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, SDLK_BACKSPACE, pc(127)},
        {"Esc", SDL_SCANCODE_ESCAPE, 0, SDLK_ESCAPE, pc(27)},
        {"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, SDLK_a, pc(1)},
        {"a (comes as text)", SDL_SCANCODE_A, 0, SDLK_a, pass},
        {"keypad 8, NumLock off", SDL_SCANCODE_KP_8, 0, SDLK_KP_8, pc(328)},
        {"keypad 3, NumLock off", SDL_SCANCODE_KP_3, 0, SDLK_KP_3, pc(337)},
        {"keypad 7, NumLock off", SDL_SCANCODE_KP_7, 0, SDLK_KP_7, pc(327)},
        {"keypad 0, NumLock off", SDL_SCANCODE_KP_0, 0, SDLK_KP_0, pc(338)},
        {"keypad ., NumLock off", SDL_SCANCODE_KP_PERIOD, 0, SDLK_KP_PERIOD, pc(339)},
        {"keypad 8, NumLock on (a digit as text)", SDL_SCANCODE_KP_8, KMOD_NUM, SDLK_KP_8, pass},
        {"keypad 5, NumLock off", SDL_SCANCODE_KP_5, 0, SDLK_KP_5, pass},
        {"left Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, pass},
    };
    for (const Case& c : cases) {
        // The code is compared as well as the action, so a passed key must also carry pass's code.
        // Ctrl changes F11 from fullscreen to smooth, but turns Enter into nothing more than plain
        // 13.
        const WindowKey got = kv::disp::window_key(keysym(c.sc, c.mod, c.sym));
        EXPECT_EQ(got.action, c.expected.action) << c.what;
        EXPECT_EQ(got.code, c.expected.code) << c.what;
    }
}

TEST(WindowPictureFit, SharpAtWholeMultiplesLetterboxedTo4By3)
{
    struct Case {
        int out_w, out_h, src_w, src_h;
        bool smooth;
        kv::disp::PictureRect expected;
    };
    // Sharp uses the largest whole scale of a 4:3 shape that fits, centred. For 1280 x 1024, scale
    // 2 gives 1280 x 960 and (1024 - 960) / 2 = 32. For 1920 x 1080, scale 3 would be 1440 tall,
    // so scale 2 sits at (320, 60). Smooth fills the height: 1080 * 4 / 3 = 1440 wide, at x = 240.
    // When even scale 1 does not fit (600 x 400), 400 * 4 / 3 = 533, centred at 33.
    const Case cases[] = {
        {640, 480, 640, 480, false, {0, 0, 640, 480}},        // one PC screen at scale 1
        {1280, 960, 640, 480, false, {0, 0, 1280, 960}},      // twice
        {1280, 1024, 640, 480, false, {0, 32, 1280, 960}},    // full screen on 5:4: bands above and below
        {1920, 1080, 640, 480, false, {320, 60, 1280, 960}},  // 16:9: twice, not 2.25 times
        {1920, 1080, 640, 480, true, {240, 0, 1440, 1080}},   // smooth fills the height
        {1920, 1080, 320, 200, false, {320, 60, 1280, 960}},  // 320 wide: 4.5 times would fill, 4 is whole
        {1000, 800, 640, 400, false, {180, 160, 640, 480}},   // text: 640 x 400 stretched to 4:3
        {1000, 800, 640, 400, true, {0, 25, 1000, 750}},
        {1280, 960, 640, 350, false, {0, 0, 1280, 960}},
        {1280, 960, 720, 348, false, {280, 210, 720, 540}},  // Hercules
        {600, 400, 640, 480, false, {33, 0, 533, 400}},      // smaller than one screen: as large as fits
        {0, 0, 640, 480, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::disp::fit_picture(c.out_w, c.out_h, c.src_w, c.src_h, c.smooth), c.expected)
            << c.out_w << "x" << c.out_h << " from " << c.src_w << "x" << c.src_h << (c.smooth ? " smooth" : " sharp");
}

TEST(WindowDriver, DriversThatShowNothingCountAsNoWindowUnlessNamed)
{
    struct Case {
        const char *requested, *display, *wayland, *chosen;
        bool usable;
    };
    // An empty result means usable. Without a requested name, usability needs a non-empty display
    // or wayland value and a chosen driver other than offscreen or dummy. An empty requested
    // string counts as no name, while a named driver is usable even with no display.
    const Case cases[] = {
        {nullptr, ":0", nullptr, nullptr, true},
        {nullptr, nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, nullptr, nullptr, false},  // nothing to open a window on: SDL is not even asked
        {nullptr, "", "", nullptr, false},
        {"dummy", nullptr, nullptr, nullptr, true},  // the tests ask for it by name
        {nullptr, ":0", nullptr, "x11", true},
        {nullptr, nullptr, "wayland-0", "wayland", true},
        {nullptr, ":0", nullptr, "offscreen", false},
        {nullptr, ":0", nullptr, "dummy", false},
        {"", ":0", nullptr, "offscreen", false},
        {"offscreen", ":0", nullptr, "offscreen", true},
        {"x11", nullptr, nullptr, "x11", true},
    };
    for (const Case& c : cases) {
        const std::string why = kv::disp::no_window_reason(c.requested, c.display, c.wayland, c.chosen);
        // The reason is printed so that a failing row shows the refusal text.
        EXPECT_EQ(why.empty(), c.usable) << (c.requested ? c.requested : "-") << " " << (c.chosen ? c.chosen : "-")
                                         << ": " << why;
    }
}

TEST(WindowTitle, NamesTheRunningProgram)
{
    const std::pair<const char*, const char*> cases[] = {
        {"kvbench", "Veltrane System Benchmarks"},
        {"kvstart", "Veltrane System Benchmarks"},
        {"kvdisk", "Veltrane System Benchmarks \u2014 Disk Speed"},
        {"kvtext", "Veltrane System Benchmarks \u2014 Text Scrolling"},
        {"kvgraph", "Veltrane System Benchmarks \u2014 Graphics Video"},
        {"kvanalyz", "Veltrane System Benchmarks \u2014 Results Analyzer"},
        {"kvdesc", "Veltrane System Benchmarks \u2014 Description Editor"},
        {"something", "Veltrane System Benchmarks"},
    };
    // kvbench, kvstart and any unknown name get the bare title. Each of the others adds its part
    // after an em dash.
    for (auto [program, title] : cases) EXPECT_EQ(kv::disp::window_title(program), title) << program;
    // Only "smooth" turns smoothing on; "sharp" and a missing value both leave it off.
    EXPECT_TRUE(kv::disp::smooth_from_env("smooth"));
    EXPECT_FALSE(kv::disp::smooth_from_env("sharp"));
    EXPECT_FALSE(kv::disp::smooth_from_env(nullptr));
}

TEST(WindowEndNotice, GoesBelowWhatTheProgramLeftAndScrollsAtTheBottom)
{
    struct Case {
        std::vector<std::string> screen;
        int cursor_row, cursor_col;
        std::vector<std::string> expected;  // the first 16 columns of each row, '.' for a blank
    };
    // Rows are compared in their first 16 columns only. N plus "P" is the start of the notice, and
    // B is a blank row.
    const std::string N = "Program.ended..", B(16, '.');
    // In these cases the notice lands on the cursor's row or lower, and below every row with text.
    // In the last case that would be past the bottom: A leaves the top, Z moves from row 3 to row
    // 2, and the notice takes row 3.
    const Case cases[] = {
        {{"Times", "", "", ""}, 1, 0, {"Times...........", N + "P", B, B}},
        {{"Times", "", "", ""}, 0, 5, {"Times...........", N + "P", B, B}},  // cursor behind the text: next line
        {{"Times", "", "", ""}, 0, 0, {"Times...........", N + "P", B, B}},  // cursor on the text: not over it
        {{"", "", "", ""}, 2, 0, {B, B, N + "P", B}},
        {{"A", "", "", "Z"}, 1, 0, {B, B, "Z...............", N + "P"}},  // the bottom is used: scrolled up
    };
    const int cols = 80, rows = 4;
    for (const Case& c : cases) {
        // Two bytes per cell, character then attribute, row by row. Row 1, column 3 starts at (80
        // + 3) * 2 = 166.
        std::vector<uint8_t> cells(cols * rows * 2);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                const std::string& line = c.screen[static_cast<size_t>(r)];
                const size_t at = static_cast<size_t>((r * cols + col) * 2);
                cells[at] =
                    col < static_cast<int>(line.size()) ? static_cast<uint8_t>(line[static_cast<size_t>(col)]) : ' ';
                cells[at + 1] = 0x07;
            }
        // The notice is written into cells in place. cols and rows tell it the layout of the
        // buffer.
        kv::disp::add_end_notice(cells, cols, rows, c.cursor_row, c.cursor_col);
        for (int r = 0; r < rows; ++r) {
            std::string got;
            for (int col = 0; col < 16; ++col) {
                const uint8_t ch = cells[static_cast<size_t>((r * cols + col) * 2)];
                // Blanks become '.' so that trailing spaces show in a failure message.
                got += ch == ' ' ? '.' : static_cast<char>(ch);
            }
            EXPECT_EQ(got, c.expected[static_cast<size_t>(r)]) << "row " << r << " of case " << c.screen[0];
        }
    }
}

}  // namespace

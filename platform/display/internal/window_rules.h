// Inside the display: the window back end's decisions, kept free of SDL
// calls so that tests can run them from a table: which key events the
// window keeps for itself, where the picture goes in the window, whether
// SDL's video driver shows anything, and the window's title.
#pragma once
#include <SDL_keyboard.h>
#include <string>
#include <string_view>

namespace kv::disp {

// What a key-down event in the window does.
enum class WindowAction {
    none,        // nothing (a key the PC does not have, or text that comes as a text event)
    pc_key,      // the PC's key code in WindowKey::code
    fullscreen,  // Alt+Enter, F11: full screen and back
    smooth,      // Ctrl+F11: smooth scaling and back
    screenshot,  // Ctrl+F12, PrtSc: the screen as a PNG file
};

struct WindowKey {
    WindowAction action = WindowAction::none;
    int code = 0;
    bool operator==(const WindowKey&) const = default;
};

WindowKey window_key(const SDL_Keysym& key);

// Where the picture of src_w x src_h pixels goes in a window of out_w x
// out_h: the PC's monitor at 4:3, centred on black. Sharp, the width is a
// whole multiple of the picture's (the rows follow the 4:3, repeated as
// evenly as they can be) whenever at least one multiple fits; smooth, or
// when none fits, as large as fits.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};
PictureRect fit_picture(int out_w, int out_h, int src_w, int src_h, bool smooth);

// Why SDL's chosen video driver cannot show the suite, or "" when it can.
// requested is SDL_VIDEODRIVER (null when unset): a driver asked for by name
// is taken as it is, even one that shows nothing (the tests' dummy).
// Before SDL is started, chosen is null and only the environment counts.
std::string no_window_reason(const char* requested, const char* x_display, const char* wayland_display,
                             const char* chosen);

// "Veltrane System Benchmarks", with the name of the program that runs
// ("Veltrane System Benchmarks — Disk Speed") when it is a benchmark, the
// analyzer or the description editor.
std::string window_title(std::string_view program);

// The scaling KVSCALE asks for at the start: smooth for "smooth", sharp
// otherwise (unset, "sharp", anything else).
bool smooth_from_env(const char* kvscale);

}  // namespace kv::disp

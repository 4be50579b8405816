/*
 * Translates SDL window input and setup into the virtual PC's terms, with no shared state between
 * the functions. window_key sorts a key press into a window action or a PC key code, using
 * keypad_as_cursor when NumLock is off. fit_picture places the picture in the output.
 * no_window_reason explains a window that cannot be seen. window_title and smooth_from_env derive
 * the title and the scaling choice.
 */
#include "window_rules.h"

#include <algorithm>
#include <strings.h>

#include "platform/display/keydecode.h"
#include "platform/machine/keyboard.h"

namespace kv::disp {
namespace {

// A null pointer counts as empty, so unset environment variables need no separate test.
bool empty(const char* s) { return s == nullptr || *s == '\0'; }

// Keypad keys without NumLock are the PC's cursor keys, as on its keyboard.
bool keypad_as_cursor(SDL_Scancode sc, PcKey* key)
{
    // Keypad 5 and the operator keys fall to default, leaving *key untouched and returning false.
    switch (sc) {
    case SDL_SCANCODE_KP_8: *key = PcKey::up; return true;
    case SDL_SCANCODE_KP_2: *key = PcKey::down; return true;
    case SDL_SCANCODE_KP_4: *key = PcKey::left; return true;
    case SDL_SCANCODE_KP_6: *key = PcKey::right; return true;
    case SDL_SCANCODE_KP_7: *key = PcKey::home; return true;
    case SDL_SCANCODE_KP_1: *key = PcKey::end; return true;
    case SDL_SCANCODE_KP_9: *key = PcKey::page_up; return true;
    case SDL_SCANCODE_KP_3: *key = PcKey::page_down; return true;
    case SDL_SCANCODE_KP_0: *key = PcKey::insert; return true;
    case SDL_SCANCODE_KP_PERIOD: *key = PcKey::del; return true;
    default: return false;
    }
}

}  // namespace

WindowKey window_key(const SDL_Keysym& key)
{
    // Each modifier test covers both left and right keys through SDL's combined masks.
    const bool shift = (key.mod & KMOD_SHIFT) != 0, ctrl = (key.mod & KMOD_CTRL) != 0, alt = (key.mod & KMOD_ALT) != 0;
    const SDL_Scancode sc = key.scancode;
    auto pc = [](int code) { return WindowKey{WindowAction::pc_key, code}; };
    auto ext = [&](PcKey k) { return pc(pc_key_code(k, shift, ctrl, alt)); };

    // The window's own keys first: none of them reaches the PC.
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && alt) return {WindowAction::fullscreen, 0};
    // F11 never reaches the PC, and F12 only does without Ctrl, because these tests run before the
    // function-key range below.
    if (sc == SDL_SCANCODE_F11) return {ctrl ? WindowAction::smooth : WindowAction::fullscreen, 0};
    if ((sc == SDL_SCANCODE_F12 && ctrl) || sc == SDL_SCANCODE_PRINTSCREEN) return {WindowAction::screenshot, 0};

    // Return and keypad Enter reach this switch only without Alt, since Alt+Enter was taken above.
    switch (sc) {
    case SDL_SCANCODE_UP: return ext(PcKey::up);
    case SDL_SCANCODE_DOWN: return ext(PcKey::down);
    case SDL_SCANCODE_LEFT: return ext(PcKey::left);
    case SDL_SCANCODE_RIGHT: return ext(PcKey::right);
    case SDL_SCANCODE_HOME: return ext(PcKey::home);
    case SDL_SCANCODE_END: return ext(PcKey::end);
    case SDL_SCANCODE_PAGEUP: return ext(PcKey::page_up);
    case SDL_SCANCODE_PAGEDOWN: return ext(PcKey::page_down);
    case SDL_SCANCODE_INSERT: return ext(PcKey::insert);
    case SDL_SCANCODE_DELETE: return ext(PcKey::del);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return pc(KEY_ENTER);
    case SDL_SCANCODE_ESCAPE: return pc(KEY_ESC);
    case SDL_SCANCODE_TAB: return pc(shift ? KEY_SHIFT_TAB : KEY_TAB);
    case SDL_SCANCODE_BACKSPACE: return pc(ctrl ? KEY_CTRL_BACKSPACE : KEY_BACKSPACE);
    default: break;
    }
    // SDL numbers F1..F12 consecutively, so F5 maps to PcKey::f1 + 4.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return ext(static_cast<PcKey>(static_cast<int>(PcKey::f1) + (sc - SDL_SCANCODE_F1)));
    // With NumLock on the keypad types digits, which come as text events.
    PcKey keypad{};
    // KMOD_NUM set means NumLock is on, so the cursor mapping applies only when that bit is clear.
    if ((key.mod & KMOD_NUM) == 0 && keypad_as_cursor(sc, &keypad)) return ext(keypad);
    // Ctrl+letter gives no text event: the PC's control codes 1..26.
    if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z) return pc(static_cast<int>(key.sym - SDLK_a + 1));
    // Anything unmapped returns a default WindowKey, and the key is left to text events.
    return {};
}

PictureRect fit_picture(int out_w, int out_h, int src_w, int src_h, bool smooth)
{
    // Any non-positive size yields an empty rectangle rather than dividing or placing nonsense.
    if (out_w <= 0 || out_h <= 0 || src_w <= 0 || src_h <= 0) return {};
    // The largest 4:3 rectangle that fits.
    int w = std::min(out_w, out_h * 4 / 3);
    // Sharp, a whole multiple of the picture's width.
    if (!smooth && w >= src_w) w = w / src_w * src_w;
    // For example, a 1920x1080 output with a 640-wide picture gives w = 1440, snapped to 1280,
    // then h = 960 and the origin (320, 60). A picture wider than w is not snapped.
    const int h = std::min((w * 3 + 2) / 4, out_h);  // rounded: 720 wide gives 540
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// An empty result means there is no complaint to report.
std::string no_window_reason(const char* requested, const char* x_display, const char* wayland_display,
                             const char* chosen)
{
    // A driver the user asked for by name is taken as is, even an invisible one.
    if (!empty(requested)) return {};
    if (chosen == nullptr) {
        if (empty(x_display) && empty(wayland_display)) return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return {};
    }
    // The driver names are compared case-insensitively.
    for (const char* invisible : {"offscreen", "dummy", "evdev"})
        if (strcasecmp(chosen, invisible) == 0)
            return std::string("SDL found only its '") + chosen + "' driver, which shows nothing";
    return {};
}

std::string window_title(std::string_view program)
{
    struct Named {
        std::string_view program, name;
    };
    // The benchmarks as the main menu names them; the other two by their job.
    static constexpr Named NAMES[] = {
        {"kvtext", "Text Scrolling"},     {"kvwindow", "Text Windows"},     {"kvgraph", "Graphics Video"},
        {"kvsort", "CPU Speed"},          {"kvfloat", "Floating Point"},    {"kvdisk", "Disk Speed"},
        {"kvanalyz", "Results Analyzer"}, {"kvdesc", "Description Editor"},
    };
    // A program not in the table gets the bare suite title, without a dash.
    std::string title = "Veltrane System Benchmarks";
    for (const Named& n : NAMES)
        if (n.program == program) return title + " \u2014 " + std::string(n.name);
    return title;
}

// The comparison is case-insensitive, and anything else, including an unset variable, means sharp
// scaling.
bool smooth_from_env(const char* kvscale) { return kvscale != nullptr && strcasecmp(kvscale, "smooth") == 0; }

}  // namespace kv::disp

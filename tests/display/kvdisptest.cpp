// A small program for the display tests: it creates the machine, writes
// cells, reads keys straight from the keyboard buffer and does what its
// arguments say, one step after another:
//   text:ROW:COL:ATTR:TEXT  write TEXT at 0-based ROW, COL (ATTR in hex)
//   glyphs:ROW              all 256 bytes on four rows from ROW, attribute 07h
//   attrs:ROW               one cell in each of the 256 attributes, 4 rows
//   cursor:ROW:COL          set the BIOS cursor (hide:1 / hide:0)
//   mode:N                  _setvideomode(N)
//   pixels                  fill the framebuffer with bands of the 16 colours
//   keys:END                read keys until the key code END (decimal)
//                           with the suite's keyboard reader;
//                           each code is shown on row 24 and printed on
//                           standard output (when that is not a terminal)
//   log:PATH                also append each key code to PATH
//   sleep:MS, exit:CODE, raise:SIGNAL, child:ARGS (run this program again
//   with ARGS split at commas, attached to the same machine)
//   backend                 print the display back end's name
//   sdl:EVENT,...           push key events to the window back end: up,
//                           down, left, right, home, end, pgup, pgdn, ins,
//                           del, f1, f10, tab, stab (Shift+Tab), enter, esc,
//                           bs, cbs (Ctrl+Backspace), cup (Ctrl+Up), ctrla,
//                           altenter, f11, cf11 (Ctrl+F11), cf12, kp8 and
//                           kp8num (keypad 8 without and with NumLock),
//                           text=UTF8, and quit (the window closed)
//   sdlafter:MS:EVENT,...   the same MS milliseconds later, while the
//                           program goes on
//   fill:ATTR               blank the whole text screen in ATTR (hex)
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/display/display.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/runtime.h"
#include "platform/machine/screen_view.h"

namespace {

kv::MachineState* m = nullptr;
std::string log_path;

void put_text(int row, int col, uint8_t attr, const std::string& text)
{
    const kv::TextView screen = kv::text_view(*m);
    if (row < 0 || row >= screen.rows || col < 0) return;
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < screen.cols; ++i) {
        uint8_t* cell = screen.cell(row, col + static_cast<int>(i));
        cell[0] = static_cast<uint8_t>(text[i]);
        cell[1] = attr;
    }
    kv::machine_touch(*m);
}

// The suite's keyboard reader: it takes the snapshot before each key, and
// ends the program when no more input can come.
int read_key()
{
    int ch = kv::kb_getch();
    return ch == 0 ? kv::KEY_EXTENDED + kv::kb_getch() : ch;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

void read_keys(int end)
{
    for (;;) {
        int key = read_key();
        char line[32];
        std::snprintf(line, sizeof line, "Key: %-6d", key);
        put_text(24, 0, 0x0F, line);
        if (!isatty(1)) {
            std::printf("%d\n", key);
            std::fflush(stdout);
        }
        if (!log_path.empty()) {
            if (FILE* f = std::fopen(log_path.c_str(), "a")) {
                std::fprintf(f, "%d\n", key);
                std::fclose(f);
            }
        }
        if (key == end) return;
    }
}

// Through the suite's own start-and-wait, as the controller starts its
// programs (the display knows the child then).
void run_child(const std::string& args)
{
    std::string words;
    for (const auto& p : split(args, ',')) words += (words.empty() ? "" : " ") + p;
    std::string error;
    kv::spawn_wait(kv::program_dir() + "kvdisptest", words, &error);
}

// Key events as SDL delivers them to the window back end's thread.
void push_sdl(const std::string& list)
{
    struct Named {
        const char* name;
        SDL_Scancode scancode;
        Uint16 mod;
    };
    static const Named KEYS[] = {
        {"up", SDL_SCANCODE_UP, 0},       {"down", SDL_SCANCODE_DOWN, 0},     {"left", SDL_SCANCODE_LEFT, 0},
        {"right", SDL_SCANCODE_RIGHT, 0}, {"home", SDL_SCANCODE_HOME, 0},     {"end", SDL_SCANCODE_END, 0},
        {"pgup", SDL_SCANCODE_PAGEUP, 0}, {"pgdn", SDL_SCANCODE_PAGEDOWN, 0}, {"ins", SDL_SCANCODE_INSERT, 0},
        {"del", SDL_SCANCODE_DELETE, 0},  {"f1", SDL_SCANCODE_F1, 0},         {"f10", SDL_SCANCODE_F10, 0},
        {"tab", SDL_SCANCODE_TAB, 0},     {"stab", SDL_SCANCODE_TAB, KMOD_LSHIFT},
        {"enter", SDL_SCANCODE_RETURN, 0}, {"esc", SDL_SCANCODE_ESCAPE, 0},  {"bs", SDL_SCANCODE_BACKSPACE, 0},
        {"cbs", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL}, {"cup", SDL_SCANCODE_UP, KMOD_LCTRL},
        {"ctrla", SDL_SCANCODE_A, KMOD_LCTRL}, {"altenter", SDL_SCANCODE_RETURN, KMOD_LALT},
        {"f11", SDL_SCANCODE_F11, 0}, {"cf11", SDL_SCANCODE_F11, KMOD_LCTRL}, {"cf12", SDL_SCANCODE_F12, KMOD_LCTRL},
        {"kp8", SDL_SCANCODE_KP_8, 0}, {"kp8num", SDL_SCANCODE_KP_8, KMOD_NUM},
    };
    for (const std::string& name : split(list, ',')) {
        SDL_Event e{};
        if (name == "quit") {
            e.type = SDL_QUIT;
        } else if (name.rfind("text=", 0) == 0) {
            e.type = SDL_TEXTINPUT;
            std::snprintf(e.text.text, sizeof e.text.text, "%s", name.c_str() + 5);
        } else {
            for (const Named& k : KEYS)
                if (name == k.name) {
                    e.type = SDL_KEYDOWN;
                    e.key.state = SDL_PRESSED;
                    e.key.keysym.scancode = k.scancode;
                    e.key.keysym.sym = k.scancode == SDL_SCANCODE_A ? SDLK_a : SDL_GetKeyFromScancode(k.scancode);
                    e.key.keysym.mod = k.mod;
                }
            if (e.type == 0) std::exit(2);
        }
        SDL_PushEvent(&e);
    }
}

void push_sdl_later(const std::string& rest)
{
    const size_t colon = rest.find(':');
    const int ms = std::atoi(rest.substr(0, colon).c_str());
    std::string events = colon == std::string::npos ? "" : rest.substr(colon + 1);
    std::thread([ms, events] {
        usleep(static_cast<useconds_t>(ms) * 1000);
        push_sdl(events);
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    kv::use_display();
    kv::program_start(argc, argv);
    m = kv::machine();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string verb = arg.substr(0, arg.find(':'));
        std::string rest = arg.find(':') == std::string::npos ? "" : arg.substr(arg.find(':') + 1);
        if (verb == "text") {
            auto p = split(rest, ':');
            if (p.size() < 4) return 2;
            std::string text = rest.substr(p[0].size() + p[1].size() + p[2].size() + 3);
            put_text(std::atoi(p[0].c_str()), std::atoi(p[1].c_str()),
                     static_cast<uint8_t>(std::strtol(p[2].c_str(), nullptr, 16)), text);
        } else if (verb == "glyphs" || verb == "attrs") {
            int row = std::atoi(rest.c_str());
            const kv::TextView screen = kv::text_view(*m);
            for (int n = 0; n < 256 && row >= 0 && row + n / 64 < screen.rows; ++n) {
                uint8_t* cell = screen.cell(row + n / 64, n % 64);
                cell[0] = verb == "glyphs" ? static_cast<uint8_t>(n) : 'A';
                cell[1] = verb == "glyphs" ? 0x07 : static_cast<uint8_t>(n);
            }
            kv::machine_touch(*m);
        } else if (verb == "cursor") {
            auto p = split(rest, ':');
            m->cursor_row.store(static_cast<uint8_t>(std::atoi(p[0].c_str())));
            m->cursor_col.store(static_cast<uint8_t>(p.size() > 1 ? std::atoi(p[1].c_str()) : 0));
            kv::machine_touch(*m);
        } else if (verb == "hide") {
            m->cursor_hidden.store(static_cast<uint8_t>(std::atoi(rest.c_str())));
            kv::machine_touch(*m);
        } else if (verb == "mode") {
            if (_setvideomode(static_cast<short>(std::atoi(rest.c_str()))) == 0) return 3;
        } else if (verb == "pixels") {
            for (int y = 0; y < m->gfx_height; ++y)
                for (int x = 0; x < m->gfx_width; ++x)
                    m->framebuffer[y * kv::FB_WIDTH + x] = static_cast<uint8_t>((x * 16 / m->gfx_width) % m->gfx_colors);
            kv::machine_touch(*m);
        } else if (verb == "keys") {
            read_keys(std::atoi(rest.c_str()));
        } else if (verb == "log") {
            log_path = rest;
        } else if (verb == "sleep") {
            usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
        } else if (verb == "crash") {
            std::abort();
        } else if (verb == "exit") {
            std::exit(std::atoi(rest.c_str()));
        } else if (verb == "raise") {
            raise(std::atoi(rest.c_str()));
        } else if (verb == "backend") {
            std::printf("%s\n", kv::display_backend());
            std::fflush(stdout);
        } else if (verb == "sdl") {
            push_sdl(rest);
        } else if (verb == "sdlafter") {
            push_sdl_later(rest);
        } else if (verb == "fill") {
            const uint8_t attr = static_cast<uint8_t>(std::strtol(rest.c_str(), nullptr, 16));
            const kv::TextView screen = kv::text_view(*m);
            kv::fill_text(screen, 0, 0, screen.rows - 1, screen.cols - 1, attr);
            kv::machine_touch(*m);
        } else if (verb == "child") {
            run_child(rest);
        } else {
            std::fprintf(stderr, "kvdisptest: unknown step %s\n", arg.c_str());
            return 2;
        }
    }
    return 0;
}

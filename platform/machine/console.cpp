// Console output through the BIOS teletype. The streams are unbuffered so
// that printed text and direct video writes reach the screen in program
// order, as they did on the original machine.
#include "platform/machine/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "console_attach.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace kv {
namespace {

bool attached = false;

// Set by the controller for its children; see console_to_screen_for_children.
constexpr const char* CONSOLE_VARIABLE = "KVCONSOLE";
constexpr const char* ON_SCREEN = "screen";

bool stdout_on_screen()
{
    if (isatty(STDOUT_FILENO)) return true;
    const char* value = std::getenv(CONSOLE_VARIABLE);
    return value != nullptr && std::strcmp(value, ON_SCREEN) == 0 && !machine_is_creator();
}

ssize_t console_write(void*, const char* buf, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        auto ch = static_cast<uint8_t>(buf[i]);
        if (ch == '\n') {
            bios_teletype('\r');
            bios_teletype('\n');
        } else if (ch == '\t') {
            // The operating system's console expands tabs to stops of 8.
            int row = 0, col = 0;
            bios_get_cursor(&row, &col);
            do bios_teletype(' ');
            while (++col % 8 != 0);
        } else {
            bios_teletype(ch);
        }
    }
    return static_cast<ssize_t>(size);
}

FILE* open_console()
{
    cookie_io_functions_t io{};
    io.write = console_write;
    FILE* f = fopencookie(nullptr, "w", io);
    if (f != nullptr) setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace

void console_attach()
{
    if (attached || machine_if_attached() == nullptr) return;
    attached = true;
    if (stdout_on_screen()) {
        std::fflush(stdout);
        if (FILE* f = open_console()) stdout = f;
    }
    if (isatty(STDERR_FILENO)) {
        std::fflush(stderr);
        if (FILE* f = open_console()) stderr = f;
    }
}

void console_to_screen_for_children() { setenv(CONSOLE_VARIABLE, ON_SCREEN, 1); }

}  // namespace kv

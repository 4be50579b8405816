// A machine of our own for tests that work in-process: headless, created
// with the given adapter, with standard output and error kept out of the
// teletype (they belong to the test runner) and standard input on a pipe
// that the test holds, so that no stray input reaches the keyboard ring.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/display/display.h"
#include "platform/machine/machine.h"
#include "platform/machine/video.h"
#include "screen_golden.h"

namespace kvtest {

inline int keyboard_pipe_writer = -1;

inline kv::MachineState& test_machine(const char* adapter = "vga")
{
    if (kv::MachineState* m = kv::machine_if_attached()) return *m;
    kv::use_display();  // keys come from the pipe through the headless display
    setenv("KVDISPLAY", "none", 1);
    setenv("KVADAPTER", adapter, 1);
    unsetenv("KVMACHINE");
    unsetenv("KVCLOCK");
    int in[2];
    if (pipe2(in, O_CLOEXEC) == 0) {
        dup2(in[0], 0);
        close(in[0]);
        keyboard_pipe_writer = in[1];
    }
    int saved_out = dup(1), saved_err = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    kv::MachineState* m = kv::machine();
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(null);
    return *m;
}

// Whether the text screen of this process's machine shows the golden (see
// screen_golden.h) at (top, left), 1-based; the region is the golden's size.
inline testing::AssertionResult screen_region_is(int top, int left, std::string_view golden)
{
    const int bottom = top + golden_height(golden) - 1, right = left + golden_width(golden) - 1;
    const kv::MachineState& m = test_machine();
    auto shown = kv::screen_text_rows(m, top, left, bottom, right);
    if (static_cast<int>(shown.size()) != bottom - top + 1 ||
        (!shown.empty() && glyph_count(shown[0]) != static_cast<size_t>(right - left + 1)))
        return testing::AssertionFailure() << "the golden at " << top << "," << left << " goes past the screen";
    auto result = rows_are(shown, golden);
    if (!result) result << "on the screen at " << top << "," << left;
    return result;
}

}  // namespace kvtest

// Shared set-up for the graphics tests: a headless machine of this process,
// an adapter profile chosen per test, and pixel access for checks.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"

namespace gfxtest {

inline kv::MachineState& machine_for(kv::Adapter adapter)
{
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVSNAP");
    kv::MachineState& m = *kv::machine();
    m.adapter = adapter;
    return m;
}

// Sets a mode on the given adapter (default VGA) and fails the test if refused.
inline kv::MachineState& in_mode(short mode, kv::Adapter adapter = kv::Adapter::vga)
{
    kv::MachineState& m = machine_for(adapter);
    EXPECT_NE(_setvideomode(mode), 0) << "mode " << mode;
    return m;
}

inline int px(int x, int y) { return kv::machine()->framebuffer[y * kv::FB_WIDTH + x]; }

// Rows y0..y1 of columns x0..x1, one string per row: '.' for colour 0, the
// colour's hex digit otherwise. Lets a test show the expected picture.
inline std::string region(int x0, int y0, int x1, int y1)
{
    std::string out;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int c = px(x, y);
            out += c == 0 ? '.' : "0123456789ABCDEF"[c & 15];
        }
        out += '\n';
    }
    return out;
}

}  // namespace gfxtest

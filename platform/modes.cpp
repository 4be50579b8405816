/*
 * Maps BIOS video mode numbers to their geometry and says which adapter profiles accept which
 * mode. mode_info finds a number in one fixed table by linear search and returns a pointer into
 * that static table, so the pointer stays valid for the whole program. adapter_accepts checks the
 * number against a list per adapter and never reads the table.
 */
#include "modes.h"

#include <algorithm>
#include <initializer_list>

namespace kv {
namespace {

// Lookup matches on the mode field, so row order does not matter; modes 9 to 12 have no row and
// give null. Text rows keep width, height and cell sizes at zero.
constexpr ModeInfo MODES[] = {
    // mode graphics  w    h   colors cols rows cell    segment
    {0, false, 0, 0, 32, 40, 25, 0, 0, 0xB800},
    {1, false, 0, 0, 32, 40, 25, 0, 0, 0xB800},
    {2, false, 0, 0, 32, 80, 25, 0, 0, 0xB800},
    {3, false, 0, 0, 32, 80, 25, 0, 0, 0xB800},
    {4, true, 320, 200, 4, 40, 25, 8, 8, 0},
    {5, true, 320, 200, 4, 40, 25, 8, 8, 0},
    {6, true, 640, 200, 2, 80, 25, 8, 8, 0},
    {7, false, 0, 0, 32, 80, 25, 0, 0, 0xB000},
    // Hercules: 90 columns of 8 x 14 cells, 24 rows (348 / 14).
    {8, true, 720, 348, 2, 90, 24, 8, 14, 0},
    {13, true, 320, 200, 16, 40, 25, 8, 8, 0},
    {14, true, 640, 200, 16, 80, 25, 8, 8, 0},
    // Monochrome 640 x 350: black, normal, blinking (shown normal), intense.
    {15, true, 640, 350, 4, 80, 25, 8, 14, 0},
    {16, true, 640, 350, 16, 80, 25, 8, 14, 0},
    {17, true, 640, 480, 2, 80, 30, 8, 16, 0},
    {18, true, 640, 480, 16, 80, 30, 8, 16, 0},
};

bool among(int mode, std::initializer_list<int> modes) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); }

}  // namespace

const ModeInfo* mode_info(int mode)
{
    for (const ModeInfo& m : MODES)
        if (m.mode == mode) return &m;
    return nullptr;
}

// Every mode in these lists has a row in MODES, so mode_info never returns null for a mode an
// adapter accepts.
bool adapter_accepts(Adapter adapter, int mode)
{
    switch (adapter) {
    case Adapter::vga: return among(mode, {0, 1, 2, 3, 4, 5, 6, 13, 14, 16, 17, 18});
    case Adapter::vga_mono: return among(mode, {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18});
    case Adapter::mcga_mono: return among(mode, {0, 1, 2, 3, 4, 5, 6, 17});
    case Adapter::ega: return among(mode, {0, 1, 2, 3, 4, 5, 6, 13, 14, 16});
    case Adapter::cga: return among(mode, {0, 1, 2, 3, 4, 5, 6});
    case Adapter::hercules: return among(mode, {7, 8});
    case Adapter::mda: return among(mode, {7});
    }
    // Reached only for an Adapter value outside the cases above.
    return false;
}

}  // namespace kv

#include "platform/machine/modes.h"

#include <algorithm>
#include <initializer_list>

namespace kv {
namespace {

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

const ModeInfo& mode_in_force(const MachineState& m)
{
    // Every drawing call asks: remember the last answer, since the mode
    // (which another program of the session may have changed) rarely moves.
    thread_local int last_mode = -1;
    thread_local const ModeInfo* last_info = nullptr;
    const int mode = m.video_mode.load(std::memory_order_relaxed);
    if (mode != last_mode || last_info == nullptr) {
        const ModeInfo* info = mode_info(mode);
        last_info = info != nullptr ? info : mode_info(3);
        last_mode = mode;
    }
    return *last_info;
}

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
    return false;
}

}  // namespace kv

namespace kv {
namespace {

constexpr uint8_t STANDARD[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void set(uint8_t out[3], const uint8_t rgb[3])
{
    for (int i = 0; i < 3; ++i) out[i] = rgb[i];
}

}  // namespace

void mode_palette(int mode, Adapter adapter, uint8_t out[16][3])
{
    const ModeInfo* info = mode_info(mode);
    for (int i = 0; i < 16; ++i) set(out[i], STANDARD[i]);
    if (info != nullptr && info->graphics) {
        if (info->colors == 4 && mode != 15) {
            // The 320 x 200 modes start with black, cyan, magenta and white.
            const int four[4] = {0, 11, 13, 15};
            for (int i = 0; i < 4; ++i) set(out[i], STANDARD[four[i]]);
        } else if (mode == 15) {
            // Black, normal, blinking (shown as normal), intense.
            const int mono[4] = {0, 7, 7, 15};
            for (int i = 0; i < 4; ++i) set(out[i], STANDARD[mono[i]]);
        } else if (info->colors == 2) {
            set(out[1], STANDARD[15]);
        }
    }
    if (adapter == Adapter::vga_mono || adapter == Adapter::mcga_mono) {
        // An analog monochrome display shows the luminance of each colour.
        for (int i = 0; i < 16; ++i) {
            int grey = (out[i][0] * 30 + out[i][1] * 59 + out[i][2] * 11) / 100;
            out[i][0] = out[i][1] = out[i][2] = static_cast<uint8_t>(grey);
        }
    }
}

}  // namespace kv

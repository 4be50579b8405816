#include "platform/machine/modes.h"

#include <algorithm>
#include <initializer_list>

namespace kv {
namespace {

constexpr uint16_t COLOUR = COLOUR_TEXT_SEGMENT, MONO = MONO_TEXT_SEGMENT;

constexpr ModeInfo MODES[] = {
    // mode, graphics, width, height, colours, text columns and rows, cell size, text segment
    {MODE_TEXT40_GREY, false, 0, 0, 32, 40, 25, 0, 0, COLOUR},
    {MODE_TEXT40, false, 0, 0, 32, 40, 25, 0, 0, COLOUR},
    {MODE_TEXT80_GREY, false, 0, 0, 32, 80, 25, 0, 0, COLOUR},
    {MODE_TEXT80, false, 0, 0, 32, 80, 25, 0, 0, COLOUR},
    {MODE_320X200X4, true, 320, 200, 4, 40, 25, 8, 8, 0},
    {MODE_320X200X4_GREY, true, 320, 200, 4, 40, 25, 8, 8, 0},
    {MODE_640X200X2, true, 640, 200, 2, 80, 25, 8, 8, 0},
    {MODE_TEXT_MONO, false, 0, 0, 32, 80, 25, 0, 0, MONO},
    // Hercules: 90 columns of 8 x 14 cells, 24 rows (348 / 14).
    {MODE_HERCULES, true, 720, 348, 2, 90, 24, 8, 14, 0},
    {MODE_320X200X16, true, 320, 200, 16, 40, 25, 8, 8, 0},
    {MODE_640X200X16, true, 640, 200, 16, 80, 25, 8, 8, 0},
    // Monochrome 640 x 350: black, normal, blinking (shown normal), intense.
    {MODE_640X350_MONO, true, 640, 350, 4, 80, 25, 8, 14, 0},
    {MODE_640X350X16, true, 640, 350, 16, 80, 25, 8, 14, 0},
    {MODE_640X480X2, true, 640, 480, 2, 80, 30, 8, 16, 0},
    {MODE_640X480X16, true, 640, 480, 16, 80, 30, 8, 16, 0},
};

bool among(int mode, std::initializer_list<int> modes) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); }

// Modes 0 to 6, the CGA's, which every colour adapter has.
bool cga_mode(int mode) { return mode >= MODE_TEXT40_GREY && mode <= MODE_640X200X2; }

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
        last_info = info != nullptr ? info : mode_info(MODE_TEXT80);
        last_mode = mode;
    }
    return *last_info;
}

bool adapter_accepts(Adapter adapter, int mode)
{
    switch (adapter) {
    case Adapter::vga:
        return cga_mode(mode) ||
               among(mode, {MODE_320X200X16, MODE_640X200X16, MODE_640X350X16, MODE_640X480X2, MODE_640X480X16});
    case Adapter::vga_mono:
        return cga_mode(mode) || among(mode, {MODE_TEXT_MONO, MODE_320X200X16, MODE_640X200X16, MODE_640X350_MONO,
                                              MODE_640X350X16, MODE_640X480X2, MODE_640X480X16});
    case Adapter::mcga_mono: return cga_mode(mode) || mode == MODE_640X480X2;
    case Adapter::ega: return cga_mode(mode) || among(mode, {MODE_320X200X16, MODE_640X200X16, MODE_640X350X16});
    case Adapter::cga: return cga_mode(mode);
    case Adapter::hercules: return among(mode, {MODE_TEXT_MONO, MODE_HERCULES});
    case Adapter::mda: return mode == MODE_TEXT_MONO;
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
        if (info->colors == 4 && mode != MODE_640X350_MONO) {
            // The 320 x 200 modes start with black, cyan, magenta and white.
            const int four[4] = {0, 11, 13, 15};
            for (int i = 0; i < 4; ++i) set(out[i], STANDARD[four[i]]);
        } else if (mode == MODE_640X350_MONO) {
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

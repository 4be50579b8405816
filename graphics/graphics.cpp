#include "graphics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/graph/graph.h"
#include "platform/machine/cells.h"
#include "platform/machine/modes.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"

const int16_t colour_map_16[16] = {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 12, 13, 11, 14, 15};
const int16_t colour_map_4[16] = {0, 1, 2, 3, 1, 2, 3, 3, 0, 1, 2, 3, 1, 2, 3, 3};
const int16_t colour_map_2[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int16_t colour_map_mono[16] = {0, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3};

const int16_t* colour_map = nullptr;

namespace {

const int16_t* map_for_colours(int colours)
{
    if (colours >= 16) return colour_map_16;
    if (colours >= 4) return colour_map_4;
    if (colours >= 2) return colour_map_mono;
    return colour_map_2;
}

// The banner is a picture, so the library cannot know it holds text: its
// characters are remembered where they now stand, in the colours they show
// on a black screen (an AND over black shows nothing).
void remember_banner(const char* text, int16_t x, int16_t y, int16_t colour, int16_t action, const videoconfig& vc)
{
    const int highest = vc.numcolors > 0 ? vc.numcolors - 1 : 0;
    const int fg = colour < 0 || colour > highest ? highest : colour;
    const xycoord origin = _getphyscoord(0, 0);  // in full: x + origin may not fit a short
    const int px = x + origin.xcoord, py = y + origin.ycoord;
    switch (action) {
    case _GOR:
    case _GPSET:
    case _GXOR: kv::cells_remember(px, py, text, std::strlen(text), fg, 0); break;
    case _GPRESET: kv::cells_remember(px, py, text, std::strlen(text), ~fg & highest, highest); break;
    default: break;
    }
}

}  // namespace

int16_t init_graphics(videoconfig* config)
{
    videoconfig local{};
    if (config == nullptr) config = &local;

    if (const char* name = std::getenv("KVGRAPH")) {
        // The user's choice is tried as it stands; a refused mode leaves the
        // display as it was and the map follows what the library reports.
        // A number too large for a mode (KVGRAPH=65554 would wrap to 18) is
        // refused like any mode the adapter lacks.
        int32_t mode = 0;
        if (kv::atol_fits(name, &mode) && mode >= INT16_MIN && mode <= INT16_MAX)
            _setvideomode(static_cast<short>(mode));
        _getvideoconfig(config);
        colour_map = map_for_colours(config->numcolors);
    } else {
        static const struct { short mode; const int16_t* map; } best_first[] = {
            {kv::MODE_640X480X16, colour_map_16}, {kv::MODE_HERCULES, colour_map_2},
            {kv::MODE_640X350X16, colour_map_16}, {kv::MODE_640X200X16, colour_map_16},
            {kv::MODE_320X200X16, colour_map_16}, {kv::MODE_320X200X4, colour_map_4},
            {kv::MODE_640X200X2, colour_map_2},
        };
        const int16_t* chosen = nullptr;
        for (const auto& entry : best_first) {
            if (_setvideomode(entry.mode) != 0) {
                chosen = entry.map;
                break;
            }
        }
        if (chosen == nullptr) return 0;
        colour_map = chosen;
    }

    if (is_mono_vga()) {
        _setvideomode(kv::MODE_640X350_MONO);
        colour_map = colour_map_mono;
    }
    _getvideoconfig(config);
    return 1;
}

int16_t is_mono_vga()
{
    uint8_t active = 0, alternate = 0;
    if (!kv::bios_display_combination(&active, &alternate)) return 0;
    return (active == 0x07 || active == 0x0B) ? 1 : 0;
}

int16_t draw_banner(const char* text, int16_t x, int16_t y, int16_t colour, int16_t action)
{
    if (text == nullptr) text = "";
    videoconfig vc{};
    _getvideoconfig(&vc);
    _settextcolor(colour);
    _settextposition(1, 1);
    _outtext(text);

    // The text's cells, captured from the physical top-left corner, both
    // corners included. A text longer than a 16-bit coordinate can reach is
    // cut there: the screen ends long before.
    const long cell_w = vc.numtextcols > 0 ? vc.numxpixels / vc.numtextcols : 0;
    const long cell_h = vc.numtextrows > 0 ? vc.numypixels / vc.numtextrows : 0;
    long w = cell_w * static_cast<long>(std::strlen(text));
    if (w > 0x7FFF) w = 0x7FFF;
    const short pw = static_cast<short>(w), ph = static_cast<short>(cell_h);
    xycoord from = _getlogcoord(0, 0), to = _getlogcoord(pw, ph);
    // The buffer must hold what _getimage writes for the logical corners;
    // they only differ from the physical ones' size if the conversion wraps.
    long size = _imagesize(0, 0, pw, ph);
    long logical_size = _imagesize(from.xcoord, from.ycoord, to.xcoord, to.ycoord);
    if (logical_size > size) size = logical_size;
    char* picture = size > 0 ? static_cast<char*>(std::calloc(static_cast<size_t>(size), 1)) : nullptr;
    if (picture == nullptr) return 0;
    _getimage(from.xcoord, from.ycoord, to.xcoord, to.ycoord, picture);

    _settextcolor(0);
    _settextposition(1, 1);
    _outtext(text);

    _putimage(x, y, picture, action);
    std::free(picture);
    remember_banner(text, x, y, colour, action, vc);
    return 1;
}

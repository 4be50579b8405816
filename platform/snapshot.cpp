/*
 * Writes a numbered snapshot of the virtual screen into the directory named by KVSNAP. Text modes
 * give a plain .txt and an ANSI-coloured .ans file, and graphics modes give an indexed PNG.
 * snapshot_take picks the writer from the current mode's table row and draws the number from a
 * counter kept in MachineState. A file that cannot be opened is skipped without any error.
 */
#include "snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

#include "cp437.h"
#include "machine.h"
#include "modes.h"

namespace kv {
namespace {

// PC colour order to ANSI order (PC 1 is blue, ANSI 4 is blue, ...).
constexpr int ANSI_ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// n = 7 with "txt" gives dir + "/0007.txt"; numbers above 9999 just grow wider, and any uint32_t
// fits the 32 bytes.
std::string numbered(const char* dir, uint32_t n, const char* ext)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%04u.%s", n, ext);
    return std::string(dir) + name;
}

// Colours of a monochrome attribute: normal, intense, reverse or invisible.
void mono_colours(uint8_t attr, int* fg, int* bg)
{
    // Masking with 0x77 drops the intensity and blink bits: 0x70 and 0xF8 are both reverse (black
    // on grey), 0x00 and 0x88 are invisible, and anything else is grey on black, bright white when
    // bit 3 is set.
    if ((attr & 0x77) == 0x70) {
        *fg = 0;
        *bg = 7;
    } else if ((attr & 0x77) == 0) {
        *fg = *bg = 0;
    } else {
        *fg = (attr & 0x08) ? 15 : 7;
        *bg = 0;
    }
}

void write_text(const MachineState& m, const ModeInfo& info, const char* dir, uint32_t n)
{
    // Each cell is two bytes, character then attribute, read row after row from page 0 of the
    // buffer the mode's segment names.
    const uint8_t* mem = info.text_segment == 0xB000 ? m.text_mono : m.text_colour;
    bool mono = info.text_segment == 0xB000;
    std::string txt, ans;
    for (int row = 0; row < info.text_rows; ++row) {
        // Starting at -1 forces a colour sequence at the start of every row, which the reset at
        // the end of the previous row requires.
        int last_fg = -1, last_bg = -1;
        for (int col = 0; col < info.text_cols; ++col) {
            const uint8_t* cell = mem + (row * info.text_cols + col) * 2;
            char utf8[4];
            int len = cp437_to_utf8(cell[0], utf8);
            txt.append(utf8, static_cast<size_t>(len));
            int fg = cell[1] & 0x0F, bg = cell[1] >> 4;
            if (mono) mono_colours(cell[1], &fg, &bg);
            if (fg != last_fg || bg != last_bg) {
                char sgr[32];
                // Bit 3 picks the bright ANSI range: attribute 0x1E gives foreground 14 to 90 +
                // ANSI_ORDER[6] = 93 and background 1 to 40 + 4 = 44, so "\x1b[93;44m".
                std::snprintf(sgr, sizeof sgr, "\x1b[%d;%dm", (fg & 8 ? 90 : 30) + ANSI_ORDER[fg & 7],
                              (bg & 8 ? 100 : 40) + ANSI_ORDER[bg & 7]);
                ans += sgr;
                last_fg = fg;
                last_bg = bg;
            }
            ans.append(utf8, static_cast<size_t>(len));
        }
        txt += '\n';
        ans += "\x1b[0m\n";
    }
    // Both files take the same number, so the .txt and .ans of one snapshot sit side by side.
    for (auto [ext, body] : {std::pair{"txt", &txt}, std::pair{"ans", &ans}}) {
        std::string path = numbered(dir, n, ext);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(body->data(), 1, body->size(), f);
            std::fclose(f);
        }
    }
}

void write_png(const MachineState& m, const char* dir, uint32_t n)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m.gfx_width);
    image.height = static_cast<png_uint_32>(m.gfx_height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    // Rows are copied out of the framebuffer, FB_WIDTH apart, into a stride of gfx_width; the low
    // four bits index the 16 colormap entries.
    std::vector<uint8_t> pixels(static_cast<size_t>(m.gfx_width) * static_cast<size_t>(m.gfx_height));
    for (int y = 0; y < m.gfx_height; ++y)
        for (int x = 0; x < m.gfx_width; ++x)
            pixels[static_cast<size_t>(y * m.gfx_width + x)] = m.framebuffer[y * FB_WIDTH + x] & 0x0F;
    std::string path = numbered(dir, n, "png");
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), m.gfx_width, m.palette);
    png_image_free(&image);
}

}  // namespace

void snapshot_take(MachineState& m)
{
    const char* dir = std::getenv("KVSNAP");
    // Unset or empty disables snapshots before any sequence number is used.
    if (dir == nullptr || *dir == '\0') return;
    const ModeInfo* info = mode_info(m.video_mode.load());
    if (info == nullptr) return;
    // fetch_add returns the old value, so the first snapshot is 1; an unknown mode returns earlier
    // and leaves no gap.
    uint32_t n = m.snapshot_seq.fetch_add(1) + 1;
    if (info->graphics) write_png(m, dir, n);
    else write_text(m, *info, dir, n);
}

}  // namespace kv

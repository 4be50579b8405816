#include "snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/video.h"
#include "textcell.h"

namespace kv {
namespace {

std::string numbered(const char* dir, uint32_t n, const char* ext)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%04u.%s", n, ext);
    return std::string(dir) + name;
}

void write_text(const MachineState& m, const ModeInfo& info, const char* dir, uint32_t n)
{
    const uint8_t* mem = info.text_segment == MONO_TEXT_SEGMENT ? m.text_mono : m.text_colour;
    bool mono = info.text_segment == MONO_TEXT_SEGMENT;
    // The glyphs are the rows tests read of a live screen, so that the two
    // files and the tests see one conversion.
    const std::vector<std::string> rows = screen_text_rows(m, 1, 1, info.text_rows, info.text_cols);
    std::string txt, ans;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const std::string& text = rows[static_cast<size_t>(row)];
        txt += text + '\n';
        size_t at = 0;
        int last = -1;
        bool underlined = false;
        for (int col = 0; col < info.text_cols; ++col) {
            size_t len = 1;  // one glyph of UTF-8
            while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
            const uint8_t* cell = mem + (row * info.text_cols + col) * 2;
            CellLook look = cell_look(cell[1], mono);
            int key = look.fg | look.bg << 4 | (look.underline ? 0x100 : 0);
            if (key != last) {
                // Foreground and background first, always: readers of these
                // files take the first two numbers as the colours.
                int fg = pc_to_ansi(look.fg), bg = pc_to_ansi(look.bg);
                const char* underline = look.underline ? ";4" : underlined ? ";24" : "";
                char sgr[32];
                std::snprintf(sgr, sizeof sgr, "\x1b[%d;%d%sm", (fg & 8 ? 90 : 30) + (fg & 7),
                              (bg & 8 ? 100 : 40) + (bg & 7), underline);
                ans += sgr;
                last = key;
                underlined = look.underline;
            }
            ans.append(text, at, len);
            at += len;
        }
        ans += "\x1b[0m\n";
    }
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
    if (m.gfx_width <= 0 || m.gfx_height <= 0 || m.gfx_width > FB_WIDTH || m.gfx_height > FB_HEIGHT) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m.gfx_width);
    image.height = static_cast<png_uint_32>(m.gfx_height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    std::vector<uint8_t> pixels(static_cast<size_t>(m.gfx_width) * static_cast<size_t>(m.gfx_height));
    for (int y = 0; y < m.gfx_height; ++y)
        for (int x = 0; x < m.gfx_width; ++x)
            pixels[static_cast<size_t>(y * m.gfx_width + x)] = m.framebuffer[y * FB_WIDTH + x] & 0x0F;
    std::string path = numbered(dir, n, "png");
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), m.gfx_width, m.palette);
    png_image_free(&image);
}

// The highest number among the folder's snapshots (NNNN.txt, .ans, .png),
// 0 when it holds none: a new session goes on after an earlier one's
// instead of writing over them.
uint32_t highest_snapshot(const char* dir)
{
    uint32_t highest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t dot = name.find('.');
        if (dot == 0 || dot == std::string::npos || dot > 9) continue;
        const std::string ext = name.substr(dot + 1);
        if (ext != "txt" && ext != "ans" && ext != "png") continue;
        if (name.find_first_not_of("0123456789") != dot) continue;
        const auto n = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        if (n > highest) highest = n;
    }
    return highest;
}

}  // namespace

void snapshot_take(MachineState& m)
{
    const char* dir = std::getenv("KVSNAP");
    if (dir == nullptr || *dir == '\0') return;
    const ModeInfo* info = mode_info(m.video_mode.load());
    if (info == nullptr) return;
    // A folder that is not there yet is made, so that no snapshot is lost.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The session's first snapshot finds where the folder's numbers end;
    // whoever sets the start first wins, the others count on from it.
    if (m.snapshot_seq.load() == 0) {
        uint32_t none = 0;
        m.snapshot_seq.compare_exchange_strong(none, highest_snapshot(dir));
    }
    uint32_t n = m.snapshot_seq.fetch_add(1) + 1;
    if (info->graphics) write_png(m, dir, n);
    else write_text(m, *info, dir, n);
}

}  // namespace kv

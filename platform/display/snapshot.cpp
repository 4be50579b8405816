#include "snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx_text.h"
#include "pixelframe.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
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
    const ConstTextView screen = text_view(m, info);
    // The glyphs are the rows tests read of a live screen, so that the two
    // files and the tests see one conversion.
    const std::vector<std::string> rows = screen_text_rows(m, 1, 1, screen.rows, screen.cols);
    std::string txt, ans;
    for (int row = 0; row < std::min(static_cast<int>(rows.size()), screen.rows); ++row) {
        const std::string& text = rows[static_cast<size_t>(row)];
        txt += text + '\n';
        size_t at = 0;
        int last = -1;
        bool underlined = false;
        for (int col = 0; col < screen.cols; ++col) {
            size_t len = 1;  // one glyph of UTF-8
            while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
            const uint8_t* cell = screen.cell(row, col);
            CellLook look = cell_look(cell[1], screen.mono);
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

// Palette pixels, one byte each, and their colour map as a PNG file.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* indices, const uint8_t* map,
                       int entries, std::string* error)
{
    const std::vector<uint8_t> png = disp::encode_indexed_png(width, height, indices, map, entries);
    if (png.empty()) {
        if (error != nullptr) *error = "the picture cannot be encoded";
        return false;
    }
    errno = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok && error != nullptr) *error = errno != 0 ? std::strerror(errno) : "the file cannot be written";
    return ok;
}

void write_png(const ConstPixelView& screen, const char* dir, uint32_t n)
{
    const disp::IndexedImage image = disp::screen_image(screen);
    if (image.empty()) return;
    write_indexed_png(numbered(dir, n, "png"), image.width, image.height, image.pixels.data(), &image.palette[0][0], 16,
                      nullptr);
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

// The words on a graphics screen, a line per text row of the mode, so that
// a chart's legend can be read without looking at its pixels.
void write_graphics_text(const MachineState& m, const char* dir, uint32_t n)
{
    std::string txt;
    for (const std::string& row : disp::graphics_text_rows(m)) txt += row + '\n';
    std::string path = numbered(dir, n, "txt");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(txt.data(), 1, txt.size(), f);
        std::fclose(f);
    }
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
    if (info->graphics) {
        write_png(pixel_view(m, *info), dir, n);
        write_graphics_text(m, dir, n);
    } else {
        write_text(m, *info, dir, n);
    }
}

bool write_picture_png(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
                       std::string* error)
{
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        *error = "no picture";
        return false;
    }
    // The colour map in the order the colours first appear.
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint32_t rgb = pixels[i] & 0xFFFFFF;
        size_t at = 0;
        while (at < colours.size() && colours[at] != rgb) ++at;
        if (at == colours.size()) {
            if (colours.size() == 256) {
                *error = "more than 256 colours";
                return false;
            }
            colours.push_back(rgb);
        }
        indices[i] = static_cast<uint8_t>(at);
    }
    std::vector<uint8_t> map;
    for (uint32_t c : colours)
        for (int shift : {16, 8, 0}) map.push_back(static_cast<uint8_t>(c >> shift));
    return write_indexed_png(path, width, height, indices.data(), map.data(), static_cast<int>(colours.size()), error);
}

bool save_screenshot(const std::vector<uint32_t>& pixels, int width, int height, std::string* path, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    for (int n = 1; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "kvshot%03d.png", n);
        const std::filesystem::path file = here / name;
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
        *path = file.string();
        return write_picture_png(*path, pixels, width, height, error);
    }
    *error = "kvshot001.png to kvshot999.png are taken";
    return false;
}

}  // namespace kv

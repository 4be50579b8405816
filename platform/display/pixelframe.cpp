/*
 * Turns the machine's 16-colour pixel screen into pictures a terminal can show. screen_image takes
 * palette indices and the palette from a pixel view. From there encode_png makes a PNG in memory
 * that iterm2_frame wraps in base64. kitty_frame instead expands the pixels to RGB, compresses
 * them with zlib and sends them in base64 pieces. fit_picture picks how many text cells a 4:3
 * picture takes, and the mode names map to and from PixelMode; nothing here keeps state between
 * calls.
 */
#include "pixelframe.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine/machine.h"
#include "platform/machine/screen_view.h"

namespace kv::disp {
namespace {

// Base64 text in pieces of this size at most: the kitty protocol's limit
// for one escape sequence.
constexpr size_t KITTY_CHUNK = 4096;

struct ModeName {
    PixelMode mode;
    const char* name;
};
constexpr ModeName MODE_NAMES[] = {
    {PixelMode::symbols, "symbols"},
    {PixelMode::sixel, "sixel"},
    {PixelMode::kitty, "kitty"},
    {PixelMode::iterm2, "iterm2"},
};

}  // namespace

// A mode missing from the table is named "symbols", like the first entry.
const char* pixel_mode_name(PixelMode mode)
{
    for (const ModeName& m : MODE_NAMES)
        if (m.mode == mode) return m.name;
    return "symbols";
}

// On an unknown name, *mode is left as it was.
bool pixel_mode_from_name(std::string_view name, PixelMode* mode)
{
    for (const ModeName& m : MODE_NAMES)
        if (name == m.name) {
            *mode = m.mode;
            return true;
        }
    return false;
}

// Zero or negative sizes count as 1. For example, 80 x 25 cells of 8 x 16 give 640 x 400 pixels;
// 400 x 4/3 = 533.3 is narrower, so the result is round(533.3/8) = 67 columns and round(400/16) =
// 25 rows.
CellArea fit_picture(int cols, int rows, int cell_w, int cell_h)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    cell_w = std::max(cell_w, 1);
    cell_h = std::max(cell_h, 1);
    double width = static_cast<double>(cols) * cell_w, height = static_cast<double>(rows) * cell_h;
    double w = std::min(width, height * 4.0 / 3.0);
    double h = w * 3.0 / 4.0;
    return {std::clamp(static_cast<int>(std::lround(w / cell_w)), 1, cols),
            std::clamp(static_cast<int>(std::lround(h / cell_h)), 1, rows)};
}

IndexedImage screen_image(const ConstPixelView& screen)
{
    IndexedImage image;
    if (screen.empty()) return image;
    image.width = screen.width;
    image.height = screen.height;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    uint8_t* out = image.pixels.data();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = screen.row(y);
        // Only the low nibble is kept, so every index stays within the 16 palette entries.
        for (int x = 0; x < image.width; ++x) *out++ = row[x] & 0x0F;
    }
    std::memcpy(image.palette, screen.palette, sizeof image.palette);
    return image;
}

IndexedImage screen_image(const MachineState& m) { return screen_image(pixel_view(m)); }

std::vector<uint8_t> encode_indexed_png(int width, int height, const uint8_t* indices, const uint8_t* map, int entries)
{
    // A PNG colour map holds at most 256 entries, and an empty picture has nothing to write.
    if (width <= 0 || height <= 0 || entries <= 0 || entries > 256) return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(entries);
    // The largest file these pixels can make: written in one pass.
    std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(png));
    png_alloc_size_t size = out.size();
    // The row stride is width, one index byte per pixel, with map as the colour map. A failed
    // write leaves size 0, so an empty vector is returned.
    if (png_image_write_to_memory(&png, out.data(), &size, 0, indices, width, map) == 0) size = 0;
    png_image_free(&png);
    out.resize(static_cast<size_t>(size));
    return out;
}

std::vector<uint8_t> encode_png(const IndexedImage& image)
{
    if (image.empty()) return {};
    // The palette's rows of three bytes lie one after another, giving a flat RGB map of 16
    // entries.
    return encode_indexed_png(image.width, image.height, image.pixels.data(), &image.palette[0][0], 16);
}

std::string base64(const uint8_t* data, size_t size)
{
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    // Each three bytes become four digits; one or two left over are padded with "==" or "=". For
    // example, 4 bytes give 8 characters, as the reserve's (4+2)/3*4 computes.
    for (; i + 3 <= size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1]) << 8 | data[i + 2];
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += DIGITS[v >> 6 & 63];
        out += DIGITS[v & 63];
    }
    if (size - i == 1) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += "==";
    } else if (size - i == 2) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16 | static_cast<uint32_t>(data[i + 1]) << 8;
        out += DIGITS[v >> 18 & 63];
        out += DIGITS[v >> 12 & 63];
        out += DIGITS[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::string kitty_frame(const IndexedImage& image, int cols, int rows)
{
    if (image.empty()) return {};
    std::vector<uint8_t> rgb(image.pixels.size() * 3);
    uint8_t* out = rgb.data();
    for (uint8_t index : image.pixels) {
        // The index is masked so that it cannot read past the 16 palette rows.
        std::memcpy(out, image.palette[index & 0x0F], 3);
        out += 3;
    }
    // Screens are large areas of few colours: the fastest level already
    // shrinks them a hundredfold.
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packed_size);
    // If compression fails, no frame is sent at all.
    if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    const std::string data = base64(packed.data(), packed_size);
    // Image 1 is replaced by each frame; q=2: no answers (they would arrive
    // as typed keys); C=1: the cursor stays.
    std::string text = "\x1b_Ga=T,i=1,q=2,C=1,f=24,o=z,s=" + std::to_string(image.width) +
                       ",v=" + std::to_string(image.height) + ",c=" + std::to_string(std::max(cols, 1)) +
                       ",r=" + std::to_string(std::max(rows, 1));
    size_t at = 0;
    // The first piece goes on after the header's keys with ','; each later piece opens its own
    // escape, and m=1 marks that more follow. For example, 9000 characters go as 4096, 4096 and
    // 808.
    do {
        size_t n = std::min(KITTY_CHUNK, data.size() - at);
        bool more = at + n < data.size();
        if (at > 0) text += "\x1b_G";
        else
            text += ',';
        text += more ? "m=1;" : "m=0;";
        text.append(data, at, n);
        text += "\x1b\\";
        at += n;
    } while (at < data.size());
    return text;
}

std::string iterm2_frame(const IndexedImage& image, int cols, int rows)
{
    std::vector<uint8_t> png = encode_png(image);
    if (png.empty()) return {};
    // size is the PNG's byte count before base64. The picture is stretched over cols x rows cells,
    // and BEL ends the sequence.
    return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(std::max(cols, 1)) + ";height=" + std::to_string(std::max(rows, 1)) +
           ";preserveAspectRatio=0;doNotMoveCursor=1:" + base64(png.data(), png.size()) + "\a";
}

}  // namespace kv::disp

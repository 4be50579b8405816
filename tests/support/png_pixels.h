// Reads a screen snapshot (PNG) back for checks: its size and, for each
// pixel, which of the sixteen standard colours it shows.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row

    // The standard colour number (0..15) of the pixel, or -1 for any other
    // colour or a point outside the picture.
    int colour(int x, int y) const
    {
        static const uint8_t standard[16][3] = {
            {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
            {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
            {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
            {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
        };
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        for (int c = 0; c < 16; ++c)
            if (p[0] == standard[c][0] && p[1] == standard[c][1] && p[2] == standard[c][2]) return c;
        return -1;
    }
};

// An empty result (width 0) when the file cannot be read as a PNG.
inline PngPixels read_png(const std::string& path)
{
    PngPixels out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb = std::move(buffer);
    return out;
}

}  // namespace kvtest

#include "kvstart/title.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "graphics/graphics.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "platform/machine/runtime.h"

namespace {

constexpr long HEADER_BYTES = 128;
// The picture data is read as one piece counted in 16 bits; larger files
// are refused rather than cut.
constexpr long MAX_DATA_BYTES = 0xFFFF;

uint8_t header[HEADER_BYTES];

// Draws runs of picture bytes as lines whose style is the byte itself, so
// that each set bit draws one pixel. Byte k of picture line n covers pixels
// 8k + 1 to 8k + 8 of screen row n + 1.
class Picture {
public:
    Picture(const videoconfig& vc, int bytes_per_line) : width_(vc.numxpixels), height_(vc.numypixels), bpl_(bytes_per_line) {}

    // False once the picture has gone below the screen: nothing more can show.
    bool visible() const { return line_ < height_; }

    void run(uint8_t value, int count)
    {
        // A run that passes the end of a line goes on at the start of the
        // next, as many lines as it needs.
        while (count > 0 && visible()) {
            int n = std::min(count, bpl_ - column_);
            draw(value, column_, n);
            column_ += n;
            count -= n;
            if (column_ >= bpl_) {
                column_ = 0;
                ++line_;
            }
        }
    }

private:
    void draw(uint8_t value, int column, int n)
    {
        // Only the part that can reach the screen goes to the library: the
        // coordinates stay small whatever the line length, and the pattern
        // keeps its phase because the start is never moved.
        long x0 = 8L * column, x1 = x0 + 8L * n;
        if (x0 + 1 >= width_) return;
        if (x1 > width_ + 8) x1 = width_ + 8;
        _setcolor(255);
        _setlinestyle(static_cast<unsigned short>(value << 8 | value));
        _moveto(static_cast<short>(x0 + 1), static_cast<short>(line_));
        _lineto(static_cast<short>(x1), static_cast<short>(line_));
    }

    int width_, height_, bpl_;
    int line_ = 1, column_ = 0;
};

// Shows the data after the header; false when no memory is left for it.
bool show_picture(FILE* f, long data_size, const videoconfig& vc, int bytes_per_line)
{
    std::vector<uint8_t> data;
    try {
        data.resize(static_cast<size_t>(data_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A file that shrinks while being read shows what could be read.
    size_t got = data_size > 0 ? std::fread(data.data(), 1, data.size(), f) : 0;
    _clearscreen(_GCLEARSCREEN);
    Picture picture(vc, bytes_per_line);
    for (size_t i = 0; i < got && picture.visible();) {
        uint8_t b = data[i++];
        if ((b & 0xC0) != 0xC0) {
            picture.run(b, 1);
        } else {
            if (i >= got) break;  // a run cut off before its value
            picture.run(data[i++], b & 0x3F);  // a count of 0 draws nothing
        }
    }
    return true;
}

}  // namespace

int set_title_mode(const char* arg, videoconfig* config)
{
    if (arg != nullptr) {
        // A number too large for a mode is refused, never wrapped onto one.
        int32_t mode = 0;
        if (!kv::atol_fits(arg, &mode) || mode < INT16_MIN || mode > INT16_MAX) return 0;
        if (_setvideomode(static_cast<short>(mode)) == 0) return 0;
        _getvideoconfig(config);
        return 1;
    }
    if (init_graphics(config) == 0) return 0;
    if (config->numxpixels == 320) {
        // The pictures are 640 pixels wide: take the two-colour mode.
        if (_setvideomode(kv::MODE_640X200X2) == 0) return -1;
        _getvideoconfig(config);
    }
    return 1;
}

std::string title_picture_name(const videoconfig& config)
{
    char name[32];
    std::snprintf(name, sizeof name, "QR640%d.PCX", config.numypixels);
    return name;
}

bool show_title_picture(FILE* f, const videoconfig& config)
{
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size >= HEADER_BYTES && size - HEADER_BYTES <= MAX_DATA_BYTES && std::fseek(f, 0, SEEK_SET) == 0 &&
              std::fread(header, 1, HEADER_BYTES, f) == HEADER_BYTES;
    const int bytes_per_line = header[66] | header[67] << 8;
    ok = ok && header[0] == 10 && header[65] == 1 && bytes_per_line > 0;
    return ok && show_picture(f, size - HEADER_BYTES, config, bytes_per_line);
}

// KVSTART: the title screen. Shows the suite's title picture, a monochrome
// run-length encoded PCX file chosen by the screen's height, in the best
// graphics mode, waits for a key and tells the controller what to do next:
// 0 go on, 1 no picture could be shown, 2 the user pressed Esc.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include <unistd.h>

#include "graphics/graphics.h"
#include "platform/dosfile.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace {

constexpr int EXIT_SHOWN = 0, EXIT_NO_PICTURE = 1, EXIT_ESCAPE = 2;
constexpr long HEADER_BYTES = 128;
// The picture data is read as one piece counted in 16 bits; larger files
// are refused rather than cut.
constexpr long MAX_DATA_BYTES = 0xFFFF;

uint8_t header[HEADER_BYTES];

// Current directory first, then beside the programs.
FILE* open_data(const std::string& name)
{
    if (FILE* f = kv::dos_fopen(name, "rb")) return f;
    if (kv::program_dir().empty()) return nullptr;
    return kv::dos_fopen(kv::program_dir() + name, "rb");
}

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

// Waits for a key while the picture is on the screen. Without any more
// input (a headless run at its end) the wait ends too; reading the key
// afterwards then ends the program with its message.
void wait_for_key()
{
    kv::MachineState& m = *kv::machine();
    while (!kv::kb_hit() && m.kb_closed.load() == 0) usleep(10 * 1000);
}

int fail_restored()
{
    _setvideomode(_DEFAULTMODE);
    return EXIT_NO_PICTURE;
}

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    videoconfig vc{};

    if (argc > 1) {
        if (_setvideomode(static_cast<short>(kv::atoi(argv[1]))) == 0) return EXIT_NO_PICTURE;
        _getvideoconfig(&vc);
    } else {
        if (init_graphics(&vc) == 0) return EXIT_NO_PICTURE;
        if (vc.numxpixels == 320) {
            // The pictures are 640 pixels wide: take the two-colour mode.
            if (_setvideomode(6) == 0) return fail_restored();
            _getvideoconfig(&vc);
        }
    }

    char name[32];
    std::snprintf(name, sizeof name, "QR640%d.PCX", vc.numypixels);
    FILE* f = open_data(name);
    if (f == nullptr) return fail_restored();

    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size >= HEADER_BYTES && size - HEADER_BYTES <= MAX_DATA_BYTES && std::fseek(f, 0, SEEK_SET) == 0 &&
              std::fread(header, 1, HEADER_BYTES, f) == HEADER_BYTES;
    const int bytes_per_line = header[66] | header[67] << 8;
    ok = ok && header[0] == 10 && header[65] == 1 && bytes_per_line > 0;
    if (ok) ok = show_picture(f, size - HEADER_BYTES, vc, bytes_per_line);
    std::fclose(f);
    if (!ok) return fail_restored();

    wait_for_key();
    _setvideomode(_DEFAULTMODE);
    return kv::kb_getch() == 27 ? EXIT_ESCAPE : EXIT_SHOWN;
}

// The title picture reader: any file (any header, any line length, runs
// that cross lines, a count of 0, a run cut off at the end) drawn in every
// mode an adapter offers. The screen must show exactly what the picture
// says: picture byte k of line n on pixels 8k + 1 .. 8k + 8 of row n + 1,
// set bits in the mode's highest colour, nothing outside the mode's
// screen, nothing at all for a picture that is refused, and the text
// screen left alone.
#include <cstdio>
#include <cstring>
#include <vector>

#include "kvstart/title.h"
#include "platform/graph/graph.h"
#include "support.h"

namespace {

const short MODES[] = {4, 5, 6, 8, 13, 14, 15, 16, 17, 18, 3, 7};
const kv::Adapter ADAPTERS[] = {kv::Adapter::vga, kv::Adapter::ega, kv::Adapter::cga, kv::Adapter::hercules,
                                kv::Adapter::mcga_mono, kv::Adapter::vga_mono, kv::Adapter::mda};

// What the framebuffer should hold after the picture on a width x height
// screen: white where a pixel is set (nothing for a picture refused). The
// data start after the 128-byte header.
KVFUZZ_MODEL void expected(const std::vector<uint8_t>& file, int width, int height, uint8_t white, bool shown,
                           uint8_t* fb)
{
    std::memset(fb, 0, static_cast<size_t>(kv::FB_WIDTH) * kv::FB_HEIGHT);
    if (!shown) return;
    const int bpl = file[66] | file[67] << 8;
    long line = 0, col = 0;
    auto put = [&](uint8_t value) KVFUZZ_MODEL {
        for (int bit = 0; bit < 8 && 8 * col + 1 < width; ++bit) {
            long x = 8 * col + 1 + bit, y = line + 1;
            if ((value & (0x80 >> bit)) && x < width && y < height)
                fb[static_cast<size_t>(y) * kv::FB_WIDTH + static_cast<size_t>(x)] = white;
        }
        if (++col == bpl) {
            col = 0;
            ++line;
        }
    };
    for (size_t i = 128; i < file.size() && line + 1 < height;) {
        uint8_t b = file[i++];
        if ((b & 0xC0) != 0xC0) {
            put(b);
        } else {
            if (i >= file.size()) break;
            uint8_t value = file[i++];
            for (int n = 0; n < (b & 0x3F) && line + 1 < height; ++n) put(value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    kvfuzz::Input in(data, size);
    const short mode = MODES[in.pick(std::size(MODES))];
    // The first adapter that offers the mode.
    bool set = false;
    for (kv::Adapter a : ADAPTERS) {
        m.adapter = a;
        if (_setvideomode(mode) != 0) {
            set = true;
            break;
        }
    }
    KVFUZZ_CHECK(set, "no adapter offers the mode");
    std::vector<uint8_t> file = in.rest();

    videoconfig vc{};
    _getvideoconfig(&vc);
    std::vector<uint8_t> colour(m.text_colour, m.text_colour + sizeof m.text_colour);
    std::vector<uint8_t> mono(m.text_mono, m.text_mono + sizeof m.text_mono);

    FILE* f = file.empty() ? std::fopen("/dev/null", "rb") : fmemopen(file.data(), file.size(), "rb");
    KVFUZZ_CHECK(f != nullptr);
    const bool shown = show_title_picture(f, vc);
    std::fclose(f);

    const bool valid = file.size() >= 128 && file.size() - 128 <= 0xFFFF && file[0] == 10 && file[65] == 1 &&
                       (file[66] | file[67] << 8) != 0;
    KVFUZZ_CHECK(shown == valid, "a picture was taken or refused wrongly");

    const uint8_t white = static_cast<uint8_t>(vc.numcolors - 1);
    static std::vector<uint8_t> want(sizeof m.framebuffer);
    expected(file, vc.numxpixels, vc.numypixels, white, shown, want.data());
    if (std::memcmp(want.data(), m.framebuffer, want.size()) != 0) {
        size_t i = 0;
        while (want[i] == m.framebuffer[i]) ++i;
        char where[64];
        std::snprintf(where, sizeof where, "pixel %zu,%zu is %d, not %d", i % kv::FB_WIDTH, i / kv::FB_WIDTH,
                      m.framebuffer[i], want[i]);
        kvfuzz::fail(__FILE__, __LINE__, "the picture on the screen", where);
    }
    KVFUZZ_CHECK(std::memcmp(colour.data(), m.text_colour, colour.size()) == 0 || vc.numxpixels == 0,
                 "the colour text screen changed");
    KVFUZZ_CHECK(std::memcmp(mono.data(), m.text_mono, mono.size()) == 0 || vc.numxpixels == 0,
                 "the monochrome text screen changed");
    return 0;
}

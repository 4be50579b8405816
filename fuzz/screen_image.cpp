// The screen image loader: any file (short, long, odd-sized) painted in any
// video mode through either text segment. Only the cells the file holds
// may change, in the segment the loader was told to use, and they must be
// the file's bytes; nothing else of the machine may move.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graph/graph.h"
#include "support.h"
#include "textui/textwin.h"

namespace {

const short MODES[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 9};  // 9: none
const kv::Adapter ADAPTERS[] = {kv::Adapter::vga, kv::Adapter::vga_mono, kv::Adapter::mcga_mono, kv::Adapter::ega,
                                kv::Adapter::cga, kv::Adapter::hercules, kv::Adapter::mda};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    kvfuzz::Input in(data, size);
    m.adapter = ADAPTERS[in.pick(std::size(ADAPTERS))];
    if (_setvideomode(MODES[in.pick(std::size(MODES))]) == 0) return 0;
    display_base = in.pick(2) == 0 ? kv::COLOUR_TEXT_SEGMENT : kv::MONO_TEXT_SEGMENT;
    std::vector<uint8_t> image = in.rest();

    std::vector<uint8_t> colour(m.text_colour, m.text_colour + sizeof m.text_colour);
    std::vector<uint8_t> mono(m.text_mono, m.text_mono + sizeof m.text_mono);
    std::vector<uint8_t> frame(m.framebuffer, m.framebuffer + sizeof m.framebuffer);
    const int mode = m.video_mode.load();

    FILE* f = image.empty() ? std::fopen("/dev/null", "rb") : fmemopen(image.data(), image.size(), "rb");
    KVFUZZ_CHECK(f != nullptr);
    load_screen(f);
    std::fclose(f);

    videoconfig vc{};
    _getvideoconfig(&vc);
    size_t screen = static_cast<size_t>(vc.numtextrows) * static_cast<size_t>(vc.numtextcols) * 2;
    size_t page = display_base == kv::MONO_TEXT_SEGMENT ? 4096 : sizeof m.text_colour;
    size_t painted = std::min({image.size() - image.size() % 2, screen, page});

    std::vector<uint8_t>& expect = display_base == kv::MONO_TEXT_SEGMENT ? mono : colour;
    std::copy(image.begin(), image.begin() + static_cast<long>(painted), expect.begin());
    KVFUZZ_CHECK(std::memcmp(colour.data(), m.text_colour, colour.size()) == 0, "colour text memory");
    KVFUZZ_CHECK(std::memcmp(mono.data(), m.text_mono, mono.size()) == 0, "monochrome text memory");
    KVFUZZ_CHECK(std::memcmp(frame.data(), m.framebuffer, frame.size()) == 0, "framebuffer");
    KVFUZZ_CHECK(m.video_mode.load() == mode);
    return 0;
}

// The help file as the controller shows it: any bytes (long lines, no line
// end, carriage returns, NULs, control bytes, more lines than the viewer
// takes) read into the viewer's lines and shown with any keys. Every line
// is one viewer row wide, at most 500 of them, and the screen is as it was
// when the viewer closes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kvbench/inputs.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "support.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

const int KEYS[] = {KEY_DOWN, KEY_UP, KEY_PGDN, KEY_PGUP, KEY_HOME, KEY_END, KEY_SPACE, KEY_TAB,
                    KEY_BACKSPACE, KEY_SHIFT_TAB, KEY_LEFT, 'q', KEY_F10, KEY_ENTER, KEY_DEL, KEY_INS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    if (m.video_mode.load() != kv::MODE_TEXT80) _setvideomode(kv::MODE_TEXT80);
    display_base = kv::COLOUR_TEXT_SEGMENT;
    kvfuzz::Input in(data, size);
    const int max_lines = in.pick(2) ? 500 : 1 + static_cast<int>(in.pick(40));

    kvfuzz::drain_keys();
    const size_t count = in.pick(60);
    for (size_t i = 0; i < count; ++i) kvfuzz::put_key(KEYS[in.byte() % std::size(KEYS)]);
    KVFUZZ_CHECK(kvfuzz::put_key(KEY_ESC) && kvfuzz::put_key(KEY_ESC));

    std::vector<uint8_t> text = in.rest();
    FILE* f = text.empty() ? std::fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    KVFUZZ_CHECK(f != nullptr);
    const std::vector<std::string> lines = help_lines(f, max_lines);
    std::fclose(f);

    KVFUZZ_CHECK(static_cast<int>(lines.size()) <= max_lines, "more lines than the viewer takes");
    for (const std::string& line : lines) KVFUZZ_CHECK(line.size() == 60, "a line not 60 columns wide");
    if (!text.empty()) KVFUZZ_CHECK(!lines.empty(), "a help file with text showed nothing");

    // Shown as the controller shows it.
    const std::vector<uint8_t> before(m.text_colour, m.text_colour + 4000);
    std::vector<const char*> list;
    for (const auto& line : lines) list.push_back(line.c_str());
    list.push_back(nullptr);
    view_lines(list.data(), "About these benchmarks", "Use \x18 \x19 PgUp PgDn; press ESC to exit", 5, 10, 17, 0);
    kvfuzz::drain_keys();
    KVFUZZ_CHECK(std::memcmp(before.data(), m.text_colour, before.size()) == 0, "the viewer left something behind");
    return 0;
}

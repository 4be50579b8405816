// The description editor over any results file: short, foreign or full of
// control bytes and unterminated texts, any program number, and any keys
// the user may type (ending in Esc, as a user leaving would). The box must
// go away leaving the screen as it was, and the file may change only in
// the eight records of the chosen program number.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvdesc/describe.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
#include "results/results.h"
#include "support.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The extended keys the editor and its box know, and a few it does not.
constexpr int CTRL_PGUP = kv::KEY_EXTENDED + 0x84, HIGHEST_SCAN = kv::KEY_EXTENDED + 0xFF;
const int EXTENDED[] = {KEY_SHIFT_TAB, KEY_F10,  KEY_HOME, KEY_UP,  KEY_PGUP, KEY_LEFT,    KEY_RIGHT, KEY_END,
                        KEY_DOWN,      KEY_PGDN, KEY_INS,  KEY_DEL, KEY_F2,   KEY_CTRL_AT, CTRL_PGUP, HIGHEST_SCAN};

// True when every byte outside the program's eight records is as before
// (a file that grew has zeros where it had nothing).
KVFUZZ_MODEL bool only_program_changed(const Bytes& before, const Bytes& after, int program)
{
    const size_t size = static_cast<size_t>(RESULT_ITEMS) * RESULT_RECORD_SIZE;
    const size_t from = program >= 0 && program < 8 ? static_cast<size_t>(program) * size : after.size();
    for (size_t i = 0; i < after.size(); ++i) {
        if (i >= from && i < from + size) continue;
        if (after[i] != (i < before.size() ? before[i] : 0)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    kvfuzz::Input in(data, size);
    // F2 reads the system's description from under KVSYSROOT: an empty
    // folder keeps every input cheap and its outcome the same.
    static const bool rooted = [] { return setenv("KVSYSROOT", kvfuzz::scratch().c_str(), 1) == 0; }();
    (void)rooted;

    // Mode 7 is refused on this adapter and leaves the mode as it is; a
    // mode is set only when it changes (setting one is slow under coverage).
    const short mode = in.pick(4) == 0 ? kv::MODE_TEXT_MONO : kv::MODE_TEXT80;
    if (m.video_mode.load() != mode) _setvideomode(mode);
    display_base = kv::COLOUR_TEXT_SEGMENT;
    const int program = static_cast<int>(in.pick(10)) - 1;  // -1 .. 8
    insert_mode = in.pick(2);

    // The keys: a byte each, the top sixteen values standing for extended
    // keys. The keyboard buffer holds 256 bytes, room for about 100 keys
    // and the Esc keys that end the session.
    kvfuzz::drain_keys();
    const size_t count = in.pick(100);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = in.byte();
        kvfuzz::put_key(b >= 0xF0 ? EXTENDED[b - 0xF0] : b);
    }
    // Esc leaves the editor; a second one answers a message band first.
    for (int i = 0; i < 3; ++i) KVFUZZ_CHECK(kvfuzz::put_key(KEY_ESC), "keyboard buffer full");

    const bool present = in.pick(8) != 0;
    Bytes file = present ? in.rest() : Bytes{};
    std::remove("desc.tim");
    if (present) kvfuzz::write_file("desc.tim", file);

    const uint8_t* page = kv::text_view(m).cells;
    Bytes screen_before(page, page + 4000);

    int rc = describe_machine("desc.TIM", program);
    kvfuzz::drain_keys();

    KVFUZZ_CHECK(rc == ((program >= 0 && program < 8) ? 0 : 2));
    Bytes screen_after(page, page + 4000);
    KVFUZZ_CHECK(screen_before == screen_after, "the box left something on the screen");

    // Only the eight records of the program number may differ.
    Bytes after = kvfuzz::read_file("desc.tim");
    const Bytes before = present ? file : after;  // a new file's defaults: nothing to hold them against
    KVFUZZ_CHECK(after.size() >= before.size());
    KVFUZZ_CHECK(after.size() >= static_cast<size_t>(RESULTS_FILE_SIZE) || present);
    KVFUZZ_CHECK(only_program_changed(before, after, program), "a record outside the program number changed");

    // A record the editor wrote is a saved description whose text ends
    // inside the record.
    for (int item = 0; program >= 0 && program < 8 && item < 8; ++item) {
        const size_t at = static_cast<size_t>((program * 8 + item) * RESULT_RECORD_SIZE);
        if (at + RESULT_RECORD_SIZE > after.size()) break;
        Bytes old(before.begin() + static_cast<long>(std::min(at, before.size())),
                  before.begin() + static_cast<long>(std::min(at + RESULT_RECORD_SIZE, before.size())));
        old.resize(RESULT_RECORD_SIZE, 0);
        if (std::memcmp(old.data(), &after[at], RESULT_RECORD_SIZE) == 0) continue;
        ResultRecord r = decode_record(&after[at]);
        KVFUZZ_CHECK(r.ticks == TICKS_DESCRIPTION, "a record written without the description mark");
        KVFUZZ_CHECK(std::memchr(r.text, 0, RESULT_TEXT_SIZE) != nullptr, "a text written without its end");
    }
    return 0;
}

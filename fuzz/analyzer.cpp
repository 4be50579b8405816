// The analyzer over any two results files (short, foreign, full of control
// bytes, unterminated labels, huge or negative times, extension blocks
// sound, damaged, cut short or full of absurd entries), driven through its
// menu by any keys: the machine list with its preview, both tables, the
// summary and the details, the chart in whatever mode KVGRAPH names, and
// the printed report to a file. The analyzer only reads: the files must be
// as they were and no file may appear but the report, the text screen must
// be as it was when the menu ends, and a report must be whole.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "kvanalyz/analyzer_menu.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "support.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The keys a user of the menus presses, and a few no menu knows.
const int KEYS[] = {KEY_ENTER, KEY_ESC,  KEY_UP,   KEY_DOWN, KEY_TAB,  KEY_SHIFT_TAB, KEY_SPACE, KEY_BACKSPACE,
                    KEY_PGUP,  KEY_PGDN, KEY_HOME, KEY_END,  KEY_LEFT, 'x',           KEY_F1,    KEY_F10};

// What the machine names may be: the two files, a file that is not there,
// nothing, and names in another case or with another extension.
const char* const NAMES[] = {"REF.TIM", "cmp", "ref", "CMP.XYZ", "nothere", "", "Ref.tim.tim", "IBMAT339"};

// Where the report goes: a file, the same in another case, a folder that
// does not exist, and the printer device without a spooler to take it (or
// a FIFO nobody reads, below).
const char* const PRINTERS[] = {"report.txt", "REPORT.TXT", "nodir/report.txt", "LPT1"};

// File names stay inside the scratch folder: no separators.
char name_char(uint8_t b)
{
    static const char SAFE[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._- ~";
    return SAFE[b % (sizeof SAFE - 1)];
}

// The names in the scratch folder, sorted.
std::vector<std::string> folder()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kvfuzz::scratch())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    kvfuzz::Input in(data, size);
    kvfuzz::clear_scratch();
    m.adapter = kv::Adapter::vga;
    KVFUZZ_CHECK(_setvideomode(kv::MODE_TEXT80) != 0);
    display_base = kv::COLOUR_TEXT_SEGMENT;

    // KVGRAPH for the chart: unset, or any text.
    const bool graph = in.pick(2) != 0;
    const std::string graph_value = in.text(8);
    if (graph) setenv("KVGRAPH", graph_value.c_str(), 1);
    else unsetenv("KVGRAPH");
    // The choices below take their byte's remainder as they always did, so
    // the seeds keep their meaning; the rest of the byte makes the newer
    // choices (a FIFO for the printer, a name as the list shows it).
    const uint8_t printer_byte = in.byte();
    const char* printer = printer_byte / 4 % 4 == 3 ? "printer.fifo" : PRINTERS[printer_byte % 4];
    setenv("PRINTER", printer, 1);
    setenv("PATH", kvfuzz::scratch().c_str(), 1);  // no lp to be found

    AnalyzerState state;
    // Typed names, or names as the list shows them (then the very file).
    constexpr unsigned NAME_CHOICES = std::size(NAMES) + 1;
    const uint8_t ref_byte = in.byte();
    if (ref_byte % NAME_CHOICES < std::size(NAMES))
        state.reference = Machine{NAMES[ref_byte % NAME_CHOICES], ref_byte / NAME_CHOICES % 2 != 0};
    const uint8_t cmp_byte = in.byte();
    if (cmp_byte % NAME_CHOICES < std::size(NAMES))
        state.comparison = Machine{NAMES[cmp_byte % NAME_CHOICES], cmp_byte / NAME_CHOICES % 2 != 0};
    state.menu_position = static_cast<int>(in.pick(10)) - 1;

    kvfuzz::drain_keys();
    const size_t count = in.pick(80);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = in.byte();
        kvfuzz::put_key(KEYS[b % std::size(KEYS)]);
    }
    // However deep the keys went, enough Esc to come back out.
    for (int i = 0; i < 12; ++i) KVFUZZ_CHECK(kvfuzz::put_key(KEY_ESC), "keyboard buffer full");

    // The two machines' files, any length, each with or without an
    // extension block; the rest of the input is the comparison's file, so
    // its block is described before it.
    const uint8_t low = in.byte();
    const size_t ref_size = (low | in.byte() << 8) % 8192;
    const Bytes ref = kvfuzz::with_extension_block(in, in.bytes(ref_size));
    // A third results file, its name any length (the machine list shows it).
    const std::string other = in.text(240);
    const Bytes cmp_block = in.bytes(in.byte());
    kvfuzz::Input cmp_in(cmp_block.data(), cmp_block.size());
    const Bytes cmp = kvfuzz::with_extension_block(cmp_in, in.rest());
    kvfuzz::write_file("REF.tim", ref);
    if (!cmp.empty()) kvfuzz::write_file("cmp.TIM", cmp);
    if (!other.empty()) {
        std::string name;
        for (char c : other) name += name_char(static_cast<uint8_t>(c));
        kvfuzz::write_file(name + ".tim", ref);
    }

    if (printer == std::string("printer.fifo")) KVFUZZ_CHECK(mkfifo(printer, 0600) == 0, "mkfifo");

    const std::vector<std::string> files_before = folder();
    const Bytes screen_before(m.text_colour, m.text_colour + 4000);
    set_preview_hooks();
    analyzer_menu(state);
    kvfuzz::drain_keys();
    unsetenv("KVGRAPH");

    KVFUZZ_CHECK(m.video_mode.load() == kv::MODE_TEXT80, "the text mode was not restored");
    const Bytes screen_after(m.text_colour, m.text_colour + 4000);
    KVFUZZ_CHECK(screen_before == screen_after, "the menu left something on the screen");
    KVFUZZ_CHECK(kvfuzz::read_file("REF.tim") == ref, "the reference file changed");
    if (!cmp.empty()) KVFUZZ_CHECK(kvfuzz::read_file("cmp.TIM") == cmp, "the comparison file changed");
    std::vector<std::string> files_after = folder();
    std::erase_if(files_after, [](const std::string& n) { return strcasecmp(n.c_str(), "report.txt") == 0; });
    KVFUZZ_CHECK(files_after == files_before, "reading created a file");

    const Bytes report = kvfuzz::read_file("report.txt");
    if (!report.empty()) {
        const char head[] = "Veltrane System Benchmarks, version 1.00";
        KVFUZZ_CHECK(report.size() > sizeof head && std::memcmp(report.data(), head, sizeof head - 1) == 0,
                     "a report without its heading");
        KVFUZZ_CHECK(report.back() == '\f', "a report without its end");
    }
    return 0;
}

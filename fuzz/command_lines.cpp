// Every program's command line: any arguments (empty ones, a lone '-', any
// bytes after the letter, numbers of any size) for kvbench, kvsort, kvtext,
// kvwindow, kvgraph, kvfloat, kvdisk (with any KVDISK), kvdesc, kvanalyz
// and kvstart, whose argument (or the KVGRAPH variable) names a video mode
// on any adapter. kvgraph's counts are drawn, within reason, and kvfloat's
// transform is run. What a parser accepts must
// be usable as it stands: counts in their ranges, names pointing into the
// arguments, numbers read as atoi reads them.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "kvanalyz/options.h"
#include "kvbench/inputs.h"
#include "kvdesc/options.h"
#include "kvdisk/disk_database.h"
#include "kvdisk/options.h"
#include "kvfloat/fft.h"
#include "kvfloat/options.h"
#include "kvfloat/waveform.h"
#include "kvgraph/drawing.h"
#include "kvgraph/options.h"
#include "kvsort/options.h"
#include "kvstart/title.h"
#include "kvtext/options.h"
#include "kvwindow/options.h"
#include "platform/graph/graph.h"
#include "platform/machine/modes.h"
#include "platform/machine/runtime.h"
#include "support.h"

namespace {

// mda, hercules and vga_mono start in the monochrome text mode in title_mode; the others start in
// MODE_TEXT80.
const kv::Adapter ADAPTERS[] = {kv::Adapter::vga, kv::Adapter::vga_mono, kv::Adapter::mcga_mono, kv::Adapter::ega,
                                kv::Adapter::cga, kv::Adapter::hercules, kv::Adapter::mda};

// One of these is drawn only when program is 7, and draw_graphs puts it in KVGRAPH.
const short GRAPH_MODES[] = {4, 5, 6, 13, 14, 16, 17, 18, 3};

// text owns the argument strings and argv points into them, ending in nullptr as a C argv does.
struct Args {
    std::vector<std::string> text;
    std::vector<char*> argv;
    // argc leaves out the closing nullptr, so the program name plus three arguments gives argv
    // size 5 and argc 4.
    int argc() const { return static_cast<int>(argv.size()) - 1; }
    // A name a parser hands back must be a piece of one of the arguments.
    bool inside(const char* p) const
    {
        // Starts at 1 to skip the program name and stops before the nullptr; a pointer at an
        // argument's closing NUL also counts as inside.
        for (size_t i = 1; i + 1 < argv.size(); ++i)
            if (p >= argv[i] && p <= argv[i] + std::strlen(argv[i])) return true;
        return false;
    }
};

// The value strtol gives where no overflow can happen: atoi must agree.
void check_number(const char* text)
{
    // Skips the blanks and the single sign that strtol skips, then counts digits.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') ++p;
    size_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9') ++digits;
    // Nine digits stay below 1000000000, which fits a 32-bit long, so strtol cannot overflow and
    // its value is the reference; longer numbers are not checked.
    if (digits <= 9) KVFUZZ_CHECK(kv::atol(text) == std::strtol(text, nullptr, 10), "atoi reads a number wrongly");
}

struct TitleChoice {
    kv::Adapter adapter;
    // 0 passes argv[1], 1 sets KVGRAPH to graph, and 2 uses neither.
    int source;         // the argument, KVGRAPH, or neither
    std::string graph;  // KVGRAPH's value
};

// Puts the adapter in its power-on text mode and calls set_title_mode. A result of 1 must leave a
// configuration that agrees with the machine's mode and names a picture starting QR640. A result
// of 0 must leave the power-on mode in place. Other results are not checked.
void title_mode(const TitleChoice& choice, kv::MachineState& m, const Args& args)
{
    m.adapter = choice.adapter;
    const short power_on = (m.adapter == kv::Adapter::mda || m.adapter == kv::Adapter::hercules ||
                            m.adapter == kv::Adapter::vga_mono) ? kv::MODE_TEXT_MONO : kv::MODE_TEXT80;
    KVFUZZ_CHECK(_setvideomode(power_on) != 0);
    const int source = choice.source;
    if (source == 1) setenv("KVGRAPH", choice.graph.c_str(), 1);
    else unsetenv("KVGRAPH");

    videoconfig vc{};
    // The argument is offered only with source 0 and at least one argument after the program name.
    const char* arg = source == 0 && args.argc() > 1 ? args.argv[1] : nullptr;
    int set = set_title_mode(arg, &vc);
    // KVGRAPH is cleared before the checks so that it never carries into a later input.
    unsetenv("KVGRAPH");
    if (set == 1) {
        videoconfig now{};
        _getvideoconfig(&now);
        KVFUZZ_CHECK(now.mode == vc.mode && now.numypixels == vc.numypixels, "the configuration is not the mode's");
        KVFUZZ_CHECK(vc.mode == m.video_mode.load());
        // With neither the argument nor KVGRAPH, the chosen mode must be at least 640 pixels wide.
        if (arg == nullptr && source == 2) KVFUZZ_CHECK(vc.numxpixels >= 640, "no 640-pixel mode for the picture");
        const std::string name = title_picture_name(vc);
        // At most 12 characters, the length of an 8.3 file name.
        KVFUZZ_CHECK(name.size() <= 12 && name.rfind("QR640", 0) == 0);
    } else if (set == 0) {
        KVFUZZ_CHECK(m.video_mode.load() == power_on, "a refused mode changed the screen");
    }
}

// Scans every framebuffer row with stride FB_WIDTH, starting rows inside height at x = width and
// rows below it at 0. With width 320 and height 200, row 10 is scanned from x 320 and row 250 from
// x 0.
KVFUZZ_MODEL bool nothing_outside(const uint8_t* fb, int width, int height)
{
    for (int y = 0; y < kv::FB_HEIGHT; ++y)
        for (int x = y < height ? width : 0; x < kv::FB_WIDTH; ++x)
            if (fb[y * kv::FB_WIDTH + x] != 0) return false;
    return true;
}

// The graphs a command line asks for, on a graphics screen: nothing may
// land outside it.
void draw_graphs(int16_t xcount, int16_t ycount, short mode, kv::MachineState& m)
{
    // Always uses vga, with KVGRAPH naming the mode, and init_graphics must return 1.
    m.adapter = kv::Adapter::vga;
    setenv("KVGRAPH", std::to_string(mode).c_str(), 1);
    videoconfig vc{};
    const int16_t set = init_graphics(&vc);
    unsetenv("KVGRAPH");
    KVFUZZ_CHECK(set == 1);
    // Drawing is skipped when the mode reports no pixel width.
    if (vc.numxpixels > 0) {
        general_graphs(xcount, ycount, vc.numxpixels, vc.numypixels);
        KVFUZZ_CHECK(nothing_outside(m.framebuffer, vc.numxpixels, vc.numypixels), "a graph drawn off the screen");
    }
    // Returns to text so the next input starts from a text screen.
    _setvideomode(kv::MODE_TEXT80);
}

KVFUZZ_MODEL bool all_finite(const std::vector<Sample>& x)
{
    for (const Sample& s : x)
        if (!std::isfinite(s.re) || !std::isfinite(s.im)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::MachineState& m = kvfuzz::machine();
    kvfuzz::Input in(data, size);
    // Only the program that uses them draws the extra values below, so the input layout differs
    // from program to program.
    const int program = in.pick(10);
    TitleChoice title{};
    std::string kvdisk;
    if (program == 3) kvdisk = in.text(80);
    const short graph_mode = program == 7 ? GRAPH_MODES[in.pick(std::size(GRAPH_MODES))] : 0;
    if (program == 5) {
        title.adapter = ADAPTERS[in.pick(std::size(ADAPTERS))];
        title.source = in.pick(3);
        title.graph = in.text(24);
    }

    Args args;
    args.text.push_back("PROGRAM");
    const size_t count = in.pick(10);
    for (size_t i = 0; i < count; ++i) args.text.push_back(in.text(64));
    // argv is built only after text is complete, because a later push_back could move the strings
    // and leave these pointers dangling.
    for (std::string& s : args.text) args.argv.push_back(s.data());
    args.argv.push_back(nullptr);
    // Each nonempty argument is checked from its second byte, the text after an option letter, so
    // "-n123" checks "123".
    for (int i = 1; i < args.argc(); ++i)
        if (args.argv[i][0] != '\0') check_number(args.argv[i] + 1);

    switch (program) {
    case 0: {
        SortOptions o;
        // file_name must point into an argument itself, not into a copy of it.
        if (parse_sort_options(args.argc(), args.argv.data(), &o) && o.file_name != nullptr)
            KVFUZZ_CHECK(args.inside(o.file_name));
        break;
    }
    case 1: {
        TextOptions o;
        if (parse_text_options(args.argc(), args.argv.data(), &o)) {
            KVFUZZ_CHECK(o.nlines >= 0);
            if (o.file_name != nullptr) KVFUZZ_CHECK(args.inside(o.file_name));
        }
        break;
    }
    case 2: {
        WindowOptions o;
        if (parse_window_options(args.argc(), args.argv.data(), &o)) {
            KVFUZZ_CHECK(o.nlines >= 0);
            if (o.file_name != nullptr) KVFUZZ_CHECK(args.inside(o.file_name));
        }
        break;
    }
    case 3: {
        DiskOptions o;
        if (parse_disk_options(args.argc(), args.argv.data(), &o)) {
            KVFUZZ_CHECK(o.record_count <= MAX_RECORDS);
            if (o.results_name != nullptr) KVFUZZ_CHECK(args.inside(o.results_name));
        }
        // KVDISK: a folder whose paths fit is used whole, with a separator
        // unless it ends in one.
        set_work_dir(kvdisk.c_str());
        // The path is checked only when every work path fits the buffer with its NUL. It must
        // start with the folder, end with DATA_FILE and have at most one byte between the two, the
        // separator.
        if (longest_work_path() <= WORK_PATH_BUFFER - 1) {
            const std::string path = work_path(DATA_FILE);
            const std::string dir = work_dir();
            KVFUZZ_CHECK(path.size() <= WORK_PATH_BUFFER - 1 && path.rfind(dir, 0) == 0 &&
                             path.size() - dir.size() - std::strlen(DATA_FILE) <= 1 &&
                             path.compare(path.size() - std::strlen(DATA_FILE), std::string::npos, DATA_FILE) == 0,
                         "a work path that is not the folder and the name");
        }
        // Cleared so the folder taken from KVDISK does not carry into the next input.
        set_work_dir(nullptr);
        break;
    }
    case 4: {
        DescOptions o;
        if (parse_desc_options(args.argc(), args.argv.data(), &o))
            KVFUZZ_CHECK(o.name != nullptr && o.name[0] != '\0' && args.inside(o.name));
        break;
    }
    case 5: title_mode(title, m, args); break;
    case 7: {
        GraphOptions o;
        if (parse_graph_options(args.argc(), args.argv.data(), &o)) {
            // The int16 range keeps the casts below lossless.
            KVFUZZ_CHECK(o.xcount >= 1 && o.xcount <= INT16_MAX && o.ycount >= 1 && o.ycount <= INT16_MAX);
            if (o.file_name != nullptr) KVFUZZ_CHECK(args.inside(o.file_name));
            // Beyond a few hundred graphs the run only takes longer.
            if (o.xcount * o.ycount <= 400)
                draw_graphs(static_cast<int16_t>(o.xcount), static_cast<int16_t>(o.ycount), graph_mode, m);
        }
        break;
    }
    case 8: {
        FloatOptions o;
        if (parse_float_options(args.argc(), args.argv.data(), &o)) {
            KVFUZZ_CHECK(o.nbits >= 0 && o.nbits <= MAX_NBITS);
            if (o.file_name != nullptr) KVFUZZ_CHECK(args.inside(o.file_name));
            // n is 2 to the power nbits, and the vector holds n + 1 samples.
            const auto n = static_cast<uint16_t>(1u << o.nbits);
            std::vector<Sample> x(static_cast<size_t>(n) + 1);
            generate_data(x.data(), n, o.set, o.random_factor);
            fft(x.data(), n, static_cast<int16_t>(o.nbits));
            // The data is transformed twice, and every sample must still be finite afterwards.
            fft(x.data(), n, static_cast<int16_t>(o.nbits));
            KVFUZZ_CHECK(all_finite(x), "the transform of the chosen waveform is not finite");
        }
        break;
    }
    case 9: {
        std::vector<std::string> names;
        if (parse_bench_args(args.argc(), args.argv.data(), &names)) {
            KVFUZZ_CHECK(names.size() <= 2);
            // What the children's command lines and the results module take.
            for (const std::string& name : names) {
                // A name has 1 to 31 bytes and at most 27 before its first dot; with no dot, find
                // gives npos and the whole name is measured.
                KVFUZZ_CHECK(!name.empty() && name.size() <= 31 && name.substr(0, name.find('.')).size() <= 27);
                // Compared as unsigned, so bytes of 0x80 and above pass while blanks, control
                // bytes and DEL fail.
                for (char c : name) KVFUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && c != 0x7F, "a blank in a name");
            }
        }
        break;
    }
    case 6: {
        AnalyzOptions o;
        if (parse_analyz_options(args.argc(), args.argv.data(), &o)) {
            // A table program number of 0 or more needs a comparison file, and any file that is
            // named must not be empty.
            KVFUZZ_CHECK(o.program < 0 || o.comparison.has_value(), "a table to show without its file");
            KVFUZZ_CHECK(!o.comparison || !o.comparison->empty());
            KVFUZZ_CHECK(!o.reference || !o.reference->empty());
        }
        break;
    }
    }
    return 0;
}

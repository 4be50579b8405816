// The results file module over any file: short, long or foreign contents,
// names in any case and with any extension, and any sequence of reads and
// writes, with numbers inside and outside the grid, of records and of the
// precise times in the extension block. A model of the file (its bytes,
// and the read buffer that a short read leaves alone) says what each call
// must give and what the file must hold at the end; every figure read goes
// through the formatters the views use, and a figure without a sound
// precise time must read exactly as the plain format does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/ticks.h"
#include "results/extension.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/results.h"
#include "support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Names stay inside the scratch folder: no separators, no drive.
char name_char(uint8_t b)
{
    static const char SAFE[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    return SAFE[b % (sizeof SAFE - 1)];
}

void check_figures(int32_t ticks, int32_t reference)
{
    const char* s = format_seconds(ticks);
    const char* p = format_percent(ticks, reference);
    KVFUZZ_CHECK(std::strlen(s) <= 9 && std::strlen(p) <= 9, "a figure longer than its buffer");
    if (ticks < 0) KVFUZZ_CHECK(std::strcmp(s, " N/A  ") == 0);
}

// A figure made from an entry as the views make it, beside a reference.
void check_precise(const TimeFigure& f, const TimeFigure& reference)
{
    if (f.ns >= 0) {
        // Taken only where it can stand beside the ticks: a total summed
        // from up to eight phases may be a tick off for each.
        KVFUZZ_CHECK(f.ticks >= 0 && f.ns <= PRECISE_MAX_NS, "an absurd precise time was taken");
        const int64_t off = f.ns - kv::ticks_to_ns(f.ticks);
        KVFUZZ_CHECK(off > -kv::ticks_to_ns(8) - 8000 && off < kv::ticks_to_ns(8) + 8000,
                     "a precise time far from its ticks");
    }
    KVFUZZ_CHECK((figure_ns(f) < 0) == (f.ticks < 0), "a time without ticks, or ticks without a time");
    const std::string time = format_time(f);
    const std::string ratio = format_ratio(f, reference);
    KVFUZZ_CHECK(time.size() <= 9 && ratio.size() <= 9, "a figure longer than its buffer");
    if (f.ns < 0) KVFUZZ_CHECK(time == format_seconds(f.ticks), "a plain time shown otherwise than as ticks");
    if (f.ns < 0 && reference.ns < 0)
        KVFUZZ_CHECK(ratio == format_percent(f.ticks, reference.ticks), "a plain ratio shown otherwise");
    if (f.ticks < 0 || reference.ticks < 0) KVFUZZ_CHECK(ratio == " N/A  ", "a ratio without two times");
}

// n bytes of the input as a little-endian number, taken in order.
uint64_t number(kvfuzz::Input& in, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(in.byte()) << (8 * i);
    return v;
}

// The record of a place in a new file, and wherever a file does not hold
// one in full: the description label in program 0, empty elsewhere.
void default_bytes(int program, int item, uint8_t out[RESULT_RECORD_SIZE])
{
    static const char* const LABELS[] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                                         "      Video:", "       Disk:", "   Software:", "      Other:"};
    std::memset(out, 0, RESULT_RECORD_SIZE);
    std::memset(out, 0xFF, 4);
    if (program == 0) std::memcpy(out + 4, LABELS[item], std::strlen(LABELS[item]));
}

// The record as the model says it reads.
void model_record(const Bytes& model, int program, int item, uint8_t out[RESULT_RECORD_SIZE])
{
    const size_t at = static_cast<size_t>((program * 8 + item) * RESULT_RECORD_SIZE);
    if (at + RESULT_RECORD_SIZE <= model.size()) std::memcpy(out, &model[at], RESULT_RECORD_SIZE);
    else default_bytes(program, item, out);
}

int32_t model_ticks(const Bytes& model, int program, int item)
{
    uint8_t r[RESULT_RECORD_SIZE];
    model_record(model, program, item, r);
    return decode_record(r).ticks;
}

// The header of the block as this version writes it.
Bytes sound_header()
{
    Bytes h(EXTENSION_HEADER_SIZE);
    encode_extension_header(h.data());
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::machine();  // the scratch folder as working directory
    kvfuzz::Input in(data, size);

    // The file on disk, "Data.tim", or none at all.
    const bool present = in.pick(4) != 0;
    const size_t file_size = in.pick(2) ? RESULTS_FILE_SIZE : number(in, 2) % 8192;
    Bytes model = present ? kvfuzz::with_extension_block(in, in.bytes(file_size)) : Bytes{};
    std::remove("Data.tim");
    if (present) kvfuzz::write_file("Data.tim", model);

    // The name the program is given: "data" in some case, then any tail.
    std::string name = "data";
    for (char& c : name)
        if (in.pick(2)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t tail = in.pick(40);
    for (size_t i = 0; i < tail; ++i) name += name_char(in.byte());
    if (in.pick(4) == 0) name = "C:" + name;

    // The limits count the drive; the file lies in the current folder.
    const std::string cut = name.substr(0, name.find('.'));
    const std::string base = cut.substr(cut.rfind(':') == std::string::npos ? 0 : 2);
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool too_long = name.size() > RESULTS_NAME_MAX || cut.size() > RESULTS_BASE_MAX;
    const bool same_file = present && lower == "data";
    const std::string file = same_file ? "Data.tim" : base + ".tim";  // else made by the module

    int opened = open_results(name.c_str());
    if (too_long) {
        KVFUZZ_CHECK(opened == 0, "a name too long was taken");
        KVFUZZ_CHECK(read_record(0, 0) == nullptr);
        return 0;
    }
    if (!same_file) {
        // A new file with the 64 default records.
        KVFUZZ_CHECK(opened == -1, "a new results file could not be created");
        model.assign(RESULTS_FILE_SIZE, 0);
        for (int i = 0; i < RESULT_PROGRAMS * RESULT_ITEMS; ++i)
            default_bytes(i / RESULT_ITEMS, i % RESULT_ITEMS, &model[static_cast<size_t>(i) * RESULT_RECORD_SIZE]);
    } else {
        KVFUZZ_CHECK(opened == -1, "an existing results file could not be opened");
    }

    // Reads and writes, checked against the model.
    int steps = 0;
    while (!in.empty() && steps++ < 64) {
        const int op = in.pick(5);
        const int program = static_cast<int>(in.pick(12)) - 2;  // -2 .. 9
        const int item = static_cast<int>(in.pick(12)) - 2;
        const bool inside = program >= 0 && program < 8 && item >= 0 && item < 8;
        if (op == 0) {
            const size_t at = static_cast<size_t>((program * 8 + item) * RESULT_RECORD_SIZE);
            Bytes raw = in.bytes(RESULT_RECORD_SIZE);
            raw.resize(RESULT_RECORD_SIZE, 0);
            ResultRecord r = decode_record(raw.data());
            int written = write_record(program, item, &r);
            KVFUZZ_CHECK(written == (inside ? 1 : 0));
            if (inside) {
                if (model.size() < at + RESULT_RECORD_SIZE) model.resize(at + RESULT_RECORD_SIZE, 0);
                std::memcpy(&model[at], raw.data(), RESULT_RECORD_SIZE);
            }
        } else if (op == 1) {
            const ResultRecord* r = read_record(program, item);
            KVFUZZ_CHECK((r != nullptr) == inside);
            if (!inside) continue;
            // A record the file does not hold in full reads as the default
            // record of its place, never as what an earlier read left.
            uint8_t expect[RESULT_RECORD_SIZE];
            model_record(model, program, item, expect);
            uint8_t got[RESULT_RECORD_SIZE];
            encode_record(*r, got);
            KVFUZZ_CHECK(std::memcmp(got, expect, sizeof got) == 0, "a record read differs from the file");
            check_figures(r->ticks, static_cast<int32_t>(number(in, 2)) - 2);
        } else if (op == 3) {
            // The entry as the file holds it: only behind a sound header,
            // and only where the file holds it whole.
            PreciseTime got;
            const int found = read_precise(program, item, &got);
            const long entry = inside ? extension_entry_offset(program, item) : 0;
            const Bytes header = sound_header();
            const bool has = inside && model.size() >= static_cast<size_t>(EXTENSION_OFFSET + EXTENSION_HEADER_SIZE) &&
                             std::equal(header.begin(), header.end(), model.begin() + EXTENSION_OFFSET) &&
                             model.size() >= static_cast<size_t>(entry + EXTENSION_ENTRY_SIZE);
            KVFUZZ_CHECK(found == (has ? 1 : 0), "an entry read where there is none, or missed");
            uint8_t bytes[EXTENSION_ENTRY_SIZE] = {};
            uint8_t expect[EXTENSION_ENTRY_SIZE] = {};
            encode_precise(got, bytes);
            if (has) std::copy_n(model.begin() + entry, 24, expect);  // the reserved 8 bytes are not read
            else encode_precise(PreciseTime{}, expect);
            KVFUZZ_CHECK(std::memcmp(bytes, expect, sizeof bytes) == 0, "an entry read differs from the file");
            if (!inside) continue;
            const TimeFigure f = make_figure(model_ticks(model, program, item), got);
            const int32_t other = static_cast<int32_t>(number(in, 2)) - 2;
            check_precise(f, TimeFigure{other, -1});
            check_precise(TimeFigure{other, -1}, f);
            check_precise(f, f);
        } else if (op == 4) {
            // An entry written in place: behind the records of a whole file,
            // where nothing but (part of) this version's header follows them.
            PreciseTime t;
            t.ticks = static_cast<int32_t>(static_cast<uint32_t>(number(in, 4)));
            t.repetitions = in.byte();
            t.fastest_ns = static_cast<int64_t>(number(in, 3)) * 1000;
            t.median_ns = t.fastest_ns + in.byte();
            const int written = write_precise(program, item, t);
            const Bytes header = sound_header();
            const size_t length = model.size();
            const size_t held = length < static_cast<size_t>(EXTENSION_OFFSET)
                                       ? 0
                                       : std::min<size_t>(length - EXTENSION_OFFSET, EXTENSION_HEADER_SIZE);
            const bool usable = inside && length >= static_cast<size_t>(EXTENSION_OFFSET) &&
                                std::equal(header.begin(), header.begin() + static_cast<long>(held),
                                           model.begin() + EXTENSION_OFFSET);
            KVFUZZ_CHECK(written == (usable ? 1 : 0), "an entry written where it must not be, or refused");
            if (!usable) continue;
            if (held < header.size()) {
                model.resize(std::max<size_t>(length, EXTENSION_OFFSET + EXTENSION_HEADER_SIZE), 0);
                std::copy(header.begin(), header.end(), model.begin() + EXTENSION_OFFSET);
            }
            // The block takes its whole length when it is first written.
            model.resize(std::max<size_t>(model.size(), EXTENSION_END), 0);
            encode_precise(t, &model[static_cast<size_t>(extension_entry_offset(program, item))]);
        } else {
            // Close and open again, as the analyzer does around every read.
            KVFUZZ_CHECK(close_results() == 0);
            KVFUZZ_CHECK(open_results(name.c_str()) == -1, "the file could not be opened again");
        }
    }
    KVFUZZ_CHECK(close_results() == 0);
    KVFUZZ_CHECK(close_results() == -1, "a second close succeeded");

    KVFUZZ_CHECK(kvfuzz::read_file(file) == model, "the file does not hold what was written");
    std::remove(file.c_str());
    return 0;
}

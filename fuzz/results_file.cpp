// The results file module over any file: short, long or foreign contents,
// names in any case and with any extension, and any sequence of reads and
// writes, with numbers inside and outside the grid. A model of the file
// (its bytes, and the read buffer that a short read leaves alone) says what
// each call must give and what the file must hold at the end; every figure
// read goes through the formatters the views use.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::machine();  // the scratch folder as working directory
    kvfuzz::Input in(data, size);

    // The file on disk, "Data.tim", or none at all.
    const bool present = in.pick(4) != 0;
    const size_t file_size = in.pick(2) ? RESULTS_FILE_SIZE : (in.byte() | in.byte() << 8) % 8192;
    Bytes model = present ? in.bytes(file_size) : Bytes{};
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
        const char* labels[] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                                "      Video:", "       Disk:", "   Software:", "      Other:"};
        for (int i = 0; i < RESULTS_FILE_SIZE / RESULT_RECORD_SIZE; ++i) {
            std::memset(&model[static_cast<size_t>(i) * 64], 0xFF, 4);
            if (i < 8) std::memcpy(&model[static_cast<size_t>(i) * 64 + 4], labels[i], std::strlen(labels[i]));
        }
    } else {
        KVFUZZ_CHECK(opened == -1, "an existing results file could not be opened");
    }

    // Reads and writes, checked against the model.
    uint8_t last[RESULT_RECORD_SIZE] = {};
    bool have_last = false;
    int steps = 0;
    while (!in.empty() && steps++ < 64) {
        const int op = in.pick(3);
        const int program = static_cast<int>(in.pick(12)) - 2;  // -2 .. 9
        const int item = static_cast<int>(in.pick(12)) - 2;
        const bool inside = program >= 0 && program < 8 && item >= 0 && item < 8;
        const size_t at = static_cast<size_t>((program * 8 + item) * RESULT_RECORD_SIZE);
        if (op == 0) {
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
            // What a read of a file that ends early leaves: the file's bytes
            // as far as they go, the previous read's after them.
            uint8_t expect[RESULT_RECORD_SIZE];
            std::memcpy(expect, last, sizeof expect);
            if (at < model.size()) {
                size_t n = std::min<size_t>(RESULT_RECORD_SIZE, model.size() - at);
                std::memcpy(expect, &model[at], n);
            }
            uint8_t got[RESULT_RECORD_SIZE];
            encode_record(*r, got);
            if (have_last || at + RESULT_RECORD_SIZE <= model.size())
                KVFUZZ_CHECK(std::memcmp(got, expect, sizeof got) == 0, "a record read differs from the file");
            std::memcpy(last, got, sizeof last);
            have_last = true;
            check_figures(r->ticks, static_cast<int32_t>(in.byte() | in.byte() << 8) - 2);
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

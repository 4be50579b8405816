// kvresults over any pair of files: short, long, foreign, with sound,
// damaged or cut extension blocks. Each of the three outputs must carry
// every record the model of the files says it must, in a form its reader
// takes: the table without a control character, the CSV with the header's
// number of fields on every row, the JSON parsing whole, with every item
// and the index over the programs both files have totals for. Reading a
// file from disk never creates or changes one.
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "tests/kvresults/json_value.h"
#include "kvresults/report.h"
#include "kvresults/results_image.h"
#include "results/compare.h"
#include "results/extension.h"
#include "support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The records a short file holds in full, and their ticks, as the format
// has them: the model the outputs are held against.
KVFUZZ_MODEL int32_t ticks_at(const Bytes& file, int program, int item)
{
    const size_t at = static_cast<size_t>(program * RESULT_ITEMS + item) * RESULT_RECORD_SIZE;
    if (file.size() < at + RESULT_RECORD_SIZE) return TICKS_NONE;
    return decode_record(&file[at]).ticks;
}

KVFUZZ_MODEL size_t csv_fields(const std::string& line)
{
    size_t fields = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) ++fields;
    }
    KVFUZZ_CHECK(!quoted, "a CSV field left open");
    return fields;
}

void check_text(const std::string& out)
{
    for (char c : out) KVFUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "a control character in the output");
}

void check_csv(const std::string& out, size_t rows, bool index)
{
    size_t at = 0, lines = 0, fields = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        KVFUZZ_CHECK(end != std::string::npos, "a CSV line without its end");
        const size_t n = csv_fields(out.substr(at, end - at));
        if (lines == 0) fields = n;
        KVFUZZ_CHECK(n == fields, "a CSV row with another number of fields than the header");
        ++lines;
        at = end + 1;
    }
    KVFUZZ_CHECK(lines == 1 + RESULT_ITEMS + rows + (index ? 1 : 0), "a CSV row missing or too many");
}

void check_json(const std::string& out, const Bytes& a, const Bytes* b, size_t rows, int programs)
{
    kvjson::Value doc;
    KVFUZZ_CHECK(kvjson::parse(out, &doc), "the JSON does not parse");
    KVFUZZ_CHECK(doc["format"].text == std::to_string(REPORT_JSON_FORMAT));
    KVFUZZ_CHECK(doc["description"].items.size() == RESULT_ITEMS);
    size_t items = 0;
    for (const kvjson::Value& program : doc["programs"].items) {
        const int p = std::stoi(program["program"].text);
        for (const kvjson::Value& item : program["items"].items) {
            const int i = std::stoi(item["item"].text);
            KVFUZZ_CHECK(std::stol(item["ticks"].text) == ticks_at(a, p, i), "an item with other ticks than its record");
            if (b != nullptr)
                KVFUZZ_CHECK(std::stol(item["reference"]["ticks"].text) == ticks_at(*b, p, i), "a reference with other ticks");
            ++items;
        }
    }
    KVFUZZ_CHECK(items == rows, "an item missing or too many");
    if (b == nullptr) {
        KVFUZZ_CHECK(doc["comparison"].kind == kvjson::Value::null);
        return;
    }
    KVFUZZ_CHECK(std::stoi(doc["comparison"]["index_programs"].text) == programs, "the index over other programs");
    KVFUZZ_CHECK((doc["comparison"]["index"].kind == kvjson::Value::null) == (programs == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const size_t n = (in.byte() | in.byte() << 8) % (IMAGE_MAX_SIZE + 1);
    const size_t m = (in.byte() | in.byte() << 8) % (IMAGE_MAX_SIZE + 1);
    Bytes a = in.bytes(n), b = in.bytes(m);
    a = kvfuzz::with_extension_block(in, a);
    b = kvfuzz::with_extension_block(in, b);
    const bool with_reference = (mode & 1) != 0;

    const ResultsImage ia = parse_results_image(a.data(), a.size());
    const ResultsImage ib = parse_results_image(b.data(), b.size());
    ReportInput input;
    input.name = "a.tim";
    input.image = &ia;
    if (with_reference) {
        input.reference_name = std::string(1, static_cast<char>(mode)) + "\x01\xff.tim";  // any bytes a name may hold
        input.reference = &ib;
    }

    // The model: rows where either file has a time or a marker, programs
    // whose totals are above zero in both.
    size_t rows = 0;
    int programs = 0;
    for (int p = 1; p < RESULT_PROGRAMS; ++p) {
        for (int i = 0; i < RESULT_ITEMS; ++i)
            if (ticks_at(a, p, i) != TICKS_NONE || (with_reference && ticks_at(b, p, i) != TICKS_NONE)) ++rows;
        if (figure_ns(ia.record[p][0].time) > 0 && figure_ns(ib.record[p][0].time) > 0) ++programs;
    }
    for (int p = 0; p < RESULT_PROGRAMS; ++p)
        for (int i = 0; i < RESULT_ITEMS; ++i) {
            const ImageRecord& r = ia.record[p][i];
            KVFUZZ_CHECK(r.label.size() <= RESULT_TEXT_SIZE && r.label.find('\0') == std::string::npos);
            KVFUZZ_CHECK(r.time.ticks == ticks_at(a, p, i), "a record read otherwise than the file holds it");
            KVFUZZ_CHECK(r.time.ns < 0 || r.time.ns <= PRECISE_MAX_NS, "an absurd precise time was taken");
            KVFUZZ_CHECK((r.repetitions == 0) == (r.time.ns < 0), "repetitions without a precise time");
        }

    check_text(format_report(input, ReportFormat::text));
    check_csv(format_report(input, ReportFormat::csv), rows, with_reference);
    check_json(format_report(input, ReportFormat::json), a, with_reference ? &b : nullptr, rows, programs);

    // From disk: a file within the sizes reads as its bytes do, any other
    // is refused; the file stays as it was and no other appears.
    if ((mode & 2) != 0) {
        kvfuzz::clear_scratch();
        kvfuzz::write_file("f.tim", a);
        ResultsImage loaded;
        const LoadResult result = load_results_image((mode & 4) != 0 ? "F" : "f.TIM", &loaded);
        const bool fits = a.size() >= static_cast<size_t>(IMAGE_MIN_SIZE) && a.size() <= static_cast<size_t>(IMAGE_MAX_SIZE);
        KVFUZZ_CHECK((result.error == LoadError::none) == fits, "a file refused or taken against the size rule");
        if (fits)
            for (int p = 0; p < RESULT_PROGRAMS; ++p)
                for (int i = 0; i < RESULT_ITEMS; ++i)
                    KVFUZZ_CHECK(loaded.record[p][i].label == ia.record[p][i].label &&
                                 loaded.record[p][i].time.ns == ia.record[p][i].time.ns);
        KVFUZZ_CHECK(kvfuzz::read_file("f.tim") == a, "reading changed the file");
        const LoadResult missing = load_results_image("gone", &loaded);
        KVFUZZ_CHECK(missing.error == LoadError::missing);
        KVFUZZ_CHECK(kvfuzz::read_file("gone.tim").empty() && ::access("gone.tim", F_OK) != 0, "a missing file was created");
    }
    return 0;
}

/*
 * Builds all of kvresults's output as one string, which the caller writes. collect_rows picks the
 * records either file has a time for, in program order with each program's total last, and
 * format_report hands them to the text, CSV or JSON formatter, which share the cell helpers.
 * Labels pass through utf8 from code page 437 and file names through host_text. Percentages come
 * from ratio_figure per row, and the overall index from overall_index over item 0 of every
 * program.
 */
#include "kvresults/report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/machine/cp437.h"
#include "results/compare.h"
#include "results/kvtimer.h"

namespace {

// One line of the table: a record that either machine has a time for (the
// end records and empty places, -1 on both sides, are left out, as the
// analyzer leaves them out).
struct Row {
    int program;
    int item;
    const ImageRecord* self;
    const ImageRecord* ref;  // null without a reference
    std::string label;       // this machine's, or the reference's where this one has none
};

const ImageRecord NO_RECORD{};

std::vector<Row> collect_rows(const ReportInput& in)
{
    std::vector<Row> rows;
    // Program 0 holds the description lines, not times, so the rows start at program 1.
    for (int program = 1; program < RESULT_PROGRAMS; ++program) {
        // Each program's measurements, then its total, as the analyzer lists them.
        for (int n = 1; n <= RESULT_ITEMS; ++n) {
            // n runs from 1 to RESULT_ITEMS, so the modulo gives the items in order and then 0,
            // the total: with nine items, 1 to 8 and then 0.
            const int item = n % RESULT_ITEMS;
            const ImageRecord& self = in.image->record[program][item];
            const ImageRecord* ref = in.reference != nullptr ? &in.reference->record[program][item] : nullptr;
            const bool mine = self.time.ticks != TICKS_NONE;
            // A row is dropped only when neither side has a time; a row kept for the reference
            // alone still points self at a record holding TICKS_NONE.
            if (!mine && (ref == nullptr || ref->time.ticks == TICKS_NONE)) continue;
            // When this machine has no time, the continue above has already made sure ref is not
            // null, so ref->label can be read.
            rows.push_back({program, item, &self, ref, mine ? self.label : ref->label});
        }
    }
    return rows;
}

// Needs in.reference to be set; every caller checks for it first.
OverallIndex index_of(const ReportInput& in)
{
    TimeFigure ref[RESULT_PROGRAMS], self[RESULT_PROGRAMS];
    for (int p = 0; p < RESULT_PROGRAMS; ++p) {
        ref[p] = in.reference->record[p][0].time;
        self[p] = in.image->record[p][0].time;
    }
    return overall_index(ref, self);
}

std::string utf8(const std::string& cp437)
{
    std::string out;
    for (unsigned char c : cp437) {
        char bytes[4];
        // cp437_to_utf8 returns how many of the four bytes it filled, so one byte becomes one to
        // four UTF-8 bytes.
        out.append(bytes, static_cast<size_t>(kv::cp437_to_utf8(c, bytes)));
    }
    return out;
}

// A file name as typed: UTF-8 as it stands, except that a control
// character, or any byte of a name that is not UTF-8, shows as its code
// page 437 glyph, like every other byte the suite shows.
std::string host_text(const std::string& name)
{
    bool valid = true;
    for (size_t i = 0; i < name.size() && valid;) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so "é" (C3 A9) takes
        // two bytes; a stray continuation byte such as 0x80 gives 0 and marks the whole name as
        // not UTF-8.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        valid = n > 0 && i + n <= name.size();
        for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(name[i + k]) >> 6) == 2;
        i += n;
    }
    std::string out;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // The check covers the whole name before any byte is copied, so one bad sequence sends
        // every byte of the name through utf8.
        if (valid && b >= 0x20 && b != 0x7F) out += c;
        else out += utf8(std::string(1, c));
    }
    return out;
}

std::string trim(const char* text)
{
    std::string s(text);
    // On an all-blank string find_first_not_of gives npos and the erase empties it; the next
    // line's npos + 1 then wraps to 0 and erases nothing.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Scripts get the ticks themselves, exact, rather than format_seconds's
// text, which is cut beyond 999999.99 seconds.

std::string decimal_seconds(int64_t ns)
{
    char text[40];
    // Whole seconds and a nine-digit fraction: 1500000000 ns gives "1.500000000". Both callers
    // pass only a record whose precise time is non-negative.
    std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1000000000),
                  static_cast<long long>(ns % 1000000000));
    return text;
}

std::string precise_seconds(const ImageRecord& r) { return r.time.ns < 0 ? "" : decimal_seconds(r.time.ns); }
// The median is read only when the record's precise time is known, because parse_results_image
// fills median_ns only then.
std::string median_seconds(const ImageRecord& r) { return r.time.ns < 0 ? "" : decimal_seconds(r.median_ns); }

// "200", ">200", or "" where the tables show N/A.
std::string percent_text(const Row& row)
{
    // Needs row.ref to be set, so it is used only where a reference was given.
    const RatioFigure f = ratio_figure(row.self->time, row.ref->time);
    if (!f.known) return "";
    return (f.lower_bound ? ">" : "") + std::to_string(f.percent);
}

// ---- the plain table ----

std::string pad_left(const std::string& s, size_t width) { return std::string(width > s.size() ? width - s.size() : 0, ' ') + s; }

// A label padded to the width by its characters (one per code page 437 byte).
std::string label_cell(const std::string& label, size_t width)
{
    // The padding counts bytes of the code page 437 label, taken before the conversion, so a glyph
    // that becomes three UTF-8 bytes still fills one column.
    return utf8(label) + std::string(width > label.size() ? width - label.size() : 0, ' ');
}

std::string rtrim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

void text_description(std::string& out, const char* heading, const std::string& name, const ResultsImage& image)
{
    out += heading + host_text(name) + "\n";
    for (int item = 0; item < RESULT_ITEMS; ++item) out += rtrim(utf8(image.record[0][item].label)) + "\n";
}

std::string time_cell(const ImageRecord& r) { return trim(format_seconds(r.time.ticks)); }
std::string precise_cell(const ImageRecord& r) { return r.time.ns < 0 ? "" : trim(format_time(r.time)); }
std::string reps_cell(const ImageRecord& r) { return r.repetitions == 0 ? "" : std::to_string(r.repetitions); }

std::string format_text(const ReportInput& in, const std::vector<Row>& rows)
{
    std::string out;
    text_description(out, "Results file: ", in.name, *in.image);
    if (in.reference != nullptr) {
        out += "\n";
        text_description(out, "Reference file: ", in.reference_name, *in.reference);
    }
    out += "\n";
    if (rows.empty()) {
        out += "No times recorded.\n";
    } else {
        // At least 5, the width of the "Label" heading itself.
        size_t width = 5;
        for (const Row& row : rows) width = std::max(width, row.label.size());
        // Every column two blanks from the last, its figures right-aligned
        // under its heading; a figure wider than that (format_seconds of a
        // foreign file's ticks) pushes the rest along rather than touch it.
        auto cell = [](const std::string& text, size_t w) { return "  " + pad_left(text, w); };
        // Each heading fills the width its column is given below: "Seconds" right-aligned in 7,
        // "Precise" in 8, "Reps" in 4, and "Reference" in 9.
        std::string line = "Prog Item  " + label_cell("Label", width) + "  Seconds   Precise  Reps";
        if (in.reference != nullptr) line += "  Reference   Precise  Reps  % of Ref";
        out += line + "\n";
        for (const Row& row : rows) {
            line = pad_left(std::to_string(row.program), 4) + pad_left(std::to_string(row.item), 5) + "  " +
                   label_cell(row.label, width) + cell(time_cell(*row.self), 7) + cell(precise_cell(*row.self), 8) +
                   cell(reps_cell(*row.self), 4);
            if (in.reference != nullptr) {
                const std::string percent = percent_text(row);
                line += cell(time_cell(*row.ref), 9) + cell(precise_cell(*row.ref), 8) + cell(reps_cell(*row.ref), 4) +
                        cell(percent.empty() ? "N/A" : percent + "%", 8);
            }
            // Blank cells at the end of a line leave only padding, which is cut here.
            out += rtrim(line) + "\n";
        }
    }
    if (in.reference != nullptr) out += "\n" + format_index(index_of(in)) + "\n";
    return out;
}

// ---- comma-separated values ----

std::string csv_quoted(const std::string& cp437)
{
    // Every label is quoted and any quote inside it doubled, so commas and quotes in a label
    // cannot split the field.
    std::string out = "\"";
    for (char c : utf8(cp437)) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csv_cells(const ImageRecord& r)
{
    // Unknown precise and median times leave empty fields, while ticks and repetitions are always
    // written.
    return std::to_string(r.time.ticks) + "," + precise_seconds(r) + "," + median_seconds(r) + "," +
           std::to_string(r.repetitions);
}

std::string csv_row(const ReportInput& in, const Row& row)
{
    std::string line = std::to_string(row.program) + "," + std::to_string(row.item) + "," + csv_quoted(row.label) +
                       "," + csv_cells(*row.self);
    if (in.reference != nullptr) line += "," + csv_quoted(row.ref->label) + "," + csv_cells(*row.ref) + "," + percent_text(row);
    return line + "\n";
}

std::string format_csv(const ReportInput& in, const std::vector<Row>& rows)
{
    std::string out = "program,item,label,ticks,precise_seconds,median_seconds,repetitions";
    if (in.reference != nullptr)
        out += ",ref_label,ref_ticks,ref_precise_seconds,ref_median_seconds,ref_repetitions,percent_of_ref";
    out += "\n";
    // The description lines are records too: program 0, every one of them.
    for (int item = 0; item < RESULT_ITEMS; ++item) {
        const ImageRecord* ref = in.reference != nullptr ? &in.reference->record[0][item] : nullptr;
        // The description records are written whatever their times, each beside the reference's
        // record of the same item when there is one.
        out += csv_row(in, {0, item, &in.image->record[0][item], ref, in.image->record[0][item].label});
    }
    for (const Row& row : rows) out += csv_row(in, row);
    if (in.reference != nullptr) {
        const OverallIndex index = index_of(in);
        // Two empty cells, the index text in the label column, then ten commas, so the number
        // lands in the thirteenth column, percent_of_ref.
        out += ",," + csv_quoted(format_index(index)) + std::string(10, ',');
        // With no program counted in the index, that last cell stays empty.
        if (index.programs > 0) out += std::to_string(index_whole(index));
        out += "\n";
    }
    return out;
}

// ---- JSON ----

// Text already made safe (utf8, host_text) in quotes: no control character
// can be left in it, so only the quote and the backslash need escaping.
std::string json_text(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Only the quote and the backslash are escaped, relying on utf8 and host_text to have
        // turned every control byte into a glyph.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string json_string(const std::string& cp437) { return json_text(utf8(cp437)); }

// An empty string, meaning the time is unknown, becomes JSON null.
std::string json_number_or_null(const std::string& text) { return text.empty() ? "null" : text; }

std::string json_time(const ImageRecord& r, const std::string& label)
{
    return "\"label\": " + json_string(label) + ", \"ticks\": " + std::to_string(r.time.ticks) +
           ", \"precise_seconds\": " + json_number_or_null(precise_seconds(r)) +
           ", \"median_seconds\": " + json_number_or_null(median_seconds(r)) +
           ", \"repetitions\": " + std::to_string(r.repetitions);
}

std::string json_description(const ResultsImage& image, const char* indent)
{
    std::string out = "[\n";
    for (int item = 0; item < RESULT_ITEMS; ++item)
        out += std::string(indent) + "  " + json_string(image.record[0][item].label) + (item + 1 < RESULT_ITEMS ? ",\n" : "\n");
    return out + indent + "]";
}

std::string format_json(const ReportInput& in, const std::vector<Row>& rows)
{
    std::string out = "{\n  \"format\": " + std::to_string(REPORT_JSON_FORMAT) + ",\n";
    out += "  \"file\": " + json_text(host_text(in.name)) + ",\n";
    out += "  \"description\": " + json_description(*in.image, "  ") + ",\n";
    out += "  \"programs\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // collect_rows keeps each program's rows together, so a change of program between
        // neighbours opens and closes one program object.
        const bool first = i == 0 || rows[i - 1].program != row.program;
        const bool last = i + 1 == rows.size() || rows[i + 1].program != row.program;
        if (first) out += std::string(i == 0 ? "" : ",") + "\n    {\"program\": " + std::to_string(row.program) + ", \"items\": [\n";
        out += "      {\"item\": " + std::to_string(row.item) + ", " + json_time(*row.self, row.label);
        if (row.ref != nullptr) {
            const RatioFigure f = ratio_figure(row.self->time, row.ref->time);
            out += ", \"reference\": {" + json_time(*row.ref, row.ref->label) + "}";
            out += ", \"percent_of_ref\": " + (f.known ? std::to_string(f.percent) : std::string("null"));
            out += ", \"percent_lower_bound\": " + std::string(f.lower_bound ? "true" : "false");
        }
        // The last item of a program also closes that program's items array and its object.
        out += last ? "}\n    ]}" : "},\n";
    }
    // With no rows, "programs" closes on the same line as an empty array.
    out += rows.empty() ? "],\n" : "\n  ],\n";
    if (in.reference == nullptr) {
        out += "  \"comparison\": null\n";
    } else {
        const OverallIndex index = index_of(in);
        out += "  \"comparison\": {\n";
        out += "    \"file\": " + json_text(host_text(in.reference_name)) + ",\n";
        out += "    \"description\": " + json_description(*in.reference, "    ") + ",\n";
        // The index is null when no program could be counted, with index_programs still written as
        // 0.
        out += "    \"index\": " + (index.programs > 0 ? std::to_string(index_whole(index)) : std::string("null")) + ",\n";
        out += "    \"index_programs\": " + std::to_string(index.programs) + "\n  }\n";
    }
    return out + "}\n";
}

}  // namespace

std::string format_report(const ReportInput& input, ReportFormat format)
{
    const std::vector<Row> rows = collect_rows(input);
    switch (format) {
    case ReportFormat::csv: return format_csv(input, rows);
    case ReportFormat::json: return format_json(input, rows);
    // Text is also the path for any value not matched above, reached after the switch.
    case ReportFormat::text: break;
    }
    return format_text(input, rows);
}

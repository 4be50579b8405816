// Results files from elsewhere: short, oversized, labels without their
// terminating zero, or not a file at all, in every view of the analyzer.
// The sanitizer build runs the same program, so any read past a record
// ends these runs abnormally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::DOWN;
using anztest::ENTER;
using anztest::ESC;
using anztest::UP;

struct Foreign {
    const char* name;
    std::vector<uint8_t> bytes;
    bool directory = false;
};

std::vector<Foreign> foreign_files()
{
    std::vector<Foreign> files;
    auto ref = anztest::reference_machine();
    files.push_back({"truncated", std::vector<uint8_t>(ref.bytes().begin(), ref.bytes().begin() + 600)});
    files.push_back({"empty", {}});
    auto big = anztest::reference_machine().bytes();
    big.resize(8192, 0xA5);
    files.push_back({"oversized", big});
    // Every label filled to the last byte, with characters that mean
    // something to the views: the legend's splitter, line ends, a form feed.
    anztest::ResultsFile full;
    const char fills[] = {'A', '~', '\n', '\f', '\r', '%', 'B', 'C'};
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 8; ++i) full.set_unterminated(p, i, (p + i) % 3 == 0 ? 91 * p + i : -1 - i % 3, fills[(p + i) % 8]);
    files.push_back({"unterminated", full.bytes()});
    // Labels shorter than the "Total: " the chart cuts off.
    anztest::ResultsFile shortlabels;
    for (int p = 1; p < 8; ++p) shortlabels.set(p, 0, 10 * p, p % 2 ? "" : "Tot");
    files.push_back({"short labels", shortlabels.bytes()});
    // Extension blocks: one whose every entry belongs to its record (so
    // every view shows precise figures), one of bytes that mean nothing,
    // and one right after the first 10 bytes of a file.
    anztest::ResultsFile timed = anztest::reference_machine();
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 8; ++i) {
            const int32_t ticks = decode_record(&timed.bytes()[static_cast<size_t>((p * 8 + i) * 64)]).ticks;
            timed.set_precise(p, i, PreciseTime{ticks, 1, ticks * 54925401LL + p * 1000 + i, ticks * 54925401LL + 99999});
        }
    files.push_back({"precise block", timed.bytes()});
    std::vector<uint8_t> noise = timed.bytes();
    for (size_t at = EXTENSION_OFFSET + EXTENSION_HEADER_SIZE; at < noise.size(); ++at)
        noise[at] = static_cast<uint8_t>(at * 151 % 256 | (at % 7 == 0 ? 0x80 : 0));
    files.push_back({"noise in the block", noise});
    const std::vector<uint8_t>& whole = timed.bytes();
    std::vector<uint8_t> tiny(10 + whole.size() - EXTENSION_OFFSET);
    std::copy(whole.begin(), whole.begin() + 10, tiny.begin());
    std::copy(whole.begin() + EXTENSION_OFFSET, whole.end(), tiny.begin() + 10);
    files.push_back({"block on a 10 byte file", tiny});
    files.push_back({"directory", {}, true});
    return files;
}

class Untrusted : public testing::TestWithParam<Foreign> {
protected:
    void SetUp() override
    {
        anztest::current_machine().save(dir.file("CURRENT.tim"));
        if (GetParam().directory) std::filesystem::create_directory(dir.file("FOREIGN.tim"));
        else kvtest::write_file(dir.file("FOREIGN.tim"), GetParam().bytes);
    }
    void expect_clean(const anztest::Run& r, const std::string& what)
    {
        EXPECT_EQ(r.result.exit_code, 0) << what << "\n" << r.result.err;
        EXPECT_EQ(r.result.signal, 0) << what;
        EXPECT_EQ(r.result.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.result.err;
    }
    kvtest::TempDir dir;
};

TEST_P(Untrusted, EveryView)
{
    for (const char* first : {"FOREIGN", "CURRENT"}) {
        const std::string second = first == std::string("FOREIGN") ? "CURRENT" : "FOREIGN.TIM";
        for (const char* program : {"-P0", "-P1", "-P4", "-P6", "-P7"})
            expect_clean(anztest::run_analyzer(dir, {program, "-F" + second, std::string("-S") + first}, ESC + ESC),
                         std::string(first) + " " + program);

        // Menu: each view by itself, each run ended by ESCs whatever the
        // view made of the keys before (a table, or the no-data message).
        const std::string leave = ESC + ESC + ESC + ESC;
        struct View {
            const char* name;
            std::string keys;
        };
        const View views[] = {
            {"reference alone", UP + UP + UP + UP + ENTER + ENTER + leave},  // summary, detail of its first row
            {"comparison alone", UP + UP + ENTER + ENTER + leave},
            {"text comparison", UP + ENTER + ENTER + leave},
            {"chart", ENTER + " " + leave},
            {"report", DOWN + ENTER + leave},
            {"machine list", UP + UP + UP + UP + UP + ENTER + DOWN + leave},
        };
        for (const auto& view : views) {
            auto r = anztest::run_analyzer(dir, {"-F" + second, std::string("-S") + first}, view.keys,
                                           {{"PRINTER", "report.prn"}, {"KVGRAPH", "16"}});
            expect_clean(r, std::string(first) + " " + view.name);
            if (view.name == std::string("chart")) {
                EXPECT_EQ(r.pictures.size(), 2u) << "the chart was shown";
            }
        }
        std::string report = kvtest::read_text(dir.file("report.prn"));
        EXPECT_TRUE(!report.empty() && report.back() == '\f') << first;
        std::filesystem::remove(dir.file("report.prn"));
    }
    if (!GetParam().directory) {
        EXPECT_EQ(kvtest::read_file(dir.file("FOREIGN.tim")), GetParam().bytes) << "the analyzer only reads";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Untrusted, testing::ValuesIn(foreign_files()),
                         [](const testing::TestParamInfo<Foreign>& param) {
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// Prints the report of the two machines and returns it without its date line.
std::string report_of(const kvtest::TempDir& dir, const std::string& reference, const std::string& comparison)
{
    auto r = anztest::run_analyzer(dir, {"-S" + reference, "-F" + comparison}, DOWN + ENTER + ESC,
                                   {{"PRINTER", "out.prn"}});
    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
    std::string text = kvtest::read_text(dir.file("out.prn"));
    std::filesystem::remove(dir.file("out.prn"));
    auto nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(UntrustedContents, RecordsBeyondAShortFileAreMissing)
{
    kvtest::TempDir dir;
    anztest::current_machine().save(dir.file("CURRENT.tim"));
    auto ref = anztest::reference_machine();
    ref.bytes().resize(600);  // program 0, the total of program 1, a piece of its item 1
    ref.save(dir.file("SHORT.tim"));
    const std::string report = report_of(dir, "SHORT", "CURRENT");
    EXPECT_NE(report.find("                   Total: Text Scrolling     20.00     10.00      200%\n"), std::string::npos)
        << report;
    // Nothing of the other machine shows up in the reference column: every
    // other row has no reference time, and each label appears once.
    size_t rows = 0;
    size_t at = report.find("% of Ref.\n");
    ASSERT_NE(at, std::string::npos);
    for (size_t start = at + 10, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = report.substr(start, end - start);
        if (line.empty()) continue;
        if (line.starts_with("Overall index:")) break;  // below the rows
        ++rows;
        if (line.find("Total: Text Scrolling") != std::string::npos) continue;
        EXPECT_EQ(line.substr(40, 10), "     N/A  ") << line;
    }
    EXPECT_EQ(rows, 10u) << report;  // the current machine's ten measurements, one of them with the short file's total
}

TEST(UntrustedContents, LabelsWithoutAZeroAreCutAtTheRecord)
{
    kvtest::TempDir dir;
    anztest::ResultsFile f;
    f.set_unterminated(0, 0, TICKS_DESCRIPTION, 'A');
    f.set_unterminated(1, 0, 364, 'B');
    f.save(dir.file("FULL.tim"));
    anztest::ResultsFile().save(dir.file("EMPTY.tim"));

    const std::string report = report_of(dir, "FULL", "EMPTY");
    EXPECT_NE(report.find("    " + std::string(60, 'A') + "    \n"), std::string::npos) << report;
    EXPECT_NE(report.find(std::string(40, 'B') + "     20.00     N/A       N/A  \n\n"), std::string::npos) << report;

    auto r = anztest::run_analyzer(dir, {"-P0", "-FEMPTY", "-SFULL"}, ESC);
    ASSERT_EQ(r.result.exit_code, 0);
    ASSERT_FALSE(r.shots.empty());
    EXPECT_EQ(r.shots.front().text(12, 7, 65), "│" + std::string(60, 'A') + "   │") << "the row ends at the frame";
}

}  // namespace

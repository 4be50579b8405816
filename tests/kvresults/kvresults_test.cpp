/*
 * Runs the kvresults program on results files that Craft builds byte by byte, and calls a few of
 * its library functions directly. The fixture's SetUp writes five crafted files into a fresh
 * temporary directory, and each test runs the program with that directory as its working
 * directory, checking exit code, standard error and the text, CSV or JSON output. Outputs are
 * compared with golden files, which expect_golden rewrites instead when an environment variable
 * asks. JSON output is read back with kvjson and checked item by item against parse_results_image
 * of the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "json_value.h"
#include "kvresults/report.h"
#include "kvresults/results_image.h"
#include "platform/machine/ticks.h"
#include "results/compare.h"
#include "results/extension.h"
#include "results/results.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kvtest::RunOptions;
using kvtest::RunResult;
using kvtest::TempDir;

// Labels of program 0's eight description lines; both Craft's constructor and describe start from
// them.
const char* const LABELS[8] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                               "      Video:", "       Disk:", "   Software:", "      Other:"};

// A results file made byte by byte: a new file's records, then whatever a
// case needs; precise times add the extension block.
class Craft {
public:
    // Starts as a new file: 8 programs of 8 records, each with no time, and only program 0's
    // records carrying the labels.
    Craft() : bytes_(RESULTS_FILE_SIZE)
    {
        for (int p = 0; p < 8; ++p)
            for (int i = 0; i < 8; ++i) record(p, i, TICKS_NONE, p == 0 ? LABELS[i] : "");
    }
    // Each record is 64 bytes at (program * 8 + item) * 64, so program 4 item 2 starts at byte
    // 2176; program and item must stay within 0 to 7. Returns *this so that calls chain.
    Craft& record(int program, int item, int32_t ticks, const char* text)
    {
        encode_record(make_record(ticks, text), &bytes_[static_cast<size_t>((program * 8 + item) * 64)]);
        return *this;
    }
    Craft& describe(const std::vector<std::string>& lines)
    {
        // Line i becomes program 0's record i, marked as description, with its label in front: "
        // 80386DX, 25 MHz" gives "        CPU: 80386DX, 25 MHz". At most eight lines, one per
        // label.
        for (size_t i = 0; i < lines.size(); ++i) record(0, static_cast<int>(i), TICKS_DESCRIPTION, (LABELS[i] + lines[i]).c_str());
        return *this;
    }
    Craft& precise(int program, int item, int32_t ticks, int64_t fastest, int64_t median, uint32_t reps)
    {
        // Only the first call grows the file to EXTENSION_END with zeros and writes the block
        // header; later calls find the file large enough and add just their entry.
        if (bytes_.size() < static_cast<size_t>(EXTENSION_END)) {
            bytes_.resize(EXTENSION_END, 0);
            encode_extension_header(&bytes_[EXTENSION_OFFSET]);
        }
        // The entry keeps its own ticks, which may differ from the record's; precise_machine uses
        // this to make an outdated entry.
        PreciseTime t;
        t.ticks = ticks;
        t.repetitions = reps;
        t.fastest_ns = fastest;
        t.median_ns = median;
        encode_precise(t, &bytes_[static_cast<size_t>(extension_entry_offset(program, item))]);
        return *this;
    }
    Craft& cut(size_t size)
    {
        // plain_machine().cut(700) keeps records 0 to 9 whole, which is program 0 plus program 1's
        // first two items, and 60 bytes of record 10.
        bytes_.resize(size);
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A machine with times in four programs: measurements, totals, end
// records (no time, never shown), a phase under one tick, and a line
// the editor marked in program 2.
Craft plain_machine()
{
    Craft c;
    c.describe({" Veltrane 386/25", " 80386DX, 25 MHz", " 80387", " 4 MB", " VGA", " 120 MB, 28 ms", " DOS 5.0", ""});
    // Totals equal the sums of their items: 300 + 934 = 1234, and below, 10 + 20 = 30.
    c.record(1, 0, 1234, "Total: Text scrolling").record(1, 1, 300, "BIOS, 80 columns").record(1, 2, 934, "DOS, 80 columns")
        .record(1, 3, TICKS_NONE, "KVTEXT");
    c.record(2, 0, TICKS_DESCRIPTION, "Total: Text windows");
    c.record(4, 0, 30, "Total: CPU/Sort").record(4, 1, 10, "Data Generation").record(4, 2, 20, "Data Sort")
        .record(4, 3, TICKS_NONE, "KVSORT");
    // A zero-tick phase, and a label with double quotes and commas for the quoting in the CSV and
    // JSON outputs.
    c.record(6, 0, 182, "Total: Disk").record(6, 1, 0, "Create").record(6, 2, 182, "Read, \"quoted\", and more");
    return c;
}

// The same machine with precise times: sound ones, one whose ticks no
// longer match (a rewrite by a plain writer) and one of absurd length.
Craft precise_machine()
{
    Craft c = plain_machine();
    // Fastest and median are nanoseconds: the fastest lies 1234 ns above 30 ticks, the median at
    // 31 ticks.
    c.precise(4, 0, 30, kv::ticks_to_ns(30) + 1234, kv::ticks_to_ns(31), 5);
    c.precise(4, 1, 10, kv::ticks_to_ns(10) - 777, kv::ticks_to_ns(10), 5);
    c.precise(4, 2, 21, kv::ticks_to_ns(21), kv::ticks_to_ns(21), 5);  // written for other ticks
    // A zero-tick phase whose fastest run is 4321 ns; the JSON test expects it as 0.000004321
    // seconds and the 5000 ns median as 0.000005000.
    c.precise(6, 1, 0, 4321, 5000, 3);
    c.precise(6, 2, 182, PRECISE_MAX_NS + 1, PRECISE_MAX_NS + 1, 1);  // damage
    return c;
}

// A reference that took twice as long in programs 1 and 4, and has a
// program (3) the machine lacks.
Craft reference_machine()
{
    Craft c;
    c.describe({" Reference AT", " 80286, 8 MHz", "", " 640 KB", " EGA", " 30 MB", " DOS 3.3", " the shipped one"});
    // Each time in programs 1 and 4 is twice the plain machine's, e.g. 2468 = 2 × 1234.
    c.record(1, 0, 2468, "Total: Text scrolling").record(1, 1, 600, "BIOS, 80 columns").record(1, 2, 1868, "DOS, 80 columns");
    c.record(3, 0, 500, "Total: Graphics").record(3, 1, 500, "Rectangles");
    c.record(4, 0, 60, "Total: CPU/Sort").record(4, 1, 20, "Data Generation").record(4, 2, 40, "Data Sort");
    // Program 6 goes the other way, 91 against 182, and item 2 has no time, so the measured
    // machine's label is the one expected for it.
    c.record(6, 0, 91, "Total: Disk").record(6, 1, 2, "Create").record(6, 2, TICKS_NONE, "");
    return c;
}

// Bytes of no results file at all, the same on every run; longer than the
// records, with no block.
Bytes garbage()
{
    // A fixed-seed linear congruential generator that keeps bits 16 to 23 of each state, so the
    // bytes, and the golden output for them, are the same on every run.
    Bytes b(5000);
    uint32_t x = 12345;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// The working directory is dir, so bare names such as "plain" are looked up there.
RunResult kvresults(const std::string& dir, const std::vector<std::string>& args)
{
    RunOptions o;
    o.cwd = dir;
    return kvtest::run_program("kvresults", args, o);
}

std::string golden_path(const std::string& name) { return std::string(KV_GOLDEN_DIR) + "/" + name; }

// Set KVRESULTS_UPDATE_GOLDEN=1 to write the golden files anew from what
// the program prints (and read them over before committing them).
void expect_golden(const std::string& name, const std::string& output)
{
    // Any value beginning with '1' rewrites the file and skips the comparison, so such a run
    // always passes; binary mode keeps the output's bytes exactly.
    if (const char* update = std::getenv("KVRESULTS_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
        std::ofstream(golden_path(name), std::ios::binary) << output;
        return;
    }
    EXPECT_EQ(output, kvtest::read_text(golden_path(name))) << name;
}

class Kvresults : public testing::Test {
protected:
    void SetUp() override
    {
        // The names on disk mix case (PLAIN.tim, precise.TIM), so lookups such as "PRECISE.TIM" or
        // "plain" must match regardless of case; outputs show the name as it is on disk.
        kvtest::write_file(dir.file("PLAIN.tim"), plain_machine().bytes());
        kvtest::write_file(dir.file("precise.TIM"), precise_machine().bytes());
        kvtest::write_file(dir.file("ref.tim"), reference_machine().bytes());
        kvtest::write_file(dir.file("short.tim"), plain_machine().cut(700).bytes());
        kvtest::write_file(dir.file("garbage.tim"), garbage());
    }
    TempDir dir;
};

TEST_F(Kvresults, CraftedFilesGiveTheGoldenOutputsInAllThreeFormats)
{
    struct Case {
        std::vector<std::string> files;
        const char* golden;
    };
    // Five cases times three formats make fifteen runs, each compared with a golden file named by
    // case and extension, such as precise_vs_ref.csv.
    const Case cases[] = {
        {{"plain"}, "plain"},
        {{"PRECISE.TIM", "ref"}, "precise_vs_ref"},
        {{"short"}, "short"},
        {{"ref", "short.tim"}, "ref_vs_short"},
        {{"garbage"}, "garbage"},
    };
    const struct {
        const char* option;
        const char* extension;
    } formats[] = {{nullptr, ".txt"}, {"--csv", ".csv"}, {"--json", ".json"}};
    for (const Case& c : cases) {
        for (const auto& f : formats) {
            std::vector<std::string> args = c.files;
            if (f.option != nullptr) args.insert(args.begin(), f.option);
            RunResult r = kvresults(dir.path(), args);
            EXPECT_EQ(r.exit_code, 0) << c.golden << f.extension << r.err;
            EXPECT_EQ(r.err, "") << c.golden << f.extension;
            expect_golden(std::string(c.golden) + f.extension, r.out);
        }
    }
}

TEST_F(Kvresults, TheJsonParsesAndCarriesEveryRecordOfBothFiles)
{
    // --json stands between the two names and must still be taken as the format.
    RunResult r = kvresults(dir.path(), {"precise", "--json", "ref"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    kvjson::Value doc;
    ASSERT_TRUE(kvjson::parse(r.out, &doc)) << r.out;
    EXPECT_EQ(doc["format"].text, "1");
    EXPECT_EQ(doc["file"].text, "precise.TIM");
    ASSERT_EQ(doc["description"].items.size(), 8u);
    EXPECT_EQ(doc["description"].items[1].text, "        CPU: 80386DX, 25 MHz");

    // Every record that either file has a time for, found by its place.
    const ResultsImage self = parse_results_image(precise_machine().bytes().data(), precise_machine().bytes().size());
    const ResultsImage ref = parse_results_image(reference_machine().bytes().data(), reference_machine().bytes().size());
    std::map<std::pair<int, int>, const kvjson::Value*> items;
    for (const auto& program : doc["programs"].items)
        for (const auto& item : program["items"].items)
            items[{std::stoi(program["program"].text), std::stoi(item["item"].text)}] = &item;
    size_t expected = 0;
    // Program 0 holds the description, so only programs 1 to 7 are checked.
    for (int p = 1; p < 8; ++p) {
        for (int i = 0; i < 8; ++i) {
            const ImageRecord& a = self.record[p][i];
            const ImageRecord& b = ref.record[p][i];
            if (a.time.ticks == TICKS_NONE && b.time.ticks == TICKS_NONE) continue;
            ++expected;
            ASSERT_TRUE(items.count({p, i})) << p << "/" << i;
            const kvjson::Value& item = *items[{p, i}];
            EXPECT_EQ(std::stol(item["ticks"].text), a.time.ticks) << p << "/" << i;
            // The label comes from the file that has a time for the item: program 3 exists only in
            // the reference, so its label is "Total: Graphics".
            EXPECT_EQ(item["label"].text, a.time.ticks != TICKS_NONE ? a.label : b.label) << p << "/" << i;
            EXPECT_EQ(std::stol(item["reference"]["ticks"].text), b.time.ticks) << p << "/" << i;
            EXPECT_EQ(std::stoul(item["repetitions"].text), a.repetitions) << p << "/" << i;
            // A negative ns means no usable precise time, which the JSON must show as null.
            if (a.time.ns >= 0) {
                EXPECT_NEAR(item["precise_seconds"].as_number(), a.time.ns / 1e9, 1e-9) << p << "/" << i;
            } else {
                EXPECT_EQ(item["precise_seconds"].kind, kvjson::Value::null) << p << "/" << i;
            }
        }
    }
    // Equal counts mean the JSON carries no item beyond those with a time on either side.
    EXPECT_EQ(items.size(), expected);
    // The damaged and the outdated entries count for nothing; the sound
    // ones carry their repetitions and median.
    auto field = [&](int p, int i, const char* key) { return (*items[std::make_pair(p, i)])[key]; };
    // Entry (4, 2) was written for 21 ticks while its record says 20, so its precise seconds are
    // null; (6, 2) exceeds PRECISE_MAX_NS, so its repetitions read 0.
    EXPECT_EQ(field(4, 2, "precise_seconds").kind, kvjson::Value::null);
    EXPECT_EQ(field(6, 2, "repetitions").text, "0");
    EXPECT_EQ(field(6, 1, "precise_seconds").text, "0.000004321");
    EXPECT_EQ(field(6, 1, "median_seconds").text, "0.000005000");
    // Item (4, 1) took 10 ticks against the reference's 20, which gives 200; program 3 has no time
    // of its own, so it gets no percentage.
    EXPECT_EQ(field(4, 1, "percent_of_ref").text, "200");
    EXPECT_EQ(field(3, 0, "percent_of_ref").kind, kvjson::Value::null);

    const kvjson::Value& comparison = doc["comparison"];
    EXPECT_EQ(comparison["file"].text, "ref.tim");
    EXPECT_EQ(comparison["description"].items[7].text, "      Other: the shipped one");
    EXPECT_EQ(comparison["index_programs"].text, "3");  // programs 1, 4 and 6
}

TEST_F(Kvresults, TotalsInRatioTwoGiveAnIndexOfExactly200InEveryFormat)
{
    // Six totals, from a few ticks to hours, some with precise times: the
    // reference took twice as long for each.
    const int32_t ticks[] = {3, 18, 91, 1000, 54321, 1500000};
    // Program p gets a total of ticks[p - 1] in fast and twice that in slow; the even programs
    // also get precise times, with slow's exactly twice fast's, so every ratio is exactly 2
    // whether ticks or nanoseconds are compared.
    Craft fast, slow;
    for (int p = 1; p <= 6; ++p) {
        const int32_t t = ticks[p - 1];
        fast.record(p, 0, t, "Total");
        slow.record(p, 0, 2 * t, "Total");
        if (p % 2 == 0) {
            fast.precise(p, 0, t, kv::ticks_to_ns(t) + 3, kv::ticks_to_ns(t) + 3, 1);
            slow.precise(p, 0, 2 * t, 2 * (kv::ticks_to_ns(t) + 3), 2 * (kv::ticks_to_ns(t) + 3), 1);
        }
    }
    kvtest::write_file(dir.file("fast.tim"), fast.bytes());
    kvtest::write_file(dir.file("slow.tim"), slow.bytes());

    RunResult text = kvresults(dir.path(), {"fast", "slow"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find("\nOverall index: 200 (6 programs)\n"), std::string::npos) << text.out;
    RunResult csv = kvresults(dir.path(), {"--csv", "fast", "slow"});
    // In CSV the index line sits in the third column, and the index appears again in the last.
    EXPECT_NE(csv.out.find("\n,,\"Overall index: 200 (6 programs)\",,,,,,,,,,200\n"), std::string::npos) << csv.out;
    kvjson::Value doc;
    RunResult json = kvresults(dir.path(), {"--json", "fast", "slow"});
    ASSERT_TRUE(kvjson::parse(json.out, &doc));
    EXPECT_EQ(doc["comparison"]["index"].text, "200");
    EXPECT_EQ(doc["comparison"]["index_programs"].text, "6");
    // And the other way round.
    RunResult back = kvresults(dir.path(), {"slow", "fast"});
    // Swapping the files makes every ratio 1/2, so the index becomes 50.
    EXPECT_NE(back.out.find("\nOverall index: 50 (6 programs)\n"), std::string::npos) << back.out;
}

TEST(OverallIndex, CountsOnlyProgramsWithTimesAboveZeroOnBothSides)
{
    // A nanosecond value of -1 stands for no precise time, so ticks(t) is a figure in ticks only.
    auto ticks = [](int32_t t) { return TimeFigure{t, -1}; };
    const TimeFigure none{TICKS_NONE, -1};
    struct Case {
        const char* name;
        TimeFigure ref[8];
        TimeFigure self[8];
        int programs;
        long long whole;
        const char* line;
    };
    // The index is the geometric mean of reference over measured time, times 100 and rounded: in
    // the first case sqrt(200/100 × 50/100) × 100 = 100; in the third only slot 5 counts, 40 / 10
    // = 4, giving 400, while slot 0 (description) is ignored.
    const Case cases[] = {
        {"twice and half as fast even out",
         {none, ticks(200), ticks(50)},
         {none, ticks(100), ticks(100)}, 2, 100, "Overall index: 100 (2 programs)"},
        {"one program",
         {none, none, none, ticks(90)},
         {none, none, none, ticks(100)}, 1, 90, "Overall index: 90 (1 program)"},
        {"the description, missing, zero and marker totals do not count",
         {ticks(100), ticks(0), none, ticks(10), ticks(TICKS_DESCRIPTION), ticks(40)},
         {ticks(1), ticks(10), ticks(10), none, ticks(10), ticks(10)}, 1, 400, "Overall index: 400 (1 program)"},
        {"a precise zero does not count either",
         {none, TimeFigure{1, 1000}},
         {none, TimeFigure{0, 0}}, 0, -1, "Overall index: none (no programs in common)"},
        {"precise beside ticks: 1 ms against one tick",
         {none, ticks(1)},
         {none, TimeFigure{0, 1000000}}, 1, 5493, "Overall index: 5493 (1 program)"},
        {"rounded to the nearest: 3 / 2 and 2 / 1 give the square root of 300",
         {none, ticks(3), ticks(2)},
         {none, ticks(2), ticks(1)}, 2, 173, "Overall index: 173 (2 programs)"},
        {"nothing in common", {}, {}, 0, -1, "Overall index: none (no programs in common)"},
        {"beyond the widest percentage",
         {none, ticks(2000000000)},
         {none, TimeFigure{0, 1}}, 1, 99999999, "Overall index: 99999999 (1 program)"},
    };
    for (const Case& c : cases) {
        const OverallIndex index = overall_index(c.ref, c.self);
        EXPECT_EQ(index.programs, c.programs) << c.name;
        EXPECT_EQ(index_whole(index), c.whole) << c.name;
        EXPECT_EQ(format_index(index), c.line) << c.name;
    }
}

TEST(RatioFigure, TakesTheShownPercentageApart)
{
    // The percentage here is the second figure over the first: 250 / 100 × 100.
    EXPECT_EQ(ratio_figure({100, -1}, {250, -1}).percent, 250);
    EXPECT_TRUE(ratio_figure({100, -1}, {250, -1}).known);
    // Zero ticks on the first side gives 200, as against one tick, but flagged only as a lower
    // bound.
    const RatioFigure bound = ratio_figure({0, -1}, {2, -1});
    EXPECT_TRUE(bound.known && bound.lower_bound);
    EXPECT_EQ(bound.percent, 200);
    EXPECT_FALSE(ratio_figure({TICKS_NONE, -1}, {2, -1}).known);
    EXPECT_FALSE(ratio_figure({0, 0}, {2, -1}).known);
    // A bound too wide for the figure's buffer is cut: no number at all.
    EXPECT_FALSE(ratio_figure({0, -1}, {2000000000, -1}).known);
}

// A file's bytes and modification time, used to show that runs left it untouched.
struct FileState {
    Bytes bytes;
    struct timespec modified{};
};

FileState state_of(const std::string& path)
{
    FileState s;
    struct stat st{};
    // If stat fails, the time stays zero; st_mtim is the POSIX timestamp with nanoseconds.
    if (stat(path.c_str(), &st) == 0) s.modified = st.st_mtim;
    s.bytes = kvtest::read_file(path);
    return s;
}

TEST_F(Kvresults, FilesThatCannotBeReadEndWithCode2NamingThemAndNothingChanges)
{
    // One byte short of a record, empty, one byte over EXTENSION_END, a directory and a FIFO, each
    // named with .tim so the lookup finds them.
    kvtest::write_file(dir.file("tiny.tim"), Bytes(63, 0));
    kvtest::write_file(dir.file("empty.tim"), Bytes{});
    kvtest::write_file(dir.file("big.tim"), Bytes(EXTENSION_END + 1, 0));
    std::filesystem::create_directory(dir.file("folder.tim"));
    // Opening a FIFO for reading blocks until a writer appears and none ever does here, so the run
    // must end with the not-a-regular-file message instead.
    ASSERT_EQ(mkfifo(dir.file("pipe.tim").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"missing"}, "kvresults: Cannot read 'missing': no such file.\n"},
        {{"plain", "MISSING.TIM"}, "kvresults: Cannot read 'MISSING.TIM': no such file.\n"},
        {{"tiny"}, "kvresults: Cannot read 'tiny.tim' as a results file: 63 bytes, less than one record of 64.\n"},
        {{"--json", "empty"}, "kvresults: Cannot read 'empty.tim' as a results file: 0 bytes, less than one record of 64.\n"},
        {{"big"}, "kvresults: Cannot read 'big.tim' as a results file: larger than the 6160 bytes of any results file.\n"},
        {{"folder"}, "kvresults: Cannot read 'folder.tim': not a regular file.\n"},
        {{"plain", "pipe.tim"}, "kvresults: Cannot read 'pipe.tim': not a regular file.\n"},
        {{"."}, "kvresults: Cannot read '.': not a regular file.\n"},
    };
    // Taken before the runs, so the check at the end shows that none of them changed PLAIN.tim,
    // including those that name plain first.
    const FileState before = state_of(dir.file("PLAIN.tim"));
    for (const Case& c : cases) {
        RunResult r = kvresults(dir.path(), c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // Looking for a missing file must not create one under the name with .tim added.
    EXPECT_FALSE(kvtest::file_exists(dir.file("missing.tim")));
    EXPECT_FALSE(kvtest::file_exists(dir.file("MISSING.tim")));
    const FileState after = state_of(dir.file("PLAIN.tim"));
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST_F(Kvresults, NamesAreFoundAsTheSuiteFindsThemAndAsTyped)
{
    // A dot in a folder name must not be taken for the file's extension.
    std::filesystem::create_directory(dir.file("old.runs"));
    kvtest::write_file(dir.file("old.runs/Model80.TIM"), plain_machine().bytes());
    kvtest::write_file(dir.file("copy.of.plain"), plain_machine().bytes());
    // A name is read even when it is longer than the suite's programs take,
    // and from a file the user may not write.
    const std::string deep = "a-folder-with-a-long-name/and-another-one";
    std::filesystem::create_directories(dir.file(deep));
    kvtest::write_file(dir.file(deep + "/READONLY.tim"), plain_machine().bytes());
    chmod(dir.file(deep + "/READONLY.tim").c_str(), 0444);
    struct Case {
        std::string name;
        std::string shown;
    };
    // A missing extension gets .tim, another such as .XYZ is replaced, backslashes act as
    // separators, case is ignored, and a name that exists as typed is used as it is; in each case
    // the name shown is the one on disk.
    const Case cases[] = {
        {"plain", "PLAIN.tim"},
        {"plain.tim", "PLAIN.tim"},
        {"PLAIN.XYZ", "PLAIN.tim"},
        {"old.runs/MODEL80", "old.runs/Model80.TIM"},
        {"old.runs\\model80.tim", "old.runs/Model80.TIM"},
        {"copy.of.plain", "copy.of.plain"},
        {deep + "/readonly", deep + "/READONLY.tim"},
    };
    for (const Case& c : cases) {
        RunResult r = kvresults(dir.path(), {c.name});
        EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Results file: " + c.shown) << c.name;
    }
}

TEST_F(Kvresults, UsageErrorsEndWithCode1AndHelpWith0)
{
    const std::string usage_start = "Usage:  KVRESULTS [--csv | --json] FILE [REF]\n";
    struct Case {
        std::vector<std::string> args;
        std::string first_line;  // of the error output, before the usage
    };
    // No file, or only an option, gives the usage alone; a third name, two formats, an unknown
    // option or an empty name puts a message line first.
    const Case cases[] = {
        {{}, ""},
        {{"--csv"}, ""},
        {{"a", "b", "c"}, "Invalid argument 'c'\n"},
        {{"--csv", "--json", "plain"}, "Only one of --csv and --json.\n"},
        {{"--xml", "plain"}, "Invalid argument '--xml'\n"},
        {{"-p4", "plain"}, "Invalid argument '-p4'\n"},
        {{""}, "A results file name cannot be empty.\n"},
        {{"plain", ""}, "A results file name cannot be empty.\n"},
    };
    for (const Case& c : cases) {
        RunResult r = kvresults(dir.path(), c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exit_code, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.substr(0, c.first_line.size() + usage_start.size()), c.first_line + usage_start) << shown;
    }
    // Help wins even after a file name: it exits 0 and prints the usage on standard output.
    for (const char* help : {"--help", "-?", "-h"}) {
        RunResult r = kvresults(dir.path(), {"plain", help});
        EXPECT_EQ(r.exit_code, 0) << help;
        EXPECT_EQ(r.out.substr(0, usage_start.size()), usage_start) << help;
    }
    // "--" ends the options: a file may begin with '-'.
    kvtest::write_file(dir.file("-dash.tim"), plain_machine().bytes());
    // After "--", "-dash" is a file name, and it resolves to -dash.tim.
    RunResult r = kvresults(dir.path(), {"--csv", "--", "-dash"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The same format twice is no error.
    EXPECT_EQ(kvresults(dir.path(), {"--json", "--JSON", "plain"}).exit_code, 0);
}

TEST(ResultsImage, ReadsWhatAFileHoldsAndNothingElse)
{
    // Program 0 whole, one more record and half of the next: the half
    // record and all that follow are missing, not default labels.
    Bytes bytes = plain_machine().cut(9 * 64 + 32).bytes();
    ResultsImage image = parse_results_image(bytes.data(), bytes.size());
    EXPECT_EQ(image.record[0][7].label, "      Other:");
    EXPECT_TRUE(image.record[1][0].held);
    EXPECT_EQ(image.record[1][0].time.ticks, 1234);
    // held tells a record read from the file apart from one the file was too short to hold.
    EXPECT_FALSE(image.record[1][1].held);
    EXPECT_EQ(image.record[1][1].time.ticks, TICKS_NONE);
    EXPECT_EQ(image.record[1][1].label, "");

    // A label of 60 bytes without an end is cut at the record's end.
    Craft c;
    Bytes full = c.bytes();
    // Record 1's label field starts 4 bytes in, so 60 bytes of 'A' fill it to the record's end
    // with no terminator.
    std::memset(&full[64 + 4], 'A', 60);
    image = parse_results_image(full.data(), full.size());
    EXPECT_EQ(image.record[0][1].label, std::string(60, 'A'));

    // A block whose header is wrong in one byte gives no precise times; a
    // block cut inside an entry gives none for that entry.
    Bytes block = precise_machine().bytes();
    image = parse_results_image(block.data(), block.size());
    EXPECT_EQ(image.record[4][0].time.ns, kv::ticks_to_ns(30) + 1234);
    EXPECT_EQ(image.record[4][0].repetitions, 5u);
    // Flips one bit of header byte 5; the precise time falls back to -1 and repetitions to 0.
    block[EXTENSION_OFFSET + 5] ^= 1;
    image = parse_results_image(block.data(), block.size());
    EXPECT_EQ(image.record[4][0].time.ns, -1);
    EXPECT_EQ(image.record[4][0].repetitions, 0u);
    block = precise_machine().bytes();
    // One byte short of the end of entry (4, 0).
    block.resize(static_cast<size_t>(extension_entry_offset(4, 0) + EXTENSION_ENTRY_SIZE - 1));
    image = parse_results_image(block.data(), block.size());
    EXPECT_EQ(image.record[4][0].time.ns, -1);
}

}  // namespace

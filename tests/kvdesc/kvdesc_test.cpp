/*
 * Tests the kvdesc description editor, which shows the eight description records of one program
 * number in a box and saves them to the results file. Most tests run the program in a temporary
 * folder and feed it keys on standard input through key() and keys(). They then check the results
 * file byte by byte with record_at, along with the screens saved through KVSNAP. A results file is
 * 4096 bytes: eight programs of eight 64-byte records, each with four little-endian tick bytes and
 * 60 text bytes. One test starts kvdesc from inside the test machine to check that the screen is
 * restored, and one drives it in a tmux pane.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "machine_fixture.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"
#include "results/results.h"
#include "snap_screen.h"
#include "test_support.h"
#include "textui/menus.h"

namespace {

using kvtest::RunOptions;
using kvtest::RunResult;
using kvtest::SnapScreen;
using kvtest::Snapshots;
using kvtest::TempDir;

// The expected output is compared whole, so every line of this text must match exactly.
const std::string USAGE =
    "Usage:  KVDESC [-pprog] -ffirst\n"
    "   Allows entry of descriptive data in the file\n"
    "   data in the file specified in the -f switch.\n"
    "   Normally, prog defaults to zero, but specifying it\n"
    "   will allow you to edit other descriptions as well.\n";

// The editor's box on a new file.
constexpr std::string_view BOX = R"(
┌Describe current machine────────────────────────────────────┐
│     System:                                                │
│        CPU:                                                │
│Coprocessor:                                                │
│     Memory:                                                │
│      Video:                                                │
│       Disk:                                                │
│   Software:                                                │
│      Other:                                                │
└Use cursor keys to edit, F10 to finish, ESC to cancel.──────┘
)";

// Its colours with line 0 being edited: '#' the field's, '.' the box's.
constexpr std::string_view EDITING_LINE_0 = R"(
..............................................................
.###########################################################..
..............................................................
..............................................................
..............................................................
..............................................................
..............................................................
..............................................................
..............................................................
..............................................................
)";

// A new file's description lines hold just these labels, each 12 columns wide.
const char* const LABELS[8] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                               "      Video:", "       Disk:", "   Software:", "      Other:"};

// Whether the headless keyboard decodes terminal escape sequences (then an
// extended key is typed as one) or takes the bytes as they come (then as 0
// and its scan code). Asked once of a small program that reads one key.
bool keyboard_decodes()
{
    // This is -1 until asked, then 1 or 0, so the helper runs only once per test process.
    static int decodes = -1;
    if (decodes < 0) {
        TempDir dir;
        RunOptions o;
        // Sends the Up arrow's escape sequence. A reply of "0 " is taken to mean it arrived as one
        // extended key, and any other reply that it came byte by byte.
        o.input = "\x1b[A";
        kvtest::run_program("core_helper", {"keys", "1", dir.file("k")}, o);
        decodes = kvtest::read_text(dir.file("k")) == "0 " ? 1 : 0;
    }
    return decodes == 1;
}

std::string key(int k)
{
    // Extended keys are numbered 256 and up. Below that, the key is its own byte, Esc, Enter and
    // Tab included.
    if (k < 256) return std::string(1, static_cast<char>(k));
    // Undecoded, an extended key is sent as a NUL byte followed by k - 256.
    if (!keyboard_decodes()) return std::string(1, '\0') + static_cast<char>(k - 256);
    switch (k) {
    case KEY_UP: return "\x1b[A";
    case KEY_DOWN: return "\x1b[B";
    case KEY_RIGHT: return "\x1b[C";
    case KEY_LEFT: return "\x1b[D";
    case KEY_HOME: return "\x1b[H";
    case KEY_END: return "\x1b[F";
    case KEY_SHIFT_TAB: return "\x1b[Z";
    case KEY_INS: return "\x1b[2~";
    case KEY_DEL: return "\x1b[3~";
    case KEY_PGUP: return "\x1b[5~";
    case KEY_PGDN: return "\x1b[6~";
    case KEY_F10: return "\x1b[21~";
    case KEY_F2: return "\x1bOQ";
    // A key without a sequence fails the test and sends nothing.
    default: ADD_FAILURE() << "no sequence for key " << k; return "";
    }
}

std::string keys(std::initializer_list<int> list)
{
    std::string s;
    for (int k : list) s += key(k);
    return s;
}

struct Record {
    int32_t ticks;
    std::string text;   // up to the NUL
    std::string bytes;  // all 60
};

// Decodes the ticks by hand, little-endian, rather than through decode_record, so the byte layout
// itself is checked. A record beyond the file's end reads as zero ticks and empty texts.
Record record_at(const std::vector<uint8_t>& file, int program, int item)
{
    size_t at = static_cast<size_t>(program * 8 + item) * 64;
    Record r{0, "", ""};
    if (file.size() < at + 64) return r;
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= static_cast<uint32_t>(file[at + i]) << (8 * i);
    r.ticks = static_cast<int32_t>(t);
    r.bytes.assign(reinterpret_cast<const char*>(file.data() + at + 4), 60);
    r.text = r.bytes.substr(0, r.bytes.find('\0'));
    return r;
}

// A results file as open_results creates it, made in a folder of its own.
std::vector<uint8_t> new_results_file()
{
    TempDir dir;
    kvtest::WorkIn in(dir.path());
    // ASSERT cannot be used in a function that returns a value, so a failure here is reported and
    // the file is still read.
    EXPECT_NE(open_results("fresh"), 0);
    close_results();
    return kvtest::read_file("fresh.tim");
}

class Kvdesc : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, const std::string& input,
                  std::vector<std::pair<std::string, std::string>> env = {})
    {
        RunOptions o;
        o.cwd = dir.path();
        o.input = input;
        // Each run saves its screens into snaps, which screens() reads back. The variable is added
        // after the caller's own.
        env.emplace_back("KVSNAP", snaps.path());
        o.env = env;
        return kvtest::run_program("kvdesc", args, o);
    }
    Snapshots screens() const { return Snapshots(snaps.path()); }
    std::vector<uint8_t> file(const std::string& name = "mach.tim") const { return kvtest::read_file(dir.file(name)); }

    TempDir dir;
    TempDir snaps;
};

TEST_F(Kvdesc, ANewFileShowsTheEightLabelsAndEscLeavesTheNewFile)
{
    // The upper-case -F and -P, the .tim extension and -B are all accepted. Esc at once still
    // leaves the file created, byte for byte as open_results makes it.
    RunResult r = run({"-Fmach.tim", "-P0", "-B"}, keys({KEY_ESC}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(file(), new_results_file());
    EXPECT_EQ(file().size(), 4096u);

    auto shots = screens();
    const SnapScreen* s = shots.first_with("Describe current machine");  // before Esc
    ASSERT_TRUE(s) << shots.listing();
    ASSERT_TRUE(s->valid());
    EXPECT_TRUE(s->region_is(7, 7, BOX));
    // Line 0 is being edited: its 59 columns in black on cyan, the rest of
    // the box yellow on blue, and nothing else on the screen in either.
    EXPECT_TRUE(s->attrs_are(7, 7, {{0x1E, '.'}, {0x30, '#'}}, EDITING_LINE_0));
    // The field is 59 cells, and the box is 10 rows of 62 cells, so 620 - 59 = 561 cells are in
    // the box colour.
    EXPECT_EQ(s->count_attr(0x30), 59);
    EXPECT_EQ(s->count_attr(0x1E), 10 * 62 - 59);
}

TEST_F(Kvdesc, TypingAndF10SaveTheLinesAsDescriptions)
{
    // The cursor starts right after the label, so typed text follows it with no blank. Down then
    // End goes to the end of the CPU line.
    RunResult r = run({"-fmach"}, keys({'V', 'e', 'l', ' ', '3', '8', '6', KEY_DOWN, KEY_END, 'x', KEY_F10}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto bytes = file();
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(record_at(bytes, 0, 0).text, "     System:Vel 386");
    EXPECT_EQ(record_at(bytes, 0, 1).text, "        CPU:x");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(record_at(bytes, 0, i).ticks, TICKS_DESCRIPTION) << i;
        if (i >= 2) {
            EXPECT_EQ(record_at(bytes, 0, i).text, LABELS[i]);
        }
    }
    // Only program number 0 changed.
    auto fresh = new_results_file();
    // Only the first 512 bytes, program 0's eight records, differ from a fresh file.
    EXPECT_TRUE(std::equal(bytes.begin() + 512, bytes.end(), fresh.begin() + 512));
    // The screen while typing: what was typed shows in the field, the line
    // below untouched until Down.
    auto shots = screens();
    const SnapScreen* typed = shots.first_with("System:Vel 386");
    ASSERT_TRUE(typed) << shots.listing();
    EXPECT_TRUE(typed->region_is(8, 7, R"(
│     System:Vel 386                                         │
│        CPU:                                                │
)"));
}

TEST_F(Kvdesc, F10WithoutChangesMarksTheLinesAndDropsTrailingBlanksOfTheEditedLine)
{
    {
        kvtest::WorkIn in(dir.path());
        ASSERT_NE(open_results("mach"), 0);
    }
    // Both TICKS_NONE and the tick count 123 become the description mark after F10.
    ResultRecord padded = make_record(TICKS_NONE, "     System:  PC   ");
    ResultRecord timed = make_record(123, "        CPU: 80386");
    ResultRecord unvisited = make_record(TICKS_NONE, "       Disk:  40 MB   ");
    write_record(0, 0, &padded);
    write_record(0, 1, &timed);
    write_record(0, 5, &unvisited);
    close_results();
    auto before = file();

    // An upper-case name with the extension finds the mach.tim written above.
    RunResult r = run({"-fMACH.TIM"}, keys({KEY_F10}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto after = file();
    ASSERT_EQ(after.size(), 4096u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record_at(after, 0, i).ticks, TICKS_DESCRIPTION) << i;
    // Line 0 went through the editor: its trailing blanks are gone, and the
    // bytes after its end are what editing left there.
    EXPECT_EQ(record_at(after, 0, 0).bytes,
              std::string("     System:  PC") + '\0' + std::string(42, ' ') + '\0');
    // The other lines were never edited: every byte stays.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(record_at(after, 0, i).bytes, record_at(before, 0, i).bytes) << i;
    EXPECT_EQ(record_at(after, 0, 5).text, "       Disk:  40 MB   ");
    EXPECT_TRUE(std::equal(after.begin() + 512, after.end(), before.begin() + 512));
}

TEST_F(Kvdesc, AShortFileShowsTheDefaultLabelsForLinesItDoesNotHold)
{
    // The first record and a part of the second, as a copy cut short
    // leaves them: the lines past the end are missing, not copies of line 0.
    auto fresh = new_results_file();
    // 100 bytes hold all of record 0 and 36 bytes of record 1.
    std::vector<uint8_t> bytes(fresh.begin(), fresh.begin() + 100);
    const char system[] = "     System: Vel 386";
    // The text starts at byte 4, after the tick count.
    std::copy(system, system + sizeof system - 1, bytes.begin() + 4);
    kvtest::write_file(dir.file("short.tim"), bytes);

    RunResult r = run({"-fSHORT"}, keys({KEY_F10}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto after = file("short.tim");
    // Saving writes out program 0's full 512 bytes.
    ASSERT_GE(after.size(), 512u);
    EXPECT_EQ(record_at(after, 0, 0).text, "     System: Vel 386");
    for (int i = 1; i < 8; ++i) EXPECT_EQ(record_at(after, 0, i).text, LABELS[i]) << i;
    auto shots = screens();
    ASSERT_FALSE(shots.empty());
    EXPECT_TRUE(shots.front().region_is(8, 7, R"(
│     System: Vel 386                                        │
│        CPU:                                                │
│Coprocessor:                                                │
│     Memory:                                                │
│      Video:                                                │
│       Disk:                                                │
│   Software:                                                │
│      Other:                                                │
)"));
}

TEST_F(Kvdesc, LinesWrapAroundBothWays)
{
    struct Case {
        const char* name;
        std::string input;
        int line;  // the line that gets "!"
    };
    const Case cases[] = {
        {"Up on line 0 goes to line 7", keys({KEY_UP, '!', KEY_F10}), 7},
        {"Shift+Tab on line 0 goes to line 7", keys({KEY_SHIFT_TAB, '!', KEY_F10}), 7},
        {"Down on line 7 goes to line 0",
         keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, '!', KEY_F10}), 0},
        {"Enter and Tab go on too", keys({KEY_ENTER, KEY_TAB, KEY_ENTER, '!', KEY_F10}), 3},
        {"Up from line 7 back to 6", keys({KEY_UP, KEY_UP, '!', KEY_F10}), 6},
    };
    for (const Case& c : cases) {
        // Each case starts with no file, so the previous case's "!" is gone.
        std::filesystem::remove(dir.file("mach.tim"));
        RunResult r = run({"-fmach"}, c.input);
        EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
        auto bytes = file();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(record_at(bytes, 0, i).text, LABELS[i] + std::string(i == c.line ? "!" : "")) << c.name << i;
    }
}

TEST_F(Kvdesc, EscAfterEditingLeavesAnExistingFileAsItWas)
{
    {
        kvtest::WorkIn in(dir.path());
        ASSERT_NE(open_results("mach"), 0);
    }
    ResultRecord line = make_record(TICKS_DESCRIPTION, "     System:Old one");
    write_record(0, 0, &line);
    close_results();
    auto before = file();
    RunResult r = run({"-fmach"}, keys({KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 'N', 'e', 'w', KEY_DOWN, 'z',
                                        KEY_ESC}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(file(), before);
}

TEST_F(Kvdesc, ProgramNumberFourShowsAndMarksTheSortRecords)
{
    {
        kvtest::WorkIn in(dir.path());
        ASSERT_NE(open_results("mach"), 0);
    }
    const char* labels[] = {"Total: CPU/Sort", "Data Generation", "Data Sort", "KVSORT"};
    const int32_t ticks[] = {30, 10, 20, TICKS_NONE};
    for (int i = 0; i < 4; ++i) {
        ResultRecord rec = make_record(ticks[i], labels[i]);
        write_record(4, i, &rec);
    }
    close_results();
    auto before = file();

    // F10 marks all eight records, the empty ones too, replacing the tick counts 30, 10 and 20.
    RunResult r = run({"-fmach", "-p4"}, keys({KEY_F10}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto after = file();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(record_at(after, 4, i).ticks, TICKS_DESCRIPTION) << i;
        EXPECT_EQ(record_at(after, 4, i).text, i < 4 ? labels[i] : "") << i;
    }
    // Programs 0 to 3 and 5 to 7 keep every byte.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 4 * 512, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 5 * 512, after.end(), before.begin() + 5 * 512));
    auto shots = screens();
    ASSERT_FALSE(shots.empty());
    EXPECT_TRUE(shots.front().region_is(7, 7, R"(
┌Describe current machine────────────────────────────────────┐
│Total: CPU/Sort                                             │
│Data Generation                                             │
│Data Sort                                                   │
│KVSORT                                                      │
│                                                            │
│                                                            │
│                                                            │
│                                                            │
└Use cursor keys to edit, F10 to finish, ESC to cancel.──────┘
)"));
}

TEST_F(Kvdesc, ProgramNumberOutsideTheFileFailsAfterCreatingIt)
{
    // 8 and 99 lie past the file's eight programs, and -1 before them. Each is accepted as an
    // argument but fails after the file is created, with exit code 2 and no box.
    for (const char* p : {"-p8", "-P-1", "-p99"}) {
        std::filesystem::remove(dir.file("mach.tim"));
        RunResult r = run({"-fmach", p}, "");
        EXPECT_EQ(r.exit_code, 2) << p;
        EXPECT_EQ(r.out, "Failure trying to read description data!\n") << p;
        EXPECT_EQ(file(), new_results_file()) << p;
        EXPECT_TRUE(screens().empty()) << p;  // no box was ever shown
    }
}

TEST_F(Kvdesc, UsageCases)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Every case exits with code 1 before any file is made: a missing or empty -f name, -?
    // anywhere, a bare word, or an unknown switch, which is named first. 4294967296 is one past
    // the largest 32-bit unsigned value.
    const Case cases[] = {
        {{}, USAGE},
        {{"-f"}, USAGE},
        {{"-F", "-p0"}, USAGE},
        {{"-p3", "-b"}, USAGE},
        {{"-?"}, USAGE},
        {{"-fmach", "-?"}, USAGE},
        {{"mach"}, USAGE},
        {{"-fmach", "extra"}, USAGE},
        {{"-x"}, "Invalid argument '-x'\n" + USAGE},
        {{"-fmach", "-Quiet"}, "Invalid argument '-Quiet'\n" + USAGE},
        {{"-"}, "Invalid argument '-'\n" + USAGE},
        {{"-fmach", "-p4294967296"}, "Invalid argument '-p4294967296'\n" + USAGE},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.args, "");
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.exit_code, 1) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_FALSE(kvtest::file_exists(dir.file("mach.tim"))) << shown;
    }
    // -a, -b and -s are accepted and ignored.
    RunResult r = run({"-a", "-B", "-sREF", "-fmach"}, keys({KEY_ESC}));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST_F(Kvdesc, AFileThatCannotBeOpenedIsReportedAndNothingIsCreated)
{
    const std::string long_name(40, 'n');
    // A 40-character name is refused with exit code 2, and nothing is created in dir.
    RunResult r = run({"-f" + long_name}, keys({KEY_ESC}));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "Unable to open or create the results file '" + long_name + "'.\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    r = run({"-fno/such/folder/mach"}, keys({KEY_ESC}));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "Unable to open or create the results file 'no/such/folder/mach'.\n");
    // No screen was saved, since the error comes before the box is shown.
    EXPECT_TRUE(screens().empty());
}

TEST_F(Kvdesc, ASaveThatFailsSaysSoAndKeepsEditing)
{
    // Reads give zeros and every write fails for want of space.
    std::filesystem::create_symlink("/dev/full", dir.file("FULL.tim"));
    // -ffull reaches the FULL.tim link, so the name is matched whatever its case. F10 fails and
    // shows the message, the keys after it end the message and edit again, and Esc still exits
    // with code 0.
    RunResult r = run({"-ffull"}, keys({'a', 'b', KEY_F10, ' ', 'c', KEY_ESC}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto shots = screens();
    // Waiting for the key that ends the message, the edits still there.
    const SnapScreen* band = shots.first_with("The description could not be saved in the results file.");
    ASSERT_TRUE(band) << shots.listing();
    EXPECT_EQ(band->row(22).find("The description could not be saved in the results file."), 11u);
    EXPECT_EQ(band->attr(21, 1), 0x4F);
    EXPECT_EQ(band->text(8, 8, 3), "ab ");
    // Editing again, the band gone and the screen under it back.
    const SnapScreen* after = shots.next(band);
    ASSERT_TRUE(after) << shots.listing();
    for (int row = 21; row <= 24; ++row) {
        EXPECT_EQ(after->row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(after->attr(row, 1), 0x07) << row;
    }
    // The cell where the message began is back to the plain attribute too.
    EXPECT_EQ(after->attr(22, 12), 0x07);
    EXPECT_EQ(after->text(8, 8, 3), "ab ");
    EXPECT_TRUE(after->attrs_are(7, 7, {{0x1E, '.'}, {0x30, '#'}}, EDITING_LINE_0));
}

// Needs edit_line to hand F2 back to the editor, as it does F10; until the
// line editor does, F2 is one of the keys it passes over.
TEST_F(Kvdesc, F2FillsTheLinesThatHoldOnlyTheirLabelAndShowsThem)
{
    // A root that knows the maker and the memory, and nothing else.
    TempDir root;
    std::filesystem::create_directories(root.path() + "/sys/class/dmi/id");
    std::filesystem::create_directories(root.path() + "/proc");
    // Only sys_vendor and meminfo exist in this root, and the adapter comes from KVADAPTER.
    kvtest::write_file(root.file("sys/class/dmi/id/sys_vendor"), {'A', 'c', 'm', 'e', '\n'});
    const std::string meminfo = "MemTotal: 4194304 kB\n";
    kvtest::write_file(root.file("proc/meminfo"), std::vector<uint8_t>(meminfo.begin(), meminfo.end()));

    // The keys are Down, "mine" on the CPU line, two Downs to Memory, F2 there, then X, which
    // lands after the filled value.
    RunResult r = run({"-fmach"}, keys({KEY_DOWN, 'm', 'i', 'n', 'e', KEY_DOWN, KEY_DOWN, KEY_F2, 'X', KEY_F10}),
                      {{"KVSYSROOT", root.path()}, {"KVADAPTER", "cga"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto bytes = file();
    // A filled line gets a blank after its label.
    EXPECT_EQ(record_at(bytes, 0, 0).text, "     System: Acme");
    EXPECT_EQ(record_at(bytes, 0, 1).text, "        CPU:mine");  // typed: left alone
    EXPECT_EQ(record_at(bytes, 0, 2).text, "Coprocessor:");      // nothing found: left empty
    EXPECT_EQ(record_at(bytes, 0, 3).text, "     Memory: 4.0 GiBX");  // the line being edited goes on
    EXPECT_EQ(record_at(bytes, 0, 4).text, "      Video: CGA, headless");
    EXPECT_EQ(record_at(bytes, 0, 7).text.rfind("      Other: Veltrane System Benchmarks 1.00", 0), 0u);
    // The box shows the filled lines as soon as F2 is read, while the
    // editor waits for the X on the Memory line.
    auto shots = screens();
    const SnapScreen* filled = shots.first_with("System: Acme");
    ASSERT_TRUE(filled) << shots.listing();
    // No screen is saved between the fill and the X, so the filled box shows as soon as F2 is
    // handled.
    EXPECT_EQ(shots.next(filled), shots.first_with("Memory: 4.0 GiBX")) << "filled before the X";
    EXPECT_TRUE(filled->region_is(8, 7, R"(
│     System: Acme                                           │
│        CPU:mine                                            │
│Coprocessor:                                                │
│     Memory: 4.0 GiB                                        │
│      Video: CGA, headless                                  │
)"));
    // Only the Memory field has the editing colour after F2, so the cursor stayed on that line.
    EXPECT_TRUE(filled->attrs_are(8, 8, {{0x1E, '.'}, {0x30, '#'}}, R"(
............................................................
............................................................
............................................................
###########################################################.
............................................................
)"));
}

TEST_F(Kvdesc, AForeignFileWithoutTerminatorsIsShownCut)
{
    // 300 bytes of 'A' with no NUL, so record 0's text is 60 'A's with no terminator.
    kvtest::write_file(dir.file("mach.tim"), std::vector<uint8_t>(300, 'A'));
    RunResult r = run({"-fmach"}, keys({KEY_F10}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto shots = screens();
    ASSERT_FALSE(shots.empty());
    // Only 59 columns show, and the 60th cell is blank.
    EXPECT_EQ(shots.front().text(8, 8, 60), std::string(59, 'A') + " ");
    auto after = file();
    // The save writes program 0's 512 bytes, growing the file from 300.
    ASSERT_EQ(after.size(), 512u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record_at(after, 0, i).ticks, TICKS_DESCRIPTION);
    // The text is saved cut to 59 characters, followed by its NUL.
    EXPECT_EQ(record_at(after, 0, 0).text, std::string(59, 'A'));
}

TEST_F(Kvdesc, OnAMonochromeAdapterTheBoxUsesTheMonochromeColours)
{
    RunResult r = run({"-fmach"}, keys({KEY_ESC}), {{"KVADAPTER", "mda"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto shots = screens();
    ASSERT_FALSE(shots.empty());
    const SnapScreen& s = shots.front();
    EXPECT_TRUE(s.region_is(7, 7, BOX));
    // On the monochrome adapter the box and field use attributes 0x07 and 0x70 in place of 0x1E
    // and 0x30.
    EXPECT_TRUE(s.attrs_are(7, 7, {{0x07, '.'}, {0x70, '#'}}, EDITING_LINE_0));
    EXPECT_EQ(s.count_attr(0x70), 59);
}

// kvdesc as a child drawing over its parent's screen, as under the
// controller: when it ends, every cell is back.
TEST(KvdescOnScreen, TheScreenBeneathIsRestored)
{
    // kvdesc runs as a child of the test machine and shares its screen memory and keyboard.
    kv::MachineState& m = kvtest::test_machine();
    uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    for (int i = 0; i < 4000; i += 2) {
        // Each cell gets a letter and an attribute that differ from its neighbours', so any cell
        // left changed shows up.
        mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    kv::video_changed();
    kv::bios_set_cursor(3, 9);
    std::vector<uint8_t> before(mem, mem + 4000);
    TempDir dir;
    // Queues h, i, Down and F10 in the machine's keyboard: a plain key as its byte, an extended
    // one as 0 then k - 256.
    for (int k : {int{'h'}, int{'i'}, int{KEY_DOWN}, int{KEY_F10}}) {
        uint8_t bytes[2] = {0, static_cast<uint8_t>(k - 256)};
        if (k < 256) bytes[0] = static_cast<uint8_t>(k);
        ASSERT_TRUE(kv::kb_put(m, bytes, k < 256 ? 1 : 2));
    }
    std::string error;
    int rc = 0;
    {
        kvtest::WorkIn in(dir.path());
        // -fm makes m.tim in dir. The child reads all the queued keys, so none is left afterwards.
        rc = kv::spawn_wait(kvtest::bin_dir() + "kvdesc", "-fm -P0 -B", &error);
    }
    EXPECT_EQ(rc, 0) << error;
    EXPECT_FALSE(kv::kb_hit());
    // Every cell, and the cursor at row 3, column 9, is as it was before the child ran.
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), before);
    int row = 0, col = 0;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 9);
    EXPECT_EQ(record_at(kvtest::read_file(dir.file("m.tim")), 0, 0).text, "     System:hi");
}

}  // namespace

// In a real terminal (tmux): the arrow keys move between lines and inside
// one, F10 saves, and the file holds what was typed.
TEST(KvdescTerminal, EditsALineWithTheArrowKeysAndSavesWithF10)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = kvtest::bin_dir() + "kvdesc";
    // The terminal back end draws with ncursesw: without it nothing would show.
    if (std::system(("ldd '" + program + "' | grep -q ncurses").c_str()) != 0)
        GTEST_SKIP() << "the terminal display is not built in yet";
    TempDir dir;
    kvtest::Tmux tmux("kvdesc");
    // KVDISPLAY=terminal selects the terminal display. The shell records the exit code and keeps
    // the pane open.
    const std::string shell = "cd '" + dir.path() + "' && KVDISPLAY=terminal '" + program +
                              "' -fmach -P0 -B; echo $? > done; sleep 60";
    tmux.start(shell);
    // Waits for the box title to appear in the pane.
    ASSERT_TRUE(tmux.wait_for("Describe current machine", true, 100)) << "the box never showed in the terminal:\n"
                                                                       << tmux.screen();
    tmux.keys("Down Down Up");
    // Typing 8037, then Left, then 8 inserts the 8 before the last character, giving 80387.
    tmux.type("8037");
    tmux.keys("Left");
    tmux.type("8");
    EXPECT_TRUE(tmux.wait_for("CPU:80387", true, 50)) << tmux.screen();
    tmux.keys("F10");
    // Waits up to 100 times 100 ms for the program to end.
    for (int i = 0; i < 100 && !kvtest::file_exists(dir.file("done")); ++i) usleep(100 * 1000);
    std::string screen = tmux.screen();
    EXPECT_EQ(kvtest::read_text(dir.file("done")), "0\n");
    // The box is gone from the terminal once the program exits.
    EXPECT_EQ(screen.find("Describe current machine"), std::string::npos) << screen;
    auto bytes = kvtest::read_file(dir.file("mach.tim"));
    EXPECT_EQ(record_at(bytes, 0, 1).text, "        CPU:80387");
    EXPECT_EQ(record_at(bytes, 0, 1).ticks, TICKS_DESCRIPTION);
    EXPECT_EQ(record_at(bytes, 0, 0).text, LABELS[0]);
}

// The controller: its command line, the names it settles, the title
// sequence, the menu and the command lines of the children it starts, the
// help viewer, the rename dialog, and the screen it leaves behind.
//
// Most tests run a copy of kvbench in a scratch folder beside a stand-in
// that records how each child was started: the program search looks beside
// the running program first, so the stand-ins are the children it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kvbench/repetitions.h"
#include "machine_fixture.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/video.h"
#include "results/extension.h"
#include "snap_screen.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RunOptions;
using kvtest::RunResult;
using kvtest::SnapScreen;
using kvtest::Snapshots;
using kvtest::TempDir;

const std::string USAGE =
    "This program controls the Veltrane Benchmark Suite.\n"
    "Type KVBENCH to run the benchmarks.  If you specify a filename\n"
    "on the command line, that file is used for the benchmark data.\n"
    "If you specify a second filename, it is used as the name of the\n"
    "cross-reference file.  These filenames default to CURRENT and\n"
    "the filename specified in XREF.TXT.\n"
    "Examples:  KVBENCH\n"
    "           KVBENCH MODEL80         [name this test MODEL80]\n"
    "           KVBENCH MODEL80 MODEL60 [compare MODEL80 to MODEL60]\n";

// Every child covers the screen with Z.
const char* const ALL_DRAW = "kvtext kvwindow kvgraph kvsort kvfloat kvdisk kvanalyz kvdesc";

const std::vector<std::string> CHILDREN = {"kvstart", "kvtext",   "kvwindow", "kvgraph", "kvsort",
                                           "kvfloat", "kvanalyz", "kvdesc",   "kvdisk"};

// Menu rows: the 12 items of the centred menu start at row 6, column 21.
constexpr int MENU_TOP = 6;
constexpr int MENU_LEFT = 21;
constexpr int SELECT_ATTR = 0x30;  // black on cyan
constexpr int RUN_ALL = 6, SORT = 3, ANALYZER = 7, SAVE = 9, QUIT = 10, HELP = 11;

const std::string ENTER = "\r";
const std::string ESC = "\x1b";

// Tab moves the bar down one item and wraps after the last of the 12.
std::string move(int from, int to) { return std::string(static_cast<size_t>((to - from + 12) % 12), '\t'); }

// Whether the headless keyboard decodes terminal escape sequences (an
// extended key is then typed as one) or takes the bytes as PC key bytes.
// Asked once of a small program that reads one key.
bool keyboard_decodes()
{
    static int decodes = -1;
    if (decodes < 0) {
        TempDir dir;
        RunOptions o;
        o.input = "\x1b[A";
        kvtest::run_program("core_helper", {"keys", "1", dir.file("k")}, o);
        decodes = kvtest::read_text(dir.file("k")) == "0 " ? 1 : 0;
    }
    return decodes == 1;
}

std::string key_end() { return keyboard_decodes() ? "\x1b[F" : std::string("\0O", 2); }
std::string backspaces(int n) { return std::string(static_cast<size_t>(n), keyboard_decodes() ? '\x7f' : '\b'); }

std::string text_of(const std::string& path) { return kvtest::read_text(path); }

void write_text(const std::string& path, const std::string& text) { kvtest::write_file(path, {text.begin(), text.end()}); }

// A scratch installation: bin/ holds a copy of kvbench, its data files and
// stand-ins under the children's names; work/ is the current folder.
class Suite {
public:
    explicit Suite(const std::vector<std::string>& children = CHILDREN, bool with_data = true)
        : bin_(dir_.file("bin")), work_(dir_.file("work")), snaps_(dir_.file("snap")), log_(dir_.file("log.txt"))
    {
        fs::create_directories(bin_);
        fs::create_directories(work_);
        fs::create_directories(snaps_);
        fs::copy_file(kvtest::bin_dir() + "kvbench", bin_ + "/kvbench");
        if (with_data)
            for (const char* data : {"KVBENCH.SCT", "kvstart.sct", "kvhelp.txt"})
                fs::copy_file(kvtest::bin_dir() + data, bin_ + "/" + data);
        for (const auto& child : children) fs::create_symlink(kvtest::bin_dir() + "kvbench_standin", bin_ + "/" + child);
    }

    RunResult run(const std::vector<std::string>& args, const std::string& input,
                  const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        RunOptions o;
        o.cwd = work_;
        o.input = input;
        o.env = {{"KVSNAP", snaps_}, {"KVSTANDIN_LOG", log_}, {"PATH", "/usr/bin:/bin"}, {"KVREPEAT", kvtest::UNSET}};
        o.env.insert(o.env.end(), env.begin(), env.end());
        o.timeout_seconds = timeout;
        return kvtest::run_program(bin_ + "/kvbench", args, o);
    }

    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The text screens in the order they were taken.
    Snapshots screens() const { return Snapshots(snaps_); }

    std::string work(const std::string& name) const { return work_ + "/" + name; }
    std::string bin(const std::string& name) const { return bin_ + "/" + name; }

    int timeout = 60;  // seconds before a run that hangs is killed

private:
    TempDir dir_;
    std::string bin_, work_, snaps_, log_;
};

bool is_menu(const SnapScreen& s) { return s.valid() && s.contains("Benchmark Main Menu"); }

// The menu box as it stands on every menu screen.
constexpr std::string_view MENU = R"(
┌Benchmark Main Menu───────────────────┐
│Text Scrolling -- DOS/BIOS/C          │
│Text Windows -- direct video access   │
│Graphics Video -- lines, fills, graphs│
│CPU Speed -- Sort test                │
│Floating Point -- FFT                 │
│Disk Speed -- Database test           │
│Run all above tests                   │
│Display and compare results           │
│Describe this machine                 │
│Save data file                        │
│Return to DOS                         │
│About these benchmarks                │
└Press Enter to select, ESC to return──┘
)";

// The last program the controller started, or "".
std::string last_started(const Suite& suite)
{
    const auto log = suite.log();
    return log.empty() ? std::string() : log.back();
}

// A message band (white on red at row 22) is shown.
bool band(const SnapScreen& s) { return s.valid() && s.attr(22, 1) == 0x4F; }

// The texts of the message bands (white on red at row 22) in the order they
// were shown, one snapshot each: a band waits for one key.
std::vector<std::string> band_messages(const Suite& suite)
{
    std::vector<std::string> found;
    for (const auto& s : suite.screens()) {
        if (!band(s)) continue;
        const std::string row = s.row(22);
        const size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos) found.push_back(row.substr(first, row.find_last_not_of(' ') - first + 1));
    }
    return found;
}

// The item under the selection bar, or -1.
int selected_item(const SnapScreen& s)
{
    for (int i = 0; i < 12; ++i)
        if (s.attr(MENU_TOP + i, MENU_LEFT) == SELECT_ATTR) return i;
    return -1;
}

bool blank(const SnapScreen& s)
{
    for (int r = 1; r <= 25; ++r)
        if (s.row(r) != std::string(80, ' ')) return false;
    return true;
}

// One snapshot is taken before each key; a display that also takes one
// when the machine ends shows there the screen the suite found (blank in a
// fresh machine). The tests on a machine of their own check the restored
// screen byte for byte.
void expect_blank_at_end(const Snapshots& screens, size_t keys)
{
    if (screens.size() > keys) {
        EXPECT_TRUE(blank(screens.back()));
    }
}

// ---------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> args;
    std::string first_line;  // before the usage text
};

TEST(KvbenchCommandLine, ErrorsPrintTheUsageAndTouchNoFile)
{
    const std::vector<UsageCase> cases = {
        {{"-?"}, ""},
        {{"-x"}, "Invalid argument '-x'\n"},
        {{"-"}, "Invalid argument '-'\n"},
        {{"MODEL80", "-b"}, "Invalid argument '-b'\n"},
        {{"A", "B", "C"}, "Too many filenames specified!\n"},
        {{"MY RUN"}, "Can't use the filename 'MY RUN': at most 31 characters, 27 before the '.', no blanks.\n"},
        {{std::string(32, 'A')},
         "Can't use the filename '" + std::string(32, 'A') + "': at most 31 characters, 27 before the '.', no blanks.\n"},
        {{std::string(28, 'B') + ".T"},
         "Can't use the filename '" + std::string(28, 'B') + ".T': at most 31 characters, 27 before the '.', no blanks.\n"},
        // Only a drive, a folder or an extension: the file would be a
        // hidden ".tim".
        {{"C:"}, "Can't use the filename 'C:': it has no name of its own.\n"},
        {{"MODEL80", "DIR\\.XYZ"}, "Can't use the filename 'DIR\\.XYZ': it has no name of its own.\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_text(dir.file("CURRENT.tim"), "old");
        RunOptions o;
        o.cwd = dir.path();
        RunResult r = kvtest::run_program("kvbench", c.args, o);
        EXPECT_EQ(r.exit_code, 1) << c.args[0];
        EXPECT_EQ(r.out, c.first_line + USAGE) << c.args[0];
        EXPECT_TRUE(kvtest::file_exists(dir.file("CURRENT.tim"))) << c.args[0];
        EXPECT_FALSE(kvtest::file_exists(dir.file("XREF.TXT"))) << c.args[0];
    }
}

TEST(KvbenchCommandLine, LongestUsableNamesReachTheChildrenWhole)
{
    Suite suite;
    const std::string results = std::string(27, 'R') + ".TIM";  // 31 characters
    const std::string reference = std::string(27, 'S') + ".XYZ";
    RunResult r = suite.run({results, reference}, move(RUN_ALL, SORT) + ENTER + ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(suite.log(), (std::vector<std::string>{"kvstart", "kvsort -F" + results + " -P4 -B",
                                                     "kvanalyz -P4 -F" + results + " -S" + reference}));
}

// ---------------------------------------------------------------------------

struct NamesCase {
    const char* name;
    std::vector<std::string> args;
    const char* xref;  // content of XREF.TXT, or null for none
    std::string results, reference;
    const char* xref_after;  // null: must not exist
    bool current_kept;
};

TEST(KvbenchNames, ResultsAndReferenceNamesReachTheSortTestAndTheAnalyzer)
{
    const std::vector<NamesCase> cases = {
        {"no names, no XREF.TXT", {}, nullptr, "CURRENT.TIM", "IBMAT339.TIM", "IBMAT339.TIM\n", false},
        {"no names, XREF.TXT", {}, "MODEL60.TIM\n", "CURRENT.TIM", "MODEL60.TIM", "MODEL60.TIM\n", false},
        {"one name", {"MODEL80"}, "MODEL60.TIM\n", "MODEL80", "MODEL60.TIM", "MODEL60.TIM\n", true},
        {"25-character line", {}, "ABCDEFGHIJKLMNOPQRSTUVWXY\n", "CURRENT.TIM", "ABCDEFGHIJKLMNOPQR",
         "ABCDEFGHIJKLMNOPQRSTUVWXY\n", false},
        {"line end of two bytes", {}, "MODEL60.TIM\r\n", "CURRENT.TIM", "MODEL60.TIM", "MODEL60.TIM\r\n", false},
        {"last line without its end", {}, "MODEL60", "CURRENT.TIM", "MODEL60", "MODEL60", false},
        {"empty XREF.TXT", {}, "", "CURRENT.TIM", "IBMAT339.TIM", "", false},
        {"empty first line", {}, "\nMODEL60.TIM\n", "CURRENT.TIM", "IBMAT339.TIM", "\nMODEL60.TIM\n", false},
        {"blanks around the name", {}, "  MODEL60.TIM \n", "CURRENT.TIM", "MODEL60.TIM", "  MODEL60.TIM \n", false},
        {"a blank inside the name", {}, "MODEL 60.TIM\n", "CURRENT.TIM", "IBMAT339.TIM", "MODEL 60.TIM\n", false},
        {"only a drive", {}, "C:\n", "CURRENT.TIM", "IBMAT339.TIM", "C:\n", false},
        {"two names, no XREF.TXT", {"MODEL80", "MODEL60"}, nullptr, "MODEL80", "MODEL60", nullptr, true},
        {"two names, XREF.TXT", {"MODEL80", "MODEL60"}, "OTHER.TIM\n", "MODEL80", "MODEL60", "OTHER.TIM\n", true},
    };
    for (const auto& c : cases) {
        Suite suite;
        write_text(suite.work("CURRENT.tim"), "old");
        if (c.xref != nullptr) write_text(suite.work("XREF.TXT"), c.xref);
        RunResult r = suite.run(c.args, move(RUN_ALL, SORT) + ENTER + ESC);
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(suite.log(), (std::vector<std::string>{"kvstart", "kvsort -F" + c.results + " -P4 -B",
                                                         "kvanalyz -P4 -F" + c.results + " -S" + c.reference}))
            << c.name;
        if (c.xref_after == nullptr) EXPECT_FALSE(kvtest::file_exists(suite.work("XREF.TXT"))) << c.name;
        else EXPECT_EQ(text_of(suite.work("XREF.TXT")), c.xref_after) << c.name;
        EXPECT_EQ(kvtest::file_exists(suite.work("CURRENT.tim")), c.current_kept) << c.name;
    }
}

// ---------------------------------------------------------------------------

TEST(KvbenchMenu, FirstShownOnTheBackgroundWithRunAllSelected)
{
    Suite suite;
    RunResult r = suite.run({}, ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto screens = suite.screens();
    ASSERT_FALSE(screens.empty());
    const SnapScreen& menu = screens.front();  // before the Esc
    ASSERT_TRUE(is_menu(menu)) << screens.listing();
    EXPECT_TRUE(menu.region_is(MENU_TOP - 1, MENU_LEFT - 1, MENU));
    EXPECT_TRUE(menu.attrs_are(MENU_TOP, MENU_LEFT, {{0x1E, '.'}, {SELECT_ATTR, '#'}}, R"(
......................................
......................................
......................................
......................................
......................................
......................................
######################################
......................................
......................................
......................................
......................................
......................................
)"));
    EXPECT_EQ(selected_item(menu), RUN_ALL);
    EXPECT_NE(menu.row(2).find("Veltrane System Benchmarks  Version 1.00"), std::string::npos);
    // Esc closed the whole-screen window: the screen the suite found.
    expect_blank_at_end(screens, 1);
}

TEST(KvbenchMenu, EveryEntryStartsItsProgramWithItsArguments)
{
    Suite suite;
    std::string keys = move(RUN_ALL, 0) + ENTER;
    for (int i = 1; i <= 5; ++i) keys += move(i - 1, i) + ENTER;
    keys += move(5, ANALYZER) + ENTER + move(ANALYZER, 8) + ENTER + ESC;
    RunResult r = suite.run({}, keys);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> expected = {
        "kvstart",
        "kvtext -FCURRENT.TIM -P1 -B",
        "kvanalyz -P1 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvwindow -FCURRENT.TIM -P2 -B",
        "kvanalyz -P2 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvgraph -FCURRENT.TIM -P3 -B",
        "kvanalyz -P3 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvsort -FCURRENT.TIM -P4 -B",
        "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvfloat -FCURRENT.TIM -P5 -B",
        "kvanalyz -P5 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvdisk -FCURRENT.TIM -P6 -B",
        "kvanalyz -P6 -FCURRENT.TIM -SIBMAT339.TIM",
        "kvanalyz -FCURRENT.TIM -SIBMAT339.TIM -B",
        "kvdesc -FCURRENT.TIM -P0 -B",
    };
    EXPECT_EQ(suite.log(), expected);
}

TEST(KvbenchMenu, ABenchmarkRunsOnABlankWindowAndTheMenuComesBackExactly)
{
    Suite suite;
    RunResult r = suite.run({}, move(RUN_ALL, SORT) + ENTER + ESC, {{"KVSTANDIN_DRAW", "kvsort"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Snapshots, one before each key: the Enter on the sort entry, then the
    // Esc after the run. kvsort covered its screen with Z.
    auto screens = suite.screens();
    const SnapScreen* before = screens.first([](const SnapScreen& s) { return selected_item(s) == SORT; });
    ASSERT_TRUE(before) << screens.listing();
    const SnapScreen* after = screens.next(before);
    ASSERT_TRUE(after) << screens.listing();
    EXPECT_EQ(text_of(before->path()), text_of(after->path())) << "characters and colours";
}

TEST(KvbenchMenu, TheAnalyzerAndTheEditorDrawOverTheMenuScreen)
{
    // No blank window around them: what they draw lands on the menu
    // screen, from which the real programs remove their boxes themselves.
    struct Case {
        int entry;
        const char* draws;
    };
    for (const Case& c : {Case{SORT, "kvanalyz"}, Case{ANALYZER, "kvanalyz"}, Case{8, "kvdesc"}}) {
        Suite suite;
        RunResult r = suite.run({}, move(RUN_ALL, c.entry) + ENTER + ESC, {{"KVSTANDIN_DRAW", c.draws}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        auto screens = suite.screens();
        const SnapScreen* chosen = screens.first([&](const SnapScreen& s) { return selected_item(s) == c.entry; });
        const SnapScreen* after = screens.next(chosen);  // the child has ended
        ASSERT_TRUE(after) << c.entry << screens.listing();
        EXPECT_EQ(after->text(1, 1, 3), "ZZZ") << c.entry;
        EXPECT_EQ(selected_item(*after), c.entry);
    }
}

TEST(KvbenchMenu, AnAnalyzerThatCannotBeStartedIsReported)
{
    Suite suite({"kvstart", "kvsort"});
    RunResult r = suite.run({}, move(RUN_ALL, SORT) + ENTER + "x" + ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto screens = suite.screens();
    const SnapScreen* message = screens.first_with("No such file or directory -- couldn't run program.");
    ASSERT_TRUE(message) << screens.listing();
    EXPECT_NE(message->row(22).find("No such file or directory -- couldn't run program."), std::string::npos);
    EXPECT_EQ(suite.log(), (std::vector<std::string>{"kvstart", "kvsort -FCURRENT.TIM -P4 -B"}));
}

TEST(KvbenchMenu, RunAllRunsTheSixBenchmarksWithoutTheAnalyzerThenSelectsIt)
{
    Suite suite;
    RunResult r = suite.run({"MODEL80"}, ENTER + ESC, {{"KVSTANDIN_DRAW", ALL_DRAW}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(suite.log(), (std::vector<std::string>{"kvstart", "kvtext -FMODEL80 -P1 -A", "kvwindow -FMODEL80 -P2 -A",
                                                     "kvgraph -FMODEL80 -P3 -A", "kvsort -FMODEL80 -P4 -A",
                                                     "kvfloat -FMODEL80 -P5 -A", "kvdisk -FMODEL80 -P6 -A"}));
    auto screens = suite.screens();
    const SnapScreen* first = screens.first(is_menu);  // before the Enter
    ASSERT_TRUE(first) << screens.listing();
    EXPECT_EQ(selected_item(*first), RUN_ALL);
    const SnapScreen* after = screens.next(first);
    ASSERT_TRUE(after && is_menu(*after)) << screens.listing();
    EXPECT_TRUE(after->region_is(MENU_TOP - 1, MENU_LEFT - 1, MENU));
    EXPECT_EQ(selected_item(*after), ANALYZER);
    EXPECT_FALSE(after->contains("Z"));
}

TEST(KvbenchMenu, AProgramThatCannotBeStartedIsReportedAndStaysSelected)
{
    Suite suite({"kvstart"});
    RunResult r = suite.run({}, move(RUN_ALL, SORT) + ENTER + "x" + ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto screens = suite.screens();
    const SnapScreen* message = screens.first_with("No such file or directory -- couldn't run program.");
    ASSERT_TRUE(message) << screens.listing();
    EXPECT_EQ(message->row(22).find("No such file or directory -- couldn't run program."), 14u);
    EXPECT_EQ(message->attr(22, 15), 0x4F);
    const SnapScreen* after = screens.next(message);
    ASSERT_TRUE(after) << screens.listing();
    EXPECT_EQ(selected_item(*after), SORT);
    EXPECT_FALSE(after->contains("couldn't run"));
    EXPECT_EQ(suite.log(), std::vector<std::string>{"kvstart"});
}

TEST(KvbenchFailures, ABenchmarkThatFailsIsReportedInPlaceOfItsTable)
{
    // Its times are not in the file: the table would show an earlier run's,
    // or none, as if they were this run's.
    struct Case {
        int entry;
        const char* exit_codes;
        const char* started;
        const char* message;
    };
    for (const Case& c : {Case{SORT, "kvsort=1", "kvsort -FCURRENT.TIM -P4 -B",
                               "KVSORT failed (exit code 1): its times were not recorded."},
                          Case{5, "kvdisk=4", "kvdisk -FCURRENT.TIM -P6 -B",
                               "KVDISK failed (exit code 4): its times were not recorded."}}) {
        Suite suite;
        RunResult r = suite.run({}, move(RUN_ALL, c.entry) + ENTER + "x" + ESC,
                                {{"KVSTANDIN_EXIT", c.exit_codes}, {"KVSTANDIN_DRAW", ALL_DRAW}});
        EXPECT_EQ(r.exit_code, 0) << c.exit_codes << ": " << r.err;
        EXPECT_EQ(suite.log(), (std::vector<std::string>{"kvstart", c.started})) << c.exit_codes;
        EXPECT_EQ(band_messages(suite), std::vector<std::string>{c.message});
        const auto screens = suite.screens();
        const SnapScreen* after = screens.next(screens.first(band));  // the key that ends the band
        ASSERT_TRUE(after && is_menu(*after)) << c.exit_codes << screens.listing();
        EXPECT_EQ(selected_item(*after), c.entry);
        EXPECT_FALSE(after->contains("Z"));
    }
}

TEST(KvbenchFailures, RunAllGoesOnAndThenNamesTheTestsThatFailed)
{
    struct Case {
        bool with_kvwindow;
        const char* exit_codes;
        const char* message;  // null: none
    };
    for (const Case& c : {Case{true, "kvgraph=1 kvdisk=4", "Failed, times not recorded: KVGRAPH KVDISK"},
                          Case{false, "kvtext=3", "Failed, times not recorded: KVTEXT KVWINDOW"},
                          Case{true, "", nullptr}}) {
        std::vector<std::string> children = CHILDREN;
        if (!c.with_kvwindow) children.erase(std::find(children.begin(), children.end(), "kvwindow"));
        Suite suite(children);
        RunResult r = suite.run({}, ENTER + (c.message != nullptr ? "x" : "") + ESC, {{"KVSTANDIN_EXIT", c.exit_codes}});
        EXPECT_EQ(r.exit_code, 0) << c.exit_codes << ": " << r.err;
        std::vector<std::string> started = {"kvstart"};
        for (const char* run : {"kvtext -FCURRENT.TIM -P1", "kvwindow -FCURRENT.TIM -P2", "kvgraph -FCURRENT.TIM -P3",
                                "kvsort -FCURRENT.TIM -P4", "kvfloat -FCURRENT.TIM -P5", "kvdisk -FCURRENT.TIM -P6"})
            if (c.with_kvwindow || std::string(run).rfind("kvwindow", 0) != 0) started.push_back(std::string(run) + " -A");
        EXPECT_EQ(suite.log(), started) << c.exit_codes;
        EXPECT_EQ(band_messages(suite), c.message != nullptr ? std::vector<std::string>{c.message}
                                                             : std::vector<std::string>{});
        if (c.message == nullptr) continue;
        const auto screens = suite.screens();
        const SnapScreen* after = screens.next(screens.first(band));
        ASSERT_TRUE(after && is_menu(*after)) << c.exit_codes << screens.listing();
        EXPECT_EQ(selected_item(*after), ANALYZER);
    }
}

TEST(KvbenchMenu, ReturnToDosLeavesTheScreenAsFound)
{
    Suite suite;
    RunResult r = suite.run({}, move(RUN_ALL, QUIT) + ENTER);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_blank_at_end(suite.screens(), QUIT - RUN_ALL + 1);
}

// ---------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    std::string exit_codes;  // for the stand-in; "" with no kvstart at all
    bool with_kvstart;
    std::string keys;
    bool menu_shown;
    bool title_shown;
};

TEST(KvbenchTitle, KvstartExitCodesDecideTheWayOn)
{
    const std::vector<TitleCase> cases = {
        {"0: the menu", "kvstart=0", true, ESC, true, false},
        {"1: the text title, a key, the menu", "kvstart=1", true, "x" + ESC, true, true},
        {"1: the text title, Esc ends", "kvstart=1", true, ESC, false, true},
        {"2: ends at once, no key read", "kvstart=2", true, "", false, false},
        {"another code: the menu", "kvstart=7", true, ESC, true, false},
        {"kvstart missing: the menu", "", false, ESC, true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> children = CHILDREN;
        if (!c.with_kvstart) children.erase(children.begin());
        Suite suite(children);
        RunResult r = suite.run({}, c.keys, {{"KVSTANDIN_EXIT", c.exit_codes}});
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        auto screens = suite.screens();
        bool menu = false, title = false;
        for (const auto& s : screens) {
            menu = menu || is_menu(s);
            title = title || (s.valid() && s.contains("Version 1.00") && s.contains("to return to DOS"));
        }
        EXPECT_EQ(menu, c.menu_shown) << c.name;
        EXPECT_EQ(title, c.title_shown) << c.name;
        expect_blank_at_end(screens, c.keys.size());
    }
}

TEST(KvbenchTitle, TheRealTitleScreenProgramLeadsToTheMenuOrEndsOnEsc)
{
    // kvstart itself, on a display with graphics (picture, then a key) and
    // on one without (exit code 1: the text title screen).
    struct Case {
        const char* adapter;
        std::string keys;
        bool menu;
    };
    for (const Case& c : {Case{"vga", ENTER + ESC, true}, Case{"vga", ESC, false}, Case{"mda", "x" + ESC, true}}) {
        TempDir dir;
        RunOptions o;
        o.cwd = dir.path();
        o.input = c.keys;
        o.env = {{"KVADAPTER", c.adapter}, {"KVSNAP", dir.path()}};
        RunResult r = kvtest::run_program("kvbench", {}, o);
        EXPECT_EQ(r.exit_code, 0) << c.adapter << c.keys << ": " << r.err;
        EXPECT_EQ(Snapshots(dir.path()).first(is_menu) != nullptr, c.menu) << c.adapter << " " << c.keys.size();
    }
}

// ---------------------------------------------------------------------------

// The help viewer's footer, on its screens only.
const std::string HELP_KEYS = "Use \u2191 \u2193 PgUp PgDn; press ESC to exit";

class KvbenchHelp : public testing::Test {
protected:
    Suite suite;
    Snapshots open_help(const std::string& keys_in_viewer)
    {
        RunResult r = suite.run({}, move(RUN_ALL, HELP) + ENTER + keys_in_viewer + ESC + ESC);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return suite.screens();
    }
};

TEST_F(KvbenchHelp, ShowsTheSuitesHelpBesideThePrograms)
{
    auto screens = open_help("");
    const SnapScreen* help = screens.first_with(HELP_KEYS);
    ASSERT_TRUE(help) << screens.listing();
    // 60 columns wide, and more lines below.
    EXPECT_TRUE(help->region_is(4, 9, R"(
┌About these benchmarks──────────────────────────────────────┐
│ VELTRANE SYSTEM BENCHMARKS, VERSION 1.00                   │
)"));
    EXPECT_TRUE(help->region_is(22, 9, R"(
└Use ↑ ↓ PgUp PgDn; press ESC to exit───────────────────────↓┘
)"));
}

TEST_F(KvbenchHelp, AtMost500LinesOf60Columns)
{
    std::string text;
    for (int i = 1; i <= 600; ++i) text += "line " + std::to_string(i) + "\n";
    write_text(suite.work("kvhelp.txt"), text);  // the current folder comes first
    auto screens = open_help(key_end());
    const SnapScreen* last_page = screens.first_with("line 500");  // after End
    ASSERT_TRUE(last_page) << screens.listing();
    EXPECT_TRUE(last_page->region_is(5, 9, R"(
│line 484                                                    │
│line 485                                                    │
│line 486                                                    │
│line 487                                                    │
│line 488                                                    │
│line 489                                                    │
│line 490                                                    │
│line 491                                                    │
│line 492                                                    │
│line 493                                                    │
│line 494                                                    │
│line 495                                                    │
│line 496                                                    │
│line 497                                                    │
│line 498                                                    │
│line 499                                                    │
│line 500                                                    │
)"));
}

TEST_F(KvbenchHelp, LineEndsAndLongLines)
{
    write_text(suite.work("KVHELP.TXT"),
               "first\r\n" + std::string(65, 'a') + "b\n" + std::string(120, 'c') + "\nlast");
    auto screens = open_help("");
    const SnapScreen* help = screens.first_with(HELP_KEYS);
    ASSERT_TRUE(help) << screens.listing();
    // A line longer than one read goes on as the next line; the last
    // character of each read is taken for its line end. The box holds the
    // five lines.
    EXPECT_TRUE(help->region_is(4, 9, R"(
┌About these benchmarks──────────────────────────────────────┐
│first                                                       │
│aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa│
│cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc│
│ccccccccccccccccccccc                                       │
│las                                                         │
└Use ↑ ↓ PgUp PgDn; press ESC to exit────────────────────────┘
)"));
}

TEST(KvbenchHelpMissing, SaysSoInAMessage)
{
    Suite suite(CHILDREN, false);
    RunResult r = suite.run({}, move(RUN_ALL, HELP) + ENTER + "x" + ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto screens = suite.screens();
    const SnapScreen* message = screens.first_with("Unable to find help file kvhelp.txt.");
    ASSERT_TRUE(message) << screens.listing();
    EXPECT_NE(message->row(22).find("Unable to find help file kvhelp.txt."), std::string::npos);
}

TEST(KvbenchDataFiles, AFifoUnderADataFilesNameIsPassedOver)
{
    // Nothing ever writes into these: read in the usual way, each would
    // hold the suite in its open() for good. The files beside the programs
    // stand in, and XREF.TXT counts as there but unreadable.
    for (const char* name : {"XREF.TXT", "kvhelp.txt", "KVBENCH.SCT", "kvstart.sct"}) {
        Suite suite;
        suite.timeout = 15;
        ASSERT_EQ(mkfifo(suite.work(name).c_str(), 0666), 0);
        RunResult r = suite.run({}, "x" + move(RUN_ALL, HELP) + ENTER + ESC + move(HELP, SORT) + ENTER + ESC,
                                {{"KVSTANDIN_EXIT", "kvstart=1"}});
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
        bool title = false, background = false, help = false;
        for (const auto& s : suite.screens()) {
            if (!s.valid()) continue;
            title = title || (s.contains("Version 1.00") && s.contains("to return to DOS"));
            background = background || s.row(2).find("Veltrane System Benchmarks  Version 1.00") != std::string::npos;
            help = help || s.contains(" VELTRANE SYSTEM BENCHMARKS, VERSION 1.00");
        }
        EXPECT_TRUE(title && background && help) << name;
        EXPECT_EQ(last_started(suite), "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM") << name;
        struct stat st{};
        EXPECT_TRUE(lstat(suite.work(name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << name;
    }
}

// ---------------------------------------------------------------------------

// Keys that open the rename dialog from the menu's first position, type a
// name and end with the given key.
std::string save_as(const std::string& typed, const std::string& end = ENTER)
{
    return move(RUN_ALL, SAVE) + ENTER + typed + end;
}
// Then runs the sort test to see which name the children get, and leaves.
std::string then_sort() { return move(SAVE, SORT) + ENTER + ESC; }

class KvbenchSave : public testing::Test {
protected:
    Suite suite;
    void SetUp() override { write_text(suite.work("CURRENT.tim"), "results"); }
    // Started with the name CURRENT.TIM, so that the existing file is kept
    // and the field starts empty.
    RunResult run(const std::string& keys) { return suite.run({"CURRENT.TIM"}, keys); }
    std::string sort_line() const
    {
        for (const auto& line : suite.log())
            if (line.rfind("kvsort", 0) == 0) return line;
        return "";
    }
    std::string last_message() const
    {
        const auto all = band_messages(suite);
        return all.empty() ? std::string() : all.back();
    }
};

TEST_F(KvbenchSave, RenamesTheResultsToTheNameWithTim)
{
    RunResult r = run(save_as("MODEL80.XYZ") + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(kvtest::file_exists(suite.work("CURRENT.tim")));
    EXPECT_EQ(text_of(suite.work("MODEL80.tim")), "results");
    EXPECT_EQ(sort_line(), "kvsort -FMODEL80.tim -P4 -B");
    // The dialog: its prompt and the empty field for CURRENT.TIM.
    auto screens = suite.screens();
    bool dialog = false;
    for (const auto& s : screens)
        if (s.valid() && s.text(12, 23, 22) == "Enter data file name: " && s.text(12, 46, 12) == std::string(12, ' ') &&
            s.attr(12, 46) == SELECT_ATTR)
            dialog = true;
    EXPECT_TRUE(dialog);
}

TEST_F(KvbenchSave, EscChangesNothing)
{
    RunResult r = run(save_as("NEW", ESC) + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results");
    EXPECT_FALSE(kvtest::file_exists(suite.work("NEW.tim")));
    EXPECT_EQ(sort_line(), "kvsort -FCURRENT.TIM -P4 -B");
}

TEST_F(KvbenchSave, AnExistingFileIsReplacedOnlyAfterYes)
{
    write_text(suite.work("MODEL80.tim"), "older");
    // 'n' goes back to the field (still holding the name); Enter asks
    // again; 'y' replaces.
    RunResult r = run(save_as("MODEL80") + "n" + ENTER + "y" + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(kvtest::file_exists(suite.work("CURRENT.tim")));
    EXPECT_EQ(text_of(suite.work("MODEL80.tim")), "results");
    EXPECT_EQ(sort_line(), "kvsort -FMODEL80.tim -P4 -B");
    EXPECT_EQ(last_message(), "A file with that name exists -- use it anyway? (Y/N)");
}

TEST_F(KvbenchSave, NoThenEscKeepsBothFiles)
{
    write_text(suite.work("model80.TIM"), "older");
    RunResult r = run(save_as("MODEL80") + "N" + ESC + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results");
    EXPECT_EQ(text_of(suite.work("model80.TIM")), "older");
    EXPECT_EQ(sort_line(), "kvsort -FCURRENT.TIM -P4 -B");
}

TEST_F(KvbenchSave, AFolderOfThatNameIsNotReplaced)
{
    fs::create_directories(suite.work("MODEL80.tim/inside"));  // a folder with something in it
    RunResult r = run(save_as("MODEL80") + "y" + "x" + ESC + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(last_message(), "Can't replace the existing file: Is a directory.");
    EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results");
    EXPECT_TRUE(fs::is_directory(suite.work("MODEL80.tim/inside")));
    EXPECT_EQ(sort_line(), "kvsort -FCURRENT.TIM -P4 -B");
}

TEST(KvbenchSaveName, AnotherFileSystemLeavesBothFilesAsTheyWere)
{
    // The results cannot be moved onto another file system in one step:
    // rather than copy, the user is told, and nothing is deleted.
    const TempDir probe;
    struct stat shm{}, here{};
    if (stat("/dev/shm", &shm) != 0 || stat(probe.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string name = "/dev/shm/k" + std::to_string(getpid() % 100);  // at most 12 characters
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an existing file" : "no file of that name");
        Suite suite;
        write_text(suite.work("CURRENT.tim"), "results");
        std::remove((name + ".tim").c_str());
        if (existing) write_text(name + ".tim", "other");
        RunResult r = suite.run({"CURRENT.TIM"}, save_as(name) + (existing ? "y" : "") + "x" + ESC + then_sort());
        const bool target = kvtest::file_exists(name + ".tim");
        const std::string target_text = target ? text_of(name + ".tim") : "";
        std::remove((name + ".tim").c_str());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto messages = band_messages(suite);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "Can't move the results to another file system; nothing was changed.");
        EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results");
        EXPECT_EQ(target, existing);
        if (existing) {
            EXPECT_EQ(target_text, "other");
        }
        EXPECT_EQ(last_started(suite), "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM");
    }
}

TEST(KvbenchSaveName, ARenameThatFailsSaysWhy)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    for (const Case& c : {Case{"NODIR\\X", "Can't rename the results file: no such folder."},
                          Case{"PLAIN\\X", "Can't rename the results file: Not a directory."}}) {
        Suite suite;
        write_text(suite.work("CURRENT.tim"), "results");
        write_text(suite.work("PLAIN"), "a file, not a folder");
        RunResult r = suite.run({"CURRENT.TIM"}, save_as(c.typed) + "x" + ESC + then_sort());
        EXPECT_EQ(r.exit_code, 0) << c.typed << ": " << r.err;
        EXPECT_EQ(band_messages(suite), std::vector<std::string>{c.message}) << c.typed;
        EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results") << c.typed;
        EXPECT_EQ(last_started(suite), "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM") << c.typed;
    }
}

TEST_F(KvbenchSave, NamesTheChildrenCouldNotTakeAreRefused)
{
    RunResult r = run(save_as("MY RUN") + "x" + backspaces(6) + ".XYZ" + ENTER + "x" + ESC + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t refused = suite.screens().count([](const SnapScreen& s) {
        return s.valid() && s.row(22).find("Can't use that name.  Try another one.") != std::string::npos;
    });
    EXPECT_EQ(refused, 2u);  // a blank in the name; nothing before the '.'
    EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results");
    EXPECT_EQ(sort_line(), "kvsort -FCURRENT.TIM -P4 -B");
}

TEST(KvbenchSaveName, ANameWithoutAFileOfItsOwnIsRefused)
{
    // Only a drive, a folder or an extension: the results would become a
    // hidden ".tim" that no list of results files shows.
    for (const char* typed : {"C:", "C:\\", "A:.XYZ", "SUB\\", "SUB\\.X", "..\\X"}) {
        Suite suite;
        fs::create_directories(suite.work("SUB"));
        write_text(suite.work("CURRENT.tim"), "results");
        RunResult r = suite.run({"CURRENT.TIM"}, save_as(typed) + "x" + ESC + then_sort());
        EXPECT_EQ(r.exit_code, 0) << typed << ": " << r.err;
        EXPECT_EQ(band_messages(suite), std::vector<std::string>{"Can't use that name.  Try another one."}) << typed;
        EXPECT_EQ(text_of(suite.work("CURRENT.tim")), "results") << typed;
        EXPECT_FALSE(kvtest::file_exists(suite.work(".tim")) || kvtest::file_exists(suite.work("SUB/.tim"))) << typed;
        EXPECT_EQ(last_started(suite), "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM") << typed;
    }
}

TEST(KvbenchSaveName, AnExistingFileIsTakenOverOnlyAfterYes)
{
    // No test has run yet, so there is nothing to move; but the file named
    // holds another session's times, which the next benchmark would write
    // over.
    struct Case {
        const char* name;
        std::string answer;  // the keys after the question
        bool folder;         // a folder of that name in place of the file
        std::vector<std::string> messages;
        const char* results;  // the name the sort test gets
    };
    const std::string question = "A file with that name exists -- use it anyway? (Y/N)";
    const std::vector<Case> cases = {
        {"no", "n" + ESC, false, {question}, "CURRENT.TIM"},
        {"no, then yes", "n" + ENTER + "Y", false, {question, question}, "MODEL80.tim"},
        {"a folder", "y" + std::string("x") + ESC, true, {question, "Can't use that name.  Try another one."},
         "CURRENT.TIM"},
    };
    for (const auto& c : cases) {
        Suite suite;
        if (c.folder) fs::create_directories(suite.work("MODEL80.tim/inside"));
        else write_text(suite.work("model80.TIM"), "older");
        RunResult r = suite.run({}, save_as("MODEL80") + c.answer + then_sort());
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(band_messages(suite), c.messages) << c.name;
        EXPECT_EQ(last_started(suite), std::string("kvanalyz -P4 -F") + c.results + " -SIBMAT339.TIM") << c.name;
        // Taken over as it is: the benchmarks write only their own records.
        if (!c.folder) {
            EXPECT_EQ(text_of(suite.work("model80.TIM")), "older") << c.name;
        }
    }
}

TEST(KvbenchSaveName, WithNoResultsYetTheNameIsTakenOver)
{
    Suite suite;
    RunResult r = suite.run({}, save_as("MODEL80") + then_sort());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(kvtest::file_exists(suite.work("MODEL80.tim")));
    EXPECT_EQ(suite.log().back(), "kvanalyz -P4 -FMODEL80.tim -SIBMAT339.TIM");
}

TEST(KvbenchSaveName, ANameWithoutTimMovesTheTimFileTheBenchmarksWrote)
{
    // Started with MODEL80, the benchmarks wrote MODEL80.tim: saving under
    // another name must carry that file along.
    Suite suite;
    RunResult r = suite.run({"MODEL80"}, move(RUN_ALL, SORT) + ENTER + move(SORT, SAVE) + ENTER + backspaces(7) +
                                             "FINAL" + ENTER + move(SAVE, SORT) + ENTER + ESC,
                            {{"KVSTANDIN_FILE", "1"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(kvtest::file_exists(suite.work("MODEL80.tim")));
    // Written by the first sort and its analyzer, then by the second pair.
    EXPECT_EQ(text_of(suite.work("FINAL.tim")), "kvsort\nkvanalyz\nkvsort\nkvanalyz\n");
}

TEST(KvbenchSaveName, TheSameFileInAnotherCaseIsKeptWithoutAQuestion)
{
    Suite suite;
    write_text(suite.work("MODEL80.tim"), "results");
    RunResult r = suite.run({"MODEL80"}, move(RUN_ALL, SAVE) + ENTER + backspaces(7) + "model80" + ENTER +
                                             move(SAVE, SORT) + ENTER + ESC);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(text_of(suite.work("MODEL80.tim")), "results");
    for (const auto& s : suite.screens()) EXPECT_FALSE(s.valid() && s.contains("use it anyway"));
    EXPECT_EQ(suite.log().back(), "kvanalyz -P4 -Fmodel80.tim -SIBMAT339.TIM");
}

// ---------------------------------------------------------------------------

constexpr int REPETITIONS_ROW = 21;

TEST(KvbenchRepetitions, AValidKvrepeatIsTheStartingValueForEveryBenchmark)
{
    struct Case {
        const char* value;
        std::string handed_on;  // what every child gets
    };
    const std::vector<Case> cases = {{kvtest::UNSET, "1"}, {"5", "5"}, {"1000", "1000"}, {"1", "1"},
                                     {"0", "1"},           {"1001", "1"}, {"5x", "1"},     {"", "1"}};
    std::vector<std::string> plain_menu;  // the rows of the first menu, but for the line's
    for (const auto& c : cases) {
        const std::string name = c.value == kvtest::UNSET ? "unset" : "'" + std::string(c.value) + "'";
        Suite suite;
        RunResult r = suite.run({}, move(RUN_ALL, SORT) + ENTER + move(SORT, RUN_ALL) + ENTER + ESC,
                                {{"KVREPEAT", c.value}, {"KVSTANDIN_ENV", "KVREPEAT"}});
        ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
        const auto log = suite.log();
        ASSERT_EQ(log.size(), 9u) << name;  // kvstart, kvsort and its analyzer, the six of run all
        for (const auto& line : log)
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), "KVREPEAT=" + c.handed_on) << name << ": " << line;

        // The line is on every menu screen while there is more than one
        // repetition, and the rest of the screen is the plain menu's.
        int menus = 0;
        for (const auto& s : suite.screens()) {
            if (!is_menu(s)) continue;
            ++menus;
            EXPECT_EQ(s.contains(" Repetitions: " + c.handed_on + " "), c.handed_on != "1") << name;
            EXPECT_EQ(s.contains("Repetitions"), c.handed_on != "1") << name;
            std::vector<std::string> rows;
            for (int row = 1; row <= 25; ++row) rows.push_back(row != REPETITIONS_ROW ? s.row(row) : "");
            if (plain_menu.empty()) plain_menu = rows;
            EXPECT_EQ(rows, plain_menu) << name;
        }
        EXPECT_GE(menus, 4) << name;  // before each key
    }
}

TEST(KvbenchRepetitions, RInTheMenuStepsThemForTheBenchmarksStartedAfter)
{
    Suite suite;
    // R: 3 for the sort test; r r: 5, then 10 for run all; R: 1 again for
    // the sort test.
    RunResult r = suite.run({}, "R" + move(RUN_ALL, SORT) + ENTER + "rr" + move(SORT, RUN_ALL) + ENTER + "R" +
                                    move(ANALYZER, SORT) + ENTER + ESC,
                            {{"KVSTANDIN_ENV", "KVREPEAT"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected = {"kvstart KVREPEAT=1", "kvsort -FCURRENT.TIM -P4 -B KVREPEAT=3",
                                         "kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM KVREPEAT=3"};
    for (const char* run : {"kvtext -FCURRENT.TIM -P1", "kvwindow -FCURRENT.TIM -P2", "kvgraph -FCURRENT.TIM -P3",
                            "kvsort -FCURRENT.TIM -P4", "kvfloat -FCURRENT.TIM -P5", "kvdisk -FCURRENT.TIM -P6"})
        expected.push_back(std::string(run) + " -A KVREPEAT=10");
    expected.push_back("kvsort -FCURRENT.TIM -P4 -B KVREPEAT=1");
    expected.push_back("kvanalyz -P4 -FCURRENT.TIM -SIBMAT339.TIM KVREPEAT=1");
    EXPECT_EQ(suite.log(), expected);

    // The line while it is in force, on the menu, the bar where it was;
    // at one again the plain menu.
    const auto screens = suite.screens();
    const SnapScreen* plain = screens.first(is_menu);  // before the first R
    ASSERT_TRUE(plain) << screens.listing();
    EXPECT_FALSE(plain->contains("Repetitions"));
    const SnapScreen* three = screens.next(plain);
    ASSERT_TRUE(three) << screens.listing();
    EXPECT_TRUE(three->contains(" Repetitions: 3 "));
    EXPECT_EQ(selected_item(*three), RUN_ALL);
    const SnapScreen* last_menu = screens.last(is_menu);
    ASSERT_TRUE(last_menu);
    EXPECT_EQ(last_menu->rows(1, 1, 25, 80), plain->rows(1, 1, 25, 80));
}

TEST(KvbenchRepetitions, TheKeyStepsThroughOneThreeFiveTenAndTheLineGoesAtOne)
{
    kvtest::test_machine();
    uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    for (int i = 0; i < 4000; i += 2) {
        mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    const std::vector<uint8_t> before(mem, mem + 4000);
    auto line = [&] {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(mem[((REPETITIONS_ROW - 1) * 80 + c) * 2]);
        return s;
    };

    setenv("KVREPEAT", "7", 1);  // between two steps: on to the next one up
    repetitions_start();
    repetitions_show();
    EXPECT_NE(line().find(" Repetitions: 7 "), std::string::npos) << line();
    EXPECT_FALSE(repetitions_key('x'));
    EXPECT_FALSE(repetitions_key(13));  // Enter
    EXPECT_EQ(repetitions(), 7);

    for (int want : {10, 1, 3, 5, 10, 1, 3}) {
        SCOPED_TRACE(want);
        EXPECT_TRUE(repetitions_key(want % 2 == 0 ? 'R' : 'r'));
        EXPECT_EQ(repetitions(), want);
        EXPECT_STREQ(std::getenv("KVREPEAT"), std::to_string(want).c_str());
        if (want == 1) {
            EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), before) << "the cells under the line came back";
        } else {
            EXPECT_NE(line().find(" Repetitions: " + std::to_string(want) + " "), std::string::npos)
                << line();
        }
    }
    repetitions_hide();
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), before);
    unsetenv("KVREPEAT");
}

// ---------------------------------------------------------------------------

// kvbench as a child of a test machine whose screen holds a pattern: every
// way out gives back that screen, byte for byte, and the cursor.
struct WayOut {
    const char* name;
    std::vector<uint8_t> keys;
    const char* exit_codes;
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class KvbenchRestores : public testing::TestWithParam<WayOut> {};

TEST_P(KvbenchRestores, TheScreenItFound)
{
    static Suite suite;
    kv::MachineState& m = kvtest::test_machine();
    uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
    for (int i = 0; i < 4000; i += 2) {
        mem[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        mem[i + 1] = static_cast<uint8_t>(i / 2 % 251);
    }
    kv::bios_set_cursor(10, 5);
    std::vector<uint8_t> before(mem, mem + 4000);
    setenv("KVSTANDIN_EXIT", GetParam().exit_codes, 1);
    setenv("KVSTANDIN_DRAW", ALL_DRAW, 1);
    for (uint8_t k : GetParam().keys) ASSERT_TRUE(kv::kb_put(m, &k, 1));
    std::string error;
    EXPECT_EQ(kv::spawn_wait(suite.bin("kvbench"), "", &error), 0) << error;
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 4000), before);
    int row = -1, col = -1;
    kv::bios_get_cursor(&row, &col);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(col, 5);
    EXPECT_FALSE(kv::kb_hit());
}

std::vector<uint8_t> keys_of(const std::string& s) { return {s.begin(), s.end()}; }

INSTANTIATE_TEST_SUITE_P(
    WaysOut, KvbenchRestores,
    testing::Values(WayOut{"EscAtTheMenu", keys_of(ESC), ""},
                    WayOut{"ReturnToDos", keys_of(move(RUN_ALL, QUIT) + ENTER), ""},
                    WayOut{"EscAtTheTextTitle", keys_of(ESC), "kvstart=1"},
                    WayOut{"TitleSaysEnd", {}, "kvstart=2"},
                    WayOut{"AfterATestTheHelpAndTheDialog",
                           keys_of(move(RUN_ALL, SORT) + ENTER + move(SORT, HELP) + ENTER + ESC + move(HELP, SAVE) +
                                   ENTER + ESC + ESC),
                           ""},
                    WayOut{"AfterRunAll", keys_of(ENTER + ESC), ""}),
    [](const testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

// ---------------------------------------------------------------------------

// The real children in an empty folder: the sort test writes its times to
// CURRENT.tim and the analyzer shows them (or, until it is built, the
// controller says it could not be run).
TEST(KvbenchSuite, TheSortTestInAnEmptyFolder)
{
    TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    o.input = ENTER + move(RUN_ALL, SORT) + ENTER + ENTER + ESC;  // title picture, sort, leave the table
    o.env = {{"KVSNAP", dir.path()}, {"KVCLOCK", "step:3"}};
    RunResult r = kvtest::run_program("kvbench", {}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto file = kvtest::read_file(dir.file("CURRENT.tim"));
    ASSERT_EQ(file.size(), static_cast<size_t>(EXTENSION_END));  // the records and the precise times
    const size_t end_record = (4 * 8 + 3) * 64;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + end_record + 4), 6), "KVSORT");
    EXPECT_EQ(kvtest::read_text(dir.file("XREF.TXT")), "IBMAT339.TIM\n");
    const bool analyzer = kvtest::file_exists(kvtest::bin_dir() + "kvanalyz");
    bool table = false, cannot = false;
    for (const auto& s : Snapshots(dir.path())) {
        table = table || (s.valid() && s.contains("% of Ref"));
        cannot = cannot || (s.valid() && s.contains("No such file or directory -- couldn't run program."));
    }
    EXPECT_EQ(table, analyzer);
    EXPECT_EQ(cannot, !analyzer);
}

TEST(KvbenchSuite, ASortTestThatCannotRecordItsTimesIsReported)
{
    // A folder holds the results file's name: kvsort does its work, cannot
    // record it and ends with exit code 1.
    TempDir dir;
    fs::create_directories(dir.file("MODEL80.tim/inside"));
    RunOptions o;
    o.cwd = dir.path();
    o.input = ENTER + move(RUN_ALL, SORT) + ENTER + "x" + ESC;  // title picture, sort, the message
    o.env = {{"KVSNAP", dir.path()}, {"KVCLOCK", "step:3"}};
    RunResult r = kvtest::run_program("kvbench", {"MODEL80"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Unable to record the times in the results file 'MODEL80'."), std::string::npos) << r.err;
    bool reported = false, table = false;
    for (const auto& s : Snapshots(dir.path())) {
        if (!s.valid()) continue;
        reported = reported || s.contains("KVSORT failed (exit code 1): its times were not recorded.");
        table = table || s.contains("% of Ref") || s.contains("no data") || s.contains("couldn't run");
    }
    EXPECT_TRUE(reported);
    EXPECT_FALSE(table);
}

}  // namespace

// In a real terminal (tmux): the title, the menu, the sort test and its
// table, back to the menu, out; the shell's screen is back as it was.
TEST(KvbenchTerminal, SortTestFromTheMenuAndBackToTheShell)
{
    if (!kvtest::Tmux::available()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = kvtest::bin_dir() + "kvbench";
    // The terminal back end draws with ncursesw: without it nothing would show.
    if (std::system(("ldd '" + program + "' | grep -q ncurses").c_str()) != 0)
        GTEST_SKIP() << "the terminal display is not built in yet";
    TempDir dir;
    kvtest::Tmux tmux("kvbench");
    const std::string shell = "cd '" + dir.path() + "' && clear && echo the shell before the suite && KVDISPLAY=terminal '" +
                              program + "'; echo $? > done; sleep 60";
    tmux.start(shell);
    // The title picture waits for a key (a terminal without pictures shows
    // it in block symbols); Enter goes on to the menu.
    usleep(1000 * 1000);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Benchmark Main Menu", true, 100)) << "no menu:\n" << tmux.screen();
    tmux.keys("Up Up Up Enter");
    std::string shown = tmux.wait_for_any({"% of Ref", "couldn't run program."}, 300);
    ASSERT_FALSE(shown.empty()) << "neither the analyzer's table nor the message:\n" << tmux.screen();
    EXPECT_EQ(shown == "% of Ref", kvtest::file_exists(kvtest::bin_dir() + "kvanalyz"));
    tmux.keys("Escape");
    usleep(300 * 1000);
    ASSERT_TRUE(tmux.wait_for("CPU Speed -- Sort test", true, 50)) << "the menu did not come back:\n" << tmux.screen();
    EXPECT_TRUE(tmux.wait_for_any({"% of Ref", "couldn't run program."}, 1).empty()) << tmux.screen();
    tmux.keys("Escape");
    for (int i = 0; i < 100 && !kvtest::file_exists(dir.file("done")); ++i) usleep(100 * 1000);
    std::string after = tmux.screen();
    EXPECT_EQ(kvtest::read_text(dir.file("done")), "0\n");
    EXPECT_NE(after.find("the shell before the suite"), std::string::npos) << after;
    EXPECT_EQ(after.find("Benchmark"), std::string::npos) << after;
    EXPECT_EQ(after.find("Veltrane"), std::string::npos) << after;
    EXPECT_EQ(kvtest::read_file(dir.file("CURRENT.tim")).size(), static_cast<size_t>(EXTENSION_END));
}

// KVBENCH: the controller of the suite. Settles the results file and the
// reference file, shows the title, and runs the benchmarks, the analyzer
// and the description editor from its main menu as child programs, passing
// them the file names on their command lines. It never opens a results file
// itself. Every way out closes the whole-screen window it opened first, so
// the user gets back the screen the suite found.
#include "kvbench/kvbench.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "kvbench/inputs.h"
#include "kvbench/repetitions.h"
#include "platform/graph/graph.h"
#include "platform/machine/child.h"
#include "platform/machine/console.h"
#include "platform/machine/dosfile.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"
#include "results/results.h"
#include "textui/menus.h"
#include "textui/textwin.h"

namespace {

constexpr uint16_t MENU_RUNS_PROGRAM = 0x001;
constexpr uint16_t MENU_SHOW_RESULTS = 0x004;
constexpr uint16_t MENU_IN_RUN_ALL = 0x008;
constexpr uint16_t MENU_ANALYZER = 0x010;
constexpr uint16_t MENU_RUN_ALL = 0x020;
constexpr uint16_t MENU_QUIT = 0x040;
constexpr uint16_t MENU_HELP = 0x080;
constexpr uint16_t MENU_SAVE_FILE = 0x100;
constexpr uint16_t MENU_OWN_SCREEN = 0x200;

struct MenuEntry {
    const char* program;    // child program, or null
    const char* arguments;  // format of its argument text, or null
    uint16_t flags;
};

constexpr uint16_t BENCHMARK = MENU_RUNS_PROGRAM | MENU_SHOW_RESULTS | MENU_IN_RUN_ALL;
constexpr int MENU_SIZE = 13;

const char* const menu_items[MENU_SIZE] = {
    "Text Scrolling -- DOS/BIOS/C",
    "Text Windows -- direct video access",
    "Graphics Video -- lines, fills, graphs",
    "CPU Speed -- Sort test",
    "Floating Point -- FFT",
    "Disk Speed -- Database test",
    "Run all above tests",
    "Display and compare results",
    "Describe this machine",
    "Save data file",
    "Return to DOS",
    "About these benchmarks",
    nullptr,
};

const MenuEntry menu_entries[MENU_SIZE] = {
    {"kvtext", "-F%s -P1", BENCHMARK},
    {"kvwindow", "-F%s -P2", BENCHMARK},
    {"kvgraph", "-F%s -P3", BENCHMARK},
    {"kvsort", "-F%s -P4", BENCHMARK},
    {"kvfloat", "-F%s -P5", BENCHMARK},
    {"kvdisk", "-F%s -P6", BENCHMARK},
    {nullptr, nullptr, MENU_RUN_ALL},
    {"kvanalyz", "-F%s -S%s", MENU_RUNS_PROGRAM | MENU_ANALYZER},
    {"kvdesc", "-F%s -P0", MENU_RUNS_PROGRAM | MENU_OWN_SCREEN},
    {nullptr, nullptr, MENU_SAVE_FILE},
    {nullptr, nullptr, MENU_QUIT},
    {nullptr, nullptr, MENU_HELP},
    {nullptr, nullptr, 0},
};

constexpr const char* DEFAULT_RESULTS = "CURRENT.TIM";
constexpr int HELP_MAX_LINES = 500;
constexpr int NAME_FIELD_WIDTH = 12;

std::string results_name;    // the first file name
std::string reference_name;  // the second
Window* whole_screen = nullptr;

const char USAGE[] =
    "This program controls the Veltrane Benchmark Suite.\n"
    "Type KVBENCH to run the benchmarks.  If you specify a filename\n"
    "on the command line, that file is used for the benchmark data.\n"
    "If you specify a second filename, it is used as the name of the\n"
    "cross-reference file.  These filenames default to CURRENT and\n"
    "the filename specified in XREF.TXT.\n"
    "Examples:  KVBENCH\n"
    "           KVBENCH MODEL80         [name this test MODEL80]\n"
    "           KVBENCH MODEL80 MODEL60 [compare MODEL80 to MODEL60]\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

// The file the benchmarks write for a results name: the name cut at its
// first '.', with ".tim".
std::string tim_file(const std::string& name) { return name.substr(0, name.find('.')) + ".tim"; }

// The suite's data files: the current folder first, then beside the
// programs. Only regular files, opened without waiting: a FIFO under a
// data file's name would hold the suite in open() for good.
FILE* open_data_file(const char* name, const char* mode)
{
    FILE* file = kv::dos_fopen_data(name, mode);
    if (file == nullptr && !kv::program_dir().empty()) file = kv::dos_fopen_data(kv::program_dir() + name, mode);
    return file;
}

void show_screen_file(const char* name)
{
    if (FILE* file = open_data_file(name, "rb")) {
        load_screen(file);
        std::fclose(file);
    }
}

// The argument text of a format: each %s takes the next of the values in
// turn, %d likewise (the values are already text). Built to whatever length
// the names need.
std::string fill_format(const char* format, std::initializer_list<std::string> values)
{
    std::string text;
    auto next = values.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (next != values.end()) text += *next++;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

// A message band that leaves the colours as it found them: the band itself
// leaves its own behind, and the next prompt or field would take them over.
int show_message(const std::string& text)
{
    short colour = _gettextcolor();
    long background = _getbkcolor();
    int key = message_box(text.c_str());
    _settextcolor(colour);
    _setbkcolor(background);
    return key;
}

void show_cannot_run(const std::string& error_text)
{
    show_message((error_text.empty() ? std::string("Unknown error") : error_text) + " -- couldn't run program.");
}

// A program's name as the suite's texts write it.
std::string capitals(const char* program)
{
    std::string name = program != nullptr ? program : "";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

[[noreturn]] void leave()
{
    repetitions_hide();
    if (whole_screen != nullptr) close_window(whole_screen);
    std::exit(0);
}

int find_entry(uint16_t flag)
{
    int found = -1;
    for (int i = 0; i < MENU_SIZE; ++i)
        if ((menu_entries[i].flags & flag) != 0) found = i;
    return found;
}

// The whole text screen, cursor and video mode before a child starts. A
// child that a signal ended, or that left another video mode, never put
// back what it changed: the controller does, so that its menu comes back
// on a text screen the user can read.
struct ScreenGuard {
    int mode = kv::bios_video_mode();
    uint16_t segment = display_base;
    std::vector<uint8_t> cells;
    int row = 0, col = 0;

    ScreenGuard()
    {
        if (const uint8_t* video = kv::video_memory(segment)) cells.assign(video, video + 80 * 25 * 2);
        kv::bios_get_cursor(&row, &col);
    }

    int spawn(const char* program, const std::string& args, std::string* error)
    {
        int result = kv::spawn_wait(program != nullptr ? program : "", args, error);
        const bool abnormal = result == -1 && error->rfind("Ended by signal", 0) == 0;
        if (abnormal || kv::bios_video_mode() != mode) restore();
        return result;
    }

    void restore()
    {
        if (kv::bios_video_mode() != mode) _setvideomode(_DEFAULTMODE);
        if (uint8_t* video = kv::video_memory(segment); video != nullptr && !cells.empty()) {
            std::copy(cells.begin(), cells.end(), video);
            kv::video_changed();
        }
        kv::bios_set_cursor(row, col);
    }
};

std::string argument_text(const MenuEntry& entry)
{
    return fill_format(entry.arguments != nullptr ? entry.arguments : "", {results_name, reference_name});
}

void run_entry(int index, int analyzer)
{
    const MenuEntry& entry = menu_entries[index];
    Window* blank = nullptr;
    if ((entry.flags & (MENU_ANALYZER | MENU_OWN_SCREEN)) == 0) blank = open_window(1, 1, 25, 80, 7);
    std::string error;
    int result = ScreenGuard().spawn(entry.program, argument_text(entry) + " -B", &error);
    if (blank != nullptr) close_window(blank);
    if (result == -1) {
        show_cannot_run(error);
        return;
    }
    // A benchmark ends with 0 only when its times are in the results file;
    // any other end (the file could not be written, no graphics mode, a
    // disk error) means this run's are not. The analyzer would show an
    // earlier run's times, or none, as if they were this run's: the user
    // is told instead.
    if ((entry.flags & MENU_SHOW_RESULTS) != 0 && result != 0) {
        show_message(capitals(entry.program) + " failed (exit code " + std::to_string(result) +
                     "): its times were not recorded.");
        return;
    }
    if ((entry.flags & MENU_SHOW_RESULTS) != 0 && analyzer >= 0) {
        std::string args = fill_format("-P%d -F%s -S%s", {std::to_string(index + 1), results_name, reference_name});
        // What the analyzer returns is not examined; but when it cannot be
        // started at all the user is told why no results appear.
        if (ScreenGuard().spawn(menu_entries[analyzer].program, args, &error) == -1) show_cannot_run(error);
    }
}

// A test that fails does not stop the others (they may well succeed, and
// the run is often left alone); those whose times are missing are named
// in one message at the end, when the user is back.
void run_all()
{
    Window* blank = open_window(1, 1, 25, 80, 7);
    std::string failed;
    for (int i = 0; i < MENU_SIZE; ++i) {
        const MenuEntry& entry = menu_entries[i];
        if ((entry.flags & MENU_IN_RUN_ALL) == 0 || entry.program == nullptr) continue;
        std::string error;
        if (ScreenGuard().spawn(entry.program, argument_text(entry) + " -A", &error) != 0)
            failed += " " + capitals(entry.program);
    }
    if (blank != nullptr) close_window(blank);
    if (!failed.empty()) show_message("Failed, times not recorded:" + failed);
}

void show_help(const char* name, int max_lines, const char* title)
{
    FILE* file = open_data_file(name, "r");
    if (file == nullptr) {
        show_message(std::string("Unable to find help file ") + name + ".");
        return;
    }
    const std::vector<std::string> lines = help_lines(file, max_lines);
    std::fclose(file);

    std::vector<const char*> list;
    for (const auto& line : lines) list.push_back(line.c_str());
    list.push_back(nullptr);
    const char footer[] = {'U', 's', 'e', ' ', 0x18, ' ', 0x19, '\0'};
    std::string foot = std::string(footer) + " PgUp PgDn; press ESC to exit";
    view_lines(list.data(), title, foot.c_str(), 5, 10, 17, 0);
}

// The message for a rename that failed with error. Across file systems a
// rename cannot be done in one step, and a copy could be left half made:
// both files are left as they are.
std::string rename_problem(const char* doing, int error, bool replacing)
{
    if (error == EXDEV) return "Can't move the results to another file system; nothing was changed.";
    // The results file was there a moment ago: for a new name, what is
    // missing is a folder on its way.
    if (error == ENOENT && !replacing) return std::string(doing) + ": no such folder.";
    return std::string(doing) + ": " + std::strerror(error) + ".";
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void save_data_file()
{
    // One byte more than the field shows, as the editor needs; the rest is
    // room for a longer name to be cut.
    char field[RESULTS_NAME_MAX + 2] = {};
    if (strcasecmp(results_name.c_str(), DEFAULT_RESULTS) != 0)
        std::snprintf(field, sizeof field, "%s", results_name.c_str());

    Window* dialog = open_window(11, 22, 13, 58, 7);
    _settextposition(12, 23);
    _outtext("Enter data file name: ");
    // The benchmarks write the name cut at its first '.' with ".tim"; that
    // is the file the user means to keep, whatever the extension typed on
    // the command line.
    const std::string current = tim_file(results_name);

    for (;;) {
        const int key = edit_line(field, NAME_FIELD_WIDTH, 12, 46);
        if (key == KEY_ESC) break;
        if (key == KEY_F2) continue;  // means nothing here, and is no Enter
        const std::string wanted = tim_file(field);
        if (!usable_name(wanted)) {
            show_message("Can't use that name.  Try another one.");
            continue;
        }
        const std::string from = kv::dos_path(current);
        const std::string to = kv::dos_path(wanted);
        struct stat from_st{}, to_st{};
        const bool have_results = lstat(from.c_str(), &from_st) == 0;
        const bool taken = lstat(to.c_str(), &to_st) == 0 && !(have_results && same_file(from_st, to_st));
        if (taken) {
            // Another session's times: also before any test has run, the
            // next benchmark would write over them.
            const int answer = show_message("A file with that name exists -- use it anyway? (Y/N)");
            if (answer != 'Y' && answer != 'y') continue;
            if (!have_results) {
                // Nothing to move: the file is used as it stands, and each
                // benchmark writes only its own records into it.
                struct stat st{};
                if (stat(to.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    show_message("Can't use that name.  Try another one.");
                    continue;
                }
            } else if (std::rename(from.c_str(), to.c_str()) != 0) {
                // One step: the old file is replaced whole or stays as it was.
                show_message(rename_problem("Can't replace the existing file", errno, true));
                continue;
            }
        } else if (have_results && kv::dos_rename(current, wanted) != 0) {
            show_message(rename_problem("Can't rename the results file", errno, false));
            continue;
        }
        results_name = wanted;
        break;
    }
    if (dialog != nullptr) close_window(dialog);
}

}  // namespace

int kvbench_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvbench", USAGE);

    std::vector<std::string> names;
    if (!parse_bench_args(argc, argv, &names)) usage();

    if (names.empty()) {
        results_name = DEFAULT_RESULTS;
        kv::dos_remove(results_name);  // a run without a name starts afresh
    } else {
        results_name = names[0];
    }
    reference_name = names.size() == 2 ? names[1] : reference_from_xref();

    const int analyzer = find_entry(MENU_ANALYZER);
    const int run_all_entry = find_entry(MENU_RUN_ALL);
    // The children's console goes to the screen in every display mode, so
    // that a headless run does the same work as one in a terminal and the
    // user's output gets none of it.
    kv::console_to_screen_for_children();
    repetitions_start();

    whole_screen = open_window(1, 1, 25, 80, 7);

    std::string error;
    switch (ScreenGuard().spawn("kvstart", "", &error)) {
    case 1:
        show_screen_file("kvstart.sct");
        if (read_key() == KEY_ESC) leave();
        break;
    case 2: leave();
    default: break;
    }
    show_screen_file("KVBENCH.SCT");
    repetitions_show();

    // R steps the repetitions without leaving the menu.
    menu_key_hook = [](int key) { repetitions_key(key); };
    int selected = run_all_entry;
    for (;;) {
        int choice = menu_select(menu_items, "Benchmark Main Menu", "Press Enter to select, ESC to return", selected);
        if (choice < 0) leave();
        selected = choice;
        uint16_t flags = menu_entries[choice].flags;
        if ((flags & MENU_RUNS_PROGRAM) != 0) {
            run_entry(choice, analyzer);
        } else if ((flags & MENU_HELP) != 0) {
            show_help("kvhelp.txt", HELP_MAX_LINES, "About these benchmarks");
        } else if ((flags & MENU_SAVE_FILE) != 0) {
            save_data_file();
        } else if ((flags & MENU_QUIT) != 0) {
            leave();
        } else if ((flags & MENU_RUN_ALL) != 0) {
            run_all();
            selected = analyzer;
        }
    }
}

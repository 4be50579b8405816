// KVANALYZ: shows what the benchmarks recorded. With a program number it
// shows that program's times beside a reference machine's and ends; without
// one it offers the analyzer menu, in which two machines are chosen and
// compared as tables, as a chart or on the printer.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "kvanalyz/analyzer_menu.h"
#include "kvanalyz/tables.h"
#include "platform/runtime.h"

namespace {

[[noreturn]] void usage()
{
    std::printf("Usage:  KVANALYZ [-pprog -ffile] [-sstandard]\n");
    std::printf("   Without prog specified, allows comparison of benchmark\n");
    std::printf("   results.  With it, prog is the program number assigned by\n");
    std::printf("   KVBENCH, and file and standard are the filenames for the\n");
    std::printf("   files.  With prog specified, file must be included.\n");
    std::exit(1);
}

// "-f" or "-s" with nothing after the letter leaves no machine.
std::optional<std::string> machine_name(const char* value)
{
    if (*value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    AnalyzerState state;
    int program = -1;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') usage();
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'p': program = kv::atoi(arg + 2); break;
        case 'f': state.comparison = machine_name(arg + 2); break;
        case 's': state.reference = machine_name(arg + 2); break;
        case 'a':
        case 'b': break;  // the controller's -A and -B mean nothing here
        case '?': usage();
        default:
            std::printf("Invalid argument '%s'\n", arg);
            usage();
        }
    }

    if (program >= 0) {
        if (!state.comparison) usage();
        // Without -s the reference column is simply empty.
        show_results(state.reference ? state.reference->c_str() : nullptr, state.comparison->c_str(), program, -1,
                     "Press ESC to exit");
        return 0;
    }
    set_preview_hooks();
    analyzer_menu(state);
    return 0;
}

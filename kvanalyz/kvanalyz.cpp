// KVANALYZ: shows what the benchmarks recorded. With a program number it
// shows that program's times beside a reference machine's and ends; without
// one it offers the analyzer menu, in which two machines are chosen and
// compared as tables, as a chart or on the printer.
#include "kvanalyz/kvanalyz.h"

#include <cstdio>
#include <cstdlib>

#include "kvanalyz/analyzer_menu.h"
#include "kvanalyz/options.h"
#include "kvanalyz/tables.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"

namespace {

const char USAGE[] =
    "Usage:  KVANALYZ [-pprog -ffile] [-sstandard]\n"
    "   Without prog specified, allows comparison of benchmark\n"
    "   results.  With it, prog is the program number assigned by\n"
    "   KVBENCH, and file and standard are the filenames for the\n"
    "   files.  With prog specified, file must be included.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

}  // namespace

int kvanalyz_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvanalyz", USAGE);
    AnalyzOptions options;
    if (!parse_analyz_options(argc, argv, &options)) usage();
    // Names from the command line are results names, as the benchmarks
    // that wrote the files took them.
    AnalyzerState state;
    if (options.comparison) state.comparison = Machine{*options.comparison, false};
    if (options.reference) state.reference = Machine{*options.reference, false};

    if (options.program >= 0) {
        // Without -s the reference column is simply empty.
        show_results(state.reference ? &*state.reference : nullptr, &*state.comparison, options.program, -1,
                     "Press ESC to exit");
        return 0;
    }
    set_preview_hooks();
    analyzer_menu(state);
    return 0;
}

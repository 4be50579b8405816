// KVRESULTS: the times of a results file for the command line and for
// scripts, beside a reference machine's when one is named: a plain table,
// comma-separated values or JSON on standard output. It only reads: no
// screen, no virtual PC, and no file is ever created or changed.
#include "kvresults/kvresults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kvresults/options.h"
#include "kvresults/report.h"
#include "kvresults/results_image.h"
#include "manual/manual.h"

namespace {

const char USAGE[] =
    "Usage:  KVRESULTS [--csv | --json] FILE [REF]\n"
    "   Prints the description lines and every time recorded in the\n"
    "   results file FILE; with REF, the reference machine's times\n"
    "   beside them, \"% of Ref\" and the overall index.\n"
    "   --csv and --json give the same as comma-separated values or JSON.\n";

int usage_error(const std::string& error)
{
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fputs(USAGE, stderr);
    return 1;
}

}  // namespace

int kvresults_main(int argc, char** argv)
{
    kv::standard_options(argc, argv, "kvresults", USAGE);
    ResultsOptions options;
    std::string error;
    if (!parse_results_options(argc, argv, &options, &error)) return usage_error(error);
    if (options.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // Read whole before anything is printed, so a script gets all of the
    // output or an exit code that says why there is none.
    ResultsImage image, reference;
    ReportInput input;
    LoadResult loaded = load_results_image(options.file, &image);
    input.name = loaded.path;
    input.image = &image;
    if (loaded.error == LoadError::none && !options.reference.empty()) {
        LoadResult ref = load_results_image(options.reference, &reference);
        input.reference_name = ref.path;
        input.reference = &reference;
        if (ref.error != LoadError::none) loaded = ref;
    }
    if (loaded.error != LoadError::none) {
        std::fprintf(stderr, "kvresults: %s\n", loaded.message.c_str());
        return 2;
    }
    const std::string out = format_report(input, options.format);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kvresults: the output could not be written: %s.\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

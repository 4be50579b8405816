/*
 * Reads kvresults's arguments in one pass: options may stand before, between or after the one or
 * two file names, and after "--" every argument is a name, even one that starts with '-'. Each
 * name fills file first, then reference. Help is honoured without any name, but only once every
 * argument has been read without error.
 */
#include "kvresults/options.h"

#include <cstring>
#include <strings.h>

bool parse_results_options(int argc, const char* const* argv, ResultsOptions* options, std::string* error)
{
    ResultsOptions& o = *options;
    error->clear();
    bool format_given = false;
    bool options_end = false;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" has nothing after the dash, so it is taken as a file name rather than an
        // option.
        if (!options_end && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) {
                options_end = true;
                continue;
            }
            const bool csv = strcasecmp(arg, "--csv") == 0, json = strcasecmp(arg, "--json") == 0;
            if (csv || json) {
                // Naming the same format twice, in any case ("--csv --CSV"), is accepted; only the
                // other format clashes.
                if (format_given && o.format != (csv ? ReportFormat::csv : ReportFormat::json)) {
                    *error = "Only one of --csv and --json.";
                    return false;
                }
                format_given = true;
                o.format = csv ? ReportFormat::csv : ReportFormat::json;
                continue;
            }
            if (std::strcmp(arg, "-?") == 0 || strcasecmp(arg, "-h") == 0) {
                o.help = true;
                continue;
            }
            *error = std::string("Invalid argument '") + arg + "'";
            return false;
        }
        // A third name is refused, since only FILE and REF have a place.
        if (++names > 2) {
            *error = std::string("Invalid argument '") + arg + "'";
            return false;
        }
        (names == 1 ? o.file : o.reference) = arg;
    }
    if (o.help) return true;
    // No name at all leaves error empty, so the caller prints the usage text alone.
    if (names == 0) return false;
    // An empty name names no file; said as such rather than as a missing one.
    if (o.file.empty() || (names == 2 && o.reference.empty())) {
        *error = "A results file name cannot be empty.";
        return false;
    }
    return true;
}

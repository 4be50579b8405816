#include "kvdisk/options.h"

#include <cctype>
#include <cstdio>

#include "kvdisk/disk_database.h"
#include "platform/machine/runtime.h"

namespace {

bool invalid(const char* arg)
{
    std::printf("Invalid argument '%s'.\n", arg);
    return false;
}

}  // namespace

bool parse_disk_options(int argc, char** argv, DiskOptions* options)
{
    DiskOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        // A number beyond 32 bits would wrap into another, valid-looking one.
        case 'n':
            if (!kv::atol_fits(arg + 2, &o.record_count)) return invalid(arg);
            break;
        case 's': o.keep_files = true; break;
        case 'f': o.results_name = arg + 2; break;
        case 'p':
            if (!kv::atol_fits(arg + 2, &o.program_number)) return invalid(arg);
            break;
        case 'b': o.quiet = true; break;
        case 'a': break;
        case '?': return false;
        default: return invalid(arg);
        }
    }
    // Past this count the index's 32-bit offsets would wrap and the reports
    // would read the wrong records.
    if (o.record_count > MAX_RECORDS) {
        std::printf("Too many records: %ld (at most %ld).\n", static_cast<long>(o.record_count),
                    static_cast<long>(MAX_RECORDS));
        return false;
    }
    return true;
}

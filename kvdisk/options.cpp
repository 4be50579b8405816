#include "kvdisk/options.h"

#include <cctype>
#include <cstdio>

#include "kvdisk/disk_database.h"
#include "platform/runtime.h"

bool parse_disk_options(int argc, char** argv, DiskOptions* options)
{
    DiskOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'n': o.record_count = kv::atol(arg + 2); break;
        case 's': o.keep_files = true; break;
        case 'f': o.results_name = arg + 2; break;
        case 'p': o.program_number = static_cast<int16_t>(kv::atoi(arg + 2)); break;
        case 'b': o.quiet = true; break;
        case 'a': break;
        case '?': return false;
        default:
            std::printf("Invalid argument '%s'.\n", arg);
            return false;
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

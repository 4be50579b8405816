/*
 * Reads KVSORT's arguments from left to right into the options and leaves the defaults for
 * anything not named. The letter after '-' is read without regard to case, and the rest of the
 * argument is its value. The first argument that is not understood makes the function return
 * false, so later arguments are never looked at.
 */
#include "kvsort/options.h"

#include <cctype>
#include <cstdio>

#include "platform/machine/runtime.h"

namespace {

bool invalid(const char* arg)
{
    std::printf("Invalid argument '%s'\n", arg);
    return false;
}

}  // namespace

bool parse_sort_options(int argc, char** argv, SortOptions* options)
{
    SortOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return invalid(arg);
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case '?': return false;
        case 'a':
        case 'b': o.quiet = true; break;
        // The name points into argv itself and is not copied, so it is valid only as long as the
        // arguments are.
        case 'f': o.file_name = arg + 2; break;
        case 'm': o.mix = true; break;
        case 'n':
            // A count beyond 32 bits would wrap into another, valid-looking one.
            if (!kv::atol_fits(arg + 2, &o.count)) return invalid(arg);
            break;
        case 'o': o.output = true; break;
        case 'p':
            if (!kv::atol_fits(arg + 2, &o.program)) return invalid(arg);
            break;
        case 'r': o.reverse = true; break;
        default:
            std::printf("Unknown argument '%s'\n", arg);
            return false;
        }
    }
    return true;
}

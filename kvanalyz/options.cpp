#include "kvanalyz/options.h"

#include <cctype>
#include <cstdio>

#include "platform/machine/runtime.h"

namespace {

// "-f" or "-s" with nothing after the letter leaves no machine.
std::optional<std::string> machine_name(const char* value)
{
    if (*value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

bool parse_analyz_options(int argc, char** argv, AnalyzOptions* options)
{
    AnalyzOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'p': o.program = kv::atoi(arg + 2); break;
        case 'f': o.comparison = machine_name(arg + 2); break;
        case 's': o.reference = machine_name(arg + 2); break;
        case 'a':
        case 'b': break;  // the controller's -A and -B mean nothing here
        case '?': return false;
        default:
            std::printf("Invalid argument '%s'\n", arg);
            return false;
        }
    }
    return o.program < 0 || o.comparison.has_value();
}

/*
 * Reads KVDESC's arguments into DescOptions: "--detect" in any letter case sets detect, -f and -p
 * take their value straight after the letter, -a, -b and -s are accepted and ignored.
 */
#include "kvdesc/options.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "platform/machine/runtime.h"

bool parse_desc_options(int argc, char** argv, DescOptions* options)
{
    DescOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A word without a dash asks for the usage text, with no message.
        if (arg[0] != '-') return false;
        if (strcasecmp(arg, "--detect") == 0) {
            o.detect = true;
            continue;
        }
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        // A bare "-f" clears an earlier name, so the parse ends false.
        case 'f': o.name = arg[2] != '\0' ? arg + 2 : nullptr; break;
        case 'p':
            if (!kv::atol_fits(arg + 2, &o.program)) {
                std::printf("Invalid argument '%s'\n", arg);
                return false;
            }
            break;
        case 'a':
        case 'b':
        case 's': break;
        // "-?" asks for the usage text without naming an invalid argument.
        case '?': return false;
        default:
            std::printf("Invalid argument '%s'\n", arg);
            return false;
        }
    }
    return o.name != nullptr;
}

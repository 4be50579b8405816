#include "kvtext/options.h"

#include <cctype>

#include "platform/machine/runtime.h"

bool parse_text_options(int argc, char** argv, TextOptions* options)
{
    TextOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'n': if (!kv::atol_fits(arg + 2, &o.nlines)) return false; break;
        case 'f': o.file_name = arg + 2; break;
        case 'p': if (!kv::atol_fits(arg + 2, &o.program)) return false; break;
        case 'a':
        case 'b': o.quiet = true; break;
        case 'g': break;
        default: return false;  // -? and every other letter
        }
    }
    // A negative count of lines has no meaning: it is an option error.
    return o.nlines >= 0;
}

#include "kvgraph/options.h"

#include <cctype>

#include "platform/machine/runtime.h"

bool parse_graph_options(int argc, char** argv, GraphOptions* options)
{
    GraphOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        // A number beyond 32 bits would wrap into another, valid-looking one.
        case 'x':
            if (!kv::atol_fits(arg + 2, &o.xcount)) return false;
            break;
        case 'y':
            if (!kv::atol_fits(arg + 2, &o.ycount)) return false;
            break;
        case 'a': o.automatic = true; break;
        case 'b': o.no_table = true; break;
        case 'f': o.file_name = arg + 2; break;
        case 'p':
            if (!kv::atol_fits(arg + 2, &o.program)) return false;
            break;
        default: return false;  // -? and every other letter
        }
    }
    // At least one graph a row and one row; the counts are 16-bit.
    return o.xcount >= 1 && o.xcount <= INT16_MAX && o.ycount >= 1 && o.ycount <= INT16_MAX;
}

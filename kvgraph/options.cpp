#include "kvgraph/options.h"

#include <cctype>

#include "platform/runtime.h"

bool parse_graph_options(int argc, char** argv, GraphOptions* options)
{
    GraphOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'x': o.xcount = kv::atol(arg + 2); break;
        case 'y': o.ycount = kv::atol(arg + 2); break;
        case 'a': o.automatic = true; break;
        case 'b': o.no_table = true; break;
        case 'f': o.file_name = arg + 2; break;
        case 'p': o.program = kv::atoi(arg + 2); break;
        default: return false;  // -? and every other letter
        }
    }
    // At least one graph a row and one row; the counts are 16-bit.
    return o.xcount >= 1 && o.xcount <= INT16_MAX && o.ycount >= 1 && o.ycount <= INT16_MAX;
}

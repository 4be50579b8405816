#include "kvfloat/options.h"

#include <cctype>

#include "platform/machine/runtime.h"

bool parse_float_options(int argc, char** argv, FloatOptions* options)
{
    FloatOptions& o = *options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') return false;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'n': if (!kv::atol_fits(arg + 2, &o.nbits)) return false; break;
        case 'q': o.set = DataSet::square; break;
        case 't': o.set = DataSet::triangle; break;
        case 's': o.set = DataSet::sine; break;
        case 'm': o.set = DataSet::mixture; break;
        case 'r': o.random_factor = !o.random_factor; break;
        case 'h': o.filter = !o.filter; break;
        case 'g': o.graphics = false; break;
        case 'a': o.automatic = true; break;
        case 'b': o.no_table = true; break;
        case 'f': o.file_name = arg + 2; break;
        case 'p': if (!kv::atol_fits(arg + 2, &o.program)) return false; break;
        default: return false;  // -? and every other letter
        }
    }
    // The point count is a 16-bit quantity and the array's size was one
    // too: larger or negative bit counts are option errors.
    return o.nbits >= 0 && o.nbits <= MAX_NBITS;
}

// KVDESC: the description editor. Shows the eight records of one program
// number of a results file (the machine's description lines, normally) in a
// box over whatever is on the screen, lets the user edit them in place, and
// writes them back on F10. Esc leaves the file as it was.
#include "kvdesc/kvdesc.h"

#include <cstdio>
#include <cstdlib>

#include "kvdesc/describe.h"
#include "kvdesc/options.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"

namespace {

const char USAGE[] =
    "Usage:  KVDESC [-pprog] -ffirst\n"
    "   Allows entry of descriptive data in the file\n"
    "   data in the file specified in the -f switch.\n"
    "   Normally, prog defaults to zero, but specifying it\n"
    "   will allow you to edit other descriptions as well.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

}  // namespace

int kvdesc_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvdesc", USAGE);
    DescOptions options;
    if (!parse_desc_options(argc, argv, &options)) usage();
    if (options.detect) {
        // The description lives in program number 0; any other number
        // holds times, which a save would mark as descriptions.
        if (options.program != 0) usage();
        return detect_description(options.name);
    }
    return describe_machine(options.name, options.program);
}

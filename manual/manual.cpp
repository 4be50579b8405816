/*
 * Answers --help and --version for every program in the suite. help_text joins the program's usage
 * text with the suite's notes on options and the environment. standard_options scans the arguments
 * before a program reads its own, and exits once it has written either text.
 */
#include "manual/manual.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {
namespace {

struct ProgramHelp {
    const char* name;
    const char* usage;  // made from the synopsis, for a program without a usage text of its own
    const char* more;   // the suite's own options and the environment
};

#include "help_texts.inc"

// A linear search by exact, case-sensitive name. For a name not in the table it returns null, and
// help_text then gives the caller's usage alone, or an empty text.
const ProgramHelp* find_help(const char* program)
{
    for (const ProgramHelp& h : PROGRAM_HELP)
        if (std::strcmp(h.name, program) == 0) return &h;
    return nullptr;
}

}  // namespace

std::string help_text(const char* program, const char* usage)
{
    const ProgramHelp* help = find_help(program);
    std::string text = usage != nullptr ? usage : help != nullptr ? help->usage : "";
    if (help != nullptr) text += help->more;
    return text;
}

std::string version_text(const char* program)
{
    return std::string(program) + " (" KV_SUITE_NAME ") " KV_SUITE_VERSION "\n";
}

void standard_options(int argc, const char* const* argv, const char* program, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Arguments after "--" belong to the program itself, even one spelled --help.
        if (std::strcmp(arg, "--") == 0) return;
        const bool help = std::strcmp(arg, "--help") == 0;
        if (!help && std::strcmp(arg, "--version") != 0) continue;
        const std::string text = help ? help_text(program, usage) : version_text(program);
        std::fwrite(text.data(), 1, text.size(), stdout);
        // The exit status is 1 when the text could not be flushed to standard output.
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
}

}  // namespace kv

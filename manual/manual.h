// The conventions a Linux user expects of every program of the suite:
// --help prints the program's usage text followed by the suite's own
// options and the environment variables that apply to it, --version the
// suite's name and version, both on standard output with exit code 0. The
// texts come from the suite's manual (docs/manual.txt), from which the
// manual pages are made too. Everything else on a command line, -? among
// it, stays the program's own.
#pragma once
#include <string>

namespace kv {

// Ends the program after --help or --version when either stands among the
// arguments (before a "--"); returns otherwise. usage: the program's own
// usage text, or null for one made from the manual's synopsis.
void standard_options(int argc, const char* const* argv, const char* program, const char* usage);

// The texts themselves; an unknown program gets the usage text alone.
std::string help_text(const char* program, const char* usage);
std::string version_text(const char* program);

}  // namespace kv

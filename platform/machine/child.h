// Starting a child program and waiting for it: the argument text is split
// at blanks, no shell is involved, and the child inherits the machine. The
// program is looked for beside the running program, then in the current
// directory, then along PATH.
#pragma once
#include <string>

namespace kv {

// The child's exit code, or -1 with *error_text set (for a program that is
// not found, "No such file or directory").
int spawn_wait(const std::string& program, const std::string& args, std::string* error_text);

// The process spawn_wait waits for, or 0 (for the display: the title names
// it, and closing the window ends it).
int running_child();

}  // namespace kv

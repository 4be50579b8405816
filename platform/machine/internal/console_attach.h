// Inside the machine (not for programs): the console is put on the
// machine's screen by whoever attaches this process to a machine, the
// program's start (a machine handed down) or the machine's creation.
#pragma once

namespace kv {

// Called once the process is attached to (or has created) a machine.
void console_attach();

}  // namespace kv

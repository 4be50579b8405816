// Console output of an attached program: standard output and standard
// error that go to a terminal are sent through the BIOS teletype into the
// machine's text screen (a line feed becomes carriage return and line
// feed), as the original system's console did. Output redirected to a file
// or a pipe stays byte for byte as it is.
#pragma once

namespace kv {

// Called once the process is attached to (or has created) a machine.
void console_attach();

}  // namespace kv

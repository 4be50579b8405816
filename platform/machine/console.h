// Console output of an attached program: standard output and standard
// error that go to a terminal are sent through the BIOS teletype into the
// machine's text screen (a line feed becomes carriage return and line
// feed), as the original system's console did. Output redirected to a file
// or a pipe stays byte for byte as it is, except for the standard output of
// a program that the controller started (below).
#pragma once

namespace kv {

// Tells the programs this process starts that their standard output goes to
// the machine's screen whatever it is connected to: the controller's
// children then do the same work in a terminal, in a window and headless
// with the suite's output redirected. Only a program that attaches to the
// machine it inherits takes the hint; one started by hand makes its own
// machine and keeps its redirection. Error output keeps its way, so that
// a headless run still shows what went wrong.
void console_to_screen_for_children();

}  // namespace kv

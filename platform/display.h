// The display: the scan-out of the machine's screen to a real terminal, a
// window, or nowhere (headless), and the source of the keyboard bytes.
// Only the process that created the machine runs it.
#pragma once

namespace kv {

struct MachineState;

// Starts the back end chosen by KVDISPLAY (terminal, window, none) in
// threads of its own. Registers its own teardown to run at exit; the
// signals interrupt, terminate, hang-up and quit restore the terminal too.
void display_start(MachineState& m);

// Restores the real terminal, takes the final snapshot and leaves what the
// program left on its text screen in the user's terminal; safe to call more
// than once (later calls do nothing).
void display_stop();

// Which back end runs: "terminal", "window", "none", or "" before the start.
const char* display_backend();

// CPU time used so far by the display thread, in seconds (for measuring
// what the scan-out costs).
double display_cpu_seconds();

}  // namespace kv

// The display: the scan-out of the machine's screen to a real terminal, a
// window, or nowhere (headless), and the source of the keyboard bytes.
// Only the process that created the machine runs it.
#pragma once

namespace kv {

struct MachineState;

// Starts the back end chosen by KVDISPLAY (terminal, window, none) in
// threads of its own. Registers its own teardown to run at exit.
void display_start(MachineState& m);

// Restores the real terminal; safe to call more than once.
void display_stop();

}  // namespace kv

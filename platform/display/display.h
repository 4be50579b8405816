// The display: the scan-out of the machine's screen to a real terminal, a
// window, or nowhere (headless), the source of the keyboard bytes, and the
// snapshots. Only the process that created the machine runs the scan-out;
// every program of the session that reads keys or changes modes takes the
// snapshots.
#pragma once

namespace kv {

// Called first by every program that shows a screen: the machine, when
// this process creates it, then starts the back end chosen by KVDISPLAY
// (terminal, window, none) in threads of its own, with its teardown run at
// exit and on the signals interrupt, terminate, hang-up and quit; and the
// keyboard and the mode switch take snapshots under KVSNAP.
void use_display();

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

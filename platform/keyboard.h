// The BIOS keyboard buffer of the virtual PC.
#pragma once

namespace kv {

// Reads one byte of a key without echo, waiting for one if none is ready:
// the character code, or 0 and then (on the next call) the scan code of an
// extended key. Headless, when no more input can come, the program ends
// with a message on the error output and exit code 4.
int kb_getch();

// True when a key is waiting.
bool kb_hit();

}  // namespace kv

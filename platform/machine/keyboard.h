// The BIOS keyboard buffer of the virtual PC.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

struct MachineState;

// 256 + scan code, as the text user interface sees extended keys.
inline constexpr int KEY_EXTENDED = 256;

// The bytes a key code puts into the BIOS keyboard buffer: one character
// byte, or 0 then the scan code (a NUL character is 0, 3 as on the PC).
// Returns the count (1 or 2).
int key_to_buffer_bytes(int code, uint8_t out[2]);

// Reads one byte of a key without echo, waiting for one if none is ready:
// the character code, or 0 and then (on the next call) the scan code of an
// extended key. Headless, when no more input can come, the program ends
// with a message on the error output and exit code 4.
int kb_getch();

// True when a key is waiting.
bool kb_hit();

// For the producer (the display thread): puts the bytes of one key (one
// byte, or 0 and a scan code) into the ring, all or nothing, and wakes a
// waiting reader in any process. False when the ring has no room.
bool kb_put(MachineState& m, const uint8_t* bytes, size_t count);

// No more input will come (headless end of input): readers that find the
// ring empty end their program.
void kb_close(MachineState& m);

}  // namespace kv

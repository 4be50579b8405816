// The BIOS keyboard buffer of the virtual PC.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

struct MachineState;

// Key codes as programs read them: an ordinary key gives its character
// code (1..255); a key the keyboard reports as 0 and then a scan code gives
// KEY_EXTENDED + scan code.
inline constexpr int KEY_EXTENDED = 256;

// Scan codes of the extended keys the suite names, as the PC's keyboard
// BIOS reports them after the 0 byte (the keys alone; Ctrl+@ is the NUL
// character, which the PC reports as 0 and then 3).
inline constexpr uint8_t SCAN_CTRL_AT = 0x03;
inline constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;
inline constexpr uint8_t SCAN_F1 = 0x3B;  // F1..F10 follow in order, to 44h
inline constexpr uint8_t SCAN_HOME = 0x47;
inline constexpr uint8_t SCAN_UP = 0x48;
inline constexpr uint8_t SCAN_PGUP = 0x49;
inline constexpr uint8_t SCAN_LEFT = 0x4B;
inline constexpr uint8_t SCAN_RIGHT = 0x4D;
inline constexpr uint8_t SCAN_END = 0x4F;
inline constexpr uint8_t SCAN_DOWN = 0x50;
inline constexpr uint8_t SCAN_PGDN = 0x51;
inline constexpr uint8_t SCAN_INS = 0x52;
inline constexpr uint8_t SCAN_DEL = 0x53;

// The key codes by name. They live in a namespace of their own so that the
// text user interface, which is not in kv, can take just these. curses.h
// defines macros of several of the same names: a source that includes it
// reads keys through the key decoder and does not include this header.
inline namespace keys {
inline constexpr int KEY_BACKSPACE = 8;
inline constexpr int KEY_TAB = 9;
inline constexpr int KEY_ENTER = 13;
inline constexpr int KEY_ESC = 27;
inline constexpr int KEY_SPACE = 32;
inline constexpr int KEY_CTRL_BACKSPACE = 127;  // the PC's DEL character
inline constexpr int KEY_CTRL_AT = KEY_EXTENDED + SCAN_CTRL_AT;
inline constexpr int KEY_SHIFT_TAB = KEY_EXTENDED + SCAN_SHIFT_TAB;
inline constexpr int KEY_F1 = KEY_EXTENDED + SCAN_F1;
inline constexpr int KEY_F2 = KEY_F1 + 1;
inline constexpr int KEY_F3 = KEY_F1 + 2;
inline constexpr int KEY_F4 = KEY_F1 + 3;
inline constexpr int KEY_F5 = KEY_F1 + 4;
inline constexpr int KEY_F6 = KEY_F1 + 5;
inline constexpr int KEY_F7 = KEY_F1 + 6;
inline constexpr int KEY_F8 = KEY_F1 + 7;
inline constexpr int KEY_F9 = KEY_F1 + 8;
inline constexpr int KEY_F10 = KEY_F1 + 9;
inline constexpr int KEY_HOME = KEY_EXTENDED + SCAN_HOME;
inline constexpr int KEY_UP = KEY_EXTENDED + SCAN_UP;
inline constexpr int KEY_PGUP = KEY_EXTENDED + SCAN_PGUP;
inline constexpr int KEY_LEFT = KEY_EXTENDED + SCAN_LEFT;
inline constexpr int KEY_RIGHT = KEY_EXTENDED + SCAN_RIGHT;
inline constexpr int KEY_END = KEY_EXTENDED + SCAN_END;
inline constexpr int KEY_DOWN = KEY_EXTENDED + SCAN_DOWN;
inline constexpr int KEY_PGDN = KEY_EXTENDED + SCAN_PGDN;
inline constexpr int KEY_INS = KEY_EXTENDED + SCAN_INS;
inline constexpr int KEY_DEL = KEY_EXTENDED + SCAN_DEL;
}  // namespace keys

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

// Sleeps until a key is waiting in m's buffer (true) or no more input can
// come (false), without waking in between.
bool kb_wait(MachineState& m);

// For the producer (the display thread): puts the bytes of one key (one
// byte, or 0 and a scan code) into the ring, all or nothing, and wakes a
// waiting reader in any process. False when the ring has no room.
bool kb_put(MachineState& m, const uint8_t* bytes, size_t count);

// No more input will come (headless end of input): readers that find the
// ring empty end their program.
void kb_close(MachineState& m);

// The user switched the PC off (closed its window): a reader in a child
// program ends it quietly with exit code 0; the machine's creator, whose
// display ends the session, waits.
void kb_power_off(MachineState& m);

// True while this process waits for a key (kb_getch, kb_wait).
bool kb_waiting();

// Values of MachineState::kb_closed.
inline constexpr int32_t KB_OPEN = 0, KB_END_OF_INPUT = 1, KB_POWER_OFF = 2;

}  // namespace kv

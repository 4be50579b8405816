// Run-time library services that the programs rely on beyond the C++
// standard library: decimal conversion as the classic atoi does it, the
// abnormal end, and where the running program lives.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Called first by every program's main: remembers the program's folder and
// attaches to the suite's machine when a parent handed one down.
void program_start(int argc, char** argv);

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits give 0. Overflow wraps in 32 bits instead of
// being undefined.
int32_t atol(const char* text);
int atoi(const char* text);

// The same reading, but false (and out untouched) when the number does not
// fit in 32 bits, where atol would wrap: an option or a variable of that
// size is refused like any other bad value.
bool atol_fits(const char* text, int32_t* out);

// Prints "\nAbnormal program termination\n" on the error output and ends the
// program with exit code 3 (the terminal is restored on the way out).
[[noreturn]] void abort_program();

// Folder of the running executable, with a trailing '/'; empty if unknown.
const std::string& program_dir();

}  // namespace kv

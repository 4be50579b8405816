// The run-time library's pseudo-random generator. The benchmarks' data sets
// depend on its exact sequence, so the host library's rand is never used.
#pragma once
#include <cstdint>

namespace kv {

// Sets the seed; the seed is 1 when a program starts.
void srand(uint32_t seed);

// seed = seed * 214013 + 2531011 (mod 2^32); returns (seed >> 16) & 0x7FFF.
int rand();

}  // namespace kv

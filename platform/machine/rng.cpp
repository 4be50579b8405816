/*
 * A linear congruential generator: srand sets the shared seed, each rand advances it.
 */
#include "platform/machine/rng.h"

namespace kv {
namespace {
uint32_t seed_value = 1;
}

void srand(uint32_t seed) { seed_value = seed; }

int rand()
{
    seed_value = seed_value * 214013u + 2531011u;
    return static_cast<int>((seed_value >> 16) & 0x7FFFu);
}

}  // namespace kv

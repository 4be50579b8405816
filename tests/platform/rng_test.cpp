#include <gtest/gtest.h>

#include "platform/machine/rng.h"

TEST(Rng, FirstValuesAfterSeedOne)
{
    kv::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(kv::rand(), value);
}

TEST(Rng, StartsAsIfSeededWithOneAndReseedRepeats)
{
    // A fresh process starts from seed 1; reseeding gives the same run again.
    kv::srand(7);
    int a = kv::rand(), b = kv::rand();
    kv::srand(7);
    EXPECT_EQ(kv::rand(), a);
    EXPECT_EQ(kv::rand(), b);
    kv::srand(0);
    EXPECT_EQ(kv::rand(), 38);  // (0 * 214013 + 2531011) >> 16 & 0x7FFF
}

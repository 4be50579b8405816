#include <gtest/gtest.h>

#include "platform/runtime.h"

TEST(Runtime, AtoiLikeTheClassicLibrary)
{
    struct Case { const char* text; int value; } cases[] = {
        {"123", 123},   {"  42", 42},      {"\t-17x", -17}, {"+8", 8},     {"", 0},
        {"abc", 0},     {"12abc", 12},     {"-", 0},        {" - 5", 0},   {"007", 7},
        {"2147483647", 2147483647},        {"-2147483648", -2147483647 - 1},
        {"4294967297", 1},  // wraps in 32 bits instead of being undefined
    };
    for (const auto& c : cases) EXPECT_EQ(kv::atoi(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(kv::atoi(nullptr), 0);
}

TEST(RuntimeDeathTest, AbnormalTerminationExitsWithThree)
{
    EXPECT_EXIT(kv::abort_program(), testing::ExitedWithCode(3), "\nAbnormal program termination\n");
}

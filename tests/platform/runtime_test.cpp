/*
 * Checks the classic-library number parsing: atoi skips blanks, takes one sign and stops at the
 * first non-digit. atol_fits reports whether the value fits in 32 bits, and abort_program ends the
 * process with code 3.
 */
#include <gtest/gtest.h>

#include "platform/machine/runtime.h"

TEST(Runtime, AtoiLikeTheClassicLibrary)
{
    struct Case { const char* text; int value; } cases[] = {
        {"123", 123},   {"  42", 42},      {"\t-17x", -17}, {"+8", 8},     {"", 0},
        {"abc", 0},     {"12abc", 12},     {"-", 0},        {" - 5", 0},   {"007", 7},
        {"2147483647", 2147483647},        {"-2147483648", -2147483647 - 1},
        {"4294967297", 1},  // wraps in 32 bits instead of being undefined
    };
    for (const auto& c : cases) EXPECT_EQ(kv::atoi(c.text), c.value) << '"' << c.text << '"';
    // A null pointer reads as 0.
    EXPECT_EQ(kv::atoi(nullptr), 0);
}

TEST(Runtime, NumbersBeyondThirtyTwoBitsAreRefused)
{
    // Leading zeros do not count against the range, so the last case fits. 4294967314 is refused
    // rather than wrapped.
    struct Case { const char* text; bool fits; int32_t value; } cases[] = {
        {"30000", true, 30000},       {" -17x", true, -17},           {"abc", true, 0},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},     {"-2147483649", false, 0},      {"4294967314", false, 0},
        {"99999999999", false, 0},    {"000000000000012", true, 12},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(kv::atol_fits(c.text, &value), c.fits) << c.text;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(RuntimeDeathTest, AbnormalTerminationExitsWithThree)
{
    // The death test runs the call in a child process and matches its error output against the
    // message.
    EXPECT_EXIT(kv::abort_program(), testing::ExitedWithCode(3), "\nAbnormal program termination\n");
}

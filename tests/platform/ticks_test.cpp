#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/machine/ticks.h"

TEST(Ticks, RealClockIsWithinADayAndMonotonic)
{
    int32_t a = kv::bios_ticks();
    int32_t b = kv::bios_ticks();
    EXPECT_GE(a, 0);
    EXPECT_LT(b, kv::TICKS_PER_DAY);
    // Only a midnight between the two reads could make b smaller.
    EXPECT_TRUE(b >= a || a > kv::TICKS_PER_DAY - 10);
}

TEST(Ticks, StepClockIsParsedStrictly)
{
    struct Case { const char* value; int32_t step; } cases[] = {
        {"step:5", 5}, {"step:0", 0}, {"step:-3", 0}, {"steps:5", 0}, {"5", 0},
    };
    for (const auto& c : cases) {
        setenv("KVCLOCK", c.value, 1);
        EXPECT_EQ(kv::clock_step_from_env(), c.step) << c.value;
    }
    unsetenv("KVCLOCK");
    EXPECT_EQ(kv::clock_step_from_env(), 0);
}

TEST(Ticks, SleepingForTicksWaitsForThemOnlyOnTheRealClock)
{
    // The real clock: when it returns, at least that many ticks are gone.
    const int32_t start = kv::bios_ticks();
    kv::sleep_ticks(3);
    const int32_t gone = kv::bios_ticks() - start;
    EXPECT_TRUE(gone >= 3 || gone < 0) << gone;  // or midnight came between
    // The test clock moves only when read: a day of ticks takes no time.
    setenv("KVCLOCK", "step:1", 1);
    const auto before = std::chrono::steady_clock::now();
    kv::sleep_ticks(kv::TICKS_PER_DAY);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    unsetenv("KVCLOCK");
}

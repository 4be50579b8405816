/*
 * Checks the tick timers and their text formatters. Seconds and percentages come back in rotating
 * static buffers. Timers measure from their start to the latest mark_time, against a test clock
 * set through KVCLOCK. A timer number out of range ends the process through a failed assertion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "results/kvtimer.h"

TEST(FormatSeconds, Table)
{
    // The rows agree with 182 ticks making ten seconds, cut to hundredths: 18 ticks give 0.989,
    // shown as 0.98. Any negative tick count shows N/A.
    struct Case { int32_t ticks; const char* text; } cases[] = {
        {0, "  0.00"},   {1, "  0.05"},    {18, "  0.98"},     {19, "  1.04"}, {91, "  5.00"},
        {182, " 10.00"}, {1000, " 54.94"}, {18200, "1000.00"}, {-1, " N/A  "}, {-2, " N/A  "},
    };
    for (const auto& c : cases) EXPECT_STREQ(format_seconds(c.ticks), c.text) << c.ticks;
}

TEST(FormatPercent, Table)
{
    // The percentage is the reference over the ticks, so 100 against 250 gives 250%. Zero ticks
    // show the reference times 100 as a bound, so 0 against 2 reads >200%. A negative side, or
    // both sides zero, gives N/A.
    struct Case { int32_t ticks, reference; const char* text; } cases[] = {
        {100, 250, " 250%"}, {3, 1, "  33%"},    {182, 364, " 200%"}, {-1, 100, " N/A  "},
        {100, -2, " N/A  "}, {0, 0, " N/A  "},   {0, 2, ">200%"},     {0, 364, ">36400%"},
        {5, 0, "   0%"},
    };
    for (const auto& c : cases) EXPECT_STREQ(format_percent(c.ticks, c.reference), c.text) << c.ticks << "," << c.reference;
}

TEST(FormatBuffers, FourRotateAndTheTwoFormattersAreIndependent)
{
    // format_seconds hands out four buffers in turn and format_percent keeps its own, so p
    // survives the four calls below.
    const char* first = format_seconds(91);
    std::string kept = first;
    const char* p = format_percent(1, 1);
    format_seconds(1);
    format_seconds(2);
    format_seconds(3);
    EXPECT_EQ(std::string(first), kept);  // four texts valid together
    EXPECT_STREQ(p, " 100%");
    const char* fifth = format_seconds(182);
    EXPECT_EQ(fifth, first);  // the fifth call reuses the first buffer
    EXPECT_STREQ(first, " 10.00");
    EXPECT_STREQ(p, " 100%");
}

TEST(Timers, ElapsedAgainstTheCommonStopTime)
{
    setenv("KVCLOCK", "step:50", 1);  // reads give 0, 50, 100, ...
    start_timer(0);                   // 0
    start_timer(1);                   // 50
    mark_time();                      // 100
    // Every timer is read against the one time taken by the latest mark_time, so timer 1, started
    // at 50, reads 50 at the mark of 100.
    EXPECT_EQ(elapsed_ticks(1), 50);
    EXPECT_EQ(elapsed_ticks(0), 100);
    start_timer(2);  // 150
    mark_time();     // 200
    EXPECT_EQ(elapsed_ticks(2), 50);
    EXPECT_EQ(elapsed_ticks(0), 200);
    EXPECT_EQ(elapsed_ticks(9), 200);  // never started: measured from 0
}

TEST(TimersDeathTest, AssertionsEndWithExitCodeThree)
{
    // Timers 0 to 9 are valid, so 10 and -1 fail the assertion. The regex escapes its parentheses,
    // and the start_timer message carries one more pair than the elapsed_ticks one.
    EXPECT_EXIT(start_timer(10), testing::ExitedWithCode(3),
                "Assertion failed: \\(\\(n >= 0\\) && \\(n < MAXTIMERS\\)\\), file KVTIMER, line 32\n\nAbnormal program termination");
    EXPECT_EXIT(start_timer(-1), testing::ExitedWithCode(3), "line 32");
    EXPECT_EXIT(elapsed_ticks(10), testing::ExitedWithCode(3),
                "Assertion failed: \\(n >= 0\\) && \\(n < MAXTIMERS\\), file KVTIMER, line 51\n");
}

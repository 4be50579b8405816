#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <poll.h>
#include <thread>

#include "machine_fixture.h"
#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/modes.h"
#include "test_support.h"

namespace {

void put(kv::MachineState& m, std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> v(bytes);
    ASSERT_TRUE(kv::kb_put(m, v.data(), v.size()));
}

size_t count_files(const std::string& dir, const char* ext)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ext) ++n;
    return n;
}

// The cases share this process's machine: each starts on a text screen
// (snapshots of a graphics mode that an earlier case left are pictures) with
// an empty ring.
class Keyboard : public testing::Test {
protected:
    void SetUp() override
    {
        kvtest::test_machine();
        ASSERT_NE(_setvideomode(kv::MODE_TEXT80), 0);
        while (kv::kb_hit()) kv::kb_getch();
    }
};

TEST_F(Keyboard, KeysComeOutInOrderAndExtendedKeysAsZeroThenScanCode)
{
    kv::MachineState& m = kvtest::test_machine();
    kvtest::TempDir snaps;
    setenv("KVSNAP", snaps.path().c_str(), 1);
    EXPECT_FALSE(kv::kb_hit());
    put(m, {'a'});
    put(m, {0, 72});  // Up
    put(m, {27});
    EXPECT_TRUE(kv::kb_hit());
    EXPECT_EQ(kv::kb_getch(), 'a');
    EXPECT_EQ(kv::kb_getch(), 0);
    EXPECT_EQ(kv::kb_getch(), 72);
    EXPECT_EQ(kv::kb_getch(), 27);
    EXPECT_FALSE(kv::kb_hit());
    unsetenv("KVSNAP");
    // One snapshot per key, none for the scan code's byte.
    EXPECT_EQ(count_files(snaps.path(), ".txt"), 3u);
    EXPECT_EQ(count_files(snaps.path(), ".ans"), 3u);
}

TEST_F(Keyboard, AFullRingTakesNoPartOfAKey)
{
    kv::MachineState& m = kvtest::test_machine();
    uint8_t byte = 'k';
    for (uint32_t i = 0; i + 1 < kv::KEYBOARD_SLOTS; ++i) ASSERT_TRUE(kv::kb_put(m, &byte, 1));
    uint8_t extended[2] = {0, 80};
    EXPECT_FALSE(kv::kb_put(m, extended, 2));
    EXPECT_TRUE(kv::kb_put(m, &byte, 1));
    EXPECT_FALSE(kv::kb_put(m, &byte, 1));
    for (uint32_t i = 0; i < kv::KEYBOARD_SLOTS; ++i) ASSERT_EQ(kv::kb_getch(), 'k');
    EXPECT_FALSE(kv::kb_hit());
}

TEST_F(Keyboard, AWaitingReaderWakesWhenAKeyArrives)
{
    kv::MachineState& m = kvtest::test_machine();
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        put(m, {'z'});
    });
    EXPECT_EQ(kv::kb_getch(), 'z');
    producer.join();
}

// A machine of the test's own (its keyboard can be closed and opened again)
// for the races between a sleeper and what should wake it.
struct LoneMachine {
    std::unique_ptr<kv::MachineState> m = std::make_unique<kv::MachineState>();
    void reset()
    {
        m->kb_head.store(0);
        m->kb_tail.store(0);
        m->kb_closed.store(0);
        m->watched.store(0);
    }
};

// Races two sides round after round: both start together from a spin, and
// the second is held back a little longer each round, so that its move
// falls before the first side's, during it and at every point in between.
volatile int delay_sink = 0;  // keeps the delay loop from being optimised away

template <typename First, typename Second>
void race(int rounds, First first, Second second)
{
    std::atomic<int> go{-1};
    std::thread other([&] {
        for (int round = 0; round < rounds; ++round) {
            while (go.load() != round) {}
            first(round);
        }
    });
    for (int round = 0; round < rounds; ++round) {
        go.store(round);
        for (int spin = 0; spin < round % 64 * 40; ++spin) delay_sink = spin;
        second(round);
    }
    other.join();
}

// A lost wake-up leaves the reader asleep for good: each round gives it two
// seconds, then moves the keyboard once more to free it before failing.
TEST(KeyboardWait, NoKeyAndNoClosingIsMissedBetweenTheLookAndTheSleep)
{
    LoneMachine lone;
    kv::MachineState& m = *lone.m;
    std::atomic<int> done{-1};
    std::vector<int> results(256, -1);
    race(
        256,
        [&](int round) {
            results[static_cast<size_t>(round)] = kv::kb_wait(m) ? 1 : 0;
            done.store(round);
        },
        [&](int round) {
            if (round % 2 == 1) {
                kv::kb_close(m);
            } else {
                uint8_t key = 'w';
                ASSERT_TRUE(kv::kb_put(m, &key, 1));
            }
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (done.load() != round && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
            if (done.load() != round) {
                ADD_FAILURE() << "the reader slept through " << (round % 2 ? "the closing" : "a key") << " in round "
                              << round;
                uint8_t key = 'x';
                kv::kb_put(m, &key, 1);
                while (done.load() != round) std::this_thread::yield();
            }
            EXPECT_EQ(results[static_cast<size_t>(round)], round % 2 == 0 ? 1 : 0) << round;
            lone.reset();
        });
}

// The display's side: once machine_watch has said the screen is still as it
// was, the next write rings the doorbell, wherever it falls.
TEST(Doorbell, AWriteAfterTheWatchAlwaysRings)
{
    kvtest::test_machine();  // the process's doorbell
    const int bell = kv::machine_doorbell();
    ASSERT_GE(bell, 0);
    LoneMachine lone;
    kv::MachineState& m = *lone.m;
    std::atomic<int> done{-1};
    int slept = 0;
    race(
        256,
        [&](int round) {
            kv::machine_touch(m);
            done.store(round);
        },
        [&](int round) {
            const auto seen = static_cast<uint32_t>(round);  // one write a round
            if (kv::machine_watch(m, kv::WATCH_SCREEN, seen, 0)) {
                ++slept;
                pollfd fd{bell, POLLIN, 0};
                EXPECT_EQ(poll(&fd, 1, 2000), 1) << "the write of round " << round << " did not ring";
            }
            while (done.load() != round) std::this_thread::yield();
            kv::machine_unwatch(m);
        });
    EXPECT_GT(slept, 0);  // the watch was armed in time in some rounds at least
}

TEST(Doorbell, OnlyWhatIsWatchedRingsAndTheRingIsTakenOff)
{
    kvtest::test_machine();
    const int bell = kv::machine_doorbell();
    LoneMachine lone;
    kv::MachineState& m = *lone.m;
    pollfd fd{bell, POLLIN, 0};
    kv::machine_touch(m);  // nobody watches
    EXPECT_EQ(poll(&fd, 1, 0), 0);
    // Watching for keys taken only: a write to the screen does not ring.
    ASSERT_TRUE(kv::machine_watch(m, kv::WATCH_KEYS_TAKEN, m.change.load(), m.kb_head.load()));
    kv::machine_touch(m);
    EXPECT_EQ(poll(&fd, 1, 0), 0);
    kv::machine_unwatch(m);
    // A watch for a count that has moved on is refused: draw instead.
    EXPECT_FALSE(kv::machine_watch(m, kv::WATCH_SCREEN, m.change.load() - 1, 0));
    EXPECT_EQ(m.watched.load(), 0u);
    ASSERT_TRUE(kv::machine_watch(m, kv::WATCH_SCREEN, m.change.load(), 0));
    kv::machine_touch(m);
    kv::machine_touch(m);
    EXPECT_EQ(poll(&fd, 1, 0), 1);
    kv::machine_unwatch(m);
    EXPECT_EQ(poll(&fd, 1, 0), 0);
}

TEST(KeyboardDeathTest, EndOfInputEndsTheProgramWithCodeFour)
{
    // A forked child would close the ring of the machine it shares with
    // this process, and every later wait for a key would end the tests: the
    // child starts afresh and makes a machine of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kv::MachineState& m = kvtest::test_machine();
    EXPECT_EXIT(
        {
            put(m, {'q'});
            kv::kb_close(m);
            if (kv::kb_getch() != 'q') std::exit(9);  // what came before the end is still read
            kv::kb_getch();
        },
        testing::ExitedWithCode(4), "no more keyboard input");
}

TEST_F(Keyboard, HeadlessInputFromStandardInputReachesTheRing)
{
    kvtest::test_machine();
    ASSERT_GE(kvtest::keyboard_pipe_writer, 0);
    ASSERT_EQ(write(kvtest::keyboard_pipe_writer, "ok", 2), 2);
    EXPECT_EQ(kv::kb_getch(), 'o');
    EXPECT_EQ(kv::kb_getch(), 'k');
}

}  // namespace

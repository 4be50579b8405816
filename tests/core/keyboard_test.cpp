#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

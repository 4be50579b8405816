// The controller in a real window, as a user on a desktop meets it: Xvfb
// with a window manager, keys typed with xdotool. Alt+Enter and F11 change
// the window, not the menu; closing the window with the analyzer open ends
// the session as "Return to DOS" would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "png_pixels.h"
#include "session_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The keys as a user types them, with time for the window to follow (a
// snapshot is taken only when a key is read, too late to wait for).
const char* SCRIPT = R"(
set -u
work=$1 bin=$2 shot=$3
openbox >/dev/null 2>&1 &
sleep 1
cd "$work"
"$bin/kvbench" >out.txt 2>err.txt </dev/null &
kv=$!
type() {
    xdotool search --sync --name '^Veltrane System Benchmarks' windowactivate --sync >/dev/null 2>&1
    xdotool key "$@"
}
sleep 3
type space
sleep 2
type alt+Return
sleep 2
import -window root "$shot"
type F11
sleep 1
type Down
sleep 0.5
type Return
sleep 3
type alt+F4
wait $kv
echo $? >rc.txt
)";

TEST(WindowSession, AltEnterIsTheWindowsAndClosingIsReturnToDos)
{
    if (std::system(
            "(command -v xvfb-run && command -v import && command -v openbox && command -v xdotool) >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "xvfb-run, ImageMagick, openbox or xdotool is not installed";
    kvtest::TempDir dir;
    const std::string work = dir.file("work"), snap = dir.file("snap"), shot = dir.file("full.png");
    fs::create_directories(work);
    fs::create_directories(snap);
    kvtest::RunOptions o;
    o.env = {{"KVDISPLAY", "window"},
             {"SDL_VIDEODRIVER", "x11"},
             {"KVSNAP", snap},
             {"KVCLOCK", "step:1"},
             {"ASAN_OPTIONS", "detect_leaks=0"}};  // the X libraries keep blocks to the end
    o.timeout_seconds = 120;
    auto r = kvtest::run_program(
        "/usr/bin/xvfb-run",
        {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", SCRIPT, "sh", work, kvtest::bin_dir(), shot}, o);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    // Ended as "Return to DOS" ends it: code 0, nothing said, nothing left.
    EXPECT_EQ(kvtest::read_text(work + "/rc.txt"), "0\n");
    EXPECT_EQ(kvtest::read_text(work + "/out.txt"), "");
    EXPECT_EQ(kvtest::read_text(work + "/err.txt"), "");
    // Alt+Enter did not choose "Run all above tests": no benchmark ran.
    EXPECT_FALSE(kvtest::file_exists(work + "/CURRENT.tim"));
    EXPECT_TRUE(sessiontest::screens_with(snap, {"Total: Text Scrolling"}).empty());
    // The window was closed on the analyzer, which Down and Enter opened.
    auto last = sessiontest::snapshots(snap, ".txt");
    ASSERT_FALSE(last.empty());
    EXPECT_NE(kvtest::read_text(last.back()).find("Display and compare IBMAT339.TIM"), std::string::npos)
        << kvtest::read_text(last.back());

    // Full screen: the menu's screen twice as large, black bands above and below.
    kvtest::PngPixels full = kvtest::read_png(shot);
    ASSERT_EQ(full.width, 1280);
    EXPECT_EQ(full.colour(640, 10), 0);
    EXPECT_EQ(full.colour(640, 1013), 0);
    EXPECT_NE(full.colour(640, 512), 0);
    long others = 0;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x) others += full.colour(x, y) < 0;
    EXPECT_EQ(others, 0);  // sharp: none but the sixteen colours
}

}  // namespace

// Graphics screens sent as pictures, seen from the terminal's side of a
// pseudo-terminal: a terminal that answers the question asked at the start
// gets the pictures it named, each picture goes once until the screen
// changes, and the answers never reach the program as keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

struct Session {
    std::string output;  // everything the program wrote to the terminal
    int status = -1;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs kvdisptest on an 80 x 25 terminal of 10 x 20 pixel cells. The
// terminal answers the start's question with answer, answer_delay_ms after
// it has seen it, and types the key after key_after_ms.
Session run(const std::vector<std::string>& args, const std::string& forced, const std::string& answer,
            int key_after_ms, int answer_delay_ms = 0, char key = '\x1b')
{
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ws.ws_xpixel = 800;
    ws.ws_ypixel = 500;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return {};
    if (pid == 0) {
        for (const char* name :
             {"KVMACHINE", "KVSNAP", "KVCLOCK", "KVADAPTER", "TMUX", "STY", "TERM_PROGRAM", "LC_TERMINAL", "KVPIXELS"})
            unsetenv(name);
        setenv("TERM", "xterm-256color", 1);
        setenv("KVDISPLAY", "terminal", 1);
        if (!forced.empty()) setenv("KVPIXELS", forced.c_str(), 1);
        std::string program = kvtest::bin_dir() + "kvdisptest";
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Session s;
    const auto start = std::chrono::steady_clock::now();
    bool answered = answer.empty(), typed = false;
    auto asked_at = std::chrono::steady_clock::time_point::max();
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int n = poll(&p, 1, 20);
        if (n > 0) {
            char buf[65536];
            ssize_t got = read(master, buf, sizeof buf);
            if (got <= 0) break;  // the program is gone
            s.output.append(buf, static_cast<size_t>(got));
        }
        if (asked_at == std::chrono::steady_clock::time_point::max() && s.output.find("\x1b[c") != std::string::npos)
            asked_at = std::chrono::steady_clock::now();
        const bool asked = asked_at != std::chrono::steady_clock::time_point::max();
        if (!answered && asked &&
            std::chrono::steady_clock::now() >= asked_at + std::chrono::milliseconds(answer_delay_ms)) {
            ssize_t w = write(master, answer.data(), answer.size());
            (void)w;
            answered = true;
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (!typed && ms.count() >= key_after_ms) {
            ssize_t w = write(master, &key, 1);
            (void)w;
            typed = true;
        }
        if (ms.count() > 20000) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    waitpid(pid, &s.status, 0);
    return s;
}

// Bands of colour, then text written in the graphics mode (the picture
// stays as it was), then the mode set again (a black screen): two pictures,
// or three when a busy machine lets the display see the black screen
// before the bands.
const std::vector<std::string> TWO_PICTURES = {"mode:18",   "pixels",  "sleep:400", "text:0:0:07:unchanged",
                                               "sleep:400", "mode:18", "sleep:400", "log:/dev/null",
                                               "keys:27"};
// Bands, then text written twice: one picture (two on a busy machine); a
// picture sent for every change of the machine would make three.
const std::vector<std::string> ONE_PICTURE = {
    "mode:18",   "pixels",        "sleep:400", "text:0:0:07:unchanged", "sleep:400", "text:1:0:07:still",
    "sleep:400", "log:/dev/null", "keys:27"};

TEST(Pixels, AKittyTerminalGetsPackedPicturesOnlyWhenTheScreenChanges)
{
    // kitty's answer comes between the terminal's name and its attributes.
    Session s = run(ONE_PICTURE, "", "\x1bP>|kitty(0.31.0)\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c", 1800);
    ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_GE(count(s.output, "\x1b_Ga=T,"), 1u);
    EXPECT_LE(count(s.output, "\x1b_Ga=T,"), 2u);
    EXPECT_NE(s.output.find("o=z,s=640,v=480"), std::string::npos);
    EXPECT_EQ(count(s.output, "\x1bP"), 0u);  // no sixels
    // The first picture is sent whole: several chunks, all within kitty's limit.
    EXPECT_GT(count(s.output, "m=1;"), 0u);
}

TEST(Pixels, AnIterm2TerminalGetsPngPictures)
{
    Session s = run(TWO_PICTURES, "", "\x1bP>|iTerm2 3.5.0\x1b\\\x1b[?62;4c", 1800);
    ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_GE(count(s.output, "\x1b]1337;File=inline=1;"), 2u);
    EXPECT_LE(count(s.output, "\x1b]1337;File=inline=1;"), 3u);
    EXPECT_NE(s.output.find(":iVBORw0KGgo"), std::string::npos);  // a PNG file, in base64
}

TEST(Pixels, ASixelTerminalGetsSixels)
{
    Session s = run(TWO_PICTURES, "", "\x1b[?63;4c", 1800);
    ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_GE(count(s.output, "\x1bP"), 2u);
    EXPECT_LE(count(s.output, "\x1bP"), 3u);
    EXPECT_EQ(count(s.output, "\x1b_G"), 1u);  // only the question
}

TEST(Pixels, TheUsersChoiceWinsAndNothingIsAsked)
{
    Session s = run(TWO_PICTURES, "symbols", "\x1b[?63;4c", 1800);
    ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_EQ(s.output.find("\x1b[c"), std::string::npos);
    EXPECT_EQ(count(s.output, "\x1bP"), 0u);
}

// The answers are no keys, also when they come after the display stopped
// waiting for them: the only key the program gets is the q typed later.
TEST(Pixels, AnswersNeverReachTheKeyboard)
{
    for (int delay : {0, 400}) {
        SCOPED_TRACE(delay);
        kvtest::TempDir dir;
        const std::string log = dir.file("keys.log");
        Session s = run({"log:" + log, "keys:113"}, "",
                        "\x1bP>|XTerm(388)\x1b\\\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?63;4c", 1000, delay, 'q');
        ASSERT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
        EXPECT_EQ(kvtest::read_text(log), "113\n");
    }
}

}  // namespace

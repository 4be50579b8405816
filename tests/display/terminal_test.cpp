// The terminal display in a real terminal: tmux with 16 colours, keys sent
// with send-keys, the screen read with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

// Runs a command (no shell) and returns its standard output.
std::string run(const std::vector<std::string>& argv, int* status = nullptr)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status != nullptr) *status = st;
    return out;
}

bool have_tmux()
{
    int status = 0;
    run({"tmux", "-V"}, &status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Tmux {
public:
    Tmux(int width, int height)
    {
        socket_ = "kvdisplay-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
        conf_ = dir_.file("tmux.conf");
        kvtest::write_file(conf_, bytes("set -g default-terminal tmux-256color\n"
                                        "set -g status off\n"
                                        "set -g history-limit 1000\n"));
        // The panes get a clean environment for the suite.
        for (const char* name : {"KVMACHINE", "KVDISPLAY", "KVSNAP", "KVCLOCK", "KVADAPTER", "KVPIXELS", "TMUX"})
            unsetenv(name);
        setenv("LANG", "C.UTF-8", 1);
        run(tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(width), "-y", std::to_string(height),
                  "env PS1='$ ' sh"}));
    }
    ~Tmux() { run(tmux({"kill-server"})); }

    const kvtest::TempDir& dir() const { return dir_; }
    void keys(const std::vector<std::string>& names)
    {
        for (const auto& k : names) run(tmux({"send-keys", "-t", "t", k}));
    }
    void line(const std::string& text)
    {
        run(tmux({"send-keys", "-t", "t", "-l", text}));
        run(tmux({"send-keys", "-t", "t", "Enter"}));
    }
    std::string screen(bool escapes = false)
    {
        std::vector<std::string> args = {"capture-pane", "-p", "-t", "t"};
        if (escapes) args.push_back("-e");
        return run(tmux(args));
    }
    std::string query(const std::string& format) { return run(tmux({"display-message", "-p", "-t", "t", format})); }
    void resize(int width, int height)
    {
        run(tmux({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)}));
    }
    // Waits until the screen shows the text (with its colours as escape
    // sequences when escapes is set).
    bool wait_for(const std::string& text, bool escapes = false, int ms = 15000)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (screen(escapes).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool alternate_on() { return query("#{alternate_on}") == "1\n"; }
    // Waits until a program has taken the screen (or given it back).
    bool wait_alternate(bool on, int ms = 15000)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (alternate_on() == on) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    static std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
    std::vector<std::string> tmux(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", conf_});
        return args;
    }
    static inline int count_ = 0;
    kvtest::TempDir dir_;
    std::string socket_, conf_;
};

std::string program() { return kvtest::bin_dir() + "kvdisptest"; }

class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_F(Terminal, ShowsTheScreenTakesKeysAndLeavesItsTextBehind)
{
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    std::string log = t.dir().file("keys.log");
    t.line("echo before; " + program() + " text:0:0:1E:Hello glyphs:2 cursor:5:10 log:" + log + " keys:27; echo rc=$?");
    ASSERT_TRUE(t.wait_alternate(true));
    // The terminal may show a frame in more than one write: wait for both rows.
    ASSERT_TRUE(t.wait_for("\u263A\u263B\u2665"));
    ASSERT_TRUE(t.wait_for("Hello\n"));
    EXPECT_EQ(t.screen().substr(0, 6), "Hello\n");
    std::string screen = t.screen();
    EXPECT_EQ(screen.find("before"), std::string::npos);  // the shell's screen is put away
    // Yellow (bright ANSI 3) on blue (ANSI 4), in whatever order tmux writes them.
    std::string coloured = t.screen(true);
    std::string first = coloured.substr(0, coloured.find("Hello"));
    EXPECT_NE(first.find("93"), std::string::npos) << first;
    EXPECT_NE(first.find("44"), std::string::npos) << first;
    EXPECT_EQ(t.query("#{cursor_x},#{cursor_y}"), "10,5\n");

    t.keys({"Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "F1", "F10", "BTab", "Tab",
            "Enter", "BSpace", "a", "Escape"});
    ASSERT_TRUE(t.wait_for("rc=0"));
    EXPECT_EQ(kvtest::read_text(log), "328\n336\n331\n333\n327\n335\n329\n337\n338\n339\n315\n324\n271\n9\n13\n8\n97\n27\n");

    // Back on the shell's screen, with the program's rows below its line.
    EXPECT_FALSE(t.alternate_on());
    screen = t.screen();
    size_t at = screen.find("before\nHello\n \u263A\u263B\u2665");
    EXPECT_NE(at, std::string::npos) << screen;
    EXPECT_NE(screen.find("Key: 27\nrc=0"), std::string::npos) << screen;
    t.line("echo ok-$((40+2))");
    EXPECT_TRUE(t.wait_for("ok-42"));
}

// Context switches of every thread of a process so far.
long switches(const std::string& pid)
{
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task")) {
        std::string status = kvtest::read_text((task.path() / "status").string());
        for (const char* key : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"}) {
            size_t at = status.find(key);
            if (at != std::string::npos) total += std::atol(status.c_str() + at + std::strlen(key));
        }
    }
    return total;
}

TEST_F(Terminal, AnIdleScreenSleepsAndWakesForAChangeFromAnyProgram)
{
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    // After a second and a half of nothing, a change; then one from a child
    // program, which rings the display from another process.
    t.line("exec " + program() + " text:0:0:07:First sleep:1500 text:1:0:07:Later child:text:2:0:07:Child keys:27");
    ASSERT_TRUE(t.wait_for("First\n"));
    ASSERT_TRUE(t.wait_for("First\nLater\nChild\n"));
    const std::string pid = t.query("#{pane_pid}").substr(0, t.query("#{pane_pid}").find('\n'));
    // Waiting for a key with nothing on the way, no thread of it wakes
    // (before, the display looked every 16 ms and the key wait every 20).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = switches(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(switches(pid) - before, 3);
    t.keys({"Escape"});
    EXPECT_TRUE(t.wait_alternate(false));
}

TEST_F(Terminal, CtrlCRestoresTheTerminal)
{
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    t.line(program() + " text:3:0:07:Interrupted keys:27");
    ASSERT_TRUE(t.wait_alternate(true));
    ASSERT_TRUE(t.wait_for("\n\n\nInterrupted\n"));
    t.keys({"C-c"});
    EXPECT_TRUE(t.wait_alternate(false));
    EXPECT_TRUE(t.wait_for("\nInterrupted\n"));
    t.line("echo rc=$?; stty -a | tr ' ' '\\n' | grep -x -e -icanon -e icanon -e -echo -e echo -e isig | tr '\\n' ' '");
    ASSERT_TRUE(t.wait_for("rc=130"));
    EXPECT_TRUE(t.wait_for("isig icanon echo"));  // the shell's line mode is back
}

TEST_F(Terminal, ACrashStillGivesTheShellItsTerminalBack)
{
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    t.line("ulimit -c 0; " + program() + " text:3:0:07:Crashing sleep:300 crash");
    ASSERT_TRUE(t.wait_alternate(true));
    EXPECT_TRUE(t.wait_alternate(false));
    t.line("echo rc=$?; stty -a | tr ' ' '\\n' | grep -x -e -icanon -e icanon -e -echo -e echo -e isig | tr '\\n' ' '");
    ASSERT_TRUE(t.wait_for("rc=134"));
    EXPECT_TRUE(t.wait_for("isig icanon echo"));  // the shell's line mode is back
}

// Keys typed while the notice covers the screen are dropped: the user
// cannot see what they would do, and they must not act the moment the
// screen comes back.
TEST_F(Terminal, ATooSmallTerminalShowsANoticeUntilEnlargedAndKeysBehindItAreDropped)
{
    Tmux t(60, 20);
    ASSERT_TRUE(t.wait_for("$"));
    std::string log = t.dir().file("keys.log");
    t.line(program() + " text:0:0:1E:Small log:" + log + " keys:27; echo rc=$?");
    ASSERT_TRUE(t.wait_alternate(true));
    ASSERT_TRUE(t.wait_for("at least"));
    EXPECT_NE(t.screen().find("this one has 60 x 20"), std::string::npos) << t.screen();
    EXPECT_EQ(t.screen().find("Small"), std::string::npos);
    t.keys({"Down", "Enter", "a", "Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for("Small"));
    EXPECT_EQ(t.screen().find("at least"), std::string::npos);
    // Shrunk while the screen shows: the keys behind the notice go too.
    t.resize(70, 25);
    ASSERT_TRUE(t.wait_for("this one has 70 x 25"));
    t.keys({"c", "Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for("Small"));
    t.keys({"b", "Escape"});
    EXPECT_TRUE(t.wait_for("rc=0"));
    EXPECT_EQ(kvtest::read_text(log), "98\n27\n");
}

// Keys from a pipe are a script, not typing: they wait behind the notice
// and all arrive once the screen shows.
TEST_F(Terminal, PipedKeysWaitBehindTheNotice)
{
    Tmux t(60, 20);
    ASSERT_TRUE(t.wait_for("$"));
    std::string log = t.dir().file("keys.log");
    t.line("printf xy | " + program() + " text:0:0:1E:Small log:" + log + " keys:121; echo rc=$?");
    ASSERT_TRUE(t.wait_for("at least"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(kvtest::file_exists(log));
    t.resize(80, 25);
    EXPECT_TRUE(t.wait_for("rc=0"));
    EXPECT_EQ(kvtest::read_text(log), "120\n121\n");
}

// A terminal that cannot place the cursor (or is not known at all) would
// show a blank or garbled screen: the program says what to use instead, in
// one line, and ends with a failure.
TEST_F(Terminal, ATerminalThatCannotShowTheSuiteIsToldWhatToUseInstead)
{
    for (std::string term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        Tmux t(80, 25);
        ASSERT_TRUE(t.wait_for("$"));
        std::string err = t.dir().file("err.txt");
        t.line("TERM=" + term + " " + program() + " text:0:0:07:Hello keys:27 2>" + err + "; echo rc=$?");
        ASSERT_TRUE(t.wait_for("rc="));
        EXPECT_TRUE(t.wait_for("rc=1"));
        EXPECT_FALSE(t.alternate_on());
        std::string message = kvtest::read_text(err);
        EXPECT_NE(message.find("TERM=" + term), std::string::npos) << message;
        EXPECT_NE(message.find("KVDISPLAY=window"), std::string::npos) << message;
        EXPECT_NE(message.find("KVDISPLAY=none"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
}

TEST_F(Terminal, GraphicsModeShowsPicturesAndTheTextScreenComesBackClean)
{
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    t.line(program() + " text:0:0:07:First mode:18 pixels keys:27 mode:3 text:2:0:07:Back keys:27; echo rc=$?");
    ASSERT_TRUE(t.wait_alternate(true));
    // Bands of the 16 colours: coloured cells, no text.
    ASSERT_TRUE(t.wait_for("41m", true));
    std::string picture = t.screen(true);
    EXPECT_NE(picture.find("41m"), std::string::npos) << picture;  // red
    EXPECT_NE(picture.find("44m"), std::string::npos) << picture;  // blue
    EXPECT_EQ(t.screen().find("First"), std::string::npos);
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("\n\nBack\n"));
    // Only the text screen: the new mode cleared it, no picture is left.
    std::string text = t.screen();
    EXPECT_EQ(text.find_first_not_of(" \n"), text.find("Back")) << text;
    EXPECT_EQ(t.screen(true).find("41m"), std::string::npos);
    t.keys({"Escape"});
    EXPECT_TRUE(t.wait_for("rc=0"));
}

}  // namespace

// Faults from outside while a session runs: a program killed in the middle
// of its work (on a graphics screen, or on a text screen of its own drawn
// over the menu) and a results file the user may not write. The controller
// must come back with its menu on a readable text screen, end normally, and
// leave the files sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "session_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;

// kvbench started headless with a pipe on standard input that the test
// writes keys into as the session goes on.
class LiveSession {
public:
    LiveSession(const std::string& cwd, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env, uid_t uid = 0)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string program = kvtest::bin_dir() + "kvbench";
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
            int out = open((cwd + "/../out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (chdir(cwd.c_str()) != 0) _exit(126);
            unsetenv("KVMACHINE");
            setenv("KVDISPLAY", "none", 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fds[0]);
        keys_ = fds[1];
    }
    ~LiveSession()
    {
        if (keys_ >= 0) close(keys_);
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void type(const std::string& k) const { (void)!write(keys_, k.data(), k.size()); }
    // The end of the input: a lone Esc is told from the start of a key's
    // sequence only by what follows it, or by the end.
    void end_input()
    {
        if (keys_ >= 0) close(keys_);
        keys_ = -1;
    }

    pid_t pid() const { return pid_; }

    // The pid of the program of that name kvbench is waiting for, once it
    // runs.
    pid_t child(const std::string& name, int timeout_ms = 10000) const
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
            pid_t c = 0;
            if (in >> c && c > 0 && proc_field(c, "comm") == name) return c;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    static std::string proc_field(pid_t pid, const std::string& file)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
        std::string text;
        std::getline(in, text);
        return text;
    }

    // Whether the process sleeps (waits for a key) rather than works: the
    // state letter after the name in /proc/PID/stat.
    static bool sleeping(pid_t pid)
    {
        std::string stat = proc_field(pid, "stat");
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
    }

    // The exit code, or -1 when it did not end within the time.
    int wait_exit(int timeout_ms = 20000)
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int keys_ = -1;
    bool ended_ = false;
};

bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000)
{
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

const std::vector<std::string> SOME_MENU_ITEMS = {"Text Scrolling -- DOS/BIOS/C", "Run all above tests",
                                                  "Return to DOS", "Benchmark Main Menu"};

struct KillCase {
    const char* name;
    int signal;
    int menu_index;  // the program chosen from the menu
    const char* program;
    // Killed while it waits for a key on its own screen: a graphics screen
    // (null), or a text screen over the menu that shows this text.
    const char* text;
};

class KilledChild : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledChild, ControllerComesBackWithItsMenuOnATextScreen)
{
    const KillCase& c = GetParam();
    kvtest::TempDir dir;
    const std::string work = dir.file("work"), snap = dir.file("snap");
    fs::create_directories(work);
    fs::create_directories(snap);
    LiveSession session(work, {"MODEL80"}, {{"KVSNAP", snap}, {"KVCLOCK", "step:1"}, {"KVADAPTER", "vga"}});

    // Past the title, then the benchmark (the bar starts on "Run all").
    session.type(ENTER);
    session.type(times((c.menu_index - 6 + 12) % 12, TAB) + ENTER);
    pid_t child = session.child(c.program);
    ASSERT_GT(child, 0);
    // It waits for a key: the process sleeps for good, not only between
    // two pieces of work.
    auto waits_for_a_key = [&] {
        int asleep = 0;
        return wait_until([&] {
            asleep = LiveSession::sleeping(child) ? asleep + 1 : 0;
            return asleep >= 10;
        }, 30000);
    };
    ASSERT_TRUE(waits_for_a_key());
    if (c.text != nullptr) {
        // A key it takes and stays for puts its screen in a snapshot.
        session.type(DOWN);
        ASSERT_TRUE(wait_until([&] { return !screens_with(snap, {c.text}).empty(); }));
        ASSERT_TRUE(waits_for_a_key());
    }
    ASSERT_EQ(kill(child, c.signal), 0);

    // The message about the failed run, over the menu; a key, then Esc.
    session.type(" ");
    ASSERT_TRUE(wait_until([&] { return !screens_with(snap, {"couldn't run program."}).empty(); }))
        << kvtest::read_text(dir.file("out.txt"));
    session.type(ESC);
    session.end_input();
    EXPECT_EQ(session.wait_exit(), 0);

    // Every screen after the kill is a text screen, and the menu is whole
    // on the screen that follows the message.
    const auto message = screens_with(snap, {"couldn't run program."});
    ASSERT_EQ(message.size(), 1u);
    EXPECT_NE(kvtest::read_text(message[0]).find("Ended by signal"), std::string::npos);
    auto texts = snapshots(snap, ".txt");
    auto after = std::find(texts.begin(), texts.end(), message[0]);
    ASSERT_NE(after + 1, texts.end());
    const std::string menu = kvtest::read_text(*(after + 1));
    for (const auto& item : SOME_MENU_ITEMS) EXPECT_NE(menu.find(item), std::string::npos) << menu;
    if (c.text != nullptr) {
        // Nothing of the child's screen is left: the menu is the one it was
        // started from, cell for cell and colour for colour.
        const auto own = screens_with(snap, {c.text});
        auto started_from = std::find(texts.begin(), texts.end(), own.front()) - 1;
        auto ans = [](std::string txt) { return kvtest::read_text(txt.replace(txt.size() - 4, 4, ".ans")); };
        EXPECT_TRUE(menu == kvtest::read_text(*started_from)) << "the menu after the kill:\n" << menu;
        EXPECT_TRUE(ans(*(after + 1)) == ans(*started_from)) << "the menu's colours changed";
    }
    for (const auto& png : snapshots(snap, ".png")) EXPECT_LT(png, message[0]) << "a graphics screen after the kill";
    // The session ended on the screen it found.
    EXPECT_EQ(kvtest::read_text(texts.back()).find_first_not_of(" \n"), std::string::npos);
    // A killed benchmark wrote nothing: no results file was made. (The
    // editor and the analyzer open the file to read it, which may make it.)
    if (c.text == nullptr) {
        EXPECT_FALSE(kvtest::file_exists(work + "/MODEL80.tim"));
    }
}

INSTANTIATE_TEST_SUITE_P(Session, KilledChild,
                         ::testing::Values(KillCase{"GraphicsKilled", SIGKILL, 2, "kvgraph", nullptr},
                                           KillCase{"GraphicsTerminated", SIGTERM, 2, "kvgraph", nullptr},
                                           KillCase{"FftKilled", SIGKILL, 4, "kvfloat", nullptr},
                                           KillCase{"AnalyzerKilled", SIGKILL, 7, "kvanalyz",
                                                    "Select a different reference machine"},
                                           KillCase{"EditorTerminated", SIGTERM, 8, "kvdesc",
                                                    "Describe current machine"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A controller killed outright cannot wait for its child: the child, left
// waiting for a key on a screen nobody shows, must end with it.
TEST(Session, AChildEndsWhenItsControllerIsKilled)
{
    kvtest::TempDir dir;
    const std::string work = dir.file("work");
    fs::create_directories(work);
    LiveSession session(work, {"MODEL80"}, {{"KVCLOCK", "step:1"}});
    session.type(ENTER);
    session.type(times((2 - 6 + 12) % 12, TAB) + ENTER);  // the graphics test, which waits for a key
    const pid_t child = session.child("kvgraph");
    ASSERT_GT(child, 0);
    ASSERT_EQ(kill(session.pid(), SIGKILL), 0);
    session.wait_exit();
    EXPECT_TRUE(wait_until([&] { return kill(child, 0) != 0 || LiveSession::proc_field(child, "stat").find(") Z") != std::string::npos; }))
        << "kvgraph still runs without its controller: " << LiveSession::proc_field(child, "stat");
    if (kill(child, 0) == 0) kill(child, SIGKILL);
}

// A results file the user may not write: the benchmark cannot record its
// times, the controller carries on, and the file keeps its bytes. Run as an
// ordinary user, since root may write any file.
TEST(Session, ReadOnlyResultsFileStaysAsItWas)
{
    constexpr uid_t NOBODY = 65534;
    kvtest::TempDir dir;
    const std::string work = dir.file("work"), snap = dir.file("snap");
    fs::create_directories(work);
    fs::create_directories(snap);
    std::vector<uint8_t> original(4096, 0xFF);
    original[10] = 'x';
    kvtest::write_file(work + "/MODEL80.tim", original);
    chmod((work + "/MODEL80.tim").c_str(), 0444);
    const bool root = geteuid() == 0;
    if (root) {
        for (const auto& d : {dir.path(), work, snap}) chmod(d.c_str(), 0777);
        // The folders above the scratch folder must let the user through.
        for (fs::path p = fs::path(dir.path()).parent_path(); p != p.root_path(); p = p.parent_path())
            if (access(p.c_str(), X_OK) == 0 && (fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << p << " is closed to an ordinary user";
    }
    LiveSession session(work, {"MODEL80"}, {{"KVSNAP", snap}, {"KVCLOCK", "step:1"}}, root ? NOBODY : 0);
    // Title, the sort test by itself, the band saying its times were not
    // recorded, then out.
    session.type(ENTER + times(9, TAB) + ENTER);
    session.type(ENTER + ESC);
    session.end_input();
    EXPECT_EQ(session.wait_exit(), 0) << kvtest::read_text(dir.file("out.txt"));
    EXPECT_EQ(kvtest::read_file(work + "/MODEL80.tim"), original);
    EXPECT_FALSE(screens_with(snap, SOME_MENU_ITEMS).empty());
    EXPECT_FALSE(screens_with(snap, {"KVSORT failed (exit code 1): its times were not recorded."}).empty());
}

}  // namespace

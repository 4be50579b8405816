// Helpers for tests that run the suite's programs: a scratch folder and a
// runner that starts a built program headless with given arguments,
// environment and standard input, and collects its output and exit code.
#pragma once
#include <cstdint>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// A fresh folder under the test's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The working folder changed for as long as the object lives: results file
// names are cut at their first '.', which a temporary folder's path may
// hold, so files are made from inside the folder.
class WorkIn {
public:
    explicit WorkIn(const std::string& dir);
    ~WorkIn();
    WorkIn(const WorkIn&) = delete;
    WorkIn& operator=(const WorkIn&) = delete;

private:
    std::string previous_;
};

struct RunOptions {
    std::string cwd;    // working folder; the test's own when empty
    std::string input;  // bytes on standard input (then closed)
    // Extra environment; a value of nullptr-like "\x01unset" removes a name.
    std::vector<std::pair<std::string, std::string>> env;
    int timeout_seconds = 60;
};

struct RunResult {
    int exit_code = -1;  // -1 when killed by a signal or timed out
    int signal = 0;
    std::string out;
    std::string err;
};

inline const char* UNSET = "\x01unset";

// Folder of the built programs (with a trailing '/').
std::string bin_dir();

// Runs bin_dir() + program. The display is headless (KVDISPLAY=none) and no
// machine is inherited unless the options say otherwise.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);

// Key codes as the display test program prints them: one number a line.
std::string key_lines(const std::vector<int>& codes);

// A tmux server of the test's own (its socket named after the session and
// this process) for a program in a real terminal. The server, and whatever
// runs in it, is ended when the object goes.
class Tmux {
public:
    explicit Tmux(std::string session);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    static bool available();
    // Runs "tmux -L SOCKET ARGS" and gives what it printed.
    std::string run(const std::string& args) const;
    // The session, width x height, running the shell command; false when
    // tmux refused it.
    bool start(const std::string& command, int width = 80, int height = 25) const;
    std::string screen() const;
    void keys(const std::string& names) const;  // key names, as send-keys takes them
    void type(const std::string& text) const;   // the text as it stands, in single quotes for the shell
    void line(const std::string& text) const;   // the text and Enter
    pid_t pane_pid() const;
    // True once the text shows (or, with present false, is gone) within
    // the time, in tenths of a second.
    bool wait_for(const std::string& text, bool present = true, int tenths = 150) const;
    // The first of the texts that shows within the time, or "".
    std::string wait_for_any(const std::vector<std::string>& texts, int tenths = 150) const;

private:
    std::string session_;
    std::string socket_;
};

}  // namespace kvtest

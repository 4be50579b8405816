/*
 * Helpers for tests that run the programs from outside: a temporary folder removed with its
 * contents on destruction, a scoped change of working directory, running a program as a child
 * process with its input fed and its output and error collected under a deadline, whole-file reads
 * and writes, and a tmux session on a private socket. run_program clears the programs' KV settings
 * it inherits before applying the options' own environment, so only the options choose them. Every
 * Tmux call goes through that socket, and the destructor kills that server.
 */
#include "test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

TempDir::TempDir()
{
    // TMPDIR when set, else /tmp; mkdtemp rewrites the six X's in place, hence the writable,
    // NUL-terminated copy.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kvtest.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

// The member initializer records the old directory before the change.
WorkIn::WorkIn(const std::string& dir) : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir); }

WorkIn::~WorkIn()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string bin_dir() { return KV_BIN_DIR "/"; }

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // A bare name is taken from the build's bin folder ("kvbench" becomes that folder plus
    // "kvbench"); a path such as "/usr/bin/xvfb-run" is used as given.
    std::string path = program.find('/') == std::string::npos ? bin_dir() + program : program;
    pid_t pid = fork();
    // The pipes are O_CLOEXEC, so after exec the child keeps only the copies on 0, 1 and 2.
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // 126 means the working directory could not be entered and 127 that execv failed, which a
        // test can tell apart in exit_code.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        unsetenv("KVMACHINE");
        setenv("KVDISPLAY", "none", 1);
        unsetenv("KVSNAP");
        unsetenv("KVCLOCK");
        unsetenv("KVADAPTER");
        unsetenv("KVGRAPH");
        // Applied after the clearing above, so an entry overrides it; the UNSET value removes a
        // variable instead of setting it.
        for (const auto& [name, value] : options.env) {
            if (value == UNSET) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result;
    size_t written = 0;
    int in_fd = in_pipe[1];
    // With no input the writer closes at once, so the child reads end of file on its standard
    // input.
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // Non-blocking, so a full pipe gives a short write and the loop goes back to draining
        // output instead of both sides waiting on each other.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    // A child that exits before reading all its input then makes write fail (w < 0) rather than
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    bool timed_out = false;
    // The loop ends only when both output and error have reached end of file; a writer still open
    // is closed after it.
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // On the deadline the child is killed and timed_out keeps exit_code from being set below.
        if (left.count() <= 0) {
            timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // An interrupted poll just goes round again; any other poll error stops collecting.
        if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, options.input.data() + written, options.input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 || written == options.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[65536];
            // A read of 0 (end of file) or an error closes that stream, dropping it from the next
            // poll.
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
            if (r > 0) {
                sink.append(buf, static_cast<size_t>(r));
            } else {
                close(fds[i].fd);
                (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    // A child killed at the deadline reports signal 9 (SIGKILL).
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::string& path)
{
    auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string key_lines(const std::vector<int>& codes)
{
    std::string out;
    // One code per line: {27, 13} gives "27\n13\n".
    for (int c : codes) out += std::to_string(c) + "\n";
    return out;
}

Tmux::Tmux(std::string session) : session_(std::move(session))
{
    static int count = 0;
    // The pid keeps processes apart and the counter keeps sessions within one process apart.
    socket_ = "kvtest_" + session_ + "_" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

Tmux::~Tmux() { run("kill-server"); }

bool Tmux::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string Tmux::run(const std::string& args) const
{
    std::string out;
    if (FILE* p = popen(("tmux -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool Tmux::start(const std::string& command, int width, int height) const
{
    // The command goes inside double quotes so tmux receives it as one argument.
    const std::string args = "new-session -d -s " + session_ + " -x " + std::to_string(width) + " -y " +
                             std::to_string(height) + " \"" + command + "\"";
    return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Tmux::screen() const { return run("capture-pane -p -t " + session_); }

void Tmux::keys(const std::string& names) const { run("send-keys -t " + session_ + " " + names); }

// -l sends the text literally rather than as key names.
void Tmux::type(const std::string& text) const { run("send-keys -t " + session_ + " -l '" + text + "'"); }

void Tmux::line(const std::string& text) const
{
    type(text);
    keys("Enter");
}

pid_t Tmux::pane_pid() const
{
    // atoi gives 0 when tmux prints nothing.
    return static_cast<pid_t>(std::atoi(run("display -p -t " + session_ + " '#{pane_pid}'").c_str()));
}

bool Tmux::wait_for(const std::string& text, bool present, int tenths) const
{
    // Checks every 100 ms, so tenths = 50 waits about five seconds; present = false waits for the
    // text to be gone.
    for (int i = 0; i < tenths; ++i) {
        if ((screen().find(text) != std::string::npos) == present) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string Tmux::wait_for_any(const std::vector<std::string>& texts, int tenths) const
{
    for (int i = 0; i < tenths; ++i) {
        const std::string now = screen();
        // The first of the texts, in list order, that the screen shows wins; "" on timeout.
        for (const std::string& t : texts)
            if (now.find(t) != std::string::npos) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

}  // namespace kvtest

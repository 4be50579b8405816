// Start-and-wait without a shell. The child gets this process's environment
// (KVMACHINE included, and the machine's descriptor stays open across exec),
// so it draws on the same screen and reads the same keyboard.
#include "platform/machine/child.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/machine/runtime.h"

extern char** environ;

namespace kv {
namespace {

std::atomic<pid_t> running{0};

std::vector<std::string> split_blanks(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool is_regular_file(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names a program may have on disk: as written, in lower case (the
// suite's programs are named in capitals in its texts), and either of those
// without a DOS ".exe" or ".com".
std::vector<std::string> candidate_names(const std::string& name)
{
    std::vector<std::string> names{name};
    auto add = [&](const std::string& n) {
        for (const auto& have : names)
            if (have == n) return;
        names.push_back(n);
    };
    add(lower(name));
    std::string ext = name.size() > 4 ? lower(name.substr(name.size() - 4)) : "";
    if (ext == ".exe" || ext == ".com") {
        std::string base = name.substr(0, name.size() - 4);
        add(base);
        add(lower(base));
    }
    return names;
}

// Beside the running program, then the current directory, then PATH.
std::string find_program(const std::string& name)
{
    std::vector<std::string> dirs;
    if (!program_dir().empty()) dirs.push_back(program_dir());
    dirs.emplace_back("./");
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        size_t start = 0;
        for (;;) {
            size_t colon = all.find(':', start);
            std::string dir = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            dirs.push_back(dir.empty() ? "./" : dir + "/");
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    const auto names = candidate_names(name);
    for (const auto& dir : dirs)
        for (const auto& n : names)
            if (is_regular_file(dir + n)) return dir + n;
    return {};
}

}  // namespace

int spawn_wait(const std::string& program, const std::string& args, std::string* error_text)
{
    auto fail = [&](const std::string& text) {
        if (error_text != nullptr) *error_text = text;
        return -1;
    };
    if (program.empty()) return fail(std::strerror(ENOENT));
    std::string path;
    if (program.find('/') != std::string::npos) {
        for (const auto& n : candidate_names(program))
            if (is_regular_file(n)) {
                path = n;
                break;
            }
    } else {
        path = find_program(program);
    }
    if (path.empty()) return fail(std::strerror(ENOENT));

    std::vector<std::string> words = split_blanks(args);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // What this program printed so far must come out before the child's text.
    std::fflush(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return fail(std::strerror(rc));

    running.store(pid);
    int status = 0;
    int waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    running.store(0);
    if (waited < 0) return fail(std::strerror(errno));
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child that a signal ended did not finish its work: report it as a
    // failed run, with the signal named, rather than as an exit code.
    int sig = WTERMSIG(status);
    char text[96];
    std::snprintf(text, sizeof text, "Ended by signal %d (%s)", sig, strsignal(sig));
    return fail(text);
}

int running_child() { return running.load(); }

}  // namespace kv

#include "kvanalyz/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/machine/dosfile.h"

extern char** environ;

namespace {

// The device names of the parallel printer, with or without the colon.
bool is_printer_device(const char* name)
{
    std::string n(name);
    if (!n.empty() && n.back() == ':') n.pop_back();
    return strcasecmp(n.c_str(), "LPT1") == 0 || strcasecmp(n.c_str(), "PRN") == 0;
}

std::string find_spooler()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/lp";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// lp started directly, never through a shell, reading the report from a
// pipe; what it says about the job would land on the suite's screen, so its
// output goes nowhere.
Printer open_spooler()
{
    Printer p;
    p.device = true;
    const std::string lp = find_spooler();
    if (lp.empty()) {
        p.fault = PrinterFault::no_spooler;
        return p;
    }
    p.fault = PrinterFault::spooler_failed;  // until it runs
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char arg0[] = "lp";
    char* argv[] = {arg0, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, lp.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return p;
    }
    p.out = fdopen(fds[1], "w");
    if (p.out == nullptr) {
        close(fds[1]);
        waitpid(pid, nullptr, 0);
        return p;
    }
    p.spooler = pid;
    p.fault = PrinterFault::none;
    // A spooler that gives up early must not take the analyzer with it:
    // writes to it fail instead.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &p.saved_sigpipe);
    return p;
}

}  // namespace

Printer open_printer(const char* name)
{
    if (name == nullptr) return {};
    if (is_printer_device(name)) return open_spooler();
    // A FIFO nobody reads is not accessible rather than a hang in the
    // open; a device or a reader's pipe takes the report as a file does.
    Printer p;
    p.out = kv::dos_fopen_append(name);
    if (p.out == nullptr) {
        p.fault = PrinterFault::file_failed;
        p.error = errno;
    }
    return p;
}

int close_printer(Printer& printer)
{
    if (printer.out == nullptr) return -1;
    int rc = std::fclose(printer.out) == 0 ? 0 : -1;
    if (rc != 0) {
        printer.fault = printer.device ? PrinterFault::spooler_failed : PrinterFault::file_failed;
        printer.error = errno;
    }
    printer.out = nullptr;
    if (printer.spooler > 0) {
        int status = 0;
        while (waitpid(printer.spooler, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            rc = -1;
            printer.fault = PrinterFault::spooler_failed;
        }
        printer.spooler = -1;
        sigaction(SIGPIPE, &printer.saved_sigpipe, nullptr);
    }
    return rc;
}

std::string printer_advice(PrinterFault fault, int error)
{
    constexpr const char* TO_A_FILE = "Set PRINTER to a file name to print to a file.";
    switch (fault) {
    case PrinterFault::none: return {};
    case PrinterFault::no_spooler: return std::string("No print spooler (lp) found. ") + TO_A_FILE;
    case PrinterFault::spooler_failed: return std::string("lp did not take the report. ") + TO_A_FILE;
    case PrinterFault::file_failed: break;
    }
    // A FIFO without a reader is refused rather than waited on; the
    // system's words for that ("No such device or address") would mislead.
    if (error == ENXIO) return "Nothing reads from that FIFO: start its reader first.";
    std::string reason = error != 0 ? std::strerror(error) : "the report could not be written";
    return "The file cannot be written: " + reason.substr(0, 40) + ".";
}

std::string printed_notice(const char* name, bool device, size_t room)
{
    if (device) return std::string("Report handed to the lp spooler.").substr(0, room);
    const std::string head = "Report added to ", tail = ".";
    std::string shown = name != nullptr ? name : "";
    const size_t fixed = head.size() + tail.size();
    if (room <= fixed + 3) return (head + shown + tail).substr(0, room);
    if (fixed + shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - fixed - 3));
    return head + shown + tail;
}

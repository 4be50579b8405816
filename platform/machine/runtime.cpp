/*
 * Prepares a program at start and supplies run-time helpers. program_start first fills closed
 * descriptors 0 to 2, then records the executable's folder that program_dir returns, then attaches
 * an inherited machine before the console. atol reads decimal text wrapping in 32 bits, atoi
 * narrows it, atol_fits refuses what int32_t cannot hold, and abort_program exits with code 3.
 */
#include "platform/machine/runtime.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console_attach.h"
#include "platform/machine/machine.h"

namespace kv {
namespace {
std::string exe_dir;

std::string find_exe_dir(const char* argv0)
{
    char buf[4096];
    // readlink writes no terminating zero, so the length n is used; when it fails, argv[0] is
    // tried instead.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path;
    if (n > 0) {
        path.assign(buf, static_cast<size_t>(n));
    } else if (argv0 != nullptr) {
        path = argv0;
    }
    auto slash = path.rfind('/');
    // Keeping the slash gives program_dir its trailing '/'; a path without one gives an empty
    // string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

void program_start(int argc, char** argv)
{
    // Descriptors 0 to 2 left closed by whoever started us would be taken
    // by the next file opened, which then stands in for the keyboard or
    // the console: they are held by /dev/null instead.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            // open takes the lowest free descriptor, so it usually returns fd itself, which must
            // then stay open rather than be closed.
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    exe_dir = find_exe_dir(argc > 0 ? argv[0] : nullptr);
    machine_attach_inherited();
    console_attach();  // does nothing unless a machine was handed down
}

const std::string& program_dir() { return exe_dir; }

int32_t atol(const char* text)
{
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text++ - '0');
    // Negating an unsigned value wraps: "-2147483648" reads 2147483648u and becomes 0x80000000,
    // which is INT32_MIN.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int atoi(const char* text) { return static_cast<int>(atol(text)); }

bool atol_fits(const char* text, int32_t* out)
{
    if (text == nullptr) return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t value = 0;
    // The negative limit is one larger so that -2147483648 fits; checking after each digit keeps
    // value far inside int64_t.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) return false;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

void abort_program()
{
    std::fputs("\nAbnormal program termination\n", stderr);
    std::fflush(stderr);
    std::exit(3);
}

}  // namespace kv

/*
 * Resolves names as the suite writes them into host paths and runs the file operations on those
 * paths. dos_path walks the name one component at a time, and match_case looks each component up
 * case-blind in the folder built so far. Every opener, remove, rename and find calls dos_path
 * first, and an empty result fails as ENOENT or -1. The data and append openers open without
 * blocking, so a FIFO cannot stall them, and blocking_stream then makes the stream block.
 */
#include "platform/machine/dosfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

bool exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals want without regard to case;
// the exact spelling wins, then the first match in name order.
std::string match_case(const std::string& dir, const std::string& want)
{
    // dir is what dos_path has built so far, such as "/" or "DATA/", so prefix + want is already a
    // full path.
    std::string prefix = dir.empty() ? std::string() : dir;
    if (want.empty() || want == "." || want == ".." || exists(prefix + want)) return want;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return want;
    std::string best;
    // best keeps the smallest match in byte order: with only "CURRENT.TIM" and "Current.tim"
    // present, a search for "current.tim" picks "CURRENT.TIM", because 'U' sorts before 'u'.
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, want.c_str()) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    closedir(d);
    return best.empty() ? want : best;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool wildcard(const char* pat, const char* name)
{
    for (; *pat != '\0'; ++pat, ++name) {
        if (*pat == '*') {
            // '*' tries every suffix of name, the empty one too: for "*.tim" against "A.TIM",
            // ".tim" fails on "A.TIM" and then matches ".TIM".
            for (const char* rest = name;; ++rest) {
                if (wildcard(pat + 1, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        // '?' needs one character, so "?.tim" does not match ".tim".
        if (*name == '\0') return false;
        if (*pat != '?' && std::tolower(static_cast<unsigned char>(*pat)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    return *name == '\0';
}

}  // namespace

std::string dos_path(std::string_view name)
{
    std::string text(name);
    // "C:\DATA\x.tim" becomes "/DATA/x.tim", and a bare "C:" becomes "", which callers treat as
    // not found.
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) text.erase(0, 2);

    std::string out;
    size_t pos = 0;
    if (!text.empty() && text[0] == '/') {
        out = "/";
        pos = 1;
    }
    // The "<=" lets a trailing slash or an empty name give one empty last component, which
    // match_case returns unchanged.
    while (pos <= text.size()) {
        size_t slash = text.find('/', pos);
        std::string part = text.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        out += match_case(out, part);
        if (slash == std::string::npos) break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

FILE* dos_fopen(std::string_view name, const char* mode)
{
    std::string path = dos_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

namespace {

// Turns a descriptor opened without blocking into a blocking stream.
FILE* blocking_stream(int fd, const char* mode)
{
    const int flags = fcntl(fd, F_GETFL);
    FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
    // On success the stream owns fd. On failure fd is closed here, so the caller has nothing to
    // release.
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

FILE* dos_fopen_data(std::string_view name, const char* mode)
{
    const std::string path = dos_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Opened without blocking, a FIFO with no writer is refused by the regular-file test below
    // instead of stalling the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    return blocking_stream(fd, mode);
}

FILE* dos_fopen_append(std::string_view name)
{
    const std::string path = dos_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Write-only and non-blocking, a FIFO with no reader fails at once with ENXIO.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : blocking_stream(fd, "a");
}

int dos_remove(std::string_view name)
{
    std::string path = dos_path(name);
    return !path.empty() && std::remove(path.c_str()) == 0 ? 0 : -1;
}

int dos_rename(std::string_view from, std::string_view to)
{
    std::string a = dos_path(from);
    std::string b = dos_path(to);
    if (a.empty() || b.empty()) return -1;
    // The original system refused to rename onto an existing file; callers
    // rely on that to ask before replacing one. Two spellings of one file
    // are a change of case, which is allowed.
    struct stat sa{}, sb{};
    if (lstat(a.c_str(), &sa) != 0) return -1;
    // Matching device and inode numbers mean both names reach one file, which is a change of case
    // that the plain rename below allows.
    bool same_file = lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (same_file) return std::rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
    // RENAME_NOREPLACE makes the rename fail when b already exists.
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
}

std::vector<std::string> dos_find(std::string_view pattern)
{
    std::string text(pattern);
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string dir, pat = text;
    auto slash = text.rfind('/');
    if (slash != std::string::npos) {
        dir = text.substr(0, slash + 1);
        pat = text.substr(slash + 1);
    }
    std::string host_dir = dir.empty() ? std::string(".") : dos_path(dir);
    std::vector<std::string> names;
    DIR* d = opendir(host_dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'))) continue;
        if (!wildcard(pat.c_str(), e->d_name)) continue;
        struct stat st{};
        // stat follows symbolic links, so a link to a regular file is listed and a link to a
        // folder is not.
        if (stat((host_dir + "/" + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(upper(e->d_name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    // Names that differ only in case end up equal once made capitals, such as "a.tim" and "A.TIM",
    // so only one is kept.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace kv

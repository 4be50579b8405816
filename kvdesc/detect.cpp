#include "kvdesc/detect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <limits.h>
#include <map>
#include <set>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/machine/cp437.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/machine.h"

namespace {

enum Line { SYSTEM, CPU, COPROCESSOR, MEMORY, VIDEO, DISK, SOFTWARE, OTHER };

// The labels of a new file's description lines, which a line still "only
// its label" holds.
const char* const LABELS[RESULT_ITEMS] = {
    "     System:", "        CPU:", "Coprocessor:", "     Memory:",
    "      Video:", "       Disk:", "   Software:", "      Other:",
};

constexpr size_t LINE_WIDTH = RESULT_TEXT_SIZE - 1;

// ---- text ----

// Text from the system as the description holds it: UTF-8 taken into code
// page 437 where it has the character (and dropped where not), control
// characters as blanks, runs of blanks as one, none at either end.
std::string clean(const std::string& in)
{
    std::string out;
    auto put = [&](int c) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) return;
        out += static_cast<char>(c);
    };
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        bool valid = i + n <= in.size();
        for (size_t k = 1; valid && k < n; ++k) {
            const auto cont = static_cast<unsigned char>(in[i + k]);
            valid = (cont >> 6) == 2;
            c = (c << 6) | (cont & 0x3F);
        }
        i += valid ? n : 1;
        if (!valid || (n == 1 && b >= 0x80)) continue;
        if (c < 0x20 || c == 0x7F) put(' ');
        else if (c < 0x80) put(static_cast<int>(c));
        else if (const int pc = kv::unicode_to_cp437(c); pc >= 0x80) put(pc);
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Cut to the room at a blank, without the separators a cut leaves behind;
// a single word longer than the room is cut where the room ends.
std::string fit(const std::string& text, size_t room)
{
    if (text.size() <= room) return text;
    size_t end = text.rfind(' ', room);
    if (end == std::string::npos || end == 0) end = room;
    std::string out = text.substr(0, end);
    while (!out.empty() && std::strchr(" ,;:/-(+", out.back()) != nullptr) out.pop_back();
    return out;
}

std::string join(const std::vector<std::string>& parts, const char* separator = ", ")
{
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// What the line's first part may keep so that the rest fits whole after
// it; the rest alone, cut, when the first part has no room at all.
std::string fit_first(const std::string& first, const std::string& rest, size_t room)
{
    if (first.empty()) return fit(rest, room);
    if (rest.empty()) return fit(first, room);
    if (rest.size() + 2 < room) {
        const std::string kept = fit(first, room - rest.size() - 2);
        if (!kept.empty()) return kept + ", " + rest;
    }
    return fit(first + ", " + rest, room);
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The lines of a text, empty ones included; a last line without its end
// counts too.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- files under the root ----

class Root {
public:
    explicit Root(std::string root) : root_(std::move(root))
    {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
        if (root_ == "/") root_.clear();
    }
    std::string path(const std::string& absolute) const { return root_ + absolute; }

    // A file of /proc or /sys, whose size says nothing: read up to a
    // bound, never waiting on something that is not a regular file.
    std::string read(const std::string& absolute, size_t limit = 4 << 20) const
    {
        const int fd = open(path(absolute).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return "";
        struct stat st{};
        std::string out;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char buf[65536];
            ssize_t n = 0;
            while (out.size() < limit && (n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
            if (out.size() > limit) out.resize(limit);
        }
        close(fd);
        return out;
    }
    // The first line of a small file, as text the system gives it.
    std::string value(const std::string& absolute) const
    {
        std::string text = read(absolute, 4096);
        text = text.substr(0, text.find_first_of("\n", 0));
        return clean(text.substr(0, text.find('\0')));
    }
    // Where a path of the root leads, inside the root ("" when nowhere).
    std::string resolve(const std::string& absolute) const
    {
        char buf[PATH_MAX];
        if (realpath(path(absolute).c_str(), buf) == nullptr) return "";
        std::string full(buf);
        if (root_.empty()) return full;
        if (full.compare(0, root_.size(), root_) != 0 || (full.size() > root_.size() && full[root_.size()] != '/')) return "";
        return full.size() == root_.size() ? "/" : full.substr(root_.size());
    }
    std::vector<std::string> list(const std::string& absolute) const
    {
        std::vector<std::string> names;
        DIR* d = opendir(path(absolute).c_str());
        if (d == nullptr) return names;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string root_;
};

// ---- System ----

bool placeholder(const std::string& value)
{
    static const char* const NAMES[] = {"to be filled by o.e.m.", "default string", "system manufacturer",
                                        "system product name", "not specified", "not applicable", "none",
                                        "o.e.m.", "oem", "unknown", "n/a"};
    const std::string v = lower(value);
    for (const char* n : NAMES)
        if (v == n) return true;
    return false;
}

std::string detect_system(const Root& root)
{
    std::string vendor = root.value("/sys/class/dmi/id/sys_vendor");
    std::string product = root.value("/sys/class/dmi/id/product_name");
    if (placeholder(vendor)) vendor.clear();
    if (placeholder(product)) product.clear();
    // Products often carry the vendor's name already.
    if (!vendor.empty() && starts_with(lower(product), lower(vendor).c_str())) vendor.clear();
    std::string text = join({vendor, product}, " ");
    // Boards without DMI (most ARM ones) name themselves in the device tree.
    if (text.empty()) text = root.value("/sys/firmware/devicetree/base/model");
    return text;
}

// ---- CPU and Coprocessor ----

using Block = std::map<std::string, std::string>;

// /proc/cpuinfo as one block of "key : value" pairs per processor (and
// the lines some architectures add for the whole machine).
std::vector<Block> cpuinfo(const Root& root)
{
    std::vector<Block> blocks(1);
    for (const std::string& line : lines_of(root.read("/proc/cpuinfo"))) {
        const size_t colon = line.find(':');
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!blocks.back().empty()) blocks.emplace_back();
            continue;
        }
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon), value = line.substr(colon + 1);
        key.erase(key.find_last_not_of(" \t") + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        blocks.back().emplace(key, value);
    }
    if (blocks.back().empty()) blocks.pop_back();
    return blocks;
}

std::string first_value(const std::vector<Block>& blocks, const char* key)
{
    for (const Block& b : blocks)
        if (auto it = b.find(key); it != b.end()) return it->second;
    return "";
}

std::string frequency(double mhz)
{
    if (!(mhz > 0) || mhz > 1e7) return "";
    char text[32];
    if (mhz < 1000) std::snprintf(text, sizeof text, "%.0f MHz", mhz);
    else std::snprintf(text, sizeof text, "%.2f GHz", mhz / 1000);
    return text;
}

// The model as the CPU names itself (already clean text), less the marks and the words every
// name has, and less the nominal clock, which the line gives by itself.
std::string model_name(std::string model, double* nominal_mhz)
{
    *nominal_mhz = 0;
    if (const size_t at = model.find('@'); at != std::string::npos) {
        const std::string clock = model.substr(at + 1);
        char* end = nullptr;
        const double value = std::strtod(clock.c_str(), &end);
        std::string unit = lower(end == nullptr ? "" : end);
        unit.erase(0, unit.find_first_not_of(' '));
        if (value > 0 && starts_with(unit, "ghz")) *nominal_mhz = value * 1000;
        if (value > 0 && starts_with(unit, "mhz")) *nominal_mhz = value;
        model.erase(at);
    }
    for (const char* mark : {"(R)", "(r)", "(TM)", "(tm)"})
        for (size_t at; (at = model.find(mark)) != std::string::npos;) model.erase(at, std::strlen(mark));
    std::string out;
    for (const std::string& word : split(model))
        if (word != "CPU" && word != "Processor") out = join({out, word}, " ");
    return out;
}

std::string count(long n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string detect_cpu(const Root& root, const std::vector<Block>& blocks)
{
    double nominal = 0;
    const std::string model = model_name(clean(first_value(blocks, "model name")), &nominal);

    long threads = 0;
    std::set<std::pair<std::string, std::string>> cores;
    bool core_ids = true;
    for (const Block& b : blocks) {
        if (b.count("processor") == 0) continue;
        ++threads;
        auto package = b.find("physical id"), core = b.find("core id");
        if (core == b.end()) core_ids = false;
        else cores.emplace(package == b.end() ? "" : package->second, core->second);
    }
    if (!core_ids || threads == 0) {
        // Where cpuinfo keeps no topology, the kernel's own tree has it.
        cores.clear();
        for (long n = 0; n < threads; ++n) {
            const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
            const std::string package = root.value(dir + "physical_package_id"), core = root.value(dir + "core_id");
            if (core.empty()) {
                cores.clear();
                break;
            }
            cores.emplace(package, core);
        }
    }
    // The highest clock the kernel lets it run at, else the one the model
    // names, else what it ran at when the kernel looked.
    double mhz = std::atof(root.value("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str()) / 1000;
    if (!(mhz > 0)) mhz = nominal;
    if (!(mhz > 0)) mhz = std::atof(first_value(blocks, "cpu MHz").c_str());
    const std::string clock = frequency(mhz);

    const long n_cores = static_cast<long>(cores.size());
    const std::string counts = join({n_cores > 0 ? count(n_cores, "core") : "", threads > 0 ? count(threads, "thread") : ""});
    const std::string short_counts =
        n_cores > 0 && threads > 0 ? std::to_string(n_cores) + "C/" + std::to_string(threads) + "T" : counts;
    // "8-Core" in a name says what the counts say.
    std::string name;
    for (const std::string& word : split(model))
        if (n_cores == 0 || lower(word) != std::to_string(n_cores) + "-core") name = join({name, word}, " ");
    const std::string without_vendor = name.find(' ') == std::string::npos ? name : name.substr(name.find(' ') + 1);
    // The whole model and the counts in words where they fit; else the
    // model without its maker's name, then the counts in short, and only
    // then a model cut short.
    const size_t room = LINE_WIDTH - std::strlen(LABELS[CPU]) - 1;
    for (const std::string& line : {join({name, counts, clock}), join({without_vendor, counts, clock}),
                                    join({name, short_counts, clock}), join({without_vendor, short_counts, clock})})
        if (line.size() <= room) return line;
    return fit_first(without_vendor, join({short_counts, clock}), room);
}

std::set<std::string> words_of(const std::string& text)
{
    std::set<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        out.insert(text.substr(start, end - start));
        at = end;
    }
    return out;
}

std::string detect_coprocessor(const std::vector<Block>& blocks)
{
    std::vector<std::string> parts;
    if (const std::string x86 = first_value(blocks, "flags"); !x86.empty()) {
        const std::set<std::string> f = words_of(x86);
        if (f.count("fpu") != 0) parts.emplace_back("x87");
        // The SSE generations, said as a range where the CPU has every one
        // of them from the first.
        static const std::pair<const char*, const char*> SSE[] = {
            {"sse", "SSE"}, {"sse2", "SSE2"}, {"pni", "SSE3"}, {"ssse3", "SSSE3"}, {"sse4_1", "SSE4.1"}, {"sse4_2", "SSE4.2"}};
        size_t run = 0;
        while (run < std::size(SSE) && f.count(SSE[run].first) != 0) ++run;
        if (run >= 3) parts.push_back(std::string("SSE to ") + SSE[run - 1].second);
        for (size_t i = run >= 3 ? run : 0; i < std::size(SSE); ++i)
            if (f.count(SSE[i].first) != 0) parts.emplace_back(SSE[i].second);
        static const std::pair<const char*, const char*> LATER[] = {
            {"avx", "AVX"}, {"avx2", "AVX2"}, {"fma", "FMA3"}, {"avx512f", "AVX-512"}};
        for (const auto& [flag, name] : LATER)
            if (f.count(flag) != 0) parts.emplace_back(name);
    } else if (const std::string arm = first_value(blocks, "Features"); !arm.empty()) {
        const std::set<std::string> f = words_of(arm);
        if (f.count("fp") != 0) parts.emplace_back("FP");
        else if (f.count("vfpv4") != 0) parts.emplace_back("VFPv4");
        else if (f.count("vfpv3") != 0) parts.emplace_back("VFPv3");
        else if (f.count("vfp") != 0) parts.emplace_back("VFP");
        if (f.count("asimd") != 0 || f.count("neon") != 0) parts.emplace_back("NEON");
        for (const auto& [flag, name] : {std::pair{"sve", "SVE"}, {"sve2", "SVE2"}, {"sme", "SME"}})
            if (f.count(flag) != 0) parts.emplace_back(name);
    } else if (const std::string isa = first_value(blocks, "isa"); starts_with(isa, "rv")) {
        // The single-letter extensions after "rv64" up to the first '_'.
        std::string letters = isa.substr(std::min<size_t>(4, isa.size()));
        letters = letters.substr(0, letters.find('_'));
        for (const auto& [letter, name] : {std::pair{'f', "F"}, {'d', "D"}, {'q', "Q"}, {'v', "V"}})
            if (letters.find(letter) != std::string::npos) parts.push_back(std::string("RISC-V ") + name);
    }
    return fit(join(parts), LINE_WIDTH - std::strlen(LABELS[COPROCESSOR]) - 1);
}

// ---- Memory ----

std::string detect_memory(const Root& root)
{
    const std::string text = root.read("/proc/meminfo", 1 << 16);
    const size_t at = text.find("MemTotal:");
    if (at == std::string::npos) return "";
    const double kb = std::atof(text.c_str() + at + std::strlen("MemTotal:"));
    if (!(kb > 0)) return "";
    char out[32];
    if (kb >= 1024.0 * 1024) std::snprintf(out, sizeof out, "%.1f GiB", kb / (1024.0 * 1024));
    else std::snprintf(out, sizeof out, "%.0f MiB", kb / 1024);
    return out;
}

// ---- Disk ----

// A field of /proc/mounts, where blanks and the like are written as octal
// escapes ("\040").
std::string unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) != 0) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The model of the disk behind a block device, through partitions and
// device-mapper layers (LVM, encryption) down to the drive.
std::string device_model(const Root& root, const std::string& device, int depth = 0)
{
    if (depth > 4 || device.empty()) return "";
    std::string name = root.resolve(device);
    if (name.empty()) name = device;
    name = name.substr(name.rfind('/') + 1);
    if (name.empty()) return "";
    std::string dir = root.resolve("/sys/class/block/" + name);
    if (dir.empty()) return "";
    if (!root.read(dir + "/partition", 64).empty()) dir = dir.substr(0, dir.rfind('/'));
    for (const char* file : {"/device/model", "/device/name"})
        if (std::string model = root.value(dir + file); !model.empty()) return model;
    const std::vector<std::string> slaves = root.list(dir + "/slaves");
    return slaves.empty() ? "" : device_model(root, "/dev/" + slaves.front(), depth + 1);
}

std::string detect_disk(const Root& root, const std::string& folder)
{
    char buf[PATH_MAX];
    if (realpath(folder.empty() ? "." : folder.c_str(), buf) == nullptr) return "";
    const std::string path(buf);
    // The mount the folder lies on: the longest mount point that holds it
    // (the last one mounted there, when several are).
    const std::string mounts = root.read("/proc/mounts");
    std::string source, type;
    size_t best = 0;
    bool found = false;
    size_t at = 0;
    while (at < mounts.size()) {
        size_t end = mounts.find('\n', at);
        if (end == std::string::npos) end = mounts.size();
        const std::string line = mounts.substr(at, end - at);
        at = end + 1;
        char dev[4096], point[4096], fs[256];
        if (std::sscanf(line.c_str(), "%4095s %4095s %255s", dev, point, fs) != 3) continue;
        const std::string mount = unescape(point);
        const bool holds = mount == "/" || path == mount || starts_with(path, (mount + "/").c_str());
        if (!holds || (found && mount.size() < best)) continue;
        found = true;
        best = mount.size();
        source = unescape(dev);
        type = fs;
    }
    if (!found) return "";
    const std::string model = starts_with(source, "/dev/") ? device_model(root, source) : "";
    return fit_first(model, clean(type), LINE_WIDTH - std::strlen(LABELS[DISK]) - 1);
}

// ---- Software ----

std::map<std::string, std::string> os_release(const Root& root)
{
    std::string text = root.read("/etc/os-release", 1 << 16);
    if (text.empty()) text = root.read("/usr/lib/os-release", 1 << 16);
    std::map<std::string, std::string> out;
    for (const std::string& line : lines_of(text)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#') continue;
        std::string value = line.substr(eq + 1), plain;
        const char quote = !value.empty() && (value[0] == '"' || value[0] == '\'') ? value[0] : 0;
        for (size_t i = quote != 0 ? 1 : 0; i < value.size(); ++i) {
            if (quote != 0 && value[i] == quote) break;
            if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
            plain += value[i];
        }
        out[line.substr(0, eq)] = clean(plain);
    }
    return out;
}

std::string detect_software(const Root& root, const DetectSources& sources)
{
    auto os = os_release(root);
    std::string kernel = join({root.value("/proc/sys/kernel/ostype"), root.value("/proc/sys/kernel/osrelease")}, " ");
    if (kernel.empty()) kernel = clean(sources.kernel);
    const std::string rest = join({kernel, clean(sources.libc)});
    const size_t room = LINE_WIDTH - std::strlen(LABELS[SOFTWARE]) - 1;
    // The longest way of naming the distribution that leaves the kernel and
    // the C library whole: "Debian GNU/Linux 12 (bookworm)", "Debian
    // GNU/Linux 12", "Debian 12".
    const std::string name = os["NAME"], version = os["VERSION_ID"];
    const std::string first_word = name.substr(0, name.find(' '));
    for (const std::string& distro : {os["PRETTY_NAME"], join({name, version}, " "), join({first_word, version}, " ")}) {
        const std::string line = join({distro, rest});
        if (!distro.empty() && line.size() <= room) return line;
    }
    return fit_first(join({first_word, version}, " "), rest, room);
}

// ---- Video ----

const char* adapter_name(kv::Adapter a)
{
    switch (a) {
    case kv::Adapter::vga: return "VGA";
    case kv::Adapter::vga_mono: return "VGA mono";
    case kv::Adapter::mcga_mono: return "MCGA mono";
    case kv::Adapter::ega: return "EGA";
    case kv::Adapter::cga: return "CGA";
    case kv::Adapter::hercules: return "Hercules";
    case kv::Adapter::mda: return "MDA";
    }
    return "VGA";
}

// The adapter KVADAPTER asks for, as the machine would take it (an
// unknown name gives VGA there too).
const char* adapter_from_env()
{
    const char* name = std::getenv("KVADAPTER");
    static const std::pair<const char*, kv::Adapter> NAMES[] = {
        {"vga", kv::Adapter::vga}, {"vga-mono", kv::Adapter::vga_mono}, {"mcga-mono", kv::Adapter::mcga_mono},
        {"ega", kv::Adapter::ega}, {"cga", kv::Adapter::cga},           {"hercules", kv::Adapter::hercules},
        {"mda", kv::Adapter::mda}};
    for (const auto& [n, a] : NAMES)
        if (name != nullptr && std::strcmp(name, n) == 0) return adapter_name(a);
    return adapter_name(kv::Adapter::vga);
}

std::string terminal_size()
{
    struct winsize ws{};
    for (int fd : {1, 0, 2})
        if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return std::to_string(ws.ws_col) + "x" + std::to_string(ws.ws_row);
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    std::string out;
    if (tty >= 0 && ioctl(tty, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) out = std::to_string(ws.ws_col) + "x" + std::to_string(ws.ws_row);
    if (tty >= 0) close(tty);
    return out;
}

bool has_terminal()
{
    if (isatty(1)) return true;
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty >= 0) close(tty);
    return tty >= 0;
}

// The display in use: the back end this process runs, else the one
// KVDISPLAY names, else the terminal the suite would show itself in. That
// is also the terminal of a script whose output goes to a file (the suite
// itself would then run headless): the line describes where the user runs
// the benchmarks, not where this one run writes.
std::string display_in_use()
{
    std::string kind = kv::display_backend();
    if (kind.empty()) {
        const char* name = std::getenv("KVDISPLAY");
        if (name != nullptr && (std::strcmp(name, "terminal") == 0 || std::strcmp(name, "window") == 0 ||
                                std::strcmp(name, "none") == 0))
            kind = name;
        else kind = has_terminal() ? "terminal" : "none";
    }
    if (kind == "none") return "headless";
    if (kind == "window") return "window";
    const char* term = std::getenv("TERM");
    return join({"terminal", term != nullptr ? term : "", terminal_size()}, " ");
}

std::string build_identifier()
{
    char compiler[64];
#if defined(__clang__)
    std::snprintf(compiler, sizeof compiler, "Clang %d.%d", __clang_major__, __clang_minor__);
#elif defined(__GNUC__)
    std::snprintf(compiler, sizeof compiler, "GCC %d.%d", __GNUC__, __GNUC_MINOR__);
#else
    compiler[0] = '\0';
#endif
    std::string optimisation = KV_BUILD_OPTIMISATION;
#if defined(__SANITIZE_ADDRESS__)
    optimisation += " ASan";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    optimisation += " ASan";
#endif
#endif
    return join({"Veltrane System Benchmarks 1.00", optimisation, compiler});
}

}  // namespace

DetectSources sources_from_system()
{
    DetectSources s;
    if (const char* root = std::getenv("KVSYSROOT"); root != nullptr && *root != '\0') s.root = root;
    // The disk benchmark's folder as kvdisk takes it: the current folder
    // when KVDISK is unset or empty.
    if (const char* disk = std::getenv("KVDISK"); disk != nullptr && *disk != '\0') s.disk_folder = kv::dos_path(disk);
    const kv::MachineState* m = kv::machine_if_attached();
    s.adapter = m != nullptr ? adapter_name(m->adapter) : adapter_from_env();
    s.display = display_in_use();
    s.libc = std::string("glibc ") + gnu_get_libc_version();
    struct utsname u{};
    if (uname(&u) == 0) s.kernel = std::string(u.sysname) + " " + u.release;
    s.build = build_identifier();
    return s;
}

DetectedValues detect_values(const DetectSources& sources)
{
    const Root root(sources.root);
    const std::vector<Block> cpu = cpuinfo(root);
    DetectedValues v;
    v[SYSTEM] = detect_system(root);
    v[CPU] = detect_cpu(root, cpu);
    v[COPROCESSOR] = detect_coprocessor(cpu);
    v[MEMORY] = detect_memory(root);
    v[VIDEO] = join({clean(sources.adapter), clean(sources.display)});
    v[DISK] = detect_disk(root, sources.disk_folder);
    v[SOFTWARE] = detect_software(root, sources);
    v[OTHER] = clean(sources.build);
    for (int i = 0; i < RESULT_ITEMS; ++i) v[static_cast<size_t>(i)] = fit(v[static_cast<size_t>(i)], LINE_WIDTH - std::strlen(LABELS[i]) - 1);
    return v;
}

int fill_detected(char* const texts[RESULT_ITEMS], const DetectedValues& values)
{
    int filled = 0;
    for (int item = 0; item < RESULT_ITEMS; ++item) {
        char* text = texts[item];
        const std::string& value = values[static_cast<size_t>(item)];
        // The line as far as it goes inside its field, trailing blanks aside.
        size_t length = strnlen(text, RESULT_TEXT_SIZE);
        while (length > 0 && text[length - 1] == ' ') --length;
        if (value.empty() || std::string(text, length) != LABELS[item]) continue;
        const std::string line = std::string(LABELS[item]) + " " + fit(value, LINE_WIDTH - length - 1);
        std::memset(text, 0, RESULT_TEXT_SIZE);
        std::memcpy(text, line.data(), line.size());
        ++filled;
    }
    return filled;
}

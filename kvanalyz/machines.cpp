#include "kvanalyz/machines.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/machine/dosfile.h"
#include "platform/machine/runtime.h"
#include "results/extension.h"

namespace {

// The entry of a folder whose name equals want without regard to case, as
// the directory search found it: the exact spelling first, then the first
// in name order. Empty when there is none.
std::string entry_in(const std::string& folder, const std::string& want)
{
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, want.c_str()) != 0) continue;
        if (want == e->d_name) {
            best = want;
            break;
        }
        if (best.empty() || best > e->d_name) best = e->d_name;
    }
    closedir(d);
    return best.empty() ? best : (folder.empty() ? "./" : folder) + best;
}

// The suite's reference beside the programs, read where it lies.
std::string shipped_path()
{
    return kv::program_dir().empty() ? std::string() : entry_in(kv::program_dir(), SHIPPED_REFERENCE_LISTED);
}

bool plain_file(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a machine's records lie: a host path, or empty for none.
std::string machine_path(const Machine& machine)
{
    if (machine.listed) {
        // Taken as the list showed it: no drive, folder or first-dot rule.
        std::string path = entry_in("", machine.name);
        if (path.empty() && strcasecmp(machine.name.c_str(), SHIPPED_REFERENCE_LISTED) == 0) path = shipped_path();
        return path;
    }
    // The file the benchmarks wrote under this name, within the bounds of
    // the results module's name buffer.
    if (machine.name.size() > RESULTS_NAME_MAX) return {};
    const std::string base = machine.name.substr(0, machine.name.find('.'));
    if (base.size() > RESULTS_BASE_MAX) return {};
    std::string path = kv::dos_path(base + ".tim");
    struct stat st{};
    const bool missing = !path.empty() && lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (missing && strcasecmp(base.c_str(), SHIPPED_REFERENCE) == 0) path = shipped_path();
    return path;
}

// The start of a plain file, as far as records and precise times go.
// Opened for reading only, so nothing is ever created or changed; a FIFO
// or a device is never opened (it would block or never end). False when
// there is no such file to read.
bool read_plain(const std::string& path, std::vector<uint8_t>* bytes)
{
    if (!plain_file(path)) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The name may have been given to something else in the meantime.
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    bytes->assign(static_cast<size_t>(EXTENSION_END), 0);
    size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes->resize(got);
    return true;
}

// One record with its precise time; missing when the file does not hold
// it in full (not even the default label belongs to this machine).
void decode_machine_record(const std::vector<uint8_t>& bytes, bool block, int program, int item, MachineRecord* out)
{
    *out = MachineRecord{};
    const size_t at = static_cast<size_t>(program * RESULT_ITEMS + item) * RESULT_RECORD_SIZE;
    if (bytes.size() < at + RESULT_RECORD_SIZE) return;
    const ResultRecord record = decode_record(&bytes[at]);
    std::memcpy(out->text, record.text, RESULT_TEXT_SIZE);
    out->text[RESULT_TEXT_SIZE] = '\0';
    // The entry as stored; make_figure takes its time only when it is sound
    // and was written for these very ticks.
    PreciseTime entry;
    const auto entry_at = static_cast<size_t>(extension_entry_offset(program, item));
    if (block && bytes.size() >= entry_at + EXTENSION_ENTRY_SIZE) entry = decode_precise(&bytes[entry_at]);
    out->time = make_figure(record.ticks, entry);
}

}  // namespace

bool shipped_reference_offered()
{
    return entry_in("", SHIPPED_REFERENCE_LISTED).empty() && plain_file(shipped_path());
}

void read_machine(const Machine* machine, MachineRecords* out)
{
    *out = MachineRecords{};
    std::vector<uint8_t> bytes;
    if (machine == nullptr || machine->name.empty() || !read_plain(machine_path(*machine), &bytes)) return;
    const bool block = bytes.size() >= static_cast<size_t>(EXTENSION_OFFSET + EXTENSION_HEADER_SIZE) &&
                       extension_header_ok(&bytes[static_cast<size_t>(EXTENSION_OFFSET)]);
    for (int program = 0; program < RESULT_PROGRAMS; ++program)
        for (int item = 0; item < RESULT_ITEMS; ++item)
            decode_machine_record(bytes, block, program, item, &out->record[program][item]);
}

void ReferenceTimes::add(const MachineRecord& reference, const MachineRecord& compared)
{
    if (figure_ns(compared.time) < 0) return;
    compared_ = true;
    if (figure_ns(reference.time) >= 0) referenced_ = true;
}

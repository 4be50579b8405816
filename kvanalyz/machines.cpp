#include "kvanalyz/machines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "platform/dosfile.h"
#include "platform/runtime.h"

namespace {

// The name open_results uses for a machine: cut at the first '.', ".tim"
// appended.
std::string results_name(const char* machine)
{
    std::string name(machine);
    auto dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool host_stat(const std::string& path, struct stat* st) { return !path.empty() && stat(path.c_str(), st) == 0; }

// The suite's own reference file, copied from beside the programs when the
// current folder has none; open_results would otherwise leave an empty
// file of that name here and the first comparison would have no reference.
void provide_shipped_reference(const std::string& base, const std::string& local_path)
{
    if (strcasecmp(base.c_str(), SHIPPED_REFERENCE) != 0 || kv::program_dir().empty()) return;
    struct stat st{};
    if (host_stat(local_path, &st)) return;
    const std::string shipped = kv::dos_path(kv::program_dir() + base + ".tim");
    if (!host_stat(shipped, &st) || !S_ISREG(st.st_mode)) return;
    FILE* in = std::fopen(shipped.c_str(), "rb");
    if (in == nullptr) return;
    FILE* out = kv::dos_fopen(base + ".tim", "wbx");  // never over a file that appeared meanwhile
    if (out != nullptr) {
        char buf[4096];
        size_t n = 0;
        bool ok = true;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = ok && std::fwrite(buf, 1, n, out) == n;
        if (std::fclose(out) != 0 || !ok) kv::dos_remove(base + ".tim");  // no half copy left behind
    }
    std::fclose(in);
}

}  // namespace

bool read_machine_record(const char* machine, int program, int item, MachineRecord* out)
{
    *out = MachineRecord{};
    if (program < 0 || program >= RESULT_PROGRAMS || item < 0 || item >= RESULT_ITEMS) return false;
    if (machine == nullptr || *machine == '\0') return true;

    const std::string base = results_name(machine);
    const std::string path = kv::dos_path(base + ".tim");
    provide_shipped_reference(base, path);
    // A pipe or a device would block or never end: only plain files (or a
    // name that does not exist yet, which open_results creates) are opened.
    struct stat st{};
    if (host_stat(path, &st) && !S_ISREG(st.st_mode)) return true;
    if (open_results(machine) == 0) return true;

    const long end = (static_cast<long>(program) * RESULT_ITEMS + item + 1) * RESULT_RECORD_SIZE;
    const ResultRecord* record = nullptr;
    // Past the end of a short file the results module hands back whatever
    // its buffer held before, often the other machine's record: such a
    // record is missing.
    if (host_stat(kv::dos_path(base + ".tim"), &st) && st.st_size >= end) record = read_record(program, item);
    if (record != nullptr) {
        out->ticks = record->ticks;
        std::memcpy(out->text, record->text, RESULT_TEXT_SIZE);
        out->text[RESULT_TEXT_SIZE] = '\0';
    }
    close_results();
    return true;
}

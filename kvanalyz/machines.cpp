#include "kvanalyz/machines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "platform/dosfile.h"
#include "platform/runtime.h"
#include "results/extension.h"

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

// Opens the machine's results file as open_results does (creating it when
// it is not there). False when nothing was opened; otherwise size is the
// file's length as found once it is open, 0 when it cannot be told.
bool open_machine(const char* machine, long* size)
{
    *size = 0;
    if (machine == nullptr || *machine == '\0') return false;
    const std::string base = results_name(machine);
    const std::string path = kv::dos_path(base + ".tim");
    provide_shipped_reference(base, path);
    // A pipe or a device would block or never end: only plain files (or a
    // name that does not exist yet, which open_results creates) are opened.
    struct stat st{};
    if (host_stat(path, &st) && !S_ISREG(st.st_mode)) return false;
    if (open_results(machine) == 0) return false;
    // A file open_results had to create lies under the name the path
    // already gave, so the path need not be looked for again.
    if (host_stat(path, &st)) *size = st.st_size;
    return true;
}

// One record of the open file, with its precise time.
void read_open_record(long size, int program, int item, MachineRecord* out)
{
    *out = MachineRecord{};
    const long end = (static_cast<long>(program) * RESULT_ITEMS + item + 1) * RESULT_RECORD_SIZE;
    // A record a short file does not hold is missing: not even the default
    // label the results module gives it belongs to this machine.
    if (size < end) return;
    const ResultRecord* record = read_record(program, item);
    if (record == nullptr) return;
    std::memcpy(out->text, record->text, RESULT_TEXT_SIZE);
    out->text[RESULT_TEXT_SIZE] = '\0';
    // The entry as stored; make_figure takes its time only when it is sound
    // and was written for these very ticks.
    PreciseTime entry;
    read_precise(program, item, &entry);
    out->time = make_figure(record->ticks, entry);
}

}  // namespace

void read_machine(const char* machine, MachineRecords* out)
{
    *out = MachineRecords{};
    long size = 0;
    if (!open_machine(machine, &size)) return;
    for (int program = 0; program < RESULT_PROGRAMS; ++program)
        for (int item = 0; item < RESULT_ITEMS; ++item) read_open_record(size, program, item, &out->record[program][item]);
    close_results();
}

void read_machine_program(const char* machine, int program, MachineRecord out[RESULT_ITEMS])
{
    for (int item = 0; item < RESULT_ITEMS; ++item) out[item] = MachineRecord{};
    long size = 0;
    if (program < 0 || program >= RESULT_PROGRAMS || !open_machine(machine, &size)) return;
    for (int item = 0; item < RESULT_ITEMS; ++item) read_open_record(size, program, item, &out[item]);
    close_results();
}

void ReferenceTimes::add(const MachineRecord& reference, const MachineRecord& compared)
{
    if (figure_ns(compared.time) < 0) return;
    compared_ = true;
    if (figure_ns(reference.time) >= 0) referenced_ = true;
}

#include "platform/machine/machine.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console_attach.h"
#include "platform/machine/modes.h"
#include "platform/machine/screen_view.h"
#include "platform/machine/ticks.h"

namespace kv {
namespace {

constexpr uint32_t MAGIC = 0x4B565043;  // "KVPC"
constexpr uint32_t VERSION = 3;  // 3: the text of graphics screens

MachineState* attached = nullptr;
int doorbell = -1;
bool creator = false;
DisplayHooks display;

Adapter adapter_from_env()
{
    const char* name = std::getenv("KVADAPTER");
    if (name == nullptr) return Adapter::vga;
    static const struct { const char* name; Adapter adapter; } table[] = {
        {"vga", Adapter::vga},         {"vga-mono", Adapter::vga_mono}, {"mcga-mono", Adapter::mcga_mono},
        {"ega", Adapter::ega},         {"cga", Adapter::cga},           {"hercules", Adapter::hercules},
        {"mda", Adapter::mda},
    };
    for (const auto& entry : table)
        if (std::strcmp(entry.name, name) == 0) return entry.adapter;
    std::fprintf(stderr, "KVADAPTER=%s is not known; using vga.\n", name);
    return Adapter::vga;
}

// Adapters whose BIOS starts in the monochrome text mode 7.
bool is_monochrome(Adapter a) { return a == Adapter::mda || a == Adapter::hercules || a == Adapter::vga_mono; }

// Whether a process has ended: not there, or a zombie its parent has not
// yet collected (which a signal of 0 still finds).
bool process_gone(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (f == nullptr) return kill(pid, 0) != 0 && errno == ESRCH;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return close != nullptr && (close[2] == 'Z' || close[2] == 'X');
}

MachineState* map_fd(int fd)
{
    // Mapping past the end of a file faults on first touch: a descriptor
    // that does not hold a whole machine is no machine.
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(sizeof(MachineState)))
        return nullptr;
    void* p = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* m = static_cast<MachineState*>(p);
    if (m->magic != MAGIC || m->version != VERSION || m->size != sizeof(MachineState)) {
        munmap(p, sizeof(MachineState));
        return nullptr;
    }
    return m;
}

// Standard input, output or error was closed: a descriptor of the machine
// must not stand in for it (its bytes would be read as keystrokes).
int above_standard(int fd)
{
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD, 3);
    close(fd);
    return moved;
}

// Whether an inherited descriptor is the session's doorbell.
bool is_eventfd(int fd)
{
    char path[64], target[64] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 && std::strcmp(target, "anon_inode:[eventfd]") == 0;
}

MachineState* create()
{
    // Neither CLOEXEC: children inherit both.
    int fd = above_standard(memfd_create("kvmachine", 0));
    doorbell = above_standard(eventfd(0, EFD_NONBLOCK));
    if (fd < 0 || doorbell < 0 || ftruncate(fd, sizeof(MachineState)) != 0) {
        std::perror("kvmachine");
        std::exit(1);
    }
    void* p = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        std::perror("kvmachine");
        std::exit(1);
    }
    // The region comes zero-filled; construct the atomics in place.
    auto* m = new (p) MachineState{};
    m->magic = MAGIC;
    m->version = VERSION;
    m->size = sizeof(MachineState);
    m->creator_pid = static_cast<int32_t>(getpid());
    m->tick_epoch_ns = local_midnight_epoch_ns();
    m->clock_step = clock_step_from_env();
    m->clock_next.store(0);
    m->adapter = adapter_from_env();
    m->power_on_mode = is_monochrome(m->adapter) ? MODE_TEXT_MONO : MODE_TEXT80;
    m->video_mode.store(m->power_on_mode);
    // Both segments, whichever the adapter shows.
    blank_text(text_view(*m, *mode_info(MODE_TEXT80)));
    blank_text(text_view(*m, *mode_info(MODE_TEXT_MONO)));
    setenv("KVMACHINE", (std::to_string(fd) + "," + std::to_string(doorbell)).c_str(), 1);
    return m;
}

}  // namespace

void machine_set_display(const DisplayHooks& hooks) { display = hooks; }

void machine_snapshot(MachineState& m)
{
    if (display.snapshot != nullptr) display.snapshot(m);
}

MachineState* machine_if_attached() { return attached; }

void machine_attach_inherited()
{
    if (attached != nullptr) return;
    const char* text = std::getenv("KVMACHINE");
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != ',' || fd < 0) return;
    const long bell = std::strtol(end + 1, &end, 10);
    if (*end != '\0' || bell < 0 || bell > INT32_MAX || fd > INT32_MAX) return;
    // Without its doorbell the display would not see this program's screen.
    if (is_eventfd(static_cast<int>(bell))) attached = map_fd(static_cast<int>(fd));
    if (attached != nullptr) doorbell = static_cast<int>(bell);
    if (attached == nullptr) {
        unsetenv("KVMACHINE");  // stale: a new machine will be made
        return;
    }
    // A program started by the machine's owner ends with it: a controller
    // killed outright must not leave its child waiting for keys forever.
    const pid_t owner = attached->creator_pid;
    if (owner == getppid()) prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (owner != getppid() && process_gone(owner)) raise(SIGHUP);  // gone before we got here
}

MachineState* machine()
{
    if (attached == nullptr) {
        machine_attach_inherited();
        if (attached == nullptr) {
            attached = create();
            creator = true;
            if (display.start != nullptr) display.start(*attached);
        }
        console_attach();
    }
    return attached;
}

bool machine_is_creator() { return creator; }

int machine_doorbell() { return doorbell; }

bool machine_watch(MachineState& m, uint32_t what, uint32_t change, uint32_t kb_head)
{
    // Armed first, then looked: a writer either comes after the arming
    // and rings, or before the look and is seen.
    m.watched.store(what, std::memory_order_seq_cst);
    const bool still = ((what & WATCH_SCREEN) == 0 || m.change.load(std::memory_order_seq_cst) == change) &&
                       ((what & WATCH_KEYS_TAKEN) == 0 || m.kb_head.load(std::memory_order_seq_cst) == kb_head);
    if (!still) m.watched.store(0, std::memory_order_seq_cst);
    return still;
}

void machine_unwatch(MachineState& m)
{
    m.watched.store(0, std::memory_order_seq_cst);
    uint64_t rings = 0;
    ssize_t ignored = read(doorbell, &rings, sizeof rings);  // non-blocking: nothing there is fine
    (void)ignored;
}

void machine_ring(MachineState& m)
{
    // Only the first writer after the arming rings.
    if (m.watched.exchange(0, std::memory_order_seq_cst) == 0 || doorbell < 0) return;
    const uint64_t one = 1;
    ssize_t ignored = write(doorbell, &one, sizeof one);
    (void)ignored;
}

uint8_t* video_segment(MachineState& m, uint16_t paragraph)
{
    if (paragraph == COLOUR_TEXT_SEGMENT) return m.text_colour;
    if (paragraph == MONO_TEXT_SEGMENT) return m.text_mono;
    return nullptr;
}

}  // namespace kv

#include "disk_database.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include "kvdisk/disk_shell_sort.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/rng.h"

namespace {

const char* const WORK_FILES[] = {DATA_FILE, INDEX_FILE, REPORT_FILE, OLD_DATA_FILE, OLD_INDEX_FILE};
constexpr size_t WORK_NAME_LENGTH = 12;  // every work file name is 8.3

char path_buffers[2][WORK_PATH_BUFFER];
int path_turn = 0;
const char* directory = "C:";
bool keep_files = false;

// The host paths of the five work files, spelt exactly as the program
// creates them, worked out once per folder: the signal handler removes
// them without building anything.
char host_paths[std::size(WORK_FILES)][PATH_MAX];
std::string host_dir;  // the folder they lie in, as the host names it
bool host_paths_ready = false;

// KVDISK names a folder: the names go inside it after a separator, unless
// the value already ends in one or is only a drive ("C:"). Any other
// punctuation at the end ("sub_", "v1.") is part of the folder's name.
bool ends_with_separator(const char* dir)
{
    size_t n = std::strlen(dir);
    if (n == 0) return true;
    if (dir[n - 1] == '\\' || dir[n - 1] == '/') return true;
    return n == 2 && dir[1] == ':' && std::isalpha(static_cast<unsigned char>(dir[0]));
}

void resolve_host_paths()
{
    if (host_paths_ready) return;
    // Built here rather than with work_path, whose two buffers may hold
    // paths that the caller still uses.
    std::string dir = directory;
    if (!ends_with_separator(directory)) dir += '\\';
    const std::string prefix = kv::dos_path(dir);
    host_dir = prefix.empty() ? std::string(".") : prefix;
    for (size_t i = 0; i < std::size(WORK_FILES); ++i)
        std::snprintf(host_paths[i], sizeof host_paths[i], "%s%s", prefix.c_str(), WORK_FILES[i]);
    host_paths_ready = true;
}

const char* host_path(const char* name)
{
    resolve_host_paths();
    for (size_t i = 0; i < std::size(WORK_FILES); ++i)
        if (std::strcmp(WORK_FILES[i], name) == 0) return host_paths[i];
    return nullptr;
}

// A failed run leaves nothing behind unless the user asked to keep the
// files: a full disk must not be left fuller, and a stale "$DSKDAT$.DAS"
// would make the next run's renames fail.
[[noreturn]] void fail()
{
    std::fflush(stdout);
    if (!keep_files) remove_work_files();
    std::exit(1);
}

[[noreturn]] void system_error(const char* text)
{
    int error = errno;
    std::fflush(stdout);
    errno = error;
    std::perror(text);
    fail();
}

FILE* open_work(const char* name, const char* mode)
{
    const char* path = work_path(name);
    const char* host = host_path(name);
    int flags = O_RDONLY;
    if (mode[0] == 'w') {
        // A file written is always a new one: whatever bears the name (an
        // old copy, a link planted there, another name of someone's file)
        // is unlinked, never written through; a folder of that name stays
        // and makes the open fail. Any spelling of the name is the old file.
        (void)unlink(kv::dos_path(path).c_str());
        flags = (std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL;
    }
    const int fd = open(host, flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE* file = fd >= 0 ? fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        if (fd >= 0) close(fd);
        std::printf("Unable to open '%s' for '%s'.\n", path, mode);
        fail();
    }
    return file;
}

// Ending signals while the work files exist: they go first, then the
// signal takes its course. Only calls that are safe in a handler.
void on_ending_signal(int sig)
{
    for (const char* path : host_paths) (void)unlink(path);
    signal(sig, SIG_DFL);
    raise(sig);
}

void put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

struct State {
    char code[3];
    int zip_prefix;
};

// Picked by position 0..50; no two share a zip prefix, so sorting by zip
// brings each state's records together.
const State STATES[51] = {
    {"AL", 36}, {"AK", 99}, {"AZ", 86}, {"AR", 72}, {"CA", 92}, {"CO", 80}, {"CT", 6},  {"DE", 19}, {"DC", 20},
    {"FL", 33}, {"GA", 30}, {"HI", 96}, {"ID", 83}, {"IL", 60}, {"IN", 46}, {"IA", 50}, {"KS", 66}, {"KY", 40},
    {"LA", 70}, {"ME", 4},  {"MD", 21}, {"MA", 1},  {"MI", 49}, {"MN", 56}, {"MS", 38}, {"MO", 65}, {"MT", 59},
    {"NB", 68}, {"NV", 89}, {"NH", 3},  {"NJ", 7},  {"NM", 87}, {"NY", 10}, {"NC", 27}, {"ND", 58}, {"OH", 45},
    {"OK", 43}, {"OR", 97}, {"PA", 15}, {"RI", 2},  {"SC", 29}, {"SD", 57}, {"TN", 37}, {"TX", 79}, {"UT", 84},
    {"VT", 5},  {"VA", 22}, {"WA", 98}, {"WV", 25}, {"WI", 54}, {"WY", 82},
};

}  // namespace

void encode_address(const AddressRecord& r, uint8_t out[ADDRESS_RECORD_SIZE])
{
    put16(out, r.number);
    std::memcpy(out + 2, r.name, 32);
    std::memcpy(out + 34, r.street, 96);
    std::memcpy(out + 130, r.city, 24);
    std::memcpy(out + 154, r.state, 2);
    std::memcpy(out + 156, r.zip, 10);
    put16(out + 166, static_cast<uint16_t>(r.amount));
}

AddressRecord decode_address(const uint8_t in[ADDRESS_RECORD_SIZE])
{
    AddressRecord r{};
    r.number = get16(in);
    std::memcpy(r.name, in + 2, 32);
    std::memcpy(r.street, in + 34, 96);
    std::memcpy(r.city, in + 130, 24);
    std::memcpy(r.state, in + 154, 2);
    std::memcpy(r.zip, in + 156, 10);
    r.amount = static_cast<int16_t>(get16(in + 166));
    return r;
}

void encode_entry(const IndexEntry& e, uint8_t out[INDEX_ENTRY_SIZE])
{
    std::memcpy(out, e.zip, 10);
    std::memcpy(out + 10, e.name, 6);
    std::memcpy(out + 16, e.number, 4);
    put32(out + 20, static_cast<uint32_t>(e.offset));
}

IndexEntry decode_entry(const uint8_t in[INDEX_ENTRY_SIZE])
{
    IndexEntry e{};
    std::memcpy(e.zip, in, 10);
    std::memcpy(e.name, in + 10, 6);
    std::memcpy(e.number, in + 16, 4);
    e.offset = static_cast<int32_t>(get32(in + 20));
    return e;
}

int compare_entries(const void* a, const void* b)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (int i = 0; i < INDEX_ENTRY_SIZE; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
        if (x[i] == 0) return 0;
    }
    return 0;
}

// An empty value counts as unset: a separator added to it would put the
// work files in the root folder.
void set_work_dir(const char* dir)
{
    directory = dir != nullptr && dir[0] != '\0' ? dir : "C:";
    host_paths_ready = false;
}

const char* work_dir() { return directory; }

size_t longest_work_path()
{
    return std::strlen(directory) + (ends_with_separator(directory) ? 0 : 1) + WORK_NAME_LENGTH;
}

size_t work_dir_limit() { return WORK_PATH_BUFFER - 1 - WORK_NAME_LENGTH - (ends_with_separator(directory) ? 0 : 1); }

const char* work_path(const char* name)
{
    path_turn ^= 1;
    char* out = path_buffers[path_turn];
    // Cut rather than overflow; the program refuses a directory that does
    // not fit before it builds any path.
    std::snprintf(out, WORK_PATH_BUFFER, "%s%s%s", directory, ends_with_separator(directory) ? "" : "\\", name);
    return out;
}

void set_keep_work_files(bool keep) { keep_files = keep; }

bool lock_work_dir()
{
    resolve_host_paths();
    // A folder that cannot be opened is reported by the first phase; a
    // file system without locks runs without one.
    const int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // held until the program ends
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return !busy;
}

void guard_work_files()
{
    if (keep_files) return;  // as after a failure, -s keeps what there is
    resolve_host_paths();
    // A closed output pipe ends the program at its next line as surely as
    // the user or a dying controller does.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_ending_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

void remove_work_files()
{
    for (const char* name : WORK_FILES) (void)kv::dos_remove(work_path(name));
}

void remove_old_copies()
{
    (void)kv::dos_remove(work_path(OLD_DATA_FILE));
    (void)kv::dos_remove(work_path(OLD_INDEX_FILE));
}

void start_database_again()
{
    remove_work_files();
    kv::srand(1);
    disk_shell_sort_reset_counts();
}

void create_data_file(int32_t count)
{
    // Every record is written from this one template: the bytes a record
    // does not set stay as they are here.
    AddressRecord templ{};
    std::memcpy(templ.street, "321 Main St.", 12);
    std::memcpy(templ.city, "Metropolis", 10);
    uint8_t bytes[ADDRESS_RECORD_SIZE];

    FILE* data = open_work(DATA_FILE, "wb");
    for (int32_t i = 0; i < count; ++i) {
        templ.number = static_cast<uint16_t>(i);
        templ.name[0] = static_cast<char>('A' + kv::rand() % 26);
        templ.name[1] = '\0';
        const State& state = STATES[kv::rand() % 51];
        std::memcpy(templ.state, state.code, 2);
        char zip[11];
        std::snprintf(zip, sizeof zip, "%02d%03d", state.zip_prefix, kv::rand() % 1000);
        std::memcpy(templ.zip, zip, 6);  // five digits and their terminator
        templ.amount = static_cast<int16_t>(kv::rand() % 100);
        encode_address(templ, bytes);
        if (std::fwrite(bytes, ADDRESS_RECORD_SIZE, 1, data) != 1) system_error("Failure writing data file");
    }
    // Buffered records reach the disk here: a full disk may show only now.
    if (std::fclose(data) != 0) system_error("Failure writing data file");
}

void create_index_file(int32_t count)
{
    FILE* data = open_work(DATA_FILE, "rb");
    FILE* index = open_work(INDEX_FILE, "w+b");
    uint8_t record[ADDRESS_RECORD_SIZE];
    uint8_t bytes[INDEX_ENTRY_SIZE];
    int32_t entries = 0;
    while (std::fread(record, ADDRESS_RECORD_SIZE, 1, data) == 1) {
        AddressRecord r = decode_address(record);
        IndexEntry e{};
        std::memcpy(e.zip, r.zip, 10);
        std::memcpy(e.name, r.name, 6);
        char number[5];
        std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(r.number));
        std::memcpy(e.number, number, 4);
        e.offset = static_cast<int32_t>(static_cast<int64_t>(entries) * ADDRESS_RECORD_SIZE);
        encode_entry(e, bytes);
        if (std::fwrite(bytes, INDEX_ENTRY_SIZE, 1, index) != 1) system_error("Failed to write to index file");
        ++entries;
    }
    // The sort's first seek would flush these entries without looking at
    // the result; flushing here costs no extra write and catches a full disk.
    if (std::fflush(index) != 0) system_error("Failed to write to index file");
    if (entries != count)
        std::printf("Oops!  Records indexed (%ld) != records written (%ld).\n", static_cast<long>(entries),
                    static_cast<long>(count));
    disk_shell_sort(index, count, INDEX_ENTRY_SIZE, compare_entries);
    if (std::ferror(index)) system_error("Failed to write to index file");
    if (std::fclose(index) != 0) system_error("Failed to write to index file");
    std::fclose(data);
}

void write_report()
{
    FILE* data = open_work(DATA_FILE, "rb");
    FILE* index = open_work(INDEX_FILE, "rb");
    FILE* report = open_work(REPORT_FILE, "w");
    std::fputs("Zip State  Count\n", report);
    std::fputs("--- ----- ------\n", report);
    std::fseek(index, 0, SEEK_SET);

    bool have_state = false;
    char state[3] = "", prefix[3] = "";
    long state_sum = 0, total = 0;
    uint8_t entry[INDEX_ENTRY_SIZE];
    uint8_t record[ADDRESS_RECORD_SIZE] = {};
    while (std::fread(entry, INDEX_ENTRY_SIZE, 1, index) == 1) {
        (void)fseeko(data, decode_entry(entry).offset, SEEK_SET);
        (void)std::fread(record, ADDRESS_RECORD_SIZE, 1, data);
        AddressRecord r = decode_address(record);
        if (!have_state) {
            have_state = true;
            std::memcpy(state, r.state, 2);
            std::memcpy(prefix, r.zip, 2);
        }
        if (std::memcmp(r.state, state, 2) == 0) {
            state_sum += r.amount;
        } else {
            std::fprintf(report, "%2.2s-   %2.2s %6ld\n", prefix, state, state_sum);
            total += state_sum;
            std::memcpy(state, r.state, 2);
            std::memcpy(prefix, r.zip, 2);
            state_sum = r.amount;
        }
    }
    if (have_state) {
        std::fprintf(report, "%2.2s-   %2.2s %6ld\n", prefix, state, state_sum);
        total += state_sum;
    }
    std::fputs("         ======\n", report);
    std::fprintf(report, "  Total: %6ld\n", total);
    if (std::ferror(report) || std::fclose(report) != 0) system_error("Failed to write to report file");
    std::fclose(index);
    std::fclose(data);
}

void reorganize()
{
    const char* from = work_path(DATA_FILE);
    const char* to = work_path(OLD_DATA_FILE);
    if (kv::dos_rename(from, to) != 0) std::printf("Unable to rename %s to %s.\n", from, to);
    from = work_path(INDEX_FILE);
    to = work_path(OLD_INDEX_FILE);
    if (kv::dos_rename(from, to) != 0) std::printf("Unable to rename %s to %s.\n", from, to);

    FILE* old_data = open_work(OLD_DATA_FILE, "rb");
    FILE* old_index = open_work(OLD_INDEX_FILE, "rb");
    FILE* data = open_work(DATA_FILE, "wb");
    FILE* index = open_work(INDEX_FILE, "wb");
    std::fseek(old_index, 0, SEEK_SET);
    uint8_t entry[INDEX_ENTRY_SIZE];
    uint8_t record[ADDRESS_RECORD_SIZE] = {};
    while (std::fread(entry, INDEX_ENTRY_SIZE, 1, old_index) == 1) {
        IndexEntry e = decode_entry(entry);
        (void)fseeko(old_data, e.offset, SEEK_SET);
        (void)std::fread(record, ADDRESS_RECORD_SIZE, 1, old_data);
        e.offset = static_cast<int32_t>(ftello(data));
        encode_entry(e, entry);
        // The new files need room while the old ones still exist: this is
        // where a nearly full disk runs out.
        if (std::fwrite(record, ADDRESS_RECORD_SIZE, 1, data) != 1) system_error("Failure writing data file");
        if (std::fwrite(entry, INDEX_ENTRY_SIZE, 1, index) != 1) system_error("Failed to write to index file");
    }
    if (std::fclose(data) != 0) system_error("Failure writing data file");
    if (std::fclose(index) != 0) system_error("Failed to write to index file");
    std::fclose(old_data);
    std::fclose(old_index);
    remove_old_copies();
}

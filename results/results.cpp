#include "results.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine/dosfile.h"
#include "results/extension.h"

namespace {

FILE* results_file = nullptr;
uint8_t read_bytes[RESULT_RECORD_SIZE];
ResultRecord read_buffer;

const char* const DESCRIPTION_LABELS[RESULT_ITEMS] = {
    "     System:", "        CPU:", "Coprocessor:", "     Memory:",
    "      Video:", "       Disk:", "   Software:", "      Other:",
};

bool in_grid(int program, int item)
{
    return program >= 0 && program < RESULT_PROGRAMS && item >= 0 && item < RESULT_ITEMS;
}

long record_offset(int program, int item) { return (static_cast<long>(program) * RESULT_ITEMS + item) * RESULT_RECORD_SIZE; }

// The open file's length, or -1.
long file_size()
{
    if (std::fflush(results_file) != 0 || std::fseek(results_file, 0, SEEK_END) != 0) return -1;
    return std::ftell(results_file);
}

bool read_at(long offset, uint8_t* bytes, size_t size)
{
    return std::fseek(results_file, offset, SEEK_SET) == 0 && std::fread(bytes, 1, size, results_file) == size;
}

bool write_at(long offset, const uint8_t* bytes, size_t size)
{
    return std::fseek(results_file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, size, results_file) == size;
}

ResultRecord default_record(int program, int item)
{
    return make_record(TICKS_NONE, program == 0 ? DESCRIPTION_LABELS[item] : "");
}

// Whether the block can hold entries: its header is there, or the file
// ends where the block begins (or inside a header this version wrote).
// Anything else after the records is not ours and is left alone.
bool block_usable(long size, bool* has_header)
{
    *has_header = false;
    if (size < EXTENSION_OFFSET) return false;
    uint8_t expected[EXTENSION_HEADER_SIZE];
    encode_extension_header(expected);
    const long present = std::min<long>(size - EXTENSION_OFFSET, EXTENSION_HEADER_SIZE);
    uint8_t found[EXTENSION_HEADER_SIZE];
    if (present > 0 && !read_at(EXTENSION_OFFSET, found, static_cast<size_t>(present))) return false;
    if (std::memcmp(found, expected, static_cast<size_t>(present)) != 0) return false;
    *has_header = present == EXTENSION_HEADER_SIZE;
    return true;
}

// A new results file with its default records, built unnamed (or under a
// temporary name where the file system cannot) in the target's folder and
// linked into place only when it is complete, never over an existing file:
// a full disk or a kill halfway leaves nothing behind, and two programs
// creating the same file at once end up sharing one. 1 when created, 0
// when a file of that name appeared first, -1 on failure.
int create_whole(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string temp;
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        temp = dir + "/.kvtim.XXXXXX";
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    uint8_t bytes[RESULTS_FILE_SIZE];
    for (int program = 0; program < RESULT_PROGRAMS; ++program)
        for (int item = 0; item < RESULT_ITEMS; ++item)
            encode_record(default_record(program, item), bytes + record_offset(program, item));
    bool whole = true;
    for (size_t done = 0; whole && done < sizeof bytes;) {
        const ssize_t n = write(fd, bytes + done, sizeof bytes - done);
        if (n < 0 && errno == EINTR) continue;
        whole = n > 0;
        if (whole) done += static_cast<size_t>(n);
    }
    whole = whole && fsync(fd) == 0;
    int linked = -1;
    int link_error = 0;
    if (whole) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        linked = temp.empty() ? linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                              : link(temp.c_str(), path.c_str());
        link_error = errno;
    }
    if (!temp.empty()) unlink(temp.c_str());
    close(fd);
    if (linked == 0) return 1;
    return whole && link_error == EEXIST ? 0 : -1;
}

}  // namespace

ResultRecord make_record(int32_t ticks, const char* text)
{
    ResultRecord r{};
    r.ticks = ticks;
    if (text != nullptr) std::strncpy(r.text, text, RESULT_TEXT_SIZE - 1);
    return r;
}

void encode_record(const ResultRecord& record, uint8_t out[RESULT_RECORD_SIZE])
{
    auto t = static_cast<uint32_t>(record.ticks);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(t >> (8 * i));
    std::memcpy(out + 4, record.text, RESULT_TEXT_SIZE);
}

ResultRecord decode_record(const uint8_t in[RESULT_RECORD_SIZE])
{
    ResultRecord r{};
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= static_cast<uint32_t>(in[i]) << (8 * i);
    r.ticks = static_cast<int32_t>(t);
    std::memcpy(r.text, in + 4, RESULT_TEXT_SIZE);
    return r;
}

int open_results(const char* name)
{
    if (results_file != nullptr) close_results();
    if (name == nullptr || std::strlen(name) > RESULTS_NAME_MAX) return 0;
    std::string path(name);
    auto dot = path.find('.');
    if (dot != std::string::npos) path.erase(dot);
    if (path.size() > RESULTS_BASE_MAX) return 0;
    path += ".tim";

    results_file = kv::dos_fopen(path, "r+b");
    if (results_file != nullptr) return -1;
    // Only a file that is not there yet is created, and it appears whole
    // or not at all. A file that exists but cannot be opened for reading
    // and writing is never replaced; a program that loses the race to
    // create it opens the winner's file.
    const std::string host = kv::dos_path(path);
    if (host.empty() || create_whole(host) < 0) return 0;
    results_file = std::fopen(host.c_str(), "r+b");
    return results_file != nullptr ? -1 : 0;
}

int write_record(int program, int item, const ResultRecord* record)
{
    if (!in_grid(program, item) || results_file == nullptr || record == nullptr) return 0;
    if (std::fseek(results_file, record_offset(program, item), SEEK_SET) != 0) return 0;
    uint8_t bytes[RESULT_RECORD_SIZE];
    encode_record(*record, bytes);
    return static_cast<int>(std::fwrite(bytes, sizeof bytes, 1, results_file));
}

const ResultRecord* read_record(int program, int item)
{
    if (!in_grid(program, item) || results_file == nullptr) return nullptr;
    // A record that the file does not hold in full (a short file, a failed
    // read) is missing: it reads as the default record of its place, never
    // as what the previous read left in the buffer.
    if (std::fseek(results_file, record_offset(program, item), SEEK_SET) == 0 &&
        std::fread(read_bytes, 1, sizeof read_bytes, results_file) == sizeof read_bytes)
        read_buffer = decode_record(read_bytes);
    else
        read_buffer = default_record(program, item);
    return &read_buffer;
}

int close_results()
{
    if (results_file == nullptr) return -1;
    // A write that failed when its buffer was flushed earlier (a seek, a
    // size check) has lost data as surely as a failed close.
    const bool failed_before = std::ferror(results_file) != 0;
    int rc = std::fclose(results_file);
    results_file = nullptr;
    return rc == 0 && !failed_before ? 0 : -1;
}

int complete_records()
{
    if (results_file == nullptr) return 0;
    const long size = file_size();
    if (size < 0) return 0;
    // A record the file holds only in part is garbage to every reader: it
    // is replaced along with the missing ones.
    for (long at = size / RESULT_RECORD_SIZE; at < RESULT_PROGRAMS * RESULT_ITEMS; ++at) {
        const int program = static_cast<int>(at / RESULT_ITEMS), item = static_cast<int>(at % RESULT_ITEMS);
        const ResultRecord r = default_record(program, item);
        if (write_record(program, item, &r) != 1) return 0;
    }
    return 1;
}

int read_precise(int program, int item, PreciseTime* out)
{
    *out = PreciseTime{};
    if (!in_grid(program, item) || results_file == nullptr) return 0;
    uint8_t header[EXTENSION_HEADER_SIZE];
    uint8_t entry[EXTENSION_ENTRY_SIZE];
    if (!read_at(EXTENSION_OFFSET, header, sizeof header) || !extension_header_ok(header)) return 0;
    // An entry past the end of the file was never written: it is empty.
    if (!read_at(extension_entry_offset(program, item), entry, sizeof entry)) return 0;
    *out = decode_precise(entry);
    return 1;
}

int write_precise(int program, int item, const PreciseTime& time)
{
    if (!in_grid(program, item) || results_file == nullptr) return 0;
    const long size = file_size();
    bool has_header = false;
    if (!block_usable(size, &has_header)) return 0;
    if (!has_header) {
        uint8_t header[EXTENSION_HEADER_SIZE];
        encode_extension_header(header);
        if (!write_at(EXTENSION_OFFSET, header, sizeof header)) return 0;
    }
    // The block has its whole length from the start; growing the file fills
    // with zeros (empty entries) and never touches another writer's entry.
    if (size < EXTENSION_END && (std::fflush(results_file) != 0 || ftruncate(fileno(results_file), EXTENSION_END) != 0))
        return 0;
    uint8_t entry[EXTENSION_ENTRY_SIZE];
    encode_precise(time, entry);
    return write_at(extension_entry_offset(program, item), entry, sizeof entry) ? 1 : 0;
}

bool record_results(const char* name, int program, const ResultRecord* records, int count,
                    const PreciseTime* precise)
{
    bool recorded = open_results(name) != 0;
    if (recorded) {
        // Records written past the end of a short file would leave a gap
        // that reads as zero-tick times: the file is made whole first.
        if (complete_records() != 1) recorded = false;
        int written = 0;
        for (int item = 0; item < count && recorded; ++item) {
            if (write_record(program, item, &records[item]) != 1 && in_grid(program, item)) recorded = false;
            written = item + 1;
            if (records[item].ticks == TICKS_NONE) break;
        }
        // Each record written gets its entry, an empty one when there is no
        // precise time, so an older entry never stands beside new ticks. A
        // block that cannot be written leaves the records as they are: the
        // plain times are recorded.
        // The records reach the file before the block is touched: a block
        // that cannot be written (a full disk) then costs only the precise
        // times, and its failure is not taken for the records'.
        if (recorded && std::fflush(results_file) != 0) recorded = false;
        bool has_header = false;
        if (recorded && (precise != nullptr || (block_usable(file_size(), &has_header) && has_header))) {
            for (int item = 0; item < written && in_grid(program, item); ++item)
                write_precise(program, item, precise != nullptr ? precise[item] : PreciseTime{});
            std::fflush(results_file);
            std::clearerr(results_file);
        }
        if (close_results() != 0) recorded = false;
    }
    if (!recorded) {
        std::fflush(stdout);
        std::fprintf(stderr, "Unable to record the times in the results file '%s'.\n", name);
    }
    return recorded;
}

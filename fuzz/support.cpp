/*
 * Helpers for the fuzz targets: a private scratch folder made on first use, a headless machine set
 * up once per process, cursors over the fuzz input, whole-file reads and writes, and a builder
 * that appends an extension block shaped by the input. machine() calls scratch() first, so every
 * target works inside the scratch folder before it touches a file, and clear_scratch() depends on
 * that. Failed checks end in fail(), which aborts so the fuzzer keeps the input.
 */
#include "support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/machine/keyboard.h"
#include "platform/machine/ticks.h"
#include "results/extension.h"

namespace kvfuzz {
namespace {

std::string scratch_path;
int keyboard_writer = -1;  // held open so that the headless input never ends

void remove_scratch()
{
    std::error_code ec;
    if (!scratch_path.empty()) std::filesystem::remove_all(scratch_path, ec);
}

}  // namespace

const std::string& scratch()
{
    if (scratch_path.empty()) {
        // mkdtemp fills in the trailing XXXXXX inside the string's own buffer, so that buffer
        // becomes the folder's path.
        std::string pattern = (std::filesystem::temp_directory_path() / "kvfuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail(__FILE__, __LINE__, "mkdtemp");
        scratch_path = pattern;
        // Registered once, because scratch_path is no longer empty on later calls.
        std::atexit(remove_scratch);
        if (chdir(scratch_path.c_str()) != 0) fail(__FILE__, __LINE__, "chdir to the scratch folder");
    }
    return scratch_path;
}

void clear_scratch()
{
    const std::string& dir = scratch();
    std::error_code ec;
    // Everything in dir is removed only after the working directory is confirmed to be it, since
    // targets use relative names.
    if (std::filesystem::current_path(ec) != std::filesystem::path(dir))
        fail(__FILE__, __LINE__, "the working directory is not the scratch folder");
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path(), ec);
}

kv::MachineState& machine()
{
    // A machine already attached means setup has run, so the environment and descriptors change
    // only on the first call.
    if (kv::MachineState* m = kv::machine_if_attached()) return *m;
    scratch();
    setenv("KVDISPLAY", "none", 1);
    setenv("KVADAPTER", "vga", 1);
    unsetenv("KVMACHINE");
    unsetenv("KVCLOCK");
    unsetenv("KVSNAP");
    unsetenv("KVGRAPH");
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) fail(__FILE__, __LINE__, "pipe");
    dup2(in[0], 0);
    close(in[0]);
    keyboard_writer = in[1];
    // The programs' console output is not what is tested; libFuzzer speaks
    // on the error output.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return *kv::machine();
}

std::string Input::text(size_t max)
{
    std::string s;
    while (p_ < end_ && s.size() < max) {
        uint8_t b = *p_++;
        // A zero byte ends the text and is consumed but not kept; stopping at max leaves the next
        // byte unread.
        if (b == 0) break;
        s += static_cast<char>(b);
    }
    return s;
}

std::vector<uint8_t> Input::bytes(size_t n)
{
    // Near the end of the input fewer than n bytes come back, down to none.
    n = std::min(n, left());
    std::vector<uint8_t> v(p_, p_ + n);
    p_ += n;
    return v;
}

std::vector<uint8_t> with_extension_block(Input& in, std::vector<uint8_t> file)
{
    if (in.pick(4) == 0) return file;
    // Bytes from the offset on are dropped, and a shorter file keeps its length, so the block
    // begins right after whatever remains.
    const size_t at = std::min(file.size(), static_cast<size_t>(EXTENSION_OFFSET));
    file.resize(at);
    std::vector<uint8_t> block(static_cast<size_t>(EXTENSION_END - EXTENSION_OFFSET), 0);
    encode_extension_header(block.data());
    if (in.pick(8) == 0) {
        const unsigned where = in.pick(EXTENSION_HEADER_SIZE);  // where, then how: in the input's order
        block[where] ^= static_cast<uint8_t>(1 + in.pick(255));
    }

    const int64_t tick = kv::ticks_to_ns(1);
    const unsigned entries = in.pick(65);
    for (unsigned n = 0; n < entries && !in.empty(); ++n) {
        const unsigned index = in.pick(EXTENSION_ENTRIES);
        const unsigned kind = in.pick(8);
        // Entry index n sits beside record n; the same index locates the record's ticks below.
        uint8_t* entry = &block[static_cast<size_t>(EXTENSION_HEADER_SIZE + index * EXTENSION_ENTRY_SIZE)];
        if (kind == 7) {
            const std::vector<uint8_t> raw = in.bytes(EXTENSION_ENTRY_SIZE);
            std::copy(raw.begin(), raw.end(), entry);
            continue;
        }
        // The record's ticks as the file holds them (none past its end).
        const size_t record = static_cast<size_t>(index) * RESULT_RECORD_SIZE;
        int32_t ticks = TICKS_NONE;
        // Only a record ending at or before at counts; one cut by a short file gives the entry
        // TICKS_NONE.
        if (record + RESULT_RECORD_SIZE <= at) ticks = decode_record(&file[record]).ticks;
        PreciseTime t;
        t.ticks = ticks;
        t.repetitions = 1 + in.pick(5);
        // Up to ten ticks either way: entries near and past the edge of
        // those that may stand beside their ticks.
        t.fastest_ns = kv::ticks_to_ns(ticks) + static_cast<int8_t>(in.byte()) * tick / 12;
        t.median_ns = t.fastest_ns + static_cast<int64_t>(in.byte()) * 1000;
        switch (kind) {
        // Ticks one above or one below the record's own, so the entry no longer matches its
        // record.
        case 4: t.ticks = static_cast<int32_t>(static_cast<uint32_t>(ticks) + 1 - 2 * in.pick(2)); break;
        case 5: t.fastest_ns = -1 - in.byte(); break;
        case 6: t.median_ns = PRECISE_MAX_NS + in.byte(); break;
        default: break;  // 0 to 3: the record's own
        }
        encode_precise(t, entry);
    }
    if (in.pick(4) == 0) {
        const unsigned low = in.byte();
        // Two bytes, low first, form a 16-bit length taken modulo the block size: 0x10 then 0x01
        // gives 272 modulo that size.
        block.resize((low | in.byte() << 8) % block.size());
    }
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

bool put_key(int code)
{
    uint8_t bytes[2];
    int n = kv::key_to_buffer_bytes(code, bytes);
    return kv::kb_put(machine(), bytes, static_cast<size_t>(n));
}

void drain_keys()
{
    machine();
    while (kv::kb_hit()) kv::kb_getch();
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) fail(__FILE__, __LINE__, "fopen for writing", name.c_str());
    // An empty vector still leaves an empty file, since "wb" creates or truncates it.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        fail(__FILE__, __LINE__, "fwrite", name.c_str());
    std::fclose(f);
}

std::vector<uint8_t> read_file(const std::string& name)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(name.c_str(), "rb");
    // A missing file reads as empty, exactly like an empty one.
    if (f == nullptr) return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

void fail(const char* file, int line, const char* what, const char* note)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s%s%s\n", file, line, what, note ? ": " : "", note ? note : "");
    std::fflush(stderr);
    // abort skips the atexit handler, so after a failure the scratch folder stays with the run's
    // files.
    std::abort();
}

}  // namespace kvfuzz

// What the fuzz targets share: a headless machine of their own, a private
// scratch folder as the working directory, a reader that takes the
// target's choices out of the input bytes, keys for the keyboard buffer,
// and a check that stops the run with a message when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

// For a target's own model of the right answer: not instrumented for
// coverage, which it would only slow down (the code under test is).
#if defined(__clang__)
#define KVFUZZ_MODEL __attribute__((no_sanitize("coverage")))
#else
#define KVFUZZ_MODEL
#endif

namespace kvfuzz {

// The machine, created headless on first use with standard input on a pipe
// that never ends (so a program waiting for a key waits instead of ending
// the run) and standard output on /dev/null. The working directory is then
// the scratch folder.
kv::MachineState& machine();

// A folder of this process's own, removed when it ends; the working
// directory of every target that uses machine() or scratch().
const std::string& scratch();

// Empties the scratch folder (and checks that it is still the working
// directory, so that nothing else is ever touched).
void clear_scratch();

// Takes the input apart: single bytes, small numbers and pieces of text,
// from the front; what is left at the end is the body.
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    // 0 .. n - 1 (n > 0).
    unsigned pick(unsigned n) { return byte() % n; }
    // Bytes up to the next 0 byte (taken away too) or the end, at most max.
    std::string text(size_t max);
    // Up to n bytes.
    std::vector<uint8_t> bytes(size_t n);
    std::vector<uint8_t> rest() { return bytes(left()); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// A results file as the input makes it: the file unchanged (one input byte
// 0 mod 4), or with an extension block where its records end (cut to 4,096
// bytes first when it is longer; a short file gets it right after its last
// byte). The block's header is sound or wrong in one byte; its entries are
// zero or made from a few input bytes each: entries that belong to their
// records (near the ticks the file holds, or too far), entries for other
// ticks, with negative or absurd durations, or raw bytes; the block may be
// cut anywhere.
std::vector<uint8_t> with_extension_block(Input& in, std::vector<uint8_t> file);

// Puts one key (a character code, or KEY_EXTENDED + scan code) into the keyboard
// buffer; false when the buffer is full.
bool put_key(int code);
// Takes every waiting key out of the buffer.
void drain_keys();

// Writes bytes to a file in the scratch folder, replacing it.
void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& name);

// Ends the run with the message when the condition is false: libFuzzer
// then keeps the input as a finding.
#define KVFUZZ_CHECK(cond, ...)                                 \
    do {                                                        \
        if (!(cond)) kvfuzz::fail(__FILE__, __LINE__, #cond, ##__VA_ARGS__); \
    } while (0)
[[noreturn]] void fail(const char* file, int line, const char* what, const char* note = nullptr);

}  // namespace kvfuzz

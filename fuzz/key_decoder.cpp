// The terminal key decoder: any bytes a terminal or a pipe may send, cut
// into reads at any points, with the Esc timeout striking anywhere. Every
// code must be a key the PC could report, reads may be cut anywhere without
// changing the keys, and every key must survive the trip through the
// keyboard buffer's bytes.
#include <cstdint>
#include <vector>

#include "platform/display/keydecode.h"
#include "platform/machine/keyboard.h"
#include "support.h"

namespace {

bool valid_code(int code) { return (code >= 1 && code <= 255) || (code > kv::KEY_EXTENDED && code <= kv::KEY_EXTENDED + 255); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Input in(data, size);
    // Where the reads are cut and where the timeout flushes: a small
    // generator seeded from the input, so the cuts follow the bytes.
    uint32_t seed = in.byte() | in.byte() << 8;
    const std::vector<uint8_t> bytes = in.rest();

    // Whole input at once, and in pieces with flushes between some of them.
    kv::KeyDecoder whole, pieces;
    std::vector<int> keys_whole, keys_pieces, keys_flushed;
    whole.feed(bytes.data(), bytes.size(), keys_whole);

    kv::KeyDecoder flushed;
    size_t at = 0;
    while (at < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 16) % 7;
        if (n > bytes.size() - at) n = bytes.size() - at;
        pieces.feed(bytes.data() + at, n, keys_pieces);
        flushed.feed(bytes.data() + at, n, keys_flushed);
        if ((seed >> 28) == 0) {
            flushed.flush(keys_flushed);
            KVFUZZ_CHECK(!flushed.pending());
        }
        at += n;
    }
    KVFUZZ_CHECK(keys_whole == keys_pieces, "cutting the reads changed the keys");

    whole.flush(keys_whole);
    flushed.flush(keys_flushed);
    KVFUZZ_CHECK(!whole.pending() && !flushed.pending());
    // A flush on nothing held adds nothing.
    size_t before = keys_whole.size();
    whole.flush(keys_whole);
    KVFUZZ_CHECK(keys_whole.size() == before);

    for (const std::vector<int>* keys : {&keys_whole, &keys_flushed}) {
        for (int code : *keys) {
            KVFUZZ_CHECK(valid_code(code), "a code the PC cannot report");
            uint8_t buffer[2];
            int n = kv::key_to_buffer_bytes(code, buffer);
            int back = n == 1 ? buffer[0] : kv::KEY_EXTENDED + buffer[1];
            KVFUZZ_CHECK(n == (code < kv::KEY_EXTENDED ? 1 : 2) && back == code, "lost in the keyboard buffer");
        }
    }
    // No byte makes more than one key (an unfinished sequence flushed by
    // hand gives back at most its own bytes).
    KVFUZZ_CHECK(keys_whole.size() <= bytes.size());
    return 0;
}

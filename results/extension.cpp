#include "results/extension.h"

#include <cstring>

#include "platform/machine/ticks.h"

namespace {

constexpr uint8_t MAGIC[4] = {'K', 'V', 'P', 'T'};

void put_le(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get_le(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

void encode_extension_header(uint8_t out[EXTENSION_HEADER_SIZE])
{
    std::memset(out, 0, EXTENSION_HEADER_SIZE);
    std::memcpy(out, MAGIC, sizeof MAGIC);
    put_le(out + 4, EXTENSION_VERSION, 2);
    put_le(out + 6, EXTENSION_ENTRY_SIZE, 2);
    put_le(out + 8, EXTENSION_ENTRIES, 2);
}

bool extension_header_ok(const uint8_t in[EXTENSION_HEADER_SIZE])
{
    uint8_t expected[EXTENSION_HEADER_SIZE];
    encode_extension_header(expected);
    return std::memcmp(in, expected, EXTENSION_HEADER_SIZE) == 0;
}

void encode_precise(const PreciseTime& time, uint8_t out[EXTENSION_ENTRY_SIZE])
{
    std::memset(out, 0, EXTENSION_ENTRY_SIZE);
    put_le(out, static_cast<uint32_t>(time.ticks), 4);
    put_le(out + 4, time.repetitions, 4);
    put_le(out + 8, static_cast<uint64_t>(time.fastest_ns), 8);
    put_le(out + 16, static_cast<uint64_t>(time.median_ns), 8);
}

PreciseTime decode_precise(const uint8_t in[EXTENSION_ENTRY_SIZE])
{
    PreciseTime t;
    t.ticks = static_cast<int32_t>(static_cast<uint32_t>(get_le(in, 4)));
    t.repetitions = static_cast<uint32_t>(get_le(in + 4, 4));
    t.fastest_ns = static_cast<int64_t>(get_le(in + 8, 8));
    t.median_ns = static_cast<int64_t>(get_le(in + 16, 8));
    return t;
}

bool precise_matches(const PreciseTime& time, int32_t record_ticks)
{
    if (record_ticks < 0 || time.ticks != record_ticks) return false;
    if (time.repetitions == 0 || time.repetitions > PRECISE_MAX_REPETITIONS) return false;
    if (time.fastest_ns < 0 || time.fastest_ns > time.median_ns || time.median_ns > PRECISE_MAX_NS) return false;
    // The record's ticks are those of the fastest repetition, counted on the
    // same clock: an interval of n ticks lasts more than n - 1 and less than
    // n + 1 ticks. A total summed from up to eight measured phases may be
    // off by one tick per phase, and the counter rounds to microseconds.
    constexpr int64_t SUMMED_PHASES = 8;
    constexpr int64_t SLACK_NS = 1000 * SUMMED_PHASES;
    return time.fastest_ns > kv::ticks_to_ns(record_ticks - SUMMED_PHASES) - SLACK_NS &&
           time.fastest_ns < kv::ticks_to_ns(record_ticks + SUMMED_PHASES) + SLACK_NS;
}

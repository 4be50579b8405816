// The precise times of a results file: an extension block after the 64
// records, which readers of the plain format never look at.
//
// Layout (all fields little-endian):
//
//   offset 4096   header, 16 bytes
//     0  4  magic "KVPT"
//     4  2  version (1)
//     6  2  entry size (32)
//     8  2  entry count (64)
//    10  6  zero
//   offset 4112 + (program x 8 + item) x 32   one entry per record, 32 bytes
//     0  4  ticks: a copy of the record's ticks when the entry was written
//     4  4  repetitions (0: the entry is empty)
//     8  8  fastest repetition, nanoseconds
//    16  8  median repetition, nanoseconds
//    24  8  zero
//
// Every record has a fixed entry, so a writer updates only its own entries
// in place, as it does its records. Zero bytes (a hole in the file, or an
// entry nobody wrote) read as an empty entry. The block is 2,064 bytes: a
// file with the block is 6,160 bytes long.
#pragma once
#include <cstddef>
#include <cstdint>

#include "results/results.h"

inline constexpr long EXTENSION_OFFSET = RESULTS_FILE_SIZE;
inline constexpr int EXTENSION_HEADER_SIZE = 16;
inline constexpr int EXTENSION_ENTRY_SIZE = 32;
inline constexpr int EXTENSION_ENTRIES = RESULT_PROGRAMS * RESULT_ITEMS;
inline constexpr uint16_t EXTENSION_VERSION = 1;
inline constexpr long EXTENSION_END =
    EXTENSION_OFFSET + EXTENSION_HEADER_SIZE + EXTENSION_ENTRIES * EXTENSION_ENTRY_SIZE;
// Nothing the suite measures takes eleven days: a longer duration is damage.
inline constexpr int64_t PRECISE_MAX_NS = 1000000LL * 1000000000;
// Nor does anybody repeat a test a million times.
inline constexpr uint32_t PRECISE_MAX_REPETITIONS = 1000000;

inline long extension_entry_offset(int program, int item)
{
    return EXTENSION_OFFSET + EXTENSION_HEADER_SIZE +
           (static_cast<long>(program) * RESULT_ITEMS + item) * EXTENSION_ENTRY_SIZE;
}

// The precise time of one record as stored in its entry.
struct PreciseTime {
    int32_t ticks = TICKS_NONE;  // the record's ticks it belongs to
    uint32_t repetitions = 0;    // 0: none
    int64_t fastest_ns = -1;
    int64_t median_ns = -1;
};

void encode_extension_header(uint8_t out[EXTENSION_HEADER_SIZE]);
// True for a header this version writes and reads.
bool extension_header_ok(const uint8_t in[EXTENSION_HEADER_SIZE]);

void encode_precise(const PreciseTime& time, uint8_t out[EXTENSION_ENTRY_SIZE]);
PreciseTime decode_precise(const uint8_t in[EXTENSION_ENTRY_SIZE]);

// Whether an entry may stand beside a record with these ticks: it was
// written for exactly these ticks, which are a time (not a marker), it has
// at least one repetition, its durations are in order and in range, and
// the fastest agrees with the ticks (within one tick for each of up to
// eight phases a total may be summed from). A
// record rewritten by a writer that knows nothing of the block no longer
// matches its entry and falls back to its ticks.
bool precise_matches(const PreciseTime& time, int32_t record_ticks);

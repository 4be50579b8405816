// The results file: 8 program numbers x 8 items of 64-byte records, one
// file per machine, named by a base name with the extension ".tim". One
// results file is open at a time in a program.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t TICKS_NONE = -1;         // no time: empty, new description, end record
inline constexpr int32_t TICKS_DESCRIPTION = -2;  // a description line saved by the editor
inline constexpr int RESULT_TEXT_SIZE = 60;
inline constexpr int RESULT_RECORD_SIZE = 64;
inline constexpr int RESULT_PROGRAMS = 8;
inline constexpr int RESULT_ITEMS = 8;
inline constexpr long RESULTS_FILE_SIZE = RESULT_PROGRAMS * RESULT_ITEMS * RESULT_RECORD_SIZE;
// The name buffer of 32 bytes: at most 31 characters, and the base name
// before ".tim" at most 27.
inline constexpr size_t RESULTS_NAME_MAX = 31;
inline constexpr size_t RESULTS_BASE_MAX = 27;

// On disk: ticks as 4 bytes little-endian at offset 0, text at offset 4.
struct ResultRecord {
    int32_t ticks;
    char text[RESULT_TEXT_SIZE];
};

// A record with the given ticks and text (cut to 59 characters), the rest
// of the text zero.
ResultRecord make_record(int32_t ticks, const char* text);

// The 64 bytes of a record as stored, and back.
void encode_record(const ResultRecord& record, uint8_t out[RESULT_RECORD_SIZE]);
ResultRecord decode_record(const uint8_t in[RESULT_RECORD_SIZE]);

// Cuts the name at its first '.', appends ".tim" and opens that file, or
// creates it with the default records. -1 when a file is open, 0 when it
// could neither be opened nor created or the name is too long (then nothing
// is created).
int open_results(const char* name);

// Writes one record; 1 when written, 0 when not (numbers outside 0..7, no
// open file, or a failed write).
int write_record(int program, int item, const ResultRecord* record);

// Reads one record into a buffer that the next call overwrites; null for
// numbers outside 0..7 or when no file is open. A record the file does not
// hold in full reads as missing: the default record of its place (the
// description label in program 0, an empty record elsewhere).
const ResultRecord* read_record(int program, int item);

// Closes the open file: 0 on success, -1 on failure or when none was open.
int close_results();

struct PreciseTime;  // results/extension.h

// Makes a file shorter than 64 records whole: every record it does not hold
// in full becomes a default record (a description label in program 0, an
// empty record elsewhere), never a zero-tick time. 1, or 0 on failure.
int complete_records();

// The precise-time entry of a record in the open file's extension block: 1
// with the entry as stored (check it with precise_matches before use), 0
// with an empty one when the file has no block or no such entry.
int read_precise(int program, int item, PreciseTime* out);

// Writes the entry of a record, adding the block's header where the file
// ends with the 64 records. 0 when the file is short or holds something
// else after its records (which is left as it is).
int write_precise(int program, int item, const PreciseTime& time);

// How every benchmark records its list: opens the named file, writes items
// 0 up to and including the end record (the first whose ticks are
// TICKS_NONE, at most count records) under the program number, and closes
// it. A program number outside 0..7 and items beyond 7 are refused by the
// file and are no failure. When the file cannot be opened, a record inside
// the grid is not written or the close fails, the times are lost: that is
// said on the error output ("Unable to record the times in the results
// file '%s'.") and false is returned, so the program can end with exit
// code 1 instead of reporting success. A short file is completed first
// (complete_records). With precise times (one per record), each written
// record also gets its entry in the extension block; the records count as
// recorded even when the block cannot be written.
bool record_results(const char* name, int program, const ResultRecord* records, int count,
                    const PreciseTime* precise = nullptr);
